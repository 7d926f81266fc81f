#pragma once

#include "support/MouseEvents.h"
#include "support/WindowFocus.h"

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

/** Runs the message loop until `done`, for up to twenty seconds (a busy
    window manager hands the focus over late); returns `done()`. */
inline bool runPanelLoopUntil (const std::function<bool()>& done)
{
    return runMessageLoopUntil (done, 20000);
}
