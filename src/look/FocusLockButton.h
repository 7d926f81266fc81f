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
        which is no work that others must wait for. */
    static void holdKeyboardFocus (juce::Component& window, bool on);

    /** Whether a modal component is modal only through holdKeyboardFocus. */
    static bool holdsKeyboardFocusOnly (const juce::Component& modal);
};
