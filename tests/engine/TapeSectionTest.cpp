#include "support/EngineFixture.h"

#include "engine/TapeSection.h"

#include <cmath>
#include <limits>

namespace
{
int countDefectValues (const TapeChannel& channel)
{
    int count = 0;

    for (int i = 0; i < channel.getCellCount(); ++i)
        for (int b = 0; b < TapeChannel::numBands; ++b)
            count += channel.getDefectCell (i).get (b) != 0.0f ? 1 : 0;

    return count;
}
} // namespace

/** A tape section of its own, with short tracks: defects, wear and drift. */
class TapeSectionDefects : public ::testing::Test
{
protected:
    void makeTracks (int count, double sampleRate = 48000.0)
    {
        tape.createTracks (count);

        for (int i = 0; i < count; ++i)
            tape.getTrack (i)->prepare (sampleRate, 2.0);
    }

    TapeChannel& channel (int track) { return tape.getTrack (track)->getChannel(); }

    int countOnAllTracks()
    {
        int count = 0;
        for (int i = 0; i < tape.getNumTracks(); ++i)
            count += countDefectValues (channel (i));
        return count;
    }

    TapeSection tape;
};

TEST_F (TapeSectionDefects, SpliceBrushCutsEveryBandOfEveryTrack)
{
    makeTracks (3);

    // One call per band, as the tape strip's razor does; half a second into the map.
    for (int band = 0; band < 8; ++band)
        tape.paintDefect (0.5f / 30.0f, band, TapeChannel::splice, 0.01f, 1.0f);

    // Half width int (0.01 x 1.2 x 400) = 4 around cell 200.
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        for (int cell = 196; cell <= 204; ++cell)
            for (int band = 0; band < 8; ++band)
                ASSERT_EQ (channel (t).getDefectCell (cell).get (band), -1.0f) << "cell " << cell;

        EXPECT_EQ (countDefectValues (channel (t)), 9 * 8);
    }
}

TEST_F (TapeSectionDefects, BrushIsWiderAndStrongerThanASeededDefect)
{
    makeTracks (2, 44100.0);
    tape.paintDefect (1.0f, 9, TapeChannel::flutter, 0.05f, 0.08f);

    // Position 1 is the map's end, which is its start; band 9 is band 7.
    // Half width int (0.05 x 1.2 x 400) = 24, weights 0.16 x (1 - (i / 24)^2).
    struct Case
    {
        const char* name;
        int cell;
        float expected;
    };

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

TEST_F (TapeSectionDefects, ClearingEmptiesEveryTrackAndBadStrokesAreIgnored)
{
    makeTracks (4);
    channel (2).regenerateDefects (0.8f);
    tape.paintDefect (0.3f, 2, TapeChannel::crinkle, 0.025f, 1.0f);
    EXPECT_GT (countOnAllTracks(), 0);

    tape.clearDefects();
    EXPECT_EQ (countOnAllTracks(), 0);

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    tape.paintDefect (nan, 1, TapeChannel::dropout, 0.1f, 0.5f);
    tape.paintDefect (0.5f, 1, TapeChannel::dropout, nan, 0.5f);
    tape.paintDefect (0.5f, 1, TapeChannel::dropout, 0.1f, inf);
    tape.paintDefect (0.5f, 1, 42, 0.1f, 0.5f);
    tape.paintDefect (0.5f, 1, TapeChannel::dropout, -3.0f, 0.5f);
    tape.paintDefect (0.5f, 1, TapeChannel::dropout, -1.0e30f, 0.5f);
    EXPECT_EQ (countOnAllTracks(), 0);

    // Far off the map wraps back onto it; a huge radius covers it once over.
    tape.paintDefect (-1.0e9f, 1, TapeChannel::splice, 1.0e9f, 0.5f);
    EXPECT_EQ (countOnAllTracks(), 4 * 12000);
}

TEST_F (TapeSectionDefects, WearRunsEveryTenthOfASecondOfMovingTape)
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
        makeTracks (2);

        // 200 chances of wear: even at 7.5% each, one paints.
        AllocationGuard guard;
        for (int i = 0; i < 48000 * 20; ++i)
            tape.advanceWear (c.age, c.degradeOn, c.degradeRate, c.speed, 48000.0);
        EXPECT_EQ (guard.count(), 0u);

        EXPECT_EQ (countOnAllTracks() > 0, c.expectWear);
    }
}

TEST_F (TapeSectionDefects, WearStepPaintsWithItsProbability)
{
    makeTracks (1);

    // At amount 1 every step paints and nudges the drift force.
    for (int i = 0; i < 20; ++i)
        tape.applyRandomWear (1.0f);

    EXPECT_GT (countOnAllTracks(), 0);
    EXPECT_NE (tape.getDriftForce(), 0.0f);

    tape.clearDefects();
    tape.applyRandomWear (0.0f);
    tape.applyRandomWear (-1.0f);
    EXPECT_EQ (countOnAllTracks(), 0);
}

