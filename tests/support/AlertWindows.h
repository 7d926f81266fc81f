#pragma once

#include "look/SafeAlertWindow.h"

/** The shown alert window titled `title`, or null. */
inline SafeAlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<SafeAlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title)
                return alert;

    return nullptr;
}

/** The window's button captioned `caption`, or null. */
inline juce::Button* findButton (juce::Component& window, const juce::String& caption)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == caption)
                return button;

    return nullptr;
}
