/*
 * Checks how the engine paints, clears and wears defects into the tape maps, and how its drift
 * force behaves. The defect tests build their tracks with makeTracks, act through the engine, then
 * read the cells of each track's channel directly or through a count of non-zero values. Tracks
 * have to exist before a stroke, since the strokes land in the maps the tracks hold. The drift
 * force belongs to the engine itself, so its own test creates no tracks.
 */
#include "support/EngineFixture.h"

#include <limits>

namespace
{
// NaN compares unequal to 0.0f, so a NaN that reached a cell is counted too and a total of zero
// rules it out.
int countDefectValues (const TapeChannel& channel)
{
    int count = 0;

    for (int i = 0; i < channel.getCellCount(); ++i)
        for (int b = 0; b < TapeChannel::numBands; ++b)
            count += channel.getDefectCell (i).get (b) != 0.0f ? 1 : 0;

    return count;
}
} // namespace

class BrevoxaAudioProcessorDefects : public EngineFixture
{
protected:
    // The tracks are prepared one by one because these tests do not prepare the engine as a whole.
    void makeTracks (int count, double sampleRate = 48000.0)
    {
        engine->createTapeTracks (count);

        for (int i = 0; i < count; ++i)
            engine->getTapeTrack (i)->prepare (sampleRate, 2.0);
    }

    TapeChannel& channel (int track) { return engine->getTapeTrack (track)->getChannel(); }

    int countOnAllTracks()
    {
        int count = 0;
        for (int i = 0; i < engine->getNumTapeTracks(); ++i)
            count += countDefectValues (channel (i));
        return count;
    }
};

TEST_F (BrevoxaAudioProcessorDefects, SpliceBrushCutsEveryBandOfEveryTrack)
{
    // Positions are fractions of a 12000-cell map of 30 seconds, 400 cells a second: 0.5 / 30 x
    // 12000 = cell 200.
    makeTracks (3);

    // One call per band, as the tape strip's razor does; half a second into the map.
    for (int band = 0; band < 8; ++band)
        engine->paintTapeDefect (0.5f / 30.0f, band, TapeChannel::splice, 0.01f, 1.0f);

    // Half width int (0.01 x 1.2 x 400) = 4 around cell 200.
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        for (int cell = 196; cell <= 204; ++cell)
            for (int band = 0; band < 8; ++band)
                ASSERT_EQ (channel (t).getDefectCell (cell).get (band), -1.0f) << "cell " << cell;

        // The exact total, 72, shows that nothing was painted outside the nine cells.
        EXPECT_EQ (countDefectValues (channel (t)), 9 * 8);
    }
}

TEST_F (BrevoxaAudioProcessorDefects, BrushIsWiderAndStrongerThanASeededDefect)
{
    // The other tests keep 48 kHz; here the same 400 cells a second must hold at 44.1 kHz.
    makeTracks (2, 44100.0);
    engine->paintTapeDefect (1.0f, 9, TapeChannel::flutter, 0.05f, 0.08f);

    // Position 1 is the map's end, which is its start; band 9 is band 7.
    // Half width int (0.05 x 1.2 x 400) = 24, weights 0.16 x (1 - (i / 24)^2).
    struct Case
    {
        const char* name;
        int cell;
        float expected;
    };

    // A flutter cell reads 10 plus its weight. Cell 11988 lies 12 cells before the wrap at 12000,
    // so its weight is 0.16 x (1 - 0.25) = 0.12. At cell 24 the weight is 0 but the 10 remains,
    // which separates the last painted cell from the untouched one at 25.
    const Case cases[] = {
        { "centre", 0, 10.16f },
        { "half way before the wrap", 11988, 10.0f + 0.16f * 0.75f },
        { "half way after", 12, 10.0f + 0.16f * 0.75f },
        { "edge", 24, 10.0f },
        { "outside", 25, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int t = 0; t < 2; ++t)
            EXPECT_FLOAT_EQ (channel (t).getDefectCell (c.cell).get (7), c.expected);
    }
}

