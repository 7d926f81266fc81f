#pragma once

#include "ModalQueue.h"
#include "SafeAlertWindow.h"

#include <functional>

/** Every question and notice with buttons: a SafeAlertWindow with its message under
    "bodyText", buttons with their result values and at most one key each,
    shown modally without blocking, through the ModalQueue: one waits while
    another modal window is up. The answer is handed over with the window
    (so that text fields can be read) and the window is deleted afterwards;
    a window deleted by someone else (its owner going) answers nothing.
    Message thread. */
namespace Question
{
/** A button: caption, result value and its keys (0 for none). */
struct Button
{
    juce::String caption;
    int result = 0;
    int keyCode = 0;
    int secondKeyCode = 0;
};

using Answer = std::function<void (int result, SafeAlertWindow& window)>;

/** Builds the dialog; `prepare` (may be empty) adds fields before the buttons.
    `look` may be null (the default look). `onAnswer` may be empty. */
SafeAlertWindow* ask (const juce::String& title, const juce::String& message,
                      juce::MessageBoxIconType icon, juce::LookAndFeel* look,
                      std::initializer_list<Button> buttons, Answer onAnswer,
                      std::function<void (SafeAlertWindow&)> prepare = {});

/** A notice with one "OK" (Return and Escape) and nothing after it. */
SafeAlertWindow* tell (const juce::String& title, const juce::String& message,
                       juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon,
                       juce::LookAndFeel* look = nullptr);

/** The text of a field of a dialog, empty when it has none of that name. */
juce::String fieldText (juce::AlertWindow& window, const juce::String& fieldName);

inline const int returnKey = juce::KeyPress::returnKey;
inline const int escapeKey = juce::KeyPress::escapeKey;
} // namespace Question
