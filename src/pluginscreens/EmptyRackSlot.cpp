/*
 * Sets up and places the single key of a free rack place, whose click runs the action passed to
 * the constructor.
 */
#include "EmptyRackSlot.h"

EmptyRackSlot::EmptyRackSlot (const juce::String& buttonText, std::function<void()> onClick)
{
    button.setButtonText (buttonText);
    button.onClick = std::move (onClick);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    button.setLookAndFeel (&look.get());
    addAndMakeVisible (button);
}

EmptyRackSlot::~EmptyRackSlot()
{
    // The look is declared after the button and so is released first; without this the button
    // would still point to it.
    button.setLookAndFeel (nullptr);
}

void EmptyRackSlot::resized()
{
    // The margins are 25 at the sides and 5 above and below; a width of 40 would give -10, so it
    // is held at 0.
    button.setBounds (25, 5, juce::jmax (getWidth() - 50, 0), juce::jmax (getHeight() - 10, 0));
}
