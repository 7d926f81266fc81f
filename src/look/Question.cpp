#include "Question.h"

SafeAlertWindow* Question::ask (const juce::String& title, const juce::String& message,
                                juce::MessageBoxIconType icon, juce::LookAndFeel* look,
                                std::initializer_list<Button> buttons, Answer onAnswer,
                                std::function<void (SafeAlertWindow&)> prepare)
{
    auto* window = new SafeAlertWindow (title, message, icon);
    window->getProperties().set ("bodyText", message);

    if (look != nullptr)
        window->setLookAndFeel (look);

    if (prepare != nullptr)
        prepare (*window);

    auto escapeBound = false;

    for (const auto& button : buttons)
    {
        window->addButton (button.caption, button.result,
                           button.keyCode != 0 ? juce::KeyPress (button.keyCode)
                                               : juce::KeyPress());
        escapeBound = escapeBound || button.keyCode == escapeKey;
    }

    // Escape belongs to the button that names it; without one it does nothing.
    window->setEscapeKeyCancels (escapeBound);

    // The modal manager also answers (0) for a window deleted under it: the safe
    // pointer tells that case apart, and nothing is done for it.
    juce::Component::SafePointer<SafeAlertWindow> safe (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, onAnswer = std::move (onAnswer)] (int result)
                                 {
                                     auto* shown = safe.getComponent();

                                     if (shown == nullptr)
                                         return;

                                     shown->setVisible (false);

                                     if (onAnswer != nullptr)
                                         onAnswer (result, *shown);

                                     delete safe.getComponent();
                                 }),
                             false);
    return window;
}

SafeAlertWindow* Question::tell (const juce::String& title, const juce::String& message,
                                 juce::MessageBoxIconType icon, juce::LookAndFeel* look)
{
    return ask (title, message, icon, look, { { "OK", 1, returnKey } }, {});
}

juce::String Question::fieldText (juce::AlertWindow& window, const juce::String& fieldName)
{
    if (auto* field = window.getTextEditor (fieldName))
        return field->getText();

    return {};
}