TEST_F (BrevoxaAudioProcessorDefects, ClearingEmptiesEveryTrackAndBadStrokesAreIgnored)
{
    makeTracks (4);
    channel (2).regenerateDefects (0.8f);
    engine->paintTapeDefect (0.3f, 2, TapeChannel::crinkle, 0.025f, 1.0f);
    // Without this check the zero after clearing could pass on maps that were empty all along.
    EXPECT_GT (countOnAllTracks(), 0);

    engine->clearTapeDefects();
    EXPECT_EQ (countOnAllTracks(), 0);

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    engine->paintTapeDefect (nan, 1, TapeChannel::dropout, 0.1f, 0.5f);
    engine->paintTapeDefect (0.5f, 1, TapeChannel::dropout, nan, 0.5f);
    engine->paintTapeDefect (0.5f, 1, TapeChannel::dropout, 0.1f, inf);
    engine->paintTapeDefect (0.5f, 1, 42, 0.1f, 0.5f);
    engine->paintTapeDefect (0.5f, 1, TapeChannel::dropout, -3.0f, 0.5f);
    engine->paintTapeDefect (0.5f, 1, TapeChannel::dropout, -1.0e30f, 0.5f);
    EXPECT_EQ (countOnAllTracks(), 0);

    // Far off the map wraps back onto it; a huge radius covers it once over.
    engine->paintTapeDefect (-1.0e9f, 1, TapeChannel::splice, 1.0e9f, 0.5f);
    // One band of 12000 cells on each of four tracks makes 48000 values.
    EXPECT_EQ (countOnAllTracks(), 4 * 12000);
}

TEST_F (BrevoxaAudioProcessorDefects, WearRunsEveryTenthOfASecondOfMovingTape)
{
    struct Case
    {
        const char* name;
        float age;
        bool degradeOn;
        float degradeRate;
        double speed;
        bool expectWear;
    };

    // A speed of 0.05 counts as standing still, while -45 wears the tape although it runs
    // backwards.
    const Case cases[] = {
        { "new tape, wear off", 0.0f, false, 0.2f, 1.0, false },
        { "worn tape standing still", 0.0f, true, 1.0f, 0.05, false },
        { "wear on at full rate", 0.0f, true, 1.0f, 1.0, true },
        { "old tape winding back", 1.5f, false, 0.0f, -45.0, true },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), true, 1.0f, 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // New tracks for each case: the last one expects empty maps right after a case that
        // painted.
        makeTracks (2);

        // 200 chances of wear: even at 7.5% each, one paints.
        AllocationGuard guard;
        // 960000 calls at 4800 samples per step give the 200 chances; at 7.5% all of them miss
        // with a probability of about 2 in 10 million.
        for (int i = 0; i < 48000 * 20; ++i)
            engine->advanceWear (c.age, c.degradeOn, c.degradeRate, c.speed, 48000.0);
        // The guard is created after makeTracks, so the track buffers do not count against it.
        EXPECT_EQ (guard.count(), 0u);

        EXPECT_EQ (countOnAllTracks() > 0, c.expectWear);
    }
}

TEST_F (BrevoxaAudioProcessorDefects, WearStepPaintsWithItsProbability)
{
    makeTracks (1);

    // At amount 1 every step paints and nudges the drift force.
    for (int i = 0; i < 20; ++i)
        engine->applyRandomWear (1.0f);

    EXPECT_GT (countOnAllTracks(), 0);
    EXPECT_NE (engine->getDriftForce(), 0.0f);

    // Cleared first, so the final count belongs to the zero and negative amounts alone.
    engine->clearTapeDefects();
    engine->applyRandomWear (0.0f);
    engine->applyRandomWear (-1.0f);
    EXPECT_EQ (countOnAllTracks(), 0);
}

TEST_F (BrevoxaAudioProcessorDefects, DriftForceStaggersWhileRollingAndDiesAwayWhenStopped)
{
    for (int i = 0; i < 48000; ++i)
        engine->updateDriftForce (true, 0.0f, 1.0f, 0.0f, false);

    const auto rolling = engine->getDriftForce();
    EXPECT_NE (rolling, 0.0f);
    EXPECT_LE (std::abs (rolling), 100.0f);

    // One stopped call scales the force by 0.95, and each call starts from the value the last one
    // left.
    engine->updateDriftForce (false, 0.0f, 1.0f, 0.0f, false);
    EXPECT_FLOAT_EQ (engine->getDriftForce(), rolling * 0.95f);

    // Rolling with no drag and no finger lets it decay to exactly 0.
    for (int i = 0; i < 48000; ++i)
        engine->updateDriftForce (true, 0.0f, 0.0f, 0.0f, false);

    // Compared exactly, so a tiny remainder that never dies out would fail.
    EXPECT_EQ (engine->getDriftForce(), 0.0f);

    // Jolts from an old tape stay within the arm's limits.
    for (int i = 0; i < 480000; ++i)
        engine->updateDriftForce (true, 30.0f, 1.0f, 1.5f, true);

    EXPECT_LE (std::abs (engine->getDriftForce()), 100.0f);

    for (float bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        engine->updateDriftForce (true, bad, bad, bad, true);
        // The force carries over between calls, so a single bad value stored here would spoil the
        // ones after it.
        EXPECT_TRUE (std::isfinite (engine->getDriftForce()));
    }
}
