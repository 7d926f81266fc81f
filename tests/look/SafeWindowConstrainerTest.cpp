/*
 * Checks the window placement rules on fixed numbers: shrinking a preferred size into a work area,
 * pushing bounds back inside one, and holding a least size.
 */
#include "look/SafeWindowConstrainer.h"

#include <gtest/gtest.h>

TEST (SafeWindowConstrainer, RefitsThePreferredSizeIntoAChangedWorkArea)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        int preferredWidth, preferredHeight;
        juce::Rectangle<int> expected;
    };

    // In the narrow area 640 / 800 = 0.8 shrinks both sides, so 600 becomes 480, centred at (1000
    // - 480) / 2 = 260. Spare room enlarges nothing, and the area's own corner counts: 100 + (1920
    // - 800) / 2 = 660.
    const Case cases[] = {
        { "narrow area", { 0, 0, 640, 1000 }, 800, 600, { 0, 260, 640, 480 } },
        { "low area", { 0, 0, 1920, 400 }, 800, 600, { 694, 0, 533, 400 } },
        { "area that fits", { 100, 50, 1920, 1080 }, 800, 600, { 660, 290, 800, 600 } },
        { "no preferred size", { 0, 0, 1920, 1080 }, 0, 600, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SafeWindowConstrainer::refit (c.area, c.preferredWidth, c.preferredHeight),
                   c.expected);
    }
}

TEST (SafeWindowConstrainer, KeepsAWindowInsideTheWorkArea)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds, expected;
    };

    // The right edge lies at 1920, so a window 400 wide stops at x = 1520. Clamping moves a window
    // but keeps its size.
    const juce::Rectangle<int> area (0, 40, 1920, 1040);
    const Case cases[] = {
        { "inside stays", { 100, 100, 400, 300 }, { 100, 100, 400, 300 } },
        { "past the right edge stops at it", { 1700, 100, 400, 300 }, { 1520, 100, 400, 300 } },
        { "above the top", { 100, 0, 400, 300 }, { 100, 40, 400, 300 } },
        { "larger than the area is pinned left and top",
          { 50, 60, 2500, 1500 },
          { 0, 40, 2500, 1500 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SafeWindowConstrainer::clampInto (c.bounds, area), c.expected);
    }
}

TEST (SafeWindowConstrainer, CannotBeMadeSmallerThan150By50)
{
    SafeWindowConstrainer constrainer;
    juce::Rectangle<int> bounds (10, 10, 20, 10);
    // No edge is marked as dragged, yet the limits still apply.
    constrainer.checkBounds (bounds, bounds, { 0, 0, 4000, 4000 }, false, false, false, false);
    EXPECT_EQ (bounds.getWidth(), 150);
    EXPECT_EQ (bounds.getHeight(), 50);
}
