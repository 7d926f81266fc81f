#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse event at `position` on `component`, as the framework would hand
    it over, for driving a component's mouse handlers directly. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             1.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             false };
}
