/*
 * Pins down the pixel positions that the console layout functions return for given sizes, in the
 * vintage and the flat look. The functions are called directly and return plain rectangles, so no
 * component or engine is needed. Ordinary sizes are checked first, then ones too small to hold the
 * controls, where sizes must stop at 0.
 */
#include "console/ConsoleLayout.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (ConsoleLayout, VintageStripStacksItsControlsFromTheTop)
{
    const auto s = ConsoleLayout::strip (70, 860, false, 0);
    EXPECT_EQ (s.io, R (2, 50, 66, 20));
    EXPECT_EQ (s.knobs[0], R (13, 74, 44, 44));  // trim
    EXPECT_EQ (s.knobs[7], R (13, 452, 44, 44)); // pan, the eighth row of 54
    EXPECT_EQ (s.pre, R (4, 510, 62, 20));
    EXPECT_EQ (s.ins, R (4, 530, 62, 20));
    EXPECT_EQ (s.autoButton, R (1, 554, 33, 24));
    EXPECT_EQ (s.phase, R (36, 554, 33, 24));
    EXPECT_EQ (s.monitor, R (1, 606, 33, 24));
    EXPECT_EQ (s.arm, R (36, 606, 33, 24));
    EXPECT_EQ (s.fader, R (13, 640, 44, 60)); // 700 above the tape, less 6 and 4
    EXPECT_EQ (s.name, R (0, 750, 70, 40));
    EXPECT_FLOAT_EQ (s.nameTiltDegrees, -2.0f);
    // The last argument is the strip's index, and the tilt changes with it.
    EXPECT_FLOAT_EQ (ConsoleLayout::strip (70, 860, false, 1).nameTiltDegrees, 1.5f);
}

TEST (ConsoleLayout, FlatStripUsesTheLargerSizes)
{
    const auto s = ConsoleLayout::strip (90, 1110, true, 3);
    EXPECT_EQ (s.io, R (2, 50, 86, 24));
    EXPECT_EQ (s.knobs[1], R (16, 150, 58, 58));
    EXPECT_EQ (s.pre.getHeight(), 30);
    EXPECT_EQ (s.mute, R (1, s.autoButton.getBottom() + 4, 43, 32));
    EXPECT_EQ (s.fader.getWidth(), 64);
    EXPECT_EQ (s.name, R (0, 1068, 90, 42));
}

TEST (ConsoleLayout, AShortVintageStripLeavesNothingAboveTheScribbleStrip)
{
    const auto s = ConsoleLayout::strip (70, 150, false, 2);

    for (const auto& r : { s.io, s.pre, s.ins, s.autoButton, s.arm, s.fader })
        EXPECT_EQ (r.getHeight(), 0);

    // A knob keeps its size; in a row of 0 it hangs above the row.
    EXPECT_EQ (s.knobs[0], R (13, -22, 44, 44));
    EXPECT_EQ (s.knobs[7].getY(), -22);
    // The name normally starts 110 above the bottom, 860 - 110 = 750. Here that would be 40, so it
    // stops at 50.
    EXPECT_EQ (s.name, R (0, 50, 70, 40));
}

TEST (ConsoleLayout, ConsolePlacesAuxReturnsAndEightStrips)
{
    const auto c = ConsoleLayout::console (760, 1020, false);
    EXPECT_EQ (c.masterWidth, 200);
    EXPECT_EQ (c.rack, R (3, 275, 188, 275));
    EXPECT_EQ (c.aux[0].autoButton, R (35, 577, 44, 20));
    EXPECT_EQ (c.aux[1].mute, R (95, 599, 44, 20));
    EXPECT_EQ (c.aux[0].fader, R (35, 625, 44, 110));
    // Controls of one return share a centre line: 95 + 22 and 101 + 16 are both 117.
    EXPECT_EQ (c.aux[1].pan, R (101, 751, 32, 32));
    EXPECT_EQ (c.strips[0], R (195, 0, 68, 1020));
    EXPECT_EQ (c.strips[1], R (268, 0, 68, 1020));
    EXPECT_EQ (c.strips[7], R (690, 0, 68, 1020));

    const auto flat = ConsoleLayout::console (960, 1110, true);
    EXPECT_EQ (flat.rack, R (3, 300, 188, 490));
    EXPECT_EQ (flat.aux[0].pan, R (29, 996, 46, 46));
}

TEST (ConsoleLayout, ANarrowConsoleGivesTheStripsNoWidth)
{
    const auto c = ConsoleLayout::console (150, 800, false);
    // The master section wants 200 and takes all 150, so the strips get 0, not a negative width.
    EXPECT_EQ (c.masterWidth, 150);

    for (const auto& s : c.strips)
        EXPECT_EQ (s.getWidth(), 0);
}