TEST_F (TapeSectionDefects, DriftForceStaggersWhileRollingAndDiesAwayWhenStopped)
{
    for (int i = 0; i < 48000; ++i)
        tape.updateDriftForce (true, 0.0f, 1.0f, 0.0f, false);

    const auto rolling = tape.getDriftForce();
    EXPECT_NE (rolling, 0.0f);
    EXPECT_LE (std::abs (rolling), 100.0f);

    tape.updateDriftForce (false, 0.0f, 1.0f, 0.0f, false);
    EXPECT_FLOAT_EQ (tape.getDriftForce(), rolling * 0.95f);

    // Rolling with no drag and no finger lets it decay to exactly 0.
    for (int i = 0; i < 48000; ++i)
        tape.updateDriftForce (true, 0.0f, 0.0f, 0.0f, false);

    EXPECT_EQ (tape.getDriftForce(), 0.0f);

    // Jolts from an old tape stay within the arm's limits.
    for (int i = 0; i < 480000; ++i)
        tape.updateDriftForce (true, 30.0f, 1.0f, 1.5f, true);

    EXPECT_LE (std::abs (tape.getDriftForce()), 100.0f);

    for (float bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        tape.updateDriftForce (true, bad, bad, bad, true);
        EXPECT_TRUE (std::isfinite (tape.getDriftForce()));
    }
}

namespace
{
// The tape path carries a DC offset of about 1e-15 that keeps its filters out
// of denormals: far below anything audible, but not exactly zero.
constexpr float inaudible = 1.0e-9f;
} // namespace

/** The tape section run by the engine's callback: what the tracks play and meter. */
class TapeSectionInTheCallback : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        makeShortReel (2); // the tests look at the tape's playback, not at its length
    }
};

TEST_F (TapeSectionInTheCallback, TapeMonitoringIsSilentWhenStoppedAndThinWhileWinding)
{
    auto& e = *engine;
    setParameter (e, "MON_1", 1.0f); // TAPE
    setParameter (e, "DISABLE_NOISE", 1.0f);
    setParameter (e, "NOISE", 0.0f);
    setParameter (e, "DISABLE_SFX", 1.0f);
    e.getConsole().inputSource[0] = -1;
    e.getConsole().inputSource[1] = -1;
    prepare();

    // A low tone all along the tape, still well inside the band when wound at 45 times speed.
    auto& tape = e.getTapeTrack (0)->getTapeBuffer();

    for (int i = 0; i < tape.getNumSamples(); ++i)
        tape.setSample (0, i,
                        0.5f
                            * std::sin (juce::MathConstants<float>::twoPi * 20.0f
                                        * (float) (i % 2400) / 48000.0f));

    e.getTapeTrack (0)->setRecordedExtent (tape.getNumSamples() - 1);
    e.getTapeTrack (0)->setPositionSeconds (100.0);

    const auto stopped = run (fadeSamples() + 4096);
    EXPECT_LT (stopped.getMagnitude (0, fadeSamples(), 4096), inaudible);

    // Winding plays the tape at 0.3 of what a hand moving it as fast lets through.
    auto levelWhile = [this, &e] (int state)
    {
        e.getTapeTrack (0)->setPositionSeconds (100.0);
        e.getTransport().handOnReel = state == Transport::hand;
        e.getTransport().shuttleSpeed = 45.0f;
        e.setTransportState (state);
        run (96000); // the reels come up to speed
        const auto out = run (4800);
        e.setTransportState (Transport::stopped);
        e.getTransport().handOnReel = false;
        run (96000);
        return out.getRMSLevel (0, 0, 4800);
    };

    const auto byHand = levelWhile (Transport::hand);
    const auto winding = levelWhile (Transport::fastForwarding);
    ASSERT_GT (byHand, 0.01f);
    EXPECT_NEAR (winding / byHand, 0.3f, 0.03f);
}

TEST_F (TapeSectionInTheCallback, TrackMetersArePublishedAfterEachBlock)
{
    for (int t = 0; t < 2; ++t)
        engine->getTapeTrack (t)->prepare (44100.0, 1.0);

    prepare ({ 44100.0, 256, 2, 2 });
    EXPECT_EQ (engine->getTrackMeterLevel (0), 0.0f);
    run (16 * 256, [] (int channel, int) { return channel == 0 ? 0.25f : 0.0f; }); // past the ramps
    EXPECT_EQ (engine->getTrackMeterLevel (0), engine->getTapeTrack (0)->getMeter());
    EXPECT_GT (engine->getTrackMeterLevel (0), 0.4f); // the drive doubles the input
    EXPECT_EQ (engine->getTrackMeterLevel (1), 0.0f);
    EXPECT_EQ (engine->getTrackMeterLevel (2), 0.0f); // past the reel
    EXPECT_EQ (engine->getTrackMeterLevel (-1), 0.0f);
}
