/*
 * Snaps a dragged value, trying the owner's snap before the two detents; values that don't come
 * from a drag pass unchanged.
 */
#include "DetentedSlider.h"

double DetentedSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    if (dragMode == juce::Slider::notDragging)
        return attemptedValue;

    const auto mods = juce::ModifierKeys::currentModifiers;
    if (mods.isShiftDown() || mods.isCtrlDown())
        return attemptedValue;

    if (customSnap)
        if (const auto snapped = customSnap (attemptedValue); snapped != attemptedValue)
            return snapped;

    // Both bounds are exclusive: 1.01 becomes 1.0, while 1.02 stays.
    if (attemptedValue > 0.985 && attemptedValue < 1.015)
        return 1.0;
    if (attemptedValue > 0.485 && attemptedValue < 0.515)
        return 0.5;

    return attemptedValue;
}
