#include "RightClickSlider.h"

void RightClickSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && isDoubleClickReturnEnabled())
    {
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return;
    }

    juce::Slider::mouseDown (event);
}
