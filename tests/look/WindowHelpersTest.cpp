/*
 * Checks the helpers behind the windows: the noise texture, the choice of the next window, and the
 * size and place of a window within the work area. The placing helpers get the work area as an
 * argument, so their tables hold on any monitor. The last test opens three real windows and
 * follows the active one through the framework's list, so it depends on the display and waits for
 * the focus to move.
 */
#include "look/WindowHelpers.h"

#include <gtest/gtest.h>

#include <functional>

TEST (WindowHelpers, NoiseTextureIsHalfSetFaintAndNewEachTime)
{
    const auto first = makeNoiseTexture (64, 0.15f);
    const auto second = makeNoiseTexture (64, 0.15f);
    ASSERT_EQ (first.getWidth(), 64);
    ASSERT_EQ (first.getHeight(), 64);

    int set = 0, differing = 0, strongest = 0;

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto c = first.getPixelAt (x, y);
            if (c.getAlpha() > 0)
            {
                ++set;
                // A set pixel is pure black and differs from the others in its alpha alone. The
                // sum is 0 only if all three parts are.
                EXPECT_EQ (c.getRed() + c.getGreen() + c.getBlue(), 0);
            }
            strongest = juce::jmax (strongest, (int) c.getAlpha());
            differing += c != second.getPixelAt (x, y) ? 1 : 0;
        }

    // Half of 4096 with a few standard deviations (32) of room.
    EXPECT_NEAR (set, 2048, 150);
    // The opacity passed in sets the ceiling: 0.15 * 255 = 38.25, so no alpha may exceed 38.
    EXPECT_LE (strongest, 38);
    // Two independent textures differ at least where one pixel is set and the other clear, about
    // half of the 4096. A texture handed out twice would give 0.
    EXPECT_GT (differing, 1000);
}

TEST (WindowHelpers, NextWindowWrapsAndStartsAtTheFirst)
{
    // As a result, -1 means there is no other window to go to, with none open or just one. As the
    // current index, in the last line, it means that none is active, and the answer is then the
    // first.
    EXPECT_EQ (nextWindowIndex (0, -1), -1);
    EXPECT_EQ (nextWindowIndex (1, 0), -1);
    EXPECT_EQ (nextWindowIndex (3, 0), 1);
    EXPECT_EQ (nextWindowIndex (3, 2), 0);
    EXPECT_EQ (nextWindowIndex (3, -1), 0);
}

TEST (WindowHelpers, SizesAPluginEditorToTheWorkArea)
{
    struct Case
    {
        const char* name;
        std::optional<juce::Rectangle<int>> area;
        int width, height;
        int expectedWidth, expectedHeight, maxWidth, maxHeight;
    };

    // The limit is the work area less 40 px in width and 80 in height: 1920 - 40 = 1880 and 1040 -
    // 80 = 960. For the tiny display that would leave 60 x 40, so the limit is raised to 100 x
    // 100, though the editor keeps its 50 x 20. With no display, 800 x 600 is the limit, and 1000
    // x 1000 is cut to it.
    const Case cases[] = {
        { "too large is clipped", juce::Rectangle<int> (0, 40, 1920, 1040), 3000, 2000, 1880, 960,
          1880, 960 },
        { "small keeps its size", juce::Rectangle<int> (100, 0, 1920, 1080), 600, 400, 600, 400,
          1880, 1000 },
        { "no size is 400 x 300", juce::Rectangle<int> (0, 0, 1920, 1080), 0, 0, 400, 300, 1880,
          1000 },
        { "no display", std::nullopt, 1000, 1000, 800, 600, 800, 600 },
        { "tiny display keeps a 100 px limit", juce::Rectangle<int> (0, 0, 100, 120), 50, 20, 50,
          20, 100, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto placement = placePluginEditorWindow (c.area, c.width, c.height, true);
        EXPECT_EQ (placement.width, c.expectedWidth);
        EXPECT_EQ (placement.height, c.expectedHeight);
        EXPECT_EQ (placement.maxWidth, c.maxWidth);
        EXPECT_EQ (placement.maxHeight, c.maxHeight);
        EXPECT_TRUE (placement.resizable);
    }
}

TEST (WindowHelpers, CentresOverAWindowAndKeepsInsideTheWorkArea)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> over;
        int width, height;
        juce::Rectangle<int> expected;
    };

    const juce::Rectangle<int> area (0, 30, 1366, 738);
    // In the second case the centre of the window below is (1133, 634), which would put the left
    // edge at 1133 - 250 = 883 and the top at 634 - 273 = 361. The area ends at 1366 and 768, so
    // they move back to 866 and 222. In the last case both edges cannot fit; the size is kept and
    // the left and top edges win.
    const Case cases[] = {
        { "centred over it", { 100, 100, 600, 400 }, 300, 200, { 250, 200, 300, 200 } },
        { "past the right and bottom edges",
          { 900, 500, 466, 268 },
          500,
          546,
          { 866, 222, 500, 546 } },
        { "past the left and top edges", { 0, 0, 200, 100 }, 400, 300, { 0, 30, 400, 300 } },
        { "larger than the area is pinned to its left and top",
          { 500, 300, 200, 200 },
          1400,
          800,
          { 0, 30, 1400, 800 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (centreOver (c.over, c.width, c.height, area), c.expected);
    }
}

TEST (WindowHelpers, BringsTheNextOfThreeWindowsToTheFront)
{
    std::vector<std::unique_ptr<juce::DocumentWindow>> windows;

    for (int i = 0; i < 3; ++i)
    {
        windows.push_back (std::make_unique<juce::DocumentWindow> (
            "Window " + juce::String (i), juce::Colours::grey, juce::DocumentWindow::closeButton));
        windows.back()->setBounds (100 + i * 50, 100, 300, 200);
        windows.back()->setVisible (true);
    }

    // A busy display takes its time to move the focus: each step waits up to
    // 3 s for what it expects.
    const auto waitUntil = [] (const std::function<bool()>& condition)
    {
        // The condition is tested before each turn of 20 ms, so one that already holds costs no
        // waiting.
        for (int waited = 0; waited < 3000 && ! condition(); waited += 20)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    windows[0]->toFront (true);
    waitUntil ([&] { return windows[0]->isActiveWindow(); });
    ASSERT_TRUE (windows[0]->isActiveWindow());

    // The framework's list decides the order.
    auto activeInList = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->isActiveWindow())
                return i;
        // No window is active, which can happen while the focus is still on its way.
        return -1;
    };

    // The steps below count modulo 3, so a window left open elsewhere would spoil them; the test
    // stops here in that case.
    ASSERT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 3);
    auto active = activeInList();
    ASSERT_NE (active, -1);

    for (int step = 0; step < 3; ++step)
    {
        bringNextWindowToFront();
        // The expected index follows from the window found active, not from the order of creation.
        // Three steps pass through all three windows, so the wrap from 2 to 0 is met from
        // whichever index they start.
        const auto expected = (active + 1) % 3;
        waitUntil ([&] { return activeInList() == expected; });
        const auto now = activeInList();
        EXPECT_EQ (now, expected);
        active = now;
    }
}
