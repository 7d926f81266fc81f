#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The transparent pane laid over a machine or a panel while MIDI learn is
    on: a press on it goes to `onMouseDown` instead of the control below, and
    drags, releases and wheel moves stop here too. It paints nothing; the
    owner sets it over its whole area. Message thread. */
class MidiGlassPane : public juce::Component
{
public:
    MidiGlassPane() = default;

    std::function<void (const juce::MouseEvent&)> onMouseDown;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (onMouseDown != nullptr)
            onMouseDown (event);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiGlassPane)
};
