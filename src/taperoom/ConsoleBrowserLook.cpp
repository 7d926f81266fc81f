/*
 * Paints the tape room's controls in a dark style: the constructor sets a table of colours, and
 * the overrides are called by JUCE as it draws. A button's own background colour picks its
 * drawing, since isAccent sends the two accent values to a solid fill that accentFill shades, and
 * other colours to a flat dark button. Alert boxes and progress bars lean on AlertParts, which
 * also supplies the body text. The object keeps no state beyond its colours.
 */
#include "ConsoleBrowserLook.h"

#include "look/AlertParts.h"
#include "look/MachineFonts.h"

namespace
{
constexpr int maxCardBodyLines = 10;
constexpr float buttonCorner = 4.0f, alertCorner = 6.0f;
} // namespace

ConsoleBrowserLook::ConsoleBrowserLook()
{
    const juce::Colour white (0xffffffff), grey (0x4c808080), sand (0xffd0c0b0);

    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff444444));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff222222));
    setColour (juce::PopupMenu::textColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, sand);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1a1a1a));
    setColour (juce::ComboBox::textColourId, white);
    setColour (juce::ComboBox::outlineColourId, grey);
    setColour (juce::ComboBox::arrowColourId, sand);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff151515));
    setColour (juce::TextEditor::textColourId, white);
    setColour (juce::TextEditor::outlineColourId, grey);
    setColour (juce::TextEditor::focusedOutlineColourId, sand);
}

// Compares the whole ARGB value, alpha included, so an accent made even slightly transparent gets
// the flat drawing. A button that wants the solid one must carry the exact constant.
bool ConsoleBrowserLook::isAccent (juce::Colour background) noexcept
{
    const auto argb = background.getARGB();
    return argb == lightAccent || argb == redAccent;
}

juce::Colour ConsoleBrowserLook::accentFill (juce::Colour background, bool mouseOver, bool pressed)
{
    // Traced for the red accent's green channel, 0x33 or 51: pressed gives 51 / 1.2 = 42.5, cut to
    // 42; hovered gives 255 - 204 / 1.1, about 69.5, cut to 69. Both results stay within 0 to 255,
    // so the casts cannot wrap.
    const auto channel = [pressed, mouseOver] (juce::uint8 c)
    {
        if (pressed)
            return (juce::uint8) ((double) c * (1.0 / 1.2));
        if (mouseOver)
            return (juce::uint8) (255.0 - (255.0 - (double) c) * (1.0 / 1.1));
        return c;
    };

    return juce::Colour (channel (background.getRed()), channel (background.getGreen()),
                         channel (background.getBlue()), background.getAlpha());
}

void ConsoleBrowserLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& background, bool mouseOver,
                                               bool pressed)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> whole (0.0f, 0.0f, w, h);
    // Inset by half a pixel so that the 1-pixel stroke fills whole pixels; jmax keeps the size
    // from going negative on a button narrower than a pixel.
    const juce::Rectangle<float> inner (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f),
                                        juce::jmax (0.0f, h - 1.0f));

    if (isAccent (background))
    {
        g.setColour (accentFill (background, mouseOver, pressed));
        g.fillRoundedRectangle (whole, buttonCorner);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.drawRoundedRectangle (inner, buttonCorner, 1.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.drawRoundedRectangle (whole, buttonCorner, 1.0f);
        return;
    }

    // The button's own colour is not used from here on; the value it carries only steers it past
    // the accent branch.
    g.setColour (juce::Colour (pressed ? 0xff1a1a1a : mouseOver ? 0xff3a3a3a : 0xff2a2a2a));
    g.fillRoundedRectangle (whole, buttonCorner);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (inner, buttonCorner, 1.0f);
}

void ConsoleBrowserLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                         bool pressed)
{
    // The caption colour of the "on" state is never used: these buttons do
    // not toggle.
    g.setFont (MachineFonts::caption (13.0f));
    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    const auto d = pressed ? 1 : 0;
    g.drawFittedText (button.getButtonText(), 0, d, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1);
}

void ConsoleBrowserLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& textLayout)
{
    const auto w = (float) alert.getWidth(), h = (float) alert.getHeight();

    g.setColour (juce::Colour (0xff242424));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, alertCorner);
    g.setColour (juce::Colour (0xff444444));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, alertCorner, 1.0f);

    // The title band, its lower corners squared.
    g.setColour (juce::Colour (0xff1a1a1a));
    // The rounded fill ends at y 40 and the square one covers 20 to 45, so the band is 45 high
    // with only its top corners round.
    g.fillRoundedRectangle (0.0f, 0.0f, w, 40.0f, alertCorner);
    g.fillRect (0.0f, 20.0f, w, 25.0f);

    g.setColour (juce::Colours::white);
    g.setFont (MachineFonts::caption (16.0f));
    g.drawText (alert.getName(), juce::Rectangle<float> (0.0f, 0.0f, w, 45.0f),
                juce::Justification::centred, true);

    g.setColour (juce::Colours::black);
    g.fillRect (0.0f, 44.0f, w, 1.0f);

    const auto body = AlertParts::bodyText (alert);

    if (body.isNotEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.setFont (MachineFonts::caption (14.0f, false));
        // The text starts 20 pixels below the band and stops 60 above the window's bottom (65 + 60
        // = 125), which leaves that strip free. In a window 300 high it gets 175 pixels; text too
        // long for ten lines is squeezed, then shortened.
        g.drawFittedText (body, 15, 65, alert.getWidth() - 30, alert.getHeight() - 125,
                          juce::Justification::centredTop, maxCardBodyLines);
        // Returning here keeps the framework's own message from being drawn over the body.
        return;
    }

    // The framework's message, moved clear of the title band.
    AlertParts::drawFrameworkMessage (g, alert, textArea, textLayout);
}

void ConsoleBrowserLook::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                          int height, double progress, const juce::String& text)
{
    AlertParts::drawProgressBar (
        *this, g, bar, width, height, progress, text,
        { juce::Colour (0xff1a1a1a), juce::Colour (0xffd0c0b0), juce::Colours::white });
}
