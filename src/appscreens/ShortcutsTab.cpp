/*
 * Lists the editor's keyboard actions with their keys and lets the user bind new ones. The rows
 * are built once from the context's action names, and key texts are always fetched from the
 * context again, so no binding is stored here. A click starts a capture in the context, whose
 * callback restores the button. startedCapture records that such a callback is outstanding, and
 * the destructor relies on it.
 */
#include "ShortcutsTab.h"

#include "SettingsStyles.h"

#include "look/ScreenContext.h"

ShortcutsTab::ShortcutsTab (ScreenContext& c) : context (c)
{
    instruction.setText ("Click a button, then press a key to bind.", juce::dontSendNotification);
    instruction.setJustificationType (juce::Justification::centred);
    instruction.setColour (juce::Label::textColourId,
                           SettingsStyles::readableOnPanel (juce::Colour (instructionColour)));
    addAndMakeVisible (instruction);

    // The rows are placed once: the page has the panel's fixed size.
    auto y = 35;

    for (const auto& action : context.getShortcutActions())
    {
        // The label's text doubles as the action's name: resetDefaults reads it back to look up
        // the key, so it must stay exactly as the context gave it.
        auto* label = rowLabels.add (new juce::Label ({}, action));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId,
                          SettingsStyles::readableOnPanel (juce::Colour (captionColour)));
        label->setBounds (30, y, 170, 24);
        addAndMakeVisible (label);

        auto* button = keyButtons.add (new juce::TextButton());
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (keyColour));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        refreshKeyButton (*button, action);
        button->setBounds (210, y, 100, 24);
        // The action is captured by value, since the loop's reference ends with its pass while the
        // click comes much later.
        button->onClick = [this, button, action] { beginCapture (*button, action); };
        addAndMakeVisible (button);

        // Rows are 24 high and 28 apart, so they start at 35, 63, 91 and so on, with 4 pixels
        // between them.
        y += 28;
    }

    resetButton.onClick = [this] { resetDefaults(); };
    addAndMakeVisible (resetButton);
}

ShortcutsTab::~ShortcutsTab()
{
    // No later key press may be captured for, or call back into, a page that is gone.
    if (startedCapture)
        context.cancelShortcutCapture();
}

void ShortcutsTab::beginCapture (juce::TextButton& button, const juce::String& action)
{
    button.setButtonText ("Press Key...");
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (waitingColour));
    // Set before the capture is requested, so that a callback run from within that call would
    // still leave the flag false.
    startedCapture = true;

    // Turns null by itself if the button is deleted while the capture waits.
    juce::Component::SafePointer<juce::TextButton> target (&button);
    context.beginShortcutCapture (action,
                                  [this, target, action]
                                  {
                                      // Cleared ahead of the early return: the capture is over
                                      // even when its button is gone, and the destructor then has
                                      // nothing to cancel.
                                      startedCapture = false;

                                      if (target == nullptr)
                                          return;

                                      refreshKeyButton (*target, action);
                                      target->setColour (juce::TextButton::buttonColourId,
                                                         juce::Colour (keyColour));
                                  });
}

void ShortcutsTab::refreshKeyButton (juce::TextButton& button, const juce::String& action)
{
    button.setButtonText (context.getShortcutKeyText (action));
}

void ShortcutsTab::resetDefaults()
{
    context.resetDefaultShortcuts();

    // Labels and buttons were added in pairs, so the same index gives an action and its button.
    for (int i = 0; i < rowLabels.size() && i < keyButtons.size(); ++i)
        refreshKeyButton (*keyButtons[i], rowLabels[i]->getText());
}

void ShortcutsTab::resized()
{
    instruction.setBounds (0, 10, getWidth(), 20);
    // Half of the button's 120 pixels is taken off the middle; a page 480 wide puts it at 180 to
    // 300.
    resetButton.setBounds (getWidth() / 2 - 60, getHeight() - 40, 120, 25);
}
