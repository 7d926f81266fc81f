#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The machine's knobs and faders: a right click or a second press within
    400 ms returns the control to its default (the double-click return value,
    when enabled); an Alt-click asks for a typed value. Buffered to an image,
    so that a control repaints from its picture until its value changes.
    Message thread. */
class RightClickSlider : public juce::Slider
{
public:
    RightClickSlider();

    /** Two presses closer than this count as a return to the default. */
    static constexpr juce::uint32 fastSecondPressMs = 400;

    /** The millisecond counter the presses are timed with (tests set their own). */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** The "Enter Value" window of an Alt-click, while it is open. */
    juce::AlertWindow* getValueWindow() const noexcept { return valueWindow.getComponent(); }

private:
    void askForValue();

    juce::uint32 lastMouseDownTime = 0;
    juce::Component::SafePointer<juce::AlertWindow> valueWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickSlider)
};
