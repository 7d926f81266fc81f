/*
 * Paints a button as a small display in two passes, the background and then the readout. Each pass
 * asks anew whether the default look is flat and, if so, hands its drawing to that look. The learn
 * frame goes on after either kind of background, so the readout comes above it.
 */
#include "FormatDisplayLook.h"

#include "ColourSteps.h"
#include "KestromButtonLook.h"
#include "MachineFonts.h"

void FormatDisplayLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted,
                                              bool down)
{
    if (KestromButtonLook::defaultLookIsFlat())
    {
        juce::LookAndFeel::getDefaultLookAndFeel().drawButtonBackground (g, button, background,
                                                                         highlighted, down);
    }
    else
    {
        const auto on = down || button.getToggleState();
        // The bevel's tones derive from this face, not from the background, so they darken with it
        // when the button is down or on.
        const auto face = on ? ColourSteps::scaled (background, 1.0f / 1.15f) : background;
        const auto w = (float) button.getWidth(), h = (float) button.getHeight();

        g.setColour (face);
        g.fillRect (0.0f, 0.0f, w, h);
        g.setColour (ColourSteps::brightened (face, 1.0f / 1.2f));
        g.drawLine (0.0f, 0.0f, w, 0.0f, 2.0f);
        g.drawLine (0.0f, 0.0f, 0.0f, h, 2.0f);
        g.setColour (ColourSteps::scaled (face, 1.0f / 1.4f));
        g.drawLine (w, 0.0f, w, h, 2.0f);
        g.drawLine (0.0f, h, w, h, 2.0f);
    }

    KestromButtonLook::drawWhiteLearnFrame (g, button, learnFrame);
}

void FormatDisplayLook::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool highlighted, bool down)
{
    if (KestromButtonLook::defaultLookIsFlat())
    {
        juce::LookAndFeel::getDefaultLookAndFeel().drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto amber = down ? ColourSteps::brightened (juce::Colour (0xffffa500), 1.0f / 1.4f)
                            : juce::Colour (0xffffa500);
    const auto bounds = button.getLocalBounds();
    g.setFont (MachineFonts::font (MachineFonts::Role::monoBold, 15.0f));

    // A soft glow under the readout, then the readout itself.
    g.setColour (amber.withAlpha ((juce::uint8) 0x66));
    g.drawText (button.getButtonText(), bounds, juce::Justification::centred, false);
    g.setColour (amber);
    g.drawText (button.getButtonText(), bounds, juce::Justification::centred, false);

    // The glass highlight comes last, to lie over the readout. At 26 px high, innerH is 20: the
    // gradient fades out from y = 3 to 13 and the fill stops at 12. The jmax keeps buttons under 6
    // px from giving negative sizes.
    const auto innerH = (float) juce::jmax (button.getHeight() - 6, 0);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1affffff), 0.0f, 3.0f,
                                             juce::Colour (0x00ffffff), 0.0f, innerH / 2.0f + 3.0f,
                                             false));
    g.fillRect (3.0f, 3.0f, (float) juce::jmax (button.getWidth() - 6, 0), 0.45f * innerH);
}
