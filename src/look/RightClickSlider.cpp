#include "RightClickSlider.h"

#include "Question.h"

RightClickSlider::RightClickSlider()
{
    setBufferedToImage (true);
}

void RightClickSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isAltDown())
    {
        askForValue();
        return;
    }

    const auto now = clock();
    const auto sinceLast = now - lastMouseDownTime; // unsigned: wraps with the counter
    lastMouseDownTime = now;

    if (event.mods.isRightButtonDown() || sinceLast < fastSecondPressMs)
    {
        lastMouseDownTime = 0;

        if (isDoubleClickReturnEnabled())
        {
            setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
            return;
        }
    }

    juce::Slider::mouseDown (event);
}

void RightClickSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (isDoubleClickReturnEnabled())
    {
        setValue (getDoubleClickReturnValue(), juce::sendNotificationAsync);
        return;
    }

    juce::Slider::mouseDoubleClick (event);
}

void RightClickSlider::askForValue()
{
    // The window may outlive the slider: its answer then goes nowhere.
    juce::Component::SafePointer<RightClickSlider> self (this);
    valueWindow = Question::ask (
        "Enter Value", "Type a new value for this control:", juce::MessageBoxIconType::NoIcon,
        &juce::LookAndFeel::getDefaultLookAndFeel(),
        { { "OK", 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
        [self] (int result, SafeAlertWindow& window)
        {
            if (result == 1 && self != nullptr)
                self->setValue (self->getValueFromText (Question::fieldText (window, "val")),
                                juce::sendNotificationSync);
        },
        [text = getTextFromValue (getValue())] (SafeAlertWindow& window)
        {
            window.addTextEditor ("val", text);

            // The framework outlines the field in the look's faint combo-box
            // outline, which all but vanishes on a dark alert body: the field
            // takes the look's focus outline colour, so that it reads as the
            // place to type.
            if (auto* field = window.getTextEditor ("val"))
                field->setColour (juce::TextEditor::outlineColourId,
                                  field->findColour (juce::TextEditor::focusedOutlineColourId));
        });
}
