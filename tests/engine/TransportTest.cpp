/*
 * Tests the transport one block at a time, without the tape model. Commands go in as parameters,
 * keys or state changes; the transport then turns them into a commanded speed, a state and, where
 * a jump is due, new track positions. The fixture's block() plays the part of the audio callback:
 * it runs the transport's steps in order, then moves the tracks by the sum of the speed ramp and
 * feeds the last speed back into the next block. Tests about timing run such blocks until
 * something happens, while tests of a single decision call decideBlockSpeed or runPunchForBlock
 * directly, so no tape travel blurs the result.
 */
#include "support/EngineFixture.h"

#include <cmath>

namespace
{
constexpr double transportRate = 48000.0;
constexpr int transportBlockSize = 256;
constexpr double tapeSeconds = 60.0;

using State = Transport::State;

/** An engine with two short tracks at 48 kHz, whose blocks are simulated with
    ideal reels (the mechanics' speed is the current speed): the transport's
    per-block decisions are tested apart from the tape model. */
class TransportTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        transport().prepare (transportRate);
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            track (t).prepare (transportRate, tapeSeconds);
    }

    Transport& transport() { return engine->getTransport(); }

    void set (const char* id, float plainValue) { setParameter (*engine, id, plainValue); }

    // Reads the engine's own copy of the parameter, so a test sees values the transport wrote
    // itself, such as the monitor switch at punch-out.
    float get (const char* id) const
    {
        return engine->parameters.getRawParameterValue (id)->load();
    }

    TapeTrack& track (int index) { return *engine->getTapeTrack (index); }
    // Track 0 stands for all the tracks, since moveTo puts them all at the same place; tests that
    // must show a move reached the other track ask track 1 as well.
    double position() { return track (0).getPositionSeconds(); }

    void moveTo (double seconds)
    {
        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            track (t).setPositionSeconds (seconds);
    }

    /** One block: the callback's transport steps (which must not allocate,
        punch-out and its host notification included), then the tape moves by
        the block's speed. Returns whether recording was engaged. */
    bool block()
    {
        // Counts from here to the check below, so only the transport's steps and the ramp fall
        // under the no-allocation rule; the test's own move of the tracks comes after the count is
        // read.
        AllocationGuard guard;
        // A waiting placement goes first, so that the speed and punch decisions below are made for
        // the new position and not for the one the tape is about to leave.
        transport().applyPendingPlacement();
        // reelSpeed still holds the last sample's speed of the block before, which is what the
        // transport would know of the reels at a block's start.
        transport().decideBlockSpeed (reelSpeed);
        const auto engaged = transport().runPunchForBlock (reelSpeed);
        // Read after the speed decision, because that decision can itself change the state: a
        // moved shuttle knob enters hand, and an idle one leaves it.
        const auto byHand = transport().getTransportState() == Transport::hand;
        double moved = 0.0;

        // Adds up one speed per sample; divided by the rate, this is the tape travelled in
        // seconds. At a steady 1.0, 256 samples give 256 / 48000 = 0.00533 s. The last value stays
        // in reelSpeed for the next block.
        for (int i = 0; i < transportBlockSize; ++i)
            moved += (reelSpeed = transport().getSpeedRamp().next (byHand));

        EXPECT_EQ (guard.count(), 0u) << "the transport's block steps allocated";

        // Starts from the position after any jump made above, so a block that jumps to 1.0 s ends
        // at 1.0 s plus its own travel.
        moveTo (position() + moved / transportRate);
        return engaged;
    }

    /** Runs blocks until `done` or the limit; returns the position at which
        `done` first held. */
    template <typename Condition>
    double runUntil (Condition done, int maximumBlocks = 4000)
    {
        // The condition is checked only after a block, so at least one always runs. The default
        // limit of 4000 blocks is about 21 s of running.
        for (int i = 0; i < maximumBlocks; ++i)
        {
            // Taken before the block, this is the position on which the block's decisions were
            // based, so it can be compared directly with a punch or stop point. In a block that
            // jumps, it is the place jumped from.
            const auto at = position();
            block();

            if (done())
                return at;
        }

        // The failure does not end the test; the -1.0 that follows lies outside the position
        // ranges the callers check.
        ADD_FAILURE() << "never happened";
        return -1.0;
    }

    // Skips the run-up for the first block's decisions by claiming full reel speed. The ramp
    // itself is not touched, so from that block on reelSpeed follows whatever the ramp gives. The
    // state is read back because the transport may enter another one than was asked for.
    void startAtSpeed (int state, double at)
    {
        moveTo (at);
        transport().setTransportState (state);
        reelSpeed = transport().getTransportState() == State::stopped ? 0.0 : 1.0;
    }

    double reelSpeed = 0.0;
    // About 5.33 ms, and also the tape that passes in one block at normal speed. Decisions fall
    // once per block, so an event due at 1.0 s is seen somewhere from 1.0 s to just under 1.00533
    // s.
    const double blockSeconds = transportBlockSize / transportRate;
};
} // namespace

