/*
 * Runs tables of inputs and expected results through the conversions between typed text and
 * machine numbers: tape speed, counter and punch times, tape format, zoom span and brush captions.
 * The tests call MachineValues directly, with no engine and no state passed from one test to
 * another, so they can run in any order. The longer tables name the current row with SCOPED_TRACE,
 * so a failure tells which input broke.
 */
#include "editor/MachineValues.h"

#include <gtest/gtest.h>

TEST (MachineValues, VarispeedTextFollowsTheMusicalSnap)
{
    struct Case
    {
        double ratio;
        bool snap;
        const char* text;
    };

    // Snapping also picks the wording: 0.1667 finds a named row, while 0.9 has none and stays a
    // percentage. Without snapping even 1.0 is a percentage, with one decimal, so 16.67 shows as
    // 16.7.
    for (const auto& c : { Case{ 0.1667, true, "1/6x (-P5 & -2 Oct)" }, Case{ 0.9, true, "90.0%" },
                           Case{ 1.0, true, "1.0x (Normal)" }, Case{ 2.0, true, "2.0x (+1 Oct)" },
                           Case{ 1.0, false, "100.0%" }, Case{ 0.1667, false, "16.7%" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (MachineValues::varispeedToText (c.ratio, c.snap), c.text);
    }
}

// Bare numbers go by their size: "3" is the ratio 3.0, but "3.5" is 3.5 % and gives 0.035, and
// "150" gives 1.5. A % or an x, small or capital, settles the unit. Text without a number gives
// 0.0.
TEST (MachineValues, VarispeedEntryReadsPercentagesAndRatios)
{
    struct Case
    {
        const char* text;
        double ratio;
    };

    // "3.5x" is a ratio: it once read as 3.5 % like the bare "3.5".
    for (const auto& c :
         { Case{ "2", 2.0 }, Case{ "3", 3.0 }, Case{ "3.5", 0.035 }, Case{ "3.5x", 3.5 },
           Case{ "3.5X", 3.5 }, Case{ "50%", 0.5 }, Case{ "0.5x", 0.5 }, Case{ "150%", 1.5 },
           Case{ "150", 1.5 }, Case{ "1.5x", 1.5 }, Case{ "abc", 0.0 } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (MachineValues::textToVarispeed (c.text), c.ratio, 1e-6);
    }
}

TEST (MachineValues, VarispeedSnapsToTheNearestRowAndTheEarlierOnATie)
{
    struct Case
    {
        double proposed;
        bool snap;
        double result;
    };

    // Proposals past either end land on the end row: 5.0 gives 2.0 and 0.1 gives 0.125. The tie at
    // 1.125 is exact in binary, 0.125 from both neighbours, so rounding can't decide it.
    for (const auto& c : { Case{ 1.9, true, 2.0 }, Case{ 0.29, true, 0.25 },
                           Case{ 1.125, true, 1.0 }, // halfway between 1.0 and 1.25
                           Case{ 0.1, true, 0.125 }, Case{ 5.0, true, 2.0 },
                           Case{ 1.9, false, 1.9 }, Case{ 0.29, false, 0.29 } })
    {
        SCOPED_TRACE (c.proposed);
        EXPECT_DOUBLE_EQ (MachineValues::snapVarispeedRatio (c.proposed, c.snap), c.result);
    }

    EXPECT_EQ (MachineValues::varispeedRows.size(), 13u);
}

TEST (MachineValues, CounterTypingShowsMinutesAndSeconds)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };

    // The last four digits count, filled with zeros from the left, and the colon is placed anew:
    // "98765" keeps 8765, and "04:2" becomes 0042. Seconds above 59 aren't carried over. A minus
    // anywhere moves to the front; with neither digit nor minus the text comes back as typed.
    for (const auto& c :
         { Case{ "7", "00:07" }, Case{ "42", "00:42" }, Case{ "0420", "04:20" },
           Case{ "-12", "-00:12" }, Case{ "12-", "-00:12" }, Case{ "98765", "87:65" },
           Case{ "12345", "23:45" }, Case{ "04:2", "00:42" }, Case{ "abc", "abc" },
           Case{ "-", "-" }, Case{ "-x", "-" }, Case{ "", "" } })
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (MachineValues::formatCounterEntry (c.typed), c.shown);
    }
}

