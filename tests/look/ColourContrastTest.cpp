/*
 * Runs a table of colours and grounds through ColourContrast::nearestReadable and checks three
 * outcomes: a colour that already reads comes back untouched, one that can be made to read is
 * shifted just far enough, and where even the named end fails on a ground, that end itself is
 * returned.
 */
#include "look/ColourContrast.h"

#include <gtest/gtest.h>

#include <array>

TEST (ColourContrast, TheNearestReadableShadeKeepsWhatReadsAndMovesNoFurtherThanNeeded)
{
    struct Case
    {
        const char* name;
        juce::Colour preferred;
        std::array<juce::Colour, 2> grounds; // the same twice for one ground
        bool kept;
        juce::Colour towards; // the end the shade moves to when not kept
    };

    const juce::Colour orange (0xffffa500), grey (0xff808080);
    const Case cases[] = {
        { "orange on near-black",
          orange,
          { juce::Colour (0xff1e1e1e), juce::Colour (0xff1e1e1e) },
          true,
          {} },
        { "orange on white",
          orange,
          { juce::Colours::white, juce::Colours::white },
          false,
          juce::Colours::black },
        { "orange on a light gradient",
          orange,
          { juce::Colours::white, juce::Colour (0xffe4e8eb) },
          false,
          juce::Colours::black },
        { "grey on dark red",
          grey,
          { juce::Colour (0xff8a0a0a), juce::Colour (0xff8a0a0a) },
          false,
          juce::Colours::white },
        { "grey on pink",
          grey,
          { juce::Colour (0xffff7f7f), juce::Colour (0xffff7f7f) },
          false,
          juce::Colours::black },
        { "grey on black and white",
          grey,
          { juce::Colours::black, juce::Colours::white },
          false,
          juce::Colours::black },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shade =
            ColourContrast::nearestReadable (c.preferred, { c.grounds[0], c.grounds[1] });
        EXPECT_EQ (shade == c.preferred, c.kept);

        if (c.kept)
            continue;

        const auto readsOnAll = [&c] (juce::Colour text)
        {
            for (const auto ground : c.grounds)
                if (ColourContrast::ratio (text, ground) < ColourContrast::readableText)
                    return false;

            return true;
        };

        // Black on the black ground is only 1:1, so the last case ends here: the checks below
        // presuppose an end that reads on both grounds.
        if (! readsOnAll (c.towards))
        {
            EXPECT_EQ (shade, c.towards) << "nothing reads: the better end";
            continue;
        }

        EXPECT_TRUE (readsOnAll (shade));
        // A mix of the preferred colour and its end, and a little less of
        // the end would not read.
        const auto between = [] (juce::uint8 v, juce::uint8 a, juce::uint8 b)
        { return v >= juce::jmin (a, b) && v <= juce::jmax (a, b); };
        EXPECT_TRUE (between (shade.getRed(), c.preferred.getRed(), c.towards.getRed())
                     && between (shade.getGreen(), c.preferred.getGreen(), c.towards.getGreen())
                     && between (shade.getBlue(), c.preferred.getBlue(), c.towards.getBlue()));
        // Recovers how far the shade moved from its brightness, the largest channel over 255. A
        // mix with black scales brightness by 1 - share, so orange at 1.0 falling to 0.6 gives
        // 0.4; a mix with white closes the gap to 1.0, so grey at 0.502 rising to 0.751 gives
        // 0.249 / 0.498 = 0.5.
        const auto share = c.towards == juce::Colours::black
                               ? 1.0f - shade.getBrightness() / c.preferred.getBrightness()
                               : (shade.getBrightness() - c.preferred.getBrightness())
                                     / (1.0f - c.preferred.getBrightness());
        // Stepping back by 0.02, about 5 of 255 levels in orange's red, leaves room for the
        // rounding of channels to 8 bits, yet still fails a shade that went further than that past
        // the need.
        EXPECT_FALSE (readsOnAll (c.preferred.interpolatedWith (c.towards, share - 0.02f)));
    }
}
