/*
 * Tests the keyboard drawn over the slide strip, mainly by painting it into an off-screen image
 * and reading single pixels. The tests cover how strongly a key lights for a pitch, where the keys
 * lie, which pixels the lights may touch and what is left at zero height. The last one paints a
 * real slider with TannerinSliderLook and finds its thumb, since keys and thumb have to agree on
 * the same travel. Each test makes its own images, and no window is opened.
 */
#include "panels/SlideKeyboard.h"
#include "panels/TannerinSliderLook.h"

#include <gtest/gtest.h>

namespace
{
// The image starts out transparent and reaches 20 beyond the area on the right and 40 below it, so
// that paint which lands outside the area can be seen as well.
juce::Image paintKeyboard (juce::Rectangle<int> area, float pitch, bool lights,
                           SlideKeyboard::Variant variant = SlideKeyboard::Variant::panel)
{
    juce::Image image (juce::Image::ARGB, area.getRight() + 20, area.getBottom() + 40, true);
    juce::Graphics g (image);
    drawSlideKeyboard (g, { area, variant, lights, pitch, {} });
    return image;
}
} // namespace

TEST (SlideKeyboard, LightAlphaFollowsTheDistanceFromThePitch)
{
    struct Case
    {
        const char* name;
        float pitch;
        int note;
        int alpha;
    };

    // The figures follow peak x (1 - distance)^1.5 x 255, with a peak of 0.7 for white keys and
    // 0.85 for black ones. A white key a quarter away gives 0.7 x 0.75^1.5 x 255 = 115.9, so 116;
    // a black key three quarters away gives 0.85 x 0.125 x 255 = 27.1, so 27. From a distance of 1
    // on, nothing is left.
    const Case cases[] = {
        { "white key on its note", 60.0f, 60, 178 }, // 0.7f x 255 lies just below 178.5
        { "black key on its note", 61.0f, 61, 217 }, // 0.85
        { "white key at a quarter", 60.25f, 60, 116 },
        { "black key at three quarters", 60.25f, 61, 27 },
        { "half way, lower key", 61.5f, 61, 77 },
        { "half way, upper key", 61.5f, 62, 63 },
        { "neighbour below at distance 1", 60.0f, 59, 0 },
        { "neighbour above at distance 1", 60.0f, 61, 0 },
        { "far away", 36.0f, 84, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ ((int) SlideKeyboard::lightAlpha (c.pitch, c.note), c.alpha);
    }
}

TEST (SlideKeyboard, KeysLineUpWithTheStripsThumbTravel)
{
    // The keyboard keeps 20 from the section's sides, 572 + 20 = 592 and 649 - 40 = 609, and
    // starts 40 below its top.
    const juce::Rectangle<int> panelSection (572, 83, 649, 180);
    const auto area = SlideKeyboard::panelArea (panelSection);
    EXPECT_EQ (area, juce::Rectangle<int> (592, 123, 609, 55));

    // The lowest and highest notes lie 12 inside the area's ends, half the thumb's width of 24.
    // That leaves 609 - 24 = 585 for 48 semitones, 12.1875 each.
    const auto keys = SlideKeyboard::keysOf (area);

    for (const auto n : { 36, 60, 84 })
        EXPECT_FLOAT_EQ (keys.x ((float) n), 604.0f + 12.1875f * (float) (n - 36)) << n;

    // The window's keyboard has a margin of 20 at each side. In a window too small for it, 30 - 40
    // would be negative, and the size has to stop at 0 instead.
    EXPECT_EQ (SlideKeyboard::windowArea (1400, 300), juce::Rectangle<int> (20, 20, 1360, 140));
    EXPECT_EQ (SlideKeyboard::windowArea (30, 100), juce::Rectangle<int> (20, 20, 0, 0));
}

TEST (SlideKeyboard, PitchBetweenTwoKeysLightsBoth)
{
    const juce::Rectangle<int> area (0, 0, 609, 55);
    const auto keys = SlideKeyboard::keysOf (area);
    // The two images share the pitch and differ in the lights alone, so any difference between
    // them is the light's.
    const auto lit = paintKeyboard (area, 61.5f, true);
    const auto dark = paintKeyboard (area, 61.5f, false);

    // 61 (C#) is black: its body's middle turns orange. 62 (D) is white: its
    // lower half, below the black keys, turns towards the light's green.
    const auto blackKey = lit.getPixelAt ((int) keys.x (61.0f), 10);
    const auto blackUnlit = dark.getPixelAt ((int) keys.x (61.0f), 10);
    // Margins of 40 ask for a change that can be seen, not one that rounding or smoothed edges
    // could bring about.
    EXPECT_GT (blackKey.getRed(), blackUnlit.getRed() + 40);
    EXPECT_GT (blackKey.getRed(), blackKey.getBlue() + 40);

    const auto whiteKey = lit.getPixelAt ((int) keys.x (62.0f), 48);
    EXPECT_LT (whiteKey.getRed(), 200);
    EXPECT_GT (whiteKey.getGreen(), whiteKey.getRed());
    EXPECT_EQ (dark.getPixelAt ((int) keys.x (62.0f), 48), juce::Colour (0xfff5f5f0));

    // Keys one semitone further stay dark.
    for (const auto n : { 60, 64 })
        EXPECT_EQ (lit.getPixelAt ((int) keys.x ((float) n), 48), juce::Colour (0xfff5f5f0)) << n;
}

TEST (SlideKeyboard, ThePitchAndTheLightsChangeNothingOutsideTheArea)
{
    // A timer that saw them change repaints the area alone.
    const juce::Rectangle<int> area (20, 20, 1360, 140);

    for (const auto variant : { SlideKeyboard::Variant::panel, SlideKeyboard::Variant::window })
    {
        // One unlit picture at pitch 60 serves as the reference for all three lit ones, so a
        // change of pitch and the switching of the lights are tested together. The pixels are
        // counted, which gives one figure per variant and not a failure for each pixel.
        const auto unlit = paintKeyboard (area, 60.0f, false, variant);
        auto outsideChanged = 0;

        for (const auto pitch : { 36.0f, 61.5f, 84.0f })
        {
            const auto lit = paintKeyboard (area, pitch, true, variant);

            for (int y = 0; y < lit.getHeight(); ++y)
                for (int x = 0; x < lit.getWidth(); ++x)
                    if (! area.contains (x, y) && lit.getPixelAt (x, y) != unlit.getPixelAt (x, y))
                        ++outsideChanged;
        }

        EXPECT_EQ (outsideChanged, 0)
            << (variant == SlideKeyboard::Variant::panel ? "panel" : "window");
    }
}

TEST (SlideKeyboard, KeyboardOfNoHeightDrawsOnlyTicksAndOutline)
{
    // With a height of 0 the area's top and bottom are both 20, so row 28 falls in the middle of
    // the ticks, which run to 36.
    const juce::Rectangle<int> area (10, 20, 609, 0);
    const auto image = paintKeyboard (area, 60.0f, true);
    const auto keys = SlideKeyboard::keysOf (area);

    // The C ticks in red below the area, 16 long.
    const auto c4 = image.getPixelAt ((int) keys.x (60.0f), 28);
    EXPECT_GT (c4.getRed(), 200);
    EXPECT_LT (c4.getGreen(), 60);

    // Nothing of the keys above the area.
    for (int x = 0; x < image.getWidth(); ++x)
        ASSERT_EQ (image.getPixelAt (x, 10).getAlpha(), 0) << x;
}

TEST (TannerinSliderLook, ThumbReachesTheSliderEdgeAtBothEnds)
{
    TannerinSliderLook look;
    juce::Slider strip (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    strip.setRange (36.0, 84.0, 0.0);
    strip.setLookAndFeel (&look);
    strip.setBounds (0, 0, 609, 40);

    struct Case
    {
        double value;
        int left, right; // the thumb's outer columns
    };

    // The thumb is 24 wide and has to touch the slider's edge at both ends: columns 0 to 23 at the
    // lowest value and 585 to 608 at the highest, on a strip of 609.
    for (const auto& c : { Case{ 36.0, 0, 23 }, Case{ 84.0, 585, 608 } })
    {
        SCOPED_TRACE (c.value);
        strip.setValue (c.value, juce::dontSendNotification);
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
        const auto y = 5; // inside the thumb, above its shadow and the track
        // Columns beyond the image count as unpainted. Each case asks for one of them, column -1
        // at the low end and column 609 at the high end.
        const auto painted = [&image, y] (int x)
        { return x >= 0 && x < image.getWidth() && image.getPixelAt (x, y).getAlpha() > 0; };

        EXPECT_TRUE (painted (c.left));
        EXPECT_TRUE (painted (c.right));
        EXPECT_FALSE (painted (c.left - 1));
        EXPECT_FALSE (painted (c.right + 1));
    }

    // Takes the look off the slider while both still exist.
    strip.setLookAndFeel (nullptr);
}
