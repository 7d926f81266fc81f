#pragma once

#include "RhythmToolWindow.h"
#include "engine/SlotRack.h"

#include <memory>

class BrevoxaAudioProcessor;
class DrumPadsComponent;

/** "Kadrilo Drum Pads": ten pads that play the rhythm machine from the
    mouse and the keys W E T Y U / A S D F G, 16 : 7. Message thread. */
class DrumPadsWindow : public RhythmToolWindow
{
public:
    DrumPadsWindow (BrevoxaAudioProcessor& engine,
                    std::shared_ptr<SlotRack::InstrumentPlugin> slot);

    DrumPadsComponent& getPads() noexcept;

    /** The size the next window opens with (800 x 350 at first), for the run. */
    static juce::Point<int> rememberedSize;
};
