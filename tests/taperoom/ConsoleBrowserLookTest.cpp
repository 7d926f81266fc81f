/*
 * Checks what ConsoleBrowserLook paints by calling its drawing methods on off-screen images and
 * reading the pixels back. Button backgrounds are compared with a table of colours at one point.
 * Captions and alert boxes are compared as whole images, where the expected image is built from
 * another rendering, moved or drawn over. Such a comparison would also pass if nothing were drawn,
 * so it is paired with one that must differ.
 */
#include "taperoom/ConsoleBrowserLook.h"

#include "look/SafeAlertWindow.h"

#include <gtest/gtest.h>

namespace
{
/** A button's background as the look draws it, for the colour at its centre. */
juce::Image drawBackground (ConsoleBrowserLook& look, juce::uint32 colour, bool over, bool down)
{
    juce::TextButton button ("X");
    button.setSize (100, 36);
    juce::Image image (juce::Image::ARGB, 100, 36, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, juce::Colour (colour), over, down);
    return image;
}

juce::Image drawCaption (ConsoleBrowserLook& look, bool down)
{
    juce::TextButton button ("LOAD TAPE");
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setSize (120, 36);
    juce::Image image (juce::Image::ARGB, 120, 36, true);
    juce::Graphics g (image);
    look.drawButtonText (g, button, false, down);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Only the bounds of `a` are walked, so both images must have the same size, as the callers'
    // images do.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::Image drawAlert (ConsoleBrowserLook& look, const juce::String& body,
                       const juce::String& layoutText, juce::Rectangle<int> textArea)
{
    SafeAlertWindow alert ("A Title", "ignored", juce::MessageBoxIconType::NoIcon);
    alert.setSize (400, 260);

    // Without a body the property is not set at all, which takes the look down its other path, the
    // one that draws the layout.
    if (body.isNotEmpty())
        alert.getProperties().set ("bodyText", body);

    juce::AttributedString text;
    text.append (layoutText, juce::Font (15.0f), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout (text, (float) textArea.getWidth());

    juce::Image image (juce::Image::ARGB, 400, 260, true);
    juce::Graphics g (image);
    look.drawAlertBox (g, alert, textArea, layout);
    return image;
}
} // namespace

TEST (ConsoleBrowserLook, AccentButtonsDarkenWhenPressedAndLightenUnderTheMouse)
{
    struct Case
    {
        const char* name;
        juce::uint32 background;
        bool over, down;
        juce::uint32 expected;
    };

    // The accent values follow from the base colour. Pressed divides each channel by 1.2 and drops
    // the fraction: 0xe2 is 226, giving 188 or 0xbc. Hovered divides the distance to 255 by 1.1:
    // 226 lies 29 below, which shrinks to 26.4 and gives 228 or 0xe4. Transparent and 0x3e3e3e
    // backgrounds share one flat set of greys instead.
    const Case cases[] = {
        { "NEW TAPE", 0xffe2e5e7, false, false, 0xffe2e5e7 },
        { "NEW TAPE pressed", 0xffe2e5e7, false, true, 0xffbcbec0 },
        { "NEW TAPE hovered", 0xffe2e5e7, true, false, 0xffe4e7e9 },
        { "DELETE pressed", 0xff8a3333, false, true, 0xff732a2a },
        { "DELETE hovered", 0xff8a3333, true, false, 0xff944545 },
        { "pressed wins", 0xff8a3333, true, true, 0xff732a2a },
        { "transparent is flat", 0x00000000, false, false, 0xff2a2a2a },
        { "device button is flat", 0xff3e3e3e, false, false, 0xff2a2a2a },
        { "flat hovered", 0xff3e3e3e, true, false, 0xff3a3a3a },
        { "flat pressed", 0x00000000, true, true, 0xff1a1a1a },
    };

    ConsoleBrowserLook look;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawBackground (look, c.background, c.over, c.down);
        // The centre is free of the caption, because only the background method was called.
        EXPECT_EQ (image.getPixelAt (50, 18).getARGB(), c.expected);
    }

    // accentFill is also asked directly, so the colour rule and the painted result are held to the
    // same numbers.
    EXPECT_EQ (ConsoleBrowserLook::accentFill (juce::Colour (0xffe2e5e7), false, true).getARGB(),
               0xffbcbec0u);
    EXPECT_EQ (ConsoleBrowserLook::accentFill (juce::Colour (0xff8a3333), true, false).getARGB(),
               0xff944545u);
}

TEST (ConsoleBrowserLook, APressedCaptionSitsOnePixelLower)
{
    ConsoleBrowserLook look;
    const auto up = drawCaption (look, false);
    const auto down = drawCaption (look, true);

    // Guards the comparison below: two blank captions would match at any offset.
    EXPECT_FALSE (sameImages (up, down));
    juce::Image shifted (juce::Image::ARGB, up.getWidth(), up.getHeight(), true);
    {
        juce::Graphics g (shifted);
        g.drawImageAt (up, 0, 1);
    }
    EXPECT_TRUE (sameImages (shifted, down));
}

TEST (ConsoleBrowserLook, AlertsDrawBodyTextInTheirFixedAreaElseTheMessageLower)
{
    ConsoleBrowserLook look;
    const juce::Rectangle<int> area (20, 50, 360, 60);

    // With "bodyText" the framework's message is not drawn at all.
    const auto withBody = drawAlert (look, "The body", "Framework message", area);
    // The two calls differ only in the layout text, so equal images mean that text was ignored.
    // The next check shows that the body itself was drawn.
    EXPECT_TRUE (sameImages (withBody, drawAlert (look, "The body", {}, area)));
    EXPECT_FALSE (sameImages (withBody, drawAlert (look, {}, {}, area)));

    // Without it the message is the framework's layout, ten pixels lower; the
    // framework's layout starts with the title, drawn in the band already,
    // so its lines are left out.
    const auto bare = drawAlert (look, {}, {}, area);
    const juce::String framework = "A Title\n\nFramework message";
    auto expected = bare.createCopy();
    {
        juce::AttributedString text;
        text.append (framework, juce::Font (15.0f), juce::Colours::white);
        juce::TextLayout layout;
        layout.createLayout (text, (float) area.getWidth());
        // The area runs from y 50 to 110. Moved down by ten and cut to a height of 50 it runs from
        // 60 to 110, so its bottom edge stays put.
        const auto shifted = area.toFloat().translated (0.0f, 10.0f).withHeight (50.0f);
        juce::Graphics g (expected);
        const auto messageTop = shifted.getY() + layout.getLine (2).getLineBoundsY().getStart();
        g.excludeClipRegion ({ 400, (int) std::floor (messageTop) });
        layout.draw (g, shifted);
    }
    EXPECT_TRUE (sameImages (drawAlert (look, {}, framework, area), expected));

    // The frame and the title band.
    EXPECT_EQ (bare.getPixelAt (200, 150).getARGB(), 0xff242424u);
    EXPECT_EQ (bare.getPixelAt (5, 30).getARGB(), 0xff1a1a1au);
    EXPECT_EQ (bare.getPixelAt (200, 44).getARGB(), 0xff000000u);
    EXPECT_EQ (look.getAlertBoxWindowFlags(), 0);
}
