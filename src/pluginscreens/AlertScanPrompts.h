#pragma once

#include "plugins/ScanPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A scan's progress alert and notices as the framework's alert windows.
    TODO issue 16: the shell's SafeAlertWindow (always on top, re-centred
    when the display's work area changes) replaces the plain alert once the
    shell has it. */
class AlertScanPrompts : public ScanPrompts
{
public:
    /** Message thread. */
    void openProgress (const juce::String& title, const juce::String& text,
                       std::function<void()> onCancel) override;
    /** Message thread. */
    void setProgressText (const juce::String& text) override;
    /** Message thread. */
    void closeProgress() override;
    /** Message thread. */
    void showNotice (Icon icon, const juce::String& title, const juce::String& text) override;

private:
    juce::Component::SafePointer<juce::AlertWindow> progress;
};
