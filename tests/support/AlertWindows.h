#pragma once

#include "look/SafeAlertWindow.h"

#include <gtest/gtest.h>

/** The shown alert window titled `title`, or null: one that waits for
    another to go is on the desktop, hidden, and not up yet. */
inline SafeAlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<SafeAlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title && alert->isVisible())
                return alert;

    return nullptr;
}

/** The shown progress window titled `title` (the framework's alert window
    of a ThreadWithProgressWindow), or null. */
inline juce::AlertWindow* findProgressWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (w->getName() == title && w->isVisible())
                return w;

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

/** Clicks `caption` on the shown alert titled `title`, then lets the message
    loop run for `settleMs`; fails the test when either is missing. */
inline void answerAlert (const juce::String& title, const juce::String& caption, int settleMs = 50)
{
    auto* window = findAlert (title);
    ASSERT_NE (window, nullptr) << title;
    auto* button = findButton (*window, caption);
    ASSERT_NE (button, nullptr) << caption;
    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}

/** Hands the key `keyCode` to the shown alert titled `title`, then lets the
    message loop run for `settleMs`; fails the test when it is missing. */
inline void pressOnAlert (const juce::String& title, int keyCode, int settleMs = 50)
{
    auto* window = findAlert (title);
    ASSERT_NE (window, nullptr) << title;
    static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (keyCode));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}
