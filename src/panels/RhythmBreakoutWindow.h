#pragma once

#include "RhythmToolWindow.h"
#include "engine/SlotRack.h"

#include <memory>

class BrevoxaAudioProcessor;
class RhythmBreakoutComponent;

/** "Kadrilo Sequencer": the rhythm machine's step grid in its own window,
    11 : 7. Message thread. */
class RhythmBreakoutWindow : public RhythmToolWindow
{
public:
    RhythmBreakoutWindow (BrevoxaAudioProcessor& engine,
                          std::shared_ptr<SlotRack::InstrumentPlugin> slot);

    RhythmBreakoutComponent& getSequencer() noexcept;

    /** The size the next window opens with (1100 x 700 at first), for the run. */
    static juce::Point<int> rememberedSize;
};