// Without auto punch, play on a record-ready transport goes straight into recording. Stopping
// clears the readiness, so the last part asks for recording directly to show that a read-only reel
// turns it into playing.
TEST_F (TransportTest, RecordKeyWhileStoppedThenPlayRecordsAtOnce)
{
    transport().recordButtonPressed();
    EXPECT_TRUE (transport().isRecordReady());
    transport().setTransportState (State::playing);
    EXPECT_EQ (transport().getTransportState(), State::recording);

    transport().setTransportState (State::stopped);
    EXPECT_FALSE (transport().isRecordReady());

    transport().setReadOnlyReel (true);
    transport().setTransportState (State::recording);
    EXPECT_EQ (transport().getTransportState(), State::playing) << "a read-only reel only plays";
}

TEST_F (TransportTest, AutoPunchRecordsBetweenTheLoopPointsOnlyWithAnArmedTrack)
{
    struct Case
    {
        const char* name;
        bool armed;
    };

    for (const auto& c : { Case{ "armed", true }, Case{ "nothing armed", false } })
    {
        // Set up anew for each case, since the armed case ends with track 0 disarmed and the
        // record readiness gone.
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        transport().setLoopPoints (1.0, 2.0, false);
        track (0).setArmed (c.armed);
        track (1).setArmed (false);
        transport().recordButtonPressed();
        startAtSpeed (State::playing, 0.5);
        // With auto punch on, the record key and play do not record yet: the transport waits in
        // playing for the loop's start.
        ASSERT_EQ (transport().getTransportState(), State::playing);

        if (! c.armed)
        {
            // 500 blocks are about 2.67 s, enough to carry the tape from 0.5 s past the end of the
            // region at 2.0 s, run-up included.
            for (int i = 0; i < 500; ++i)
                block();

            EXPECT_NE (transport().getTransportState(), State::recording);
            transport().setTransportState (State::stopped);
            continue;
        }

        const auto punchIn =
            runUntil ([&] { return transport().getTransportState() == State::recording; });
        EXPECT_GE (punchIn, 1.0);
        EXPECT_LT (punchIn, 1.0 + blockSeconds) << "the first block inside the region";

        const auto punchOut =
            runUntil ([&] { return transport().getTransportState() == State::playing; });
        EXPECT_GE (punchOut, 2.0);
        EXPECT_LT (punchOut, 2.0 + blockSeconds);
        EXPECT_FALSE (transport().isRecordReady()) << "no loop repeat";
        EXPECT_FALSE (track (0).isArmed()) << "punch-out disarms";
        EXPECT_EQ (get ("MON_1"), 1.0f) << "and listens to tape";
        transport().setTransportState (State::stopped);
    }
}

// The state says recording from the start, but runPunchForBlock engages only when the reels are
// close to the commanded speed of 1.0. The two values put the threshold above 0.5 and no higher
// than 0.96, without fixing it. decideBlockSpeed comes first to set that command.
TEST_F (TransportTest, RecordEngagesOnlyOnceTheReelsAreUpToSpeed)
{
    set ("VARISPEED", 1.0f);
    transport().setTransportState (State::recording);
    transport().decideBlockSpeed (0.0);
    EXPECT_FALSE (transport().runPunchForBlock (0.5));
    EXPECT_TRUE (transport().runPunchForBlock (0.96));
}

