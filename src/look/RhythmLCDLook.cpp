#include "RhythmLCDLook.h"

#include "MachineFonts.h"

void RhythmLCDLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool, bool down)
{
    const auto area = button.getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff111111));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);

    if (down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (area, 2.0f);
    }
}

void RhythmLCDLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (MachineFonts::font (MachineFonts::Role::monoBold, 10.0f));
    const auto colour = button.findColour (juce::TextButton::textColourOffId);
    const auto area = button.getLocalBounds().toFloat();
    const auto text = button.getButtonText();

    g.setColour (colour.withAlpha ((juce::uint8) 0x33));
    g.drawText (text, area.translated (0.0f, 0.5f), juce::Justification::centred, false);
    g.drawText (text, area.translated (0.0f, -0.5f), juce::Justification::centred, false);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}
