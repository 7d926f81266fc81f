/*
 * Shows a scan's progress alert and its notices. openProgress creates the alert and remembers it
 * in a pointer that turns null when the window is deleted, so setProgressText and closeProgress do
 * nothing afterwards. The alert ends with a result code, and the callback given to openProgress
 * runs the cancel action for the Cancel code alone. Notices go their own way and touch none of
 * this.
 */
#include "AlertScanPrompts.h"

#include "look/ModalQueue.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"

namespace
{
// Result codes of the progress alert: the Cancel button, and the finish step.
constexpr int promptCancelResult = 0;
// Must differ from the cancel code, since the callback tells a finished scan from a cancelled one
// by this number alone.
constexpr int closedResult = 1;
} // namespace

void AlertScanPrompts::openProgress (const juce::String& title, const juce::String& text,
                                     std::function<void()> onCancel)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* window = new SafeAlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
    // The look draws "bodyText"; progress replaces it.
    window->getProperties().set ("bodyText", text);
    // Escape is the button's shortcut, so it ends the alert with the same code as a click.
    window->addButton ("Cancel", promptCancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    progress = window;

    // The scan's notices and the plug-ins' own questions come over it.
    ModalQueue::showProgress (*window,
                              juce::ModalCallbackFunction::create (
                                  [cancel = std::move (onCancel)] (int result)
                                  {
                                      if (result == promptCancelResult && cancel != nullptr)
                                          cancel();
                                  }),
                              true);
}

void AlertScanPrompts::setProgressText (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* window = progress.getComponent())
    {
        // The text is kept twice, as the drawn property and as the alert's own message; both must
        // change together.
        window->getProperties().set ("bodyText", text);
        window->setMessage (text);
        window->repaint();
    }
}

void AlertScanPrompts::closeProgress()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* window = progress.getComponent())
        window->exitModalState (closedResult);
}

void AlertScanPrompts::showNotice (Icon icon, const juce::String& title, const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Question::tell (title, text,
                    icon == Icon::info ? juce::MessageBoxIconType::InfoIcon
                                       : juce::MessageBoxIconType::WarningIcon);
}
