/*
 * Paints a button as a small display: a dark rounded face with an outline, then a caption drawn
 * three times to make it glow. The toggle state plays no part, and holding the button down changes
 * only the background.
 */
#include "RhythmLCDLook.h"

#include "MachineFonts.h"
#include "TextSizes.h"

void RhythmLCDLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool, bool down)
{
    const auto area = button.getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff111111));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (area, 2.0f, 1.0f);

    // Painted last, at 13/255 opacity, so the wash lightens face and outline together.
    if (down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (area, 2.0f);
    }
}

void RhythmLCDLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (MachineFonts::font (MachineFonts::Role::monoBold, TextSizes::leastHeight));
    const auto colour = button.findColour (juce::TextButton::textColourOffId);
    const auto area = button.getLocalBounds().reduced (2, 0).toFloat();
    const auto text = button.getButtonText();

    // A sample's long name squeezes, then ends in an ellipsis, in the key.
    const auto draw = [&] (float dy)
    {
        // Each pass lays the text out anew with the font set above, shifted only vertically by dy.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (g.getCurrentFont(), text, area.getX(), area.getY() + dy,
                              area.getWidth(), area.getHeight(), juce::Justification::centred, 1);
        glyphs.draw (g);
    };

    // Two copies at a fifth of full opacity, half a pixel below and above, go first so that the
    // full-strength text lies on top of its halo.
    g.setColour (colour.withAlpha ((juce::uint8) 0x33));
    draw (0.5f);
    draw (-0.5f);
    g.setColour (colour);
    draw (0.0f);
}
