#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The alert window of every question and notice: shown over the window it
    belongs to and above it (OwnedWindows), never above other programs, wholly
    on screen (placeOverMainWindow), and placed so
    again (keeping its own size) when the main display's work area changes
    while it is shown. The caller adds buttons, stores the message under the
    "bodyText" property for the looks and shows it through the ModalQueue
    (Question does all of that).
    Message thread. */
class SafeAlertWindow : public juce::AlertWindow, private juce::Timer
{
public:
    SafeAlertWindow (const juce::String& title, const juce::String& message,
                     juce::MessageBoxIconType icon);
    ~SafeAlertWindow() override;

    /** Runs one poll now, as the timer would. */
    void pollWorkArea() { timerCallback(); }

    /** The main display's work area as last seen; empty when there was none. */
    juce::Rectangle<int> getWorkArea() const noexcept { return workArea; }

    /** Places the window as it is shown, before the window system maps it. */
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void placeOverTheMainWindow();

    juce::Rectangle<int> workArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeAlertWindow)
};