TEST_F (TransportTest, PreRollStartsRollTimeBeforeTheLoopButNeverBeforeTheTape)
{
    struct Case
    {
        const char* name;
        double loopStart;
        double expected;
    };

    // Roll time is taken off the loop start and held at zero: 5.0 - 2.0 = 3.0, while 1.0 - 2.0 =
    // -1.0 becomes 0.0. Starting from 20 s makes it plain that the heads were moved.
    for (const auto& c : { Case{ "room for it", 5.0, 3.0 }, Case{ "near the start", 1.0, 0.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        set ("PRE_ROLL", 1.0f);
        set ("ROLL_TIME", 2.0f);
        transport().setLoopPoints (c.loopStart, c.loopStart + 1.0, false);
        moveTo (20.0);
        transport().recordButtonPressed();
        transport().setTransportState (State::playing);
        transport().applyPendingPlacement(); // the next block's start
        EXPECT_DOUBLE_EQ (position(), c.expected);
        EXPECT_EQ (transport().getTransportState(), State::playing);
        transport().setTransportState (State::stopped);
    }
}

TEST_F (TransportTest, OnlyTheAudioThreadMovesTheHeadsForPreRoll)
{
    // The callback advances the tracks' positions without a lock, so a key
    // pressed on another thread leaves the pre-roll move to the next block.
    struct Case
    {
        const char* name;
        bool onAudioThread, stopBeforeTheBlock;
        double beforeTheBlock, afterTheBlock;
    };

    // Off the audio thread the heads stay at 20 s until applyPendingPlacement; on it they move at
    // once, and the later call changes nothing. A stop before the block cancels the waiting move,
    // so the tape stays where it was.
    for (const auto& c : { Case{ "message thread", false, false, 20.0, 3.0 },
                           Case{ "audio thread", true, false, 3.0, 3.0 },
                           Case{ "stopped before the block", false, true, 20.0, 20.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        set ("PRE_ROLL", 1.0f);
        set ("ROLL_TIME", 2.0f);
        transport().setLoopPoints (5.0, 6.0, false);
        moveTo (20.0);
        transport().recordButtonPressed();

        if (c.onAudioThread)
        {
            // Marks this thread as the audio thread for as long as it lives, so it must enclose
            // the state change and nothing more.
            const Transport::CallbackScope audioThread;
            transport().setTransportState (State::playing);
        }
        else
        {
            transport().setTransportState (State::playing);
        }

        if (c.stopBeforeTheBlock)
            transport().setTransportState (State::stopped);

        EXPECT_DOUBLE_EQ (position(), c.beforeTheBlock);
        transport().applyPendingPlacement();
        EXPECT_DOUBLE_EQ (position(), c.afterTheBlock);
        EXPECT_DOUBLE_EQ (track (1).getPositionSeconds(), c.afterTheBlock);
        transport().setTransportState (State::stopped);
    }
}

// Goes through the engine's real callback instead of block(). A placement made after the block's
// audio had begun to move the tape, or not at all, would not leave the position within one block
// of 3.0 s.
TEST_F (TransportTest, APreRollAskedForBetweenBlocksIsInPlaceForTheWholeBlock)
{
    set ("AUTO_PUNCH", 1.0f);
    set ("PRE_ROLL", 1.0f);
    set ("ROLL_TIME", 2.0f);
    set ("DISABLE_SFX", 1.0f);
    transport().setLoopPoints (5.0, 6.0, false);
    prepare ({ transportRate, transportBlockSize, 2, 2 });

    for (int t = 0; t < 2; ++t)
        track (t).setPositionSeconds (20.0);

    transport().recordButtonPressed();
    transport().setTransportState (State::playing);
    run (transportBlockSize);

    // Placed at the block's start, then one block from rest.
    EXPECT_GE (position(), 3.0);
    EXPECT_LT (position(), 3.0 + blockSeconds);
}

TEST_F (TransportTest, PostRollStopsRollTimeAfterThePunchOut)
{
    set ("AUTO_PUNCH", 1.0f);
    set ("POST_ROLL", 1.0f);
    set ("ROLL_TIME", 2.0f);
    transport().setLoopPoints (1.0, 2.0, false);
    track (0).setArmed (true);
    transport().recordButtonPressed();
    startAtSpeed (State::playing, 0.5);

    // Playing alone would hold from the first block, before any recording, so the condition also
    // waits for a stop point. getPunchStopAt is -1.0 when none is set.
    const auto punchOut = runUntil (
        [&]
        {
            return transport().getTransportState() == State::playing
                   && transport().getPunchStopAt() > 0.0;
        });
    // Exact to rounding, because the stop point is counted from the position at which the
    // punch-out was decided, and runUntil returns that same position. A punch-out at 2.003 s gives
    // a stop at 4.003 s.
    EXPECT_DOUBLE_EQ (transport().getPunchStopAt(), punchOut + 2.0);

    const auto stop = runUntil ([&] { return transport().getTransportState() == State::stopped; });
    EXPECT_GE (stop, punchOut + 2.0);
    EXPECT_LT (stop, punchOut + 2.0 + blockSeconds);
    EXPECT_EQ (transport().getPunchStopAt(), -1.0);
}

TEST_F (TransportTest, LoopPunchJumpsBackAfterTheLoopEndAndStaysReady)
{
    // The ordinary loop is off here (the false below); the repeat comes from PUNCH_LOOP alone. The
    // tape runs on for 0.05 s after the punch-out before it goes back.
    set ("AUTO_PUNCH", 1.0f);
    set ("PUNCH_LOOP", 1.0f);
    transport().setLoopPoints (1.0, 2.0, false);
    track (0).setArmed (true);
    transport().recordButtonPressed();
    startAtSpeed (State::playing, 0.5);

    const auto punchOut = runUntil ([&] { return transport().getPunchStopAt() > 0.0; });
    EXPECT_DOUBLE_EQ (transport().getPunchStopAt(), punchOut + 0.05);

    // The tape is beyond 2.0 s by now, so a position under 1.5 s can only come from the jump. The
    // value returned is the place it jumped from, while position() afterwards is where it landed
    // plus one block's travel.
    const auto jump = runUntil ([&] { return position() < 1.5; });
    EXPECT_GE (jump, punchOut + 0.05);
    EXPECT_LT (jump, punchOut + 0.05 + blockSeconds);
    EXPECT_GT (position(), 1.0) << "placed at the loop start, then one block";
    EXPECT_LE (position(), 1.0 + blockSeconds);
    EXPECT_EQ (transport().getTransportState(), State::playing);
    EXPECT_TRUE (transport().isRecordReady());

    // The repeat is another take: the track stays armed and punches in again.
    EXPECT_TRUE (track (0).isArmed());
    // Here position() is read after the block's move, so two blocks of travel are allowed: the one
    // that jumped and the one that punched in.
    runUntil ([&] { return transport().getTransportState() == State::recording; });
    EXPECT_GE (position(), 1.0);
    EXPECT_LT (position(), 1.0 + 2.0 * blockSeconds);
}

TEST_F (TransportTest, StopWhileRecordingDisarmsUnlessAutoDisarmIsOff)
{
    struct Case
    {
        const char* name;
        bool disableAutoDisarm;
        bool staysArmed;
        float monitor;
    };

    for (const auto& c :
         { Case{ "auto disarm", false, false, 1.0f }, Case{ "auto disarm off", true, true, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        set ("DISABLE_AUTO_DISARM", c.disableAutoDisarm ? 1.0f : 0.0f);
        // Both monitors start off, so a 1.0 afterwards can only have been set by the stop.
        set ("MON_1", 0.0f);
        set ("MON_2", 0.0f);
        track (0).setArmed (true);
        track (1).setArmed (false);
        // No block runs between the two changes, so the disarming has to happen in the state
        // change itself.
        transport().setTransportState (State::recording);
        transport().setTransportState (State::stopped);

        EXPECT_EQ (track (0).isArmed(), c.staysArmed);
        EXPECT_EQ (get ("MON_1"), c.monitor);
        EXPECT_EQ (get ("MON_2"), 0.0f) << "an unarmed track keeps its monitoring";
        EXPECT_FALSE (transport().isRecordReady());
    }
}

TEST_F (TransportTest, WindingSwitchesTheLoopOffAndPlayDoesNot)
{
    for (int state : { State::rewinding, State::fastForwarding, State::playing })
    {
        SCOPED_TRACE (state);
        transport().setTransportState (State::stopped);
        // Set again for every state, because a winding state earlier in the list has switched the
        // loop off.
        transport().setLoopPoints (1.0, 2.0, true);
        transport().setTransportState (state);
        EXPECT_EQ (transport().isLoopActive(), state == State::playing);
    }
}

TEST_F (TransportTest, CommandsTheSpeedOfEachState)
{
    struct Case
    {
        const char* name;
        int state;
        bool reverse;
        double expected;
    };

    set ("VARISPEED", 1.2f);
    // The middle of the 60 s tape, out of reach of the slowing near either end. Varispeed scales
    // only the play speeds; winding stays at 45 either way.
    moveTo (30.0);

    for (const auto& c :
         { Case{ "stop", State::stopped, false, 0.0 }, Case{ "play", State::playing, false, 1.2 },
           Case{ "reverse play", State::playing, true, -1.2 },
           Case{ "rewind", State::rewinding, false, -45.0 },
           Case{ "fast forward", State::fastForwarding, false, 45.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("REVERSE", c.reverse ? 1.0f : 0.0f);
        transport().setTransportState (c.state);
        transport().decideBlockSpeed (0.0);
        EXPECT_NEAR (transport().getCommandedSpeed(), c.expected, 1.0e-4);
    }
}

TEST_F (TransportTest, ReturnToZeroWindsFastSlowsNearTheMarkAndStopsOnIt)
{
    struct Case
    {
        const char* name;
        double from;
        double expected;
    };

    transport().setZeroOffset (10.0);

    // The expected speeds fit 8 times the distance to the mark, held between 2.5 and 60: 7 s gives
    // 56 and 1 s gives 8, while 0.2 s would give 1.6 and is raised to 2.5, and 45 s would give 360
    // and is cut to 60. The sign points towards the mark.
    for (const auto& c : { Case{ "far ahead", 55.0, -60.0 }, Case{ "7 s ahead", 17.0, -56.0 },
                           Case{ "1 s ahead", 11.0, -8.0 }, Case{ "close ahead", 10.2, -2.5 },
                           Case{ "behind", 9.8, 2.5 }, Case{ "far behind", 0.0, 60.0 } })
    {
        SCOPED_TRACE (c.name);
        moveTo (c.from);
        transport().returnToZero();
        transport().decideBlockSpeed (0.0);
        EXPECT_NEAR (transport().getCommandedSpeed(), c.expected, 1.0e-9);
        EXPECT_TRUE (transport().isLocatingToZero());
    }

    moveTo (55.0);
    transport().returnToZero();
    reelSpeed = 0.0;
    runUntil ([&] { return ! transport().isLocatingToZero(); });
    // Even the slowest approach covers about 0.013 s per block, so an exact match needs the
    // transport to place the tracks on the mark. The ramp has to be at rest too, since block()
    // still adds its travel after the placement.
    EXPECT_EQ (position(), 10.0) << "every track exactly on the mark";
    EXPECT_EQ (track (1).getPositionSeconds(), 10.0);
    EXPECT_EQ (transport().getTransportState(), State::stopped);
    EXPECT_EQ (transport().getCommandedSpeed(), 0.0);
}

TEST_F (TransportTest, TapeEndsPullTheTapeBackAndStopExactlyAtTheEnd)
{
    struct Case
    {
        const char* name;
        int state;
        double at;
        double reelSpeed;
        double expectedCommand;
        double expectedPosition; // -1 where the tape is left alone
    };

    const auto end = tapeSeconds;

    // Beyond an end the pull is 45 per second of overrun, at most 45: 0.5 s gives 22.5. A command
    // leading back onto the tape is added to it and a turning reel damps it, hence 1.0 + 45 * 0.1
    // - 12.0 = -6.5 for play at -0.1 s. A few milliseconds out with a slow reel, the tape is put
    // on the end itself. One second inside an end, the command towards it is cut to a quarter.
    for (const auto& c : {
             Case{ "before the start", State::rewinding, -0.5, 0.0, 22.5, -1.0 },
             Case{ "pulled back but damped", State::playing, -0.1, 1.0, 1.0 + 4.5 - 12.0, -1.0 },
             Case{ "held at most 45", State::playing, -5.0, 0.0, 45.0, -1.0 },
             Case{ "stops at the start", State::rewinding, -0.005, -0.2, 0.0, 0.0 },
             Case{ "past the end", State::fastForwarding, end + 0.5, 0.0, -22.5, -1.0 },
             Case{ "stops at the end", State::playing, end + 0.005, 0.4, 0.0, end },
             Case{ "last seconds slow down", State::playing, end - 1.0, 1.0, 0.25, -1.0 },
             Case{ "first seconds slow down", State::rewinding, 1.0, 1.0, -45.0 * 0.25, -1.0 },
         })
    {
        SCOPED_TRACE (c.name);
        set ("VARISPEED", 1.0f);
        transport().setTransportState (c.state);
        moveTo (c.at);
        transport().decideBlockSpeed (c.reelSpeed);
        EXPECT_NEAR (transport().getCommandedSpeed(), c.expectedCommand, 1.0e-9);
        EXPECT_EQ (position(), c.expectedPosition < 0.0 ? c.at : c.expectedPosition);
        EXPECT_EQ (transport().getTransportState(), c.state) << "the state stays";
        transport().setTransportState (State::stopped);
    }
}

TEST_F (TransportTest, ShuttleWrapsAcrossItsEndAndStopsWhenLeftAlone)
{
    set ("SCRUB", 0.99f);
    // Lets the transport take in 0.99 as the knob's place, so the next value is measured from
    // there. The step to 0.01 then counts as +0.02 across the wrap and not as -0.98, giving (400 +
    // 150) * 0.02 = 11 forwards.
    transport().decideBlockSpeed (0.0);
    set ("SCRUB", 0.01f);
    moveTo (30.0);
    transport().decideBlockSpeed (0.0);

    EXPECT_EQ (transport().getTransportState(), State::hand);
    EXPECT_NEAR (transport().shuttleSpeed.load(), (0.02f * 20000.0f + 150.0f) * 0.02f, 1.0e-3f)
        << "a small forward move";
    EXPECT_NEAR (transport().getCommandedSpeed(), transport().shuttleSpeed.load(), 1.0e-6);

    transport().handOnReel = true;
    // Twice as many blocks as a released shuttle survives below, so only the hand can be what
    // keeps the state.
    for (int i = 0; i < 20; ++i)
        transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getTransportState(), State::hand) << "a hand on the reel holds it";

    transport().handOnReel = false;
    // Once let go, the shuttle lasts ten blocks without a knob move and stops in the eleventh.
    for (int i = 0; i < 10; ++i)
        transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getTransportState(), State::hand);
    transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getTransportState(), State::stopped);
}

TEST_F (TransportTest, ShuttleKnobFoundElsewhereAfterAResyncDoesNotMoveTheTape)
{
    set ("SCRUB", 0.8f); // as a reel load would restore it
    // Takes the knob's present value as the new reference. Without it the next block would see a
    // jump to 0.8 and start shuttling; after it, only the step to 0.81 counts as a move.
    transport().resyncShuttle();
    moveTo (30.0);
    transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getTransportState(), State::stopped);
    EXPECT_EQ (transport().getCommandedSpeed(), 0.0);

    set ("SCRUB", 0.81f);
    transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getTransportState(), State::hand) << "later moves still count";
}

TEST_F (TransportTest, ShuttleStopsAtTheTapeEnds)
{
    transport().setTransportState (State::hand);
    transport().shuttleSpeed = -20.0f;
    moveTo (-0.01);
    // At the end the tape is put back on 0.0 and shuttleSpeed itself is cleared, not just the
    // command, so the same speed does not push against the end again in the next block.
    transport().decideBlockSpeed (0.0);
    EXPECT_EQ (transport().getCommandedSpeed(), 0.0);
    EXPECT_EQ (transport().shuttleSpeed.load(), 0.0f);
    EXPECT_EQ (position(), 0.0);
}

TEST_F (TransportTest, SoundGainsFollowTheKeys)
{
    struct Case
    {
        const char* name;
        int from, to;
        bool disableSfx;
        bool stopSound; // else the start sound
        float lowest, highest;
    };

    // Gains are given as a range, as they may differ from press to press, and 20 presses sample
    // it. A highest of 0.0 means that no sound may start at all.
    for (const auto& c : {
             Case{ "play", State::stopped, State::playing, false, false, 0.22f, 0.26f },
             Case{ "rewind", State::playing, State::rewinding, false, false, 0.22f, 0.26f },
             Case{ "stop", State::playing, State::stopped, false, true, 0.55f, 0.65f },
             Case{ "silenced", State::stopped, State::playing, true, false, 0.0f, 0.0f },
             Case{ "into hand", State::playing, State::hand, false, false, 0.0f, 0.0f },
             Case{ "out of hand", State::hand, State::stopped, false, false, 0.0f, 0.0f },
         })
    {
        SCOPED_TRACE (c.name);

        for (int press = 0; press < 20; ++press)
        {
            // Sounds are on while the starting state is set up, and the case's own setting
            // follows. The start count is read after that, so sounds made by the setup are not
            // taken for the one under test.
            set ("DISABLE_SFX", 0.0f);
            transport().setTransportState (State::stopped);
            transport().setTransportState (c.from);
            set ("DISABLE_SFX", c.disableSfx ? 1.0f : 0.0f);

            const auto& voice = transport().getTransportVoice();
            const auto starts = voice.getStartCount();
            transport().setTransportState (c.to);

            if (c.highest == 0.0f)
            {
                EXPECT_EQ (voice.getStartCount(), starts) << "silent";
                continue;
            }

            ASSERT_EQ (voice.getStartCount(), starts + 1);
            // Compares addresses: the voice must point at the transport's own start or stop sound.
            EXPECT_EQ (voice.getLastSound(),
                       c.stopSound ? &transport().getStopSound() : &transport().getStartSound());
            EXPECT_GE (voice.getLastGain(), c.lowest);
            EXPECT_LE (voice.getLastGain(), c.highest);
        }
    }

    set ("DISABLE_SFX", 0.0f);
    transport().setTransportState (State::playing);
    transport().returnToZero();
    EXPECT_EQ (transport().getTransportVoice().getLastSound(), &transport().getStartSound());
    // Return to zero uses the start sound at one fixed gain, louder than the 0.22 to 0.26 of play
    // and rewind.
    EXPECT_EQ (transport().getTransportVoice().getLastGain(), 0.6f);
}

TEST_F (TransportTest, TransportSoundsDecodeAndPlayIntoTheMasterPair)
{
    ASSERT_GT (transport().getStartSound().getNumSamples(), 10000);
    ASSERT_GT (transport().getStopSound().getNumSamples(), 20000);

    transport().setTransportState (State::playing);
    juce::AudioBuffer<float> master (2, 64);
    // Cleared first, so anything found in the buffer afterwards was written by the sound voices.
    master.clear();
    {
        AllocationGuard guard;
        transport().renderSoundVoices (master, 64);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_GT (master.getMagnitude (0, 0, 64) + master.getMagnitude (1, 0, 64), 0.0f);
}

TEST_F (TransportTest, SpeedApproachesTheCommandAndSnapsOntoIt)
{
    set ("VARISPEED", 1.0f);
    moveTo (30.0);
    transport().setTransportState (State::playing);
    transport().decideBlockSpeed (0.0);

    auto& ramp = transport().getSpeedRamp();
    const auto first = ramp.next (false);
    // From rest, the first sample closes 3.5 / 48000 of the gap of 1.0, about 0.000073.
    EXPECT_NEAR (first, 3.5 / transportRate, 1.0e-12);

    double speed = first;
    for (int i = 0; i < 10 * (int) transportRate; ++i)
        speed = ramp.next (false);

    // Exact on purpose: after ten seconds a ramp that only came ever closer could still be a hair
    // off, so this holds the ramp to landing on the command.
    EXPECT_EQ (speed, 1.0);
}

TEST_F (TransportTest, LoopWrapsWhileRolling)
{
    transport().setLoopPoints (1.0, 2.0, true);
    startAtSpeed (State::playing, 2.01);
    transport().decideBlockSpeed (1.0);
    // The wrap subtracts the loop's length of 1.0 s and keeps the overrun, so 2.01 becomes 1.01
    // and not 1.0. It is done by decideBlockSpeed itself, as no samples have run.
    EXPECT_NEAR (position(), 1.01, 1.0e-9);
}
