#pragma once

#include "RightClickSlider.h"

#include <functional>

/** A RightClickSlider with detents at 1.0 and 0.5 while dragged (unity and
    half speed are easy to find by hand) and an optional snap of its owner's;
    Shift or Ctrl drags past the detents. Message thread. */
class DetentedSlider : public RightClickSlider
{
public:
    DetentedSlider() = default;

    /** The owner's snap (the musical intervals of the varispeed, say): when it
        moves a value, that wins over the detents. */
    std::function<double (double)> customSnap;

    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetentedSlider)
};
