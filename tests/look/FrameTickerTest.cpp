/*
 * Checks when a FrameTicker calls back. Runs of the real message loop cover it without a window,
 * with one and after stop(). The other tests run no loop: they move an injected clock and hand
 * over refreshes themselves, so the counts rest on arithmetic.
 */
#include "look/FrameTicker.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
struct Ticks
{
    // Declared before the ticker, like count and now, so that they outlive it.
    juce::Component owner;
    int count = 0;
    double now = 0.0;
    FrameTicker ticker{ owner, 41, [this] { ++count; } };

    Ticks()
    {
        ticker.clockMs = [this] { return now; };
    }

    /** Refreshes at `rateHz` for `seconds` of the injected clock. */
    void refresh (double rateHz, double seconds)
    {
        const auto frames = juce::roundToInt (seconds * rateHz);

        for (int frame = 0; frame < frames; ++frame)
        {
            now += 1000.0 / rateHz;
            ticker.displayRefreshed();
        }
    }
};
} // namespace

TEST (FrameTicker, TicksOnATimerOffAWindowAndOnTheWindowsRefreshOnOne)
{
    Ticks t;
    // The injected clock moves in refresh() alone, so real waiting needs a real clock.
    t.ticker.clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    EXPECT_FALSE (t.ticker.followsDisplayRefresh());
    runMessageLoop (300);
    EXPECT_GT (t.count, 0) << "the timer ticks without a window";

    t.owner.setSize (100, 100);
    t.owner.addToDesktop (0);
    EXPECT_TRUE (t.ticker.followsDisplayRefresh());
    const auto before = t.count;
    runMessageLoop (300);
    EXPECT_GT (t.count, before) << "the window's refresh ticks";

    t.ticker.stop();
    const auto stopped = t.count;
    runMessageLoop (200);
    EXPECT_EQ (t.count, stopped) << "a stopped ticker never ticks again";
    EXPECT_FALSE (t.ticker.followsDisplayRefresh());
}

TEST (FrameTicker, TicksAtTheAskedRateWhateverTheDisplaysRefreshRate)
{
    for (const auto rateHz : { 30.0, 60.0, 75.0, 100.0, 144.0, 240.0 })
    {
        SCOPED_TRACE (rateHz);
        Ticks t;
        // At 30 Hz this makes 1230 refreshes. Waiting a fresh 41 ms after each tick would tick on
        // every second one, 615 times, so the remainder must carry over.
        t.refresh (rateHz, 41.0);
        // 41 s of refreshes at one tick per 41 ms, give or take the first and last.
        EXPECT_NEAR (t.count, 1000, 2);
    }
}

TEST (FrameTicker, ALateRefreshGivesOneTickNotABurst)
{
    Ticks t;
    t.refresh (100.0, 1.0);
    const auto before = t.count;

    t.now += 2000.0; // the message thread was busy for two seconds
    t.ticker.displayRefreshed();
    EXPECT_EQ (t.count, before + 1);

    // The late tick came at 3000 ms: refreshes at 3010 and 3020 are too early, the one at 3050 is
    // past 3041.
    t.refresh (100.0, 0.02);
    EXPECT_EQ (t.count, before + 1) << "the next tick is a whole period later";
    t.refresh (100.0, 0.05);
    EXPECT_EQ (t.count, before + 2);
}
