#include "FormatDisplayLook.h"

#include "MachineFonts.h"

void FormatDisplayLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool, bool)
{
    const auto area = button.getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area.reduced (0.5f), 2.0f, 1.0f);
}

void FormatDisplayLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.setFont (MachineFonts::counter ((float) button.getHeight() * 0.6f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (2, 0),
                      juce::Justification::centred, 1);
}
