/*
 * Paints a label's text as marker strokes, or as a boxed caption when the application's default
 * look is a ModernLookAndFeel. The marker way turns the fitted text into one path and paints it in
 * layers: a wide translucent stroke, then the grain or a flat ink, then a gradient. Both ways take
 * their font from getLabelFont.
 */
#include "MarkerLabelLook.h"

#include "KestromButtonLook.h"
#include "MachineFonts.h"
#include "ModernLookAndFeel.h"
#include "WindowHelpers.h"

MarkerLabelLook::MarkerLabelLook() : inkTexture (makeNoiseTexture (128, 0.4f)) {}

juce::Font MarkerLabelLook::getLabelFont (juce::Label&)
{
    if (KestromButtonLook::defaultLookIsFlat())
        return MachineFonts::font (MachineFonts::Role::uiBold, 16.0f);

    return MachineFonts::font (MachineFonts::Role::handwriting, 23.0f);
}

void MarkerLabelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The clamp keeps the size at zero for a label less than 4 px wide or high.
    const juce::Rectangle<float> box (2.0f, 2.0f, (float) juce::jmax (label.getWidth() - 4, 0),
                                      (float) juce::jmax (label.getHeight() - 4, 0));
    const auto text = label.getText();

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        const auto dark = flat->isDarkMode();
        g.setColour (juce::Colour (dark ? 0xff444444 : 0xffbdc3c7));
        // The fill comes after the outline and covers its inner half, so about 0.75 px of the 1.5
        // px line stays visible.
        g.drawRoundedRectangle (box, 4.0f, 1.5f);
        g.setColour (juce::Colour (dark ? 0xff1a1a1a : 0xffffffff));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (flat->getThemeColour (ModernLookAndFeel::dark));
        g.setFont (getLabelFont (label));
        g.drawText (text, box, juce::Justification::centred, false);
        return;
    }

    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (getLabelFont (label), text, box.getX(), box.getY(), box.getWidth(),
                          box.getHeight(), label.getJustificationType(), 1);
    juce::Path ink;
    glyphs.createPath (ink);

    g.setColour (juce::Colour (0x661a1a2e));
    g.strokePath (ink, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    if (inkTexture.isValid())
    {
        g.setTiledImageFill (inkTexture, 0, 0, 0.7f);
        g.fillPath (ink);
    }
    else
    {
        g.setColour (juce::Colour (0xb20a0a18));
        g.fillPath (ink);
    }

    const auto bounds = ink.getBounds();

    // Text of spaces alone gives an empty path, which has no height for the gradient to run over.
    if (! bounds.isEmpty())
    {
        // The ink thickens downwards, from about 70 % alpha (0xb2) to 95 % (0xf2).
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xb20a0a18), 0.0f, bounds.getY(),
                                                 juce::Colour (0xf20a0a18), 0.0f,
                                                 bounds.getBottom(), false));
        g.fillPath (ink);
    }
}
