#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The focus lock of the keyboards: a padlock drawn as shapes, shut while the
    button is on. Message thread. */
class FocusLockButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** While the lock is on, the keyboard's window is modal (clicks on other
        windows do not take the keys away); marked as held for the lock only,
        which is no work that others must wait for. The lock holds the keys,
        never the window's place: the window stays as it is, and questions
        come above it. */
    static void holdKeyboardFocus (juce::Component& window, bool on);

    /** Whether a modal component is modal only through holdKeyboardFocus. */
    static bool holdsKeyboardFocusOnly (const juce::Component& modal);

    /** Whether a locked keyboard may take the keys back now: not while any
        other modal window (a question, a notice, a progress window) is on
        screen, which gets and keeps them until it goes. */
    static bool mayTakeFocusBack();
};
