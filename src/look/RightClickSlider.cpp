#include "RightClickSlider.h"

#include "SafeAlertWindow.h"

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
    const juce::String message ("Type a new value for this control:");
    auto* window = new SafeAlertWindow ("Enter Value", message, juce::MessageBoxIconType::NoIcon);
    window->getProperties().set ("bodyText", message);
    window->addTextEditor ("val", getTextFromValue (getValue()));

    // The framework outlines the field in the look's faint combo-box outline,
    // which all but vanishes on a dark alert body: the field takes the look's
    // focus outline colour, so that it reads as the place to type.
    if (auto* field = window->getTextEditor ("val"))
        field->setColour (juce::TextEditor::outlineColourId,
                          field->findColour (juce::TextEditor::focusedOutlineColourId));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    valueWindow = window;

    // The window may outlive the slider: its answer then goes nowhere.
    juce::Component::SafePointer<RightClickSlider> self (this);
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [self, window] (int result)
            {
                if (result == 1 && self != nullptr)
                    self->setValue (self->getValueFromText (window->getTextEditorContents ("val")),
                                    juce::sendNotificationSync);
                delete window;
            }),
        false);
}
