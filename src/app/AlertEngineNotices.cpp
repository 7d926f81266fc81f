/*
 * Passes each engine notice to Question::tell with the warning icon, message thread only.
 */
#include "AlertEngineNotices.h"

#include "look/Question.h"
#include "look/SafeAlertWindow.h"

void AlertEngineNotices::showNotice (const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Question::tell (title, text, juce::MessageBoxIconType::WarningIcon);
}
