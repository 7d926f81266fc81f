#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

/** Runs the message loop for a while. Message thread. */
inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until `done`, for up to about `timeoutMs` (ten
    seconds unless told): on the shared test display of a busy machine the
    focus, or the server's answer to a move, may take seconds. Returns
    `done()`. Message thread. */
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    for (int i = 0; i < timeoutMs / 20 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return done();
}

/** Another window of ours takes the keyboard focus, as a click into it would,
    and keeps it until `focusGone` (or the wait's end); then it goes. Returns
    `focusGone()`. Message thread. */
inline bool takeFocusWithAnotherWindow (const std::function<bool()>& focusGone)
{
    juce::DocumentWindow other ("Other", juce::Colours::grey, 0);
    other.setBounds (0, 0, 200, 100);
    other.addToDesktop (other.getDesktopWindowStyleFlags());
    other.setVisible (true);
    other.grabKeyboardFocus();
    return runMessageLoopUntil (focusGone);
}

/** The windows on the desktop now. Message thread. */
inline std::set<juce::Component*> desktopWindows()
{
    std::set<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.insert (desktop.getComponent (i));

    return windows;
}
