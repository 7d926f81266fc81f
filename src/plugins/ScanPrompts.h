#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What a scan and the load check show the user: the progress alert with
    its Cancel button and the notices. The core stays GUI-free; the
    application gives the framework's alert windows, tests record the calls.
    Every function is called on the message thread. */
class ScanPrompts
{
public:
    virtual ~ScanPrompts() = default;

    enum class Icon
    {
        info,
        warning
    };

    /** Shows the modal progress alert with one "Cancel" button (Escape too).
        `onCancel` runs on the message thread when the user dismisses it. */
    virtual void openProgress (const juce::String& title, const juce::String& text,
                               std::function<void()> onCancel) = 0;

    /** Replaces the alert's text; nothing once the alert is gone. */
    virtual void setProgressText (const juce::String& text) = 0;

    /** Closes the alert without calling its cancel action; nothing once it is gone. */
    virtual void closeProgress() = 0;

    /** Shows a notice with one button, without waiting for the user. */
    virtual void showNotice (Icon icon, const juce::String& title, const juce::String& text) = 0;
};
