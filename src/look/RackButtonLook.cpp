/*
 * Paints push keys in one of two ways: both paint methods hand over to the flat look when it is
 * the application's default, and otherwise draw the vintage key themselves. A key counts as
 * pressed while it is held down or toggled on. The static helpers take that state as a flag, so
 * that a subclass drawing its own caption can match its colour and place to the face.
 */
#include "RackButtonLook.h"

#include "ColourContrast.h"
#include "CustomLookAndFeel.h"
#include "KeySign.h"
#include "MachineFonts.h"
#include "ModernLookAndFeel.h"
#include "TextSizes.h"

namespace
{
// Each channel times `factor`, truncated; alpha kept.
juce::Colour scaled (juce::Colour c, float factor)
{
    // The factors used here are below 1, so the products stay within a byte: 128 x 0.625 gives 80.
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}

// Each channel moved towards white: 255 - (255 - c) x factor, truncated.
juce::Colour towardsWhite (juce::Colour c, float factor)
{
    // With factor 0.9090909 a channel of 100 is 155 short of white; that shrinks to 140, so the
    // result is 115.
    const auto lift = [factor] (juce::uint8 v)
    { return (juce::uint8) (255 - (int) ((255 - v) * factor)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

bool isPressed (const juce::Button& button, bool down)
{
    return down || button.getToggleState();
}
} // namespace

ModernLookAndFeel* RackButtonLook::flatLook() noexcept
{
    // Looked up afresh on each call, so a change of the default look takes effect at the next
    // paint.
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

juce::Colour RackButtonLook::readableText (const juce::Button& button, juce::Colour text,
                                           bool pressed) noexcept
{
    constexpr auto minRatio = ColourContrast::readableSmallText;

    // The contrast is measured against the face the flat look gives for this state, since that
    // look paints the background too.
    if (auto* flat = flatLook())
        return ColourContrast::nearestReadable (text, { flat->keyFace (button, pressed) },
                                                minRatio);

    // drawButtonBackground paints the vintage key's faces: lit flat, unlit a gradient.
    return CustomLookAndFeel::readableOnKey (
        text,
        button.findColour (pressed ? juce::TextButton::buttonOnColourId
                                   : juce::TextButton::buttonColourId),
        pressed);
}

juce::Rectangle<int> RackButtonLook::textArea (juce::Rectangle<int> size, bool pressed) noexcept
{
    // Only the size counts, not the position. A 60 x 30 button gives 56 x 26, at (2, 1) while up
    // and at (2, 5) while pressed; a button under 4 px yields zero, not a negative size.
    return { 2, pressed ? 5 : 1, juce::jmax (size.getWidth() - 4, 0),
             juce::jmax (size.getHeight() - 4, 0) };
}

void RackButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& background, bool highlighted,
                                           bool down)
{
    if (auto* flat = flatLook())
    {
        flat->drawButtonBackground (g, button, background, highlighted, down);
        return;
    }

    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto faceW = juce::jmax (w - 4.0f, 0.0f), faceH = juce::jmax (h - 4.0f, 0.0f);

    // The well fills the whole button first; what the face leaves uncovered stays visible as its
    // dark rim.
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    if (! isPressed (button, down))
    {
        // The shadow has the face's size but starts 4 px lower, and must be painted before the
        // face, which then covers all but its lower strip.
        g.setColour (scaled (background, 0.625f));
        g.fillRoundedRectangle (2.0f, 5.0f, faceW, faceH, 3.0f);

        // The gradient runs straight down from the face's top edge to its bottom edge, lighter
        // than the background colour above and darker below.
        g.setGradientFill (juce::ColourGradient (towardsWhite (background, 0.9090909f), 2.0f, 1.0f,
                                                 scaled (background, 0.9090909f), 2.0f,
                                                 faceH + 1.0f, false));
        g.fillRoundedRectangle (2.0f, 1.0f, faceW, faceH, 3.0f);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.drawRoundedRectangle (2.0f, 1.0f, faceW, faceH, 3.0f, 1.0f);
        return;
    }

    // A pressed key has no shadow and no gradient: one darker, flat face 2 px below its raised
    // place.
    g.setColour (scaled (background, 0.8333333f));
    g.fillRoundedRectangle (2.0f, 3.0f, faceW, faceH, 3.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    g.drawRoundedRectangle (2.0f, 3.0f, faceW, faceH, 3.0f, 1.0f);
}

void RackButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                     bool down)
{
    if (auto* flat = flatLook())
    {
        flat->drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto pressed = isPressed (button, down);
    const auto font = MachineFonts::caption (TextSizes::leastHeight);
    g.setFont (font);
    // The "off" text colour is the starting point in both states; readableText then adapts it to
    // the lit or unlit face.
    g.setColour (
        readableText (button, button.findColour (juce::TextButton::textColourOffId), pressed));
    const auto area = textArea (button.getLocalBounds(), pressed);

    // A caption for which KeySign returns a shape is drawn as that path; an empty path means
    // ordinary text on one line.
    if (const auto sign = KeySign::shape (button.getButtonText(), area, font.getHeight());
        ! sign.isEmpty())
        g.fillPath (sign);
    else
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}
