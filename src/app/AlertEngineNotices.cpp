#include "AlertEngineNotices.h"

#include <juce_gui_basics/juce_gui_basics.h>

void AlertEngineNotices::showNotice (const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The look draws "bodyText" into its fixed text area, so the message goes
    // in twice. The window deletes itself when dismissed.
    auto* window = new juce::AlertWindow (title, text, juce::MessageBoxIconType::WarningIcon);
    window->getProperties().set ("bodyText", text);
    window->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, nullptr, true);
}
