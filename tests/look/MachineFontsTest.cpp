/*
 * Checks that fonts resolve to the program's own typefaces, first by role, then through the look's
 * mapping of default names and bold styles. The last test ties the least scale to the height of
 * capitals at the smallest text size.
 */
#include "look/MachineFonts.h"
#include "look/CustomLookAndFeel.h"
#include "look/TextSizes.h"

#include <gtest/gtest.h>

// Also run by CTest with JUCE_FONT_PATH on an empty folder: a machine on
// which the framework finds no installed font at all.
TEST (MachineFonts, EveryRoleHasItsEmbeddedTypeface)
{
    using Role = MachineFonts::Role;
    struct Case
    {
        Role role;
        const char* family;
        const char* style;
    };

    const Case cases[] = {
        { Role::ui, "Liberation Sans", "Regular" },   { Role::uiBold, "Liberation Sans", "Bold" },
        { Role::mono, "Liberation Mono", "Regular" }, { Role::monoBold, "Liberation Mono", "Bold" },
        { Role::handwriting, "Kristi", "" },          { Role::knobLabel, "Bebas Neue", "" },
    };

    // In the run with the empty font folder, this proves that no installed copy is found, so the
    // faces below must be the embedded ones.
    if (juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}).isNotEmpty())
    {
        EXPECT_FALSE (juce::Font::findAllTypefaceNames().contains ("Liberation Sans"));
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        const auto face = MachineFonts::typeface (c.role);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);
        // An empty style in the table means that the style is not checked.
        if (*c.style != 0)
        {
            EXPECT_EQ (face->getStyle(), c.style);
        }

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (MachineFonts::font (c.role, 20.0f), "Tamberlo 1/4", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        // A face can have the right name and still lack its glyphs; the path would then be empty.
        // The text must give outlines of a real width.
        EXPECT_GT (outline.getBounds().getWidth(), 40.0f);
    }
}

TEST (MachineFonts, TheDefaultNamesAndOurFacesMadeBoldUseOurFaces)
{
    CustomLookAndFeel look;
    struct Case
    {
        juce::Font font;
        const char* family;
        bool bold;
    };

    const Case cases[] = {
        { juce::Font (14.0f), "Liberation Sans", false },
        { juce::Font (14.0f, juce::Font::bold), "Liberation Sans", true },
        { juce::Font ("sans-serif", 12.0f, juce::Font::bold), "Liberation Sans", true },
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain),
          "Liberation Mono", false },
        { MachineFonts::font (MachineFonts::Role::mono, 15.0f).boldened(), "Liberation Mono",
          true },
        { MachineFonts::font (MachineFonts::Role::handwriting, 23.0f), "Kristi", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.font.getTypefaceName());
        const auto face = look.getTypefaceForFont (c.font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);
        // Compared both ways, so a plain font that comes out bold fails as well.
        EXPECT_EQ (face->getStyle() == "Bold", c.bold);
    }
}

TEST (MachineFonts, TheLeastScaleKeepsTheLeastTextsCapitalsReadable)
{
    using Role = MachineFonts::Role;
    auto lowest = 100.0f;

    for (const auto role : { Role::ui, Role::uiBold, Role::mono, Role::monoBold })
    {
        const auto capitals =
            MachineFonts::capHeight (MachineFonts::font (role, TextSizes::leastHeight));
        // Capitals stand between half and three quarters of a font's height.
        EXPECT_GT (capitals, TextSizes::leastHeight * 0.5f);
        EXPECT_LT (capitals, TextSizes::leastHeight * 0.75f);
        // Each face must stay readable at the least scale; the 0.001 allows for rounding.
        EXPECT_GE (capitals * MachineFonts::leastScale(), TextSizes::leastCapHeight - 0.001f);
        lowest = juce::jmin (lowest, capitals);
    }

    // The face with the lowest capitals lands exactly on the limit, so the scale is no larger than
    // that face needs. Changing a typeface or leastHeight therefore has to move leastScale() too.
    EXPECT_FLOAT_EQ (lowest * MachineFonts::leastScale(), TextSizes::leastCapHeight);
    EXPECT_LT (MachineFonts::leastScale(), 1.0f);
}
