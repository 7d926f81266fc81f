#pragma once

#include "plugins/ScanPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A scan's progress alert and notices as safe alert windows: always on top,
    centred again when the display's work area changes. */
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
