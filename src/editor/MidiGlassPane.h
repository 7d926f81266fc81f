#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A transparent pane laid over the machine while MIDI learn is on: a press on
    it goes to `onPress` instead of the control below. Message thread. */
class MidiGlassPane : public juce::Component
{
public:
    MidiGlassPane() = default;

    std::function<void (const juce::MouseEvent&)> onPress;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (onPress != nullptr)
            onPress (event);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGlassPane)
};
