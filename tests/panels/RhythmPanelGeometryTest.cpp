/*
 * Pins the rectangles that the rhythm machine's layout functions return for given sizes, without
 * building a component. Each test computes one layout (the panel areas, the sequencer grid or the
 * pads) and compares the places derived from it with written-out figures. Tables carry most of the
 * figures, and the case name goes into the failure trace. The functions take plain sizes and
 * areas, so the tests share no state and may run in any order.
 */
#include "panels/RhythmPanelGeometry.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

TEST (RhythmPanelGeometry, PanelAreasAndControlsAtTheDesignSize)
{
    using namespace RhythmPanelGeometry;
    // The upper areas stand 15 apart: 127 + 272 + 15 = 414 and 414 + 351 + 15 = 780. The mixer
    // ends at 780 + 452 = 1232, as the master area does at 127 + 1105, and the master area starts
    // 15 below them, at 77 + 262 + 15 = 354.
    const auto a = panelAreas (1350, 480);
    // The pattern keys take a quarter of the width, so that their names stand
    // at the least text height; the step grid closes up.
    EXPECT_EQ (a.pattern, R (127, 77, 272, 262));
    EXPECT_EQ (a.matrix, R (414, 77, 351, 262));
    EXPECT_EQ (a.mixer, R (780, 77, 452, 262));
    EXPECT_EQ (a.master, R (127, 354, 1105, 90));

    struct Case
    {
        const char* name;
        R bounds, expected;
    };

    // Grids are checked at their first and last cells, because an error in the spacing adds up
    // towards the far end. The label row's steps, for example, lie 19 apart: 130 + 9 x 19 = 301
    // for row 9.
    const Case cases[] = {
        { "preset", presetButton (a), { 1097, 47, 130, 20 } },
        { "midi learn", midiLearnButton (a), { 997, 47, 90, 20 } },
        { "matrix", matrixButton (a), { 927, 47, 60, 20 } },
        { "pads", padsButton (a), { 867, 47, 50, 20 } },
        { "ROCK 1", patternButton (a.pattern, 0), { 133, 141, 60, 26 } },
        { "CUSTOM", patternButton (a.pattern, 15), { 331, 276, 60, 26 } },
        { "KIK label", rowLabel (a.matrix, 0), { 419, 128, 30, 20 } },
        { "KIK step 1", stepButton (a.matrix, 0, 0), { 451, 130, 16, 16 } },
        { "T-L step 16", stepButton (a.matrix, 9, 15), { 730, 301, 16, 16 } },
        { "first shade", beatShade (a.matrix, 0), { 449, 112, 75, 217 } },
        { "KIK VOL caption", mixerCaption (a.mixer, 0, 0), { 780, 132, 45, 15 } },
        { "T-L LGTH knob", mixerKnob (a.mixer, 9, 2), { 1186, 261, 42, 42 } },
        { "KIK sample", sampleButton (a.mixer, 0), { 782, 314, 41, 18 } },
        { "MAIN VOL caption", masterCaption (a.master, 0), { 157, 360, 70, 20 } },
        { "SWING knob", masterKnob (a.master, 3), { 409, 380, 46, 64 } },
        { "PLAY", playButton (a.master), { 1082, 384, 110, 30 } },
        { "DAW SYNC", dawSyncButton (a.master), { 957, 384, 110, 30 } },
        { "CLEAR", clearButton (a.master), { 832, 384, 110, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.bounds, c.expected);
    }
}

// The grid is centred in the window, and its cells stop growing at a row height of 50 and a step
// width of 60. In the 3000 wide case the spare width goes to the sides: 937 on the left and 3000 -
// 2062 = 938 on the right.
TEST (RhythmPanelGeometry, SequencerGridFitsNarrowAndStopsGrowingWide)
{
    struct Case
    {
        const char* name;
        int w, h, rowH, stepW, top, left;
        R clear;
    };

    const Case cases[] = {
        { "design size", 1100, 700, 50, 57, 55, 11, { 988, 615, 100, 26 } },
        { "narrow", 700, 446, 31, 32, 23, 11, { 588, 393, 100, 26 } },
        { "very wide", 3000, 1909, 50, 60, 659, 937, { 1962, 1219, 100, 26 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = RhythmPanelGeometry::sequencer (c.w, c.h);
        EXPECT_EQ (s.rowH, c.rowH);
        EXPECT_EQ (s.stepW, c.stepW);
        EXPECT_EQ (s.top, c.top);
        EXPECT_EQ (s.left, c.left);
        EXPECT_EQ (s.clearButton(), c.clear);
        EXPECT_EQ (s.rowLabel (0), R (c.left, c.top, 50, c.rowH));
        // Groups of four steps sit 10 apart; the grid ends where CLEAR does.
        EXPECT_EQ (s.step (0, 4).getX() - s.step (0, 3).getRight(), 15);
        // From the left edge to this point the grid takes 16 step widths and 165 of label and
        // gaps. At the design size that is 11 + 16 x 57 + 165 = 1088, which is also 988 + 100.
        EXPECT_EQ (s.step (9, 15).getRight(), c.clear.getRight());
    }

    const auto design = RhythmPanelGeometry::sequencer (1100, 700);
    // The shades mark every other group of four. A group takes 4 x (57 + 5) + 10 = 258, so the
    // second shade starts two groups on, at 66 + 2 x 258 = 582.
    EXPECT_EQ (design.beatShade (0), R (66, 50, 253, 555));
    EXPECT_EQ (design.beatShade (1), R (582, 50, 253, 555));
}

TEST (RhythmPanelGeometry, PadsAndFirstWindowSizes)
{
    // Five pads and their gaps fill the width between margins of 20: 5 x 144 + 4 x 10 = 760.
    // Numbering runs along the rows, so pad 5 lies under pad 0, at 40 + 145 + 10 = 195.
    const auto p = RhythmPanelGeometry::pads (800, 350);
    EXPECT_EQ (p.padW, 144);
    EXPECT_EQ (p.padH, 145);
    EXPECT_EQ (p.pad (0), R (20, 40, 144, 145));
    EXPECT_EQ (p.pad (4), R (636, 40, 144, 145));
    EXPECT_EQ (p.pad (5), R (20, 195, 144, 145));
    EXPECT_EQ (p.velocityUp, R (765, 2, 25, 26));
    EXPECT_EQ (p.velocityValue, R (725, 2, 40, 26));
    EXPECT_EQ (p.velocityDown, R (700, 2, 25, 26));
    EXPECT_EQ (p.velocityCaption, R (630, 2, 70, 26));

    struct Case
    {
        const char* name;
        juce::Point<int> remembered;
        std::optional<R> work;
        juce::Point<int> expected;
    };

    // A remembered size is cut to the work area less 40 each way: 1024 - 40 = 984 and 700 - 40 =
    // 660. Without a display there is nothing to cut it to, and it stays as it was.
    const Case cases[] = {
        { "sequencer, large area", { 1100, 700 }, R (0, 0, 1920, 1040), { 1100, 700 } },
        { "sequencer, small area", { 1100, 700 }, R (0, 0, 1024, 700), { 984, 660 } },
        { "pads, large area", { 800, 350 }, R (0, 0, 1920, 1040), { 800, 350 } },
        { "no display", { 1100, 700 }, std::nullopt, { 1100, 700 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (RhythmPanelGeometry::firstWindowSize (c.remembered, c.work), c.expected);
    }
}
