#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A mouse event at `position` on `component`, as the framework would hand
    it over, for driving a component's mouse handlers directly. */
inline juce::MouseEvent panelMouseAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {})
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
             1,
             false };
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

/** Runs the message loop until `done`, for up to about two seconds (the
    focus moves at the test display's pace); returns `done()`. */
inline bool runPanelLoopUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return done();
}
