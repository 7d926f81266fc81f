/*
 * Checks a SpeedRamp's first step against worked values, then that it lands exactly on the
 * command, and last its answer to an infinite command and to being prepared again.
 */
#include "engine/SpeedRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (SpeedRamp, ApproachesTheCommandSnapsOntoItAndFollowsAHandAtOnce)
{
    struct Case
    {
        const char* name;
        double rate; // 0: never prepared
        double from, command;
        bool byHand;
        double firstStep; // the speed after one sample
    };

    // The first step covers a share of the gap: 3.5 / 48000 of it when starting, so -45 gives
    // about -0.0033.
    const Case cases[] = {
        { "starting at 48 kHz", 48000.0, 0.0, 1.0, false, 3.5 / 48000.0 },
        { "starting at 44.1 kHz", 44100.0, 0.0, 1.0, false, 3.5 / 44100.0 },
        { "an unprepared ramp steps as at 48 kHz", 0.0, 0.0, 1.0, false, 3.5 / 48000.0 },
        { "stopping is twice as quick", 48000.0, 1.0, 0.0, false, 1.0 - 6.0 / 48000.0 },
        { "winding back", 48000.0, 0.0, -45.0, false, -45.0 * 3.5 / 48000.0 },
        { "within a ten-thousandth it snaps", 48000.0, 1.00005, 1.0, false, 1.0 },
        { "a hand takes the command at once", 48000.0, 0.0, 20.0, true, 20.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpeedRamp ramp;
        // Must come before the setters, because preparing zeroes both speeds.
        ramp.prepare (c.rate);
        ramp.setCurrent (c.from);
        ramp.setCommanded (c.command);

        const auto first = ramp.next (c.byHand);
        EXPECT_NEAR (first, c.firstStep, 1.0e-12);
        EXPECT_EQ (ramp.getCurrent(), first) << "the ramp stands where it stepped to";

        double speed = 0.0;
        // Closing 3.5 / 48000 of the remaining gap per step, 45 shrinks to a ten-thousandth in
        // roughly 180,000 steps, well within these 480,000.
        for (int i = 0; i < 10 * 48000; ++i)
            speed = ramp.next (c.byHand);

        EXPECT_EQ (speed, c.command) << "settled exactly";
    }
}

TEST (SpeedRamp, PreparingStopsItAndNothingMakesItNotANumber)
{
    SpeedRamp ramp;
    ramp.prepare (48000.0);
    ramp.setCommanded (std::numeric_limits<double>::infinity());
    ramp.setCurrent (1.0);
    // Were infinity kept as the speed, the next gap would be infinity minus infinity, which is not
    // a number.
    EXPECT_EQ (ramp.next (false), 0.0) << "an infinite step is no speed";

    ramp.setCommanded (2.0);
    ramp.setCurrent (1.5);
    ramp.prepare (44100.0);
    EXPECT_EQ (ramp.getCommanded(), 0.0);
    EXPECT_EQ (ramp.getCurrent(), 0.0);
}
