#include "AlertEngineNotices.h"

#include "look/SafeAlertWindow.h"

void AlertEngineNotices::showNotice (const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SafeAlertWindow::showNotice (title, text, juce::MessageBoxIconType::WarningIcon);
}
