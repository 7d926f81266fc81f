#pragma once

#include "RightClickSlider.h"

/** A RightClickSlider that catches at 1.0 and 0.5, so that unity varispeed and
    half speed are easy to find by hand. Message thread. */
class DetentedSlider : public RightClickSlider
{
public:
    DetentedSlider() = default;

    /** The value a drag lands on: a detent within `catchWidth` of it, else the
        value itself. Any thread. */
    static double snapToDetent (double value, double catchWidth) noexcept;

    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetentedSlider)
};
