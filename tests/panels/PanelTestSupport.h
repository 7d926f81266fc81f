#pragma once

#include "support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A mouse event at `position` on `component`. */
inline juce::MouseEvent panelMouseAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {})
{
    return mouseEventAt (component, position, mods);
}

/** Makes `look` the application's default look for the scope. */
struct ScopedDefaultLook
{
    explicit ScopedDefaultLook (juce::LookAndFeel& look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }
    ~ScopedDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    ScopedDefaultLook (const ScopedDefaultLook&) = delete;
    ScopedDefaultLook& operator= (const ScopedDefaultLook&) = delete;
};

/** Runs the message loop until `done`, for up to twenty seconds (the
    focus moves at the test display's pace); returns `done()`. */
inline bool runPanelLoopUntil (const std::function<bool()>& done)
{
    // Up to 20 s: a busy window manager hands the focus over late.
    for (int i = 0; i < 1000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return done();
}
