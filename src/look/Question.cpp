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
        const auto key = [] (int code)
        { return code != 0 ? juce::KeyPress (code) : juce::KeyPress(); };
        window->addButton (button.caption, button.result, key (button.keyCode),
                           key (button.secondKeyCode));
        escapeBound =
            escapeBound || button.keyCode == escapeKey || button.secondKeyCode == escapeKey;
    }

    // Escape belongs to the button that names it; without one it does nothing.
    window->setEscapeKeyCancels (escapeBound);

    // The modal manager (and the queue) also answer 0 for a window deleted
    // under them: the safe pointer tells that case apart, and nothing is done
    // for it. The window is deleted after the answer.
    juce::Component::SafePointer<SafeAlertWindow> safe (window);
    ModalQueue::show (*window,
                      juce::ModalCallbackFunction::create (
                          [safe, onAnswer = std::move (onAnswer)] (int result)
                          {
                              auto* shown = safe.getComponent();

                              if (shown == nullptr)
                                  return;

                              shown->setVisible (false);

                              if (onAnswer != nullptr)
                                  onAnswer (result, *shown);
                          }),
                      true);
    return window;
}

SafeAlertWindow* Question::tell (const juce::String& title, const juce::String& message,
                                 juce::MessageBoxIconType icon, juce::LookAndFeel* look)
{
    return ask (title, message, icon, look, { { "OK", 1, returnKey, escapeKey } }, {});
}

juce::String Question::fieldText (juce::AlertWindow& window, const juce::String& fieldName)
{
    if (auto* field = window.getTextEditor (fieldName))
        return field->getText();

    return {};
}
