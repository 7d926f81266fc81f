#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider that returns to its default value (the double-click return value)
    on a right-click. Typed value entry on Alt-click comes later. Message thread. */
class RightClickSlider : public juce::Slider
{
public:
    RightClickSlider() = default;

    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickSlider)
};
