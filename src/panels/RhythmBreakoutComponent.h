#pragma once

#include "RhythmStepGrid.h"
#include "engine/SlotRack.h"
#include "look/RhythmButtonLook.h"
#include "look/TimerRepaints.h"

#include <memory>

class BrevoxaAudioProcessor;

/** The sequencer window's content: the rhythm machine's step grid large,
    with the pad names, CLEAR and the playing step's column. It edits the
    same grid as the panel; both follow it by polling every 33 ms. Without a
    rhythm machine slot it stays empty. Message thread. */
class RhythmBreakoutComponent : public juce::Component, private juce::Timer
{
public:
    RhythmBreakoutComponent (BrevoxaAudioProcessor& engine,
                             std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~RhythmBreakoutComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    /** One tick of the 33 ms poll. */
    void runTimerTick() { timerCallback(); }

    RhythmStepGrid* getStepGrid() noexcept { return grid.get(); }
    int getShownStep() const noexcept { return shownStep; }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }

    juce::TextButton clearButton{ "CLEAR" };

private:
    void timerCallback() override;

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;
    RhythmButtonLook buttonLook;
    std::unique_ptr<RhythmStepGrid> grid;
    TimerRepaints timerRepaints;
    int shownStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RhythmBreakoutComponent)
};
