#include "DetentedSlider.h"

double DetentedSlider::snapToDetent (double value, double catchWidth) noexcept
{
    for (const auto detent : { 1.0, 0.5 })
        if (std::abs (value - detent) <= catchWidth)
            return detent;

    return value;
}

double DetentedSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    if (dragMode == juce::Slider::notDragging)
        return attemptedValue;

    // A catch of 2 % of the range feels like a detent without hiding values.
    const auto range = getMaximum() - getMinimum();
    return snapToDetent (attemptedValue, range * 0.02);
}