TEST (MachineValues, CounterCommitLocatesFromTheZeroPointWithinTheTape)
{
    struct Case
    {
        const char* text;
        double zero;
        double target;
    };

    constexpr double tape = 600.0;

    // The entry is added to the zero point and held within the tape: "-0:30" from 10 is -20 and
    // stops at 0, and "99:00" is 5940 and stops at 600. Without a colon the number is seconds.
    // "abc" reads as 0 and so lands on the zero point.
    for (const auto& c :
         { Case{ "-0:30", 10.0, 0.0 }, Case{ "90", 10.0, 100.0 }, Case{ "04:20", 0.0, 260.0 },
           Case{ "-1:00", 100.0, 40.0 }, Case{ "99:00", 0.0, tape }, Case{ "1.5", 0.0, 1.5 },
           Case{ "abc", 10.0, 10.0 } })
    {
        SCOPED_TRACE (c.text);
        const auto entry = MachineValues::counterEntrySeconds (c.text);
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE (entry.has_value());
        EXPECT_DOUBLE_EQ (MachineValues::locateTarget (*entry, c.zero, tape), c.target);
    }

    // Blank text gives no entry at all, unlike "abc", so it can't cause a locate to the zero
    // point.
    EXPECT_FALSE (MachineValues::counterEntrySeconds ("  ").has_value());
    EXPECT_DOUBLE_EQ (MachineValues::tapeLengthSeconds (48000 * 90, 48000.0, 8), 90.0);
    // A sample rate of zero gives the 600 s fallback instead of a division by zero.
    EXPECT_DOUBLE_EQ (MachineValues::tapeLengthSeconds (48000 * 90, 0.0, 8), 600.0);
    EXPECT_DOUBLE_EQ (MachineValues::tapeLengthSeconds (0, 48000.0, 0), 600.0);
}

TEST (MachineValues, PunchTimesAreRelativeToTheZeroPoint)
{
    struct Shown
    {
        double seconds;
        double zero;
        const char* text;
    };

    // Minutes run on past 59 with no hours: 3725 s is 62 * 60 + 5.
    for (const auto& c : { Shown{ 70.0, 10.0, "01:00" }, Shown{ 4.0, 10.0, "-00:06" },
                           Shown{ 10.0, 10.0, "00:00" }, Shown{ 3725.0, 0.0, "62:05" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (MachineValues::punchTimeText (c.seconds, c.zero), c.text);
    }

    struct Typed
    {
        const char* text;
        double zero;
        double seconds;
    };

    // Without a colon the number is minutes; a minus anywhere negates.
    for (const auto& c :
         { Typed{ "1:30", 10.0, 100.0 }, Typed{ "2", 10.0, 130.0 }, Typed{ "-0:20", 10.0, -10.0 },
           Typed{ "0:20-", 10.0, -10.0 }, Typed{ "-1:30", 0.0, -90.0 } })
    {
        SCOPED_TRACE (c.text);
        // Nothing is held to the tape here: "-0:20" from a zero point of 10 gives -10, where
        // locateTarget would give 0.
        EXPECT_DOUBLE_EQ (MachineValues::punchTextToTime (c.text, c.zero), c.seconds);
    }
}

TEST (MachineValues, FormatCyclesZoomSpansAndBrushCaptions)
{
    const float formats[] = { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };

    // The modulo closes the ring: after the last format, 1.0, the first is expected again.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (MachineValues::nextTapeFormat (formats[i]), formats[(i + 1) % 4]);

    EXPECT_DOUBLE_EQ (MachineValues::spanForZoom (0.0), 30.0);
    EXPECT_DOUBLE_EQ (MachineValues::spanForZoom (1.0), 2.0);
    // Places wrap round a cycle of 30, also from below zero: -5 + 30 is 25, and 65 - 60 is 5.
    EXPECT_DOUBLE_EQ (MachineValues::cyclePlace (-5.0), 25.0);
    EXPECT_DOUBLE_EQ (MachineValues::cyclePlace (65.0), 5.0);

    const std::pair<int, const char*> captions[] = {
        { 1, "Brush: Dropout" }, { 2, "Brush: Splice" }, { 3, "Brush: Flutter" },
        { 4, "Brush: Crinkle" }, { 5, "Brush: Drag" },   { 0, "" }
    };

    for (const auto& [kind, caption] : captions)
        EXPECT_EQ (MachineValues::brushCaption (kind), caption);
}
