#include "support/EngineFixture.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double tapeSeconds = 60.0;

/** An engine with two short tracks at 48 kHz, whose blocks are simulated with
    ideal reels (the mechanics' speed is the current speed): the transport's
    per-block decisions are tested apart from the tape model. */
class BrevoxaAudioProcessorTransport : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->setRateAndBufferSizeDetails (rate, blockSize);
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            track (t).prepare (rate, tapeSeconds);
    }

    void set (const char* id, float plainValue) { setParameter (*engine, id, plainValue); }

    float get (const char* id) const
    {
        return engine->parameters.getRawParameterValue (id)->load();
    }

    TapeTrack& track (int index) { return *engine->getTapeTrack (index); }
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
        AllocationGuard guard;
        engine->getTransport().applyPendingPlacement();
        engine->decideBlockSpeed (reelSpeed);
        const auto engaged = engine->runPunchForBlock (reelSpeed);
        double moved = 0.0;

        for (int i = 0; i < blockSize; ++i)
            moved += (reelSpeed = engine->nextCurrentSpeed());

        EXPECT_EQ (guard.count(), 0u) << "the transport's block steps allocated";

        moveTo (position() + moved / rate);
        return engaged;
    }

    /** Runs blocks until `done` or the limit; returns the position at which
        `done` first held. */
    template <typename Condition>
    double runUntil (Condition done, int maximumBlocks = 4000)
    {
        for (int i = 0; i < maximumBlocks; ++i)
        {
            const auto at = position();
            block();

            if (done())
                return at;
        }

        ADD_FAILURE() << "never happened";
        return -1.0;
    }

    void startAtSpeed (int state, double at)
    {
        moveTo (at);
        engine->setTransportState (state);
        reelSpeed = engine->getTransportState() == BrevoxaAudioProcessor::stopped ? 0.0 : 1.0;
    }

    double reelSpeed = 0.0;
    const double blockSeconds = blockSize / rate;
};

using State = BrevoxaAudioProcessor::TransportState;
} // namespace

TEST_F (BrevoxaAudioProcessorTransport, RecordKeyWhileStoppedThenPlayRecordsAtOnce)
{
    engine->recordButtonPressed();
    EXPECT_TRUE (engine->isRecordReady());
    engine->setTransportState (State::playing);
    EXPECT_EQ (engine->getTransportState(), State::recording);

    engine->setTransportState (State::stopped);
    EXPECT_FALSE (engine->isRecordReady());

    engine->setReadOnlyReel (true);
    engine->setTransportState (State::recording);
    EXPECT_EQ (engine->getTransportState(), State::playing) << "a read-only reel only plays";
}

TEST_F (BrevoxaAudioProcessorTransport, AutoPunchRecordsBetweenTheLoopPointsOnlyWithAnArmedTrack)
{
    struct Case
    {
        const char* name;
        bool armed;
    };

    for (const auto& c : { Case{ "armed", true }, Case{ "nothing armed", false } })
    {
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        engine->setLoopPoints (1.0, 2.0, false);
        track (0).setArmed (c.armed);
        track (1).setArmed (false);
        engine->recordButtonPressed();
        startAtSpeed (State::playing, 0.5);
        ASSERT_EQ (engine->getTransportState(), State::playing);

        if (! c.armed)
        {
            for (int i = 0; i < 500; ++i)
                block();

            EXPECT_NE (engine->getTransportState(), State::recording);
            engine->setTransportState (State::stopped);
            continue;
        }

        const auto punchIn =
            runUntil ([&] { return engine->getTransportState() == State::recording; });
        EXPECT_GE (punchIn, 1.0);
        EXPECT_LT (punchIn, 1.0 + blockSeconds) << "the first block inside the region";

        const auto punchOut =
            runUntil ([&] { return engine->getTransportState() == State::playing; });
        EXPECT_GE (punchOut, 2.0);
        EXPECT_LT (punchOut, 2.0 + blockSeconds);
        EXPECT_FALSE (engine->isRecordReady()) << "no loop repeat";
        EXPECT_FALSE (track (0).isArmed()) << "punch-out disarms";
        EXPECT_EQ (get ("MON_1"), 1.0f) << "and listens to tape";
        engine->setTransportState (State::stopped);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, RecordEngagesOnlyOnceTheReelsAreUpToSpeed)
{
    set ("VARISPEED", 1.0f);
    engine->setTransportState (State::recording);
    engine->decideBlockSpeed (0.0);
    EXPECT_FALSE (engine->runPunchForBlock (0.5));
    EXPECT_TRUE (engine->runPunchForBlock (0.96));
}

TEST_F (BrevoxaAudioProcessorTransport, PreRollStartsRollTimeBeforeTheLoopButNeverBeforeTheTape)
{
    struct Case
    {
        const char* name;
        double loopStart;
        double expected;
    };

    for (const auto& c : { Case{ "room for it", 5.0, 3.0 }, Case{ "near the start", 1.0, 0.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        set ("PRE_ROLL", 1.0f);
        set ("ROLL_TIME", 2.0f);
        engine->setLoopPoints (c.loopStart, c.loopStart + 1.0, false);
        moveTo (20.0);
        engine->recordButtonPressed();
        engine->setTransportState (State::playing);
        engine->getTransport().applyPendingPlacement(); // the next block's start
        EXPECT_DOUBLE_EQ (position(), c.expected);
        EXPECT_EQ (engine->getTransportState(), State::playing);
        engine->setTransportState (State::stopped);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, OnlyTheAudioThreadMovesTheHeadsForPreRoll)
{
    // The callback advances the tracks' positions without a lock, so a key
    // pressed on another thread leaves the pre-roll move to the next block.
    struct Case
    {
        const char* name;
        bool onAudioThread, stopBeforeTheBlock;
        double beforeTheBlock, afterTheBlock;
    };

    for (const auto& c : { Case{ "message thread", false, false, 20.0, 3.0 },
                           Case{ "audio thread", true, false, 3.0, 3.0 },
                           Case{ "stopped before the block", false, true, 20.0, 20.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("AUTO_PUNCH", 1.0f);
        set ("PRE_ROLL", 1.0f);
        set ("ROLL_TIME", 2.0f);
        engine->setLoopPoints (5.0, 6.0, false);
        moveTo (20.0);
        engine->recordButtonPressed();

        if (c.onAudioThread)
        {
            const Transport::CallbackScope audioThread;
            engine->setTransportState (State::playing);
        }
        else
        {
            engine->setTransportState (State::playing);
        }

        if (c.stopBeforeTheBlock)
            engine->setTransportState (State::stopped);

        EXPECT_DOUBLE_EQ (position(), c.beforeTheBlock);
        engine->getTransport().applyPendingPlacement();
        EXPECT_DOUBLE_EQ (position(), c.afterTheBlock);
        EXPECT_DOUBLE_EQ (track (1).getPositionSeconds(), c.afterTheBlock);
        engine->setTransportState (State::stopped);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, APreRollAskedForBetweenBlocksIsInPlaceForTheWholeBlock)
{
    set ("AUTO_PUNCH", 1.0f);
    set ("PRE_ROLL", 1.0f);
    set ("ROLL_TIME", 2.0f);
    set ("DISABLE_SFX", 1.0f);
    engine->setLoopPoints (5.0, 6.0, false);
    prepare ({ rate, blockSize, 2, 2 });

    for (int t = 0; t < 2; ++t)
        track (t).setPositionSeconds (20.0);

    engine->recordButtonPressed();
    engine->setTransportState (State::playing);
    run (blockSize);

    // Placed at the block's start, then one block from rest.
    EXPECT_GE (position(), 3.0);
    EXPECT_LT (position(), 3.0 + blockSeconds);
}

TEST_F (BrevoxaAudioProcessorTransport, PostRollStopsRollTimeAfterThePunchOut)
{
    set ("AUTO_PUNCH", 1.0f);
    set ("POST_ROLL", 1.0f);
    set ("ROLL_TIME", 2.0f);
    engine->setLoopPoints (1.0, 2.0, false);
    track (0).setArmed (true);
    engine->recordButtonPressed();
    startAtSpeed (State::playing, 0.5);

    const auto punchOut = runUntil (
        [&] {
            return engine->getTransportState() == State::playing && engine->getPunchStopAt() > 0.0;
        });
    EXPECT_DOUBLE_EQ (engine->getPunchStopAt(), punchOut + 2.0);

    const auto stop = runUntil ([&] { return engine->getTransportState() == State::stopped; });
    EXPECT_GE (stop, punchOut + 2.0);
    EXPECT_LT (stop, punchOut + 2.0 + blockSeconds);
    EXPECT_EQ (engine->getPunchStopAt(), -1.0);
}

TEST_F (BrevoxaAudioProcessorTransport, LoopPunchJumpsBackAfterTheLoopEndAndStaysReady)
{
    set ("AUTO_PUNCH", 1.0f);
    set ("PUNCH_LOOP", 1.0f);
    engine->setLoopPoints (1.0, 2.0, false);
    track (0).setArmed (true);
    engine->recordButtonPressed();
    startAtSpeed (State::playing, 0.5);

    const auto punchOut = runUntil ([&] { return engine->getPunchStopAt() > 0.0; });
    EXPECT_DOUBLE_EQ (engine->getPunchStopAt(), punchOut + 0.05);

    const auto jump = runUntil ([&] { return position() < 1.5; });
    EXPECT_GE (jump, punchOut + 0.05);
    EXPECT_LT (jump, punchOut + 0.05 + blockSeconds);
    EXPECT_GT (position(), 1.0) << "placed at the loop start, then one block";
    EXPECT_LE (position(), 1.0 + blockSeconds);
    EXPECT_EQ (engine->getTransportState(), State::playing);
    EXPECT_TRUE (engine->isRecordReady());

    // The repeat is another take: the track stays armed and punches in again.
    EXPECT_TRUE (track (0).isArmed());
    runUntil ([&] { return engine->getTransportState() == State::recording; });
    EXPECT_GE (position(), 1.0);
    EXPECT_LT (position(), 1.0 + 2.0 * blockSeconds);
}

TEST_F (BrevoxaAudioProcessorTransport, StopWhileRecordingDisarmsUnlessAutoDisarmIsOff)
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
        set ("MON_1", 0.0f);
        set ("MON_2", 0.0f);
        track (0).setArmed (true);
        track (1).setArmed (false);
        engine->setTransportState (State::recording);
        engine->setTransportState (State::stopped);

        EXPECT_EQ (track (0).isArmed(), c.staysArmed);
        EXPECT_EQ (get ("MON_1"), c.monitor);
        EXPECT_EQ (get ("MON_2"), 0.0f) << "an unarmed track keeps its monitoring";
        EXPECT_FALSE (engine->isRecordReady());
    }
}

TEST_F (BrevoxaAudioProcessorTransport, WindingSwitchesTheLoopOffAndPlayDoesNot)
{
    for (int state : { State::rewinding, State::fastForwarding, State::playing })
    {
        SCOPED_TRACE (state);
        engine->setTransportState (State::stopped);
        engine->setLoopPoints (1.0, 2.0, true);
        engine->setTransportState (state);
        EXPECT_EQ (engine->isLoopActive(), state == State::playing);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, CommandsTheSpeedOfEachState)
{
    struct Case
    {
        const char* name;
        int state;
        bool reverse;
        double expected;
    };

    set ("VARISPEED", 1.2f);
    moveTo (30.0);

    for (const auto& c :
         { Case{ "stop", State::stopped, false, 0.0 }, Case{ "play", State::playing, false, 1.2 },
           Case{ "reverse play", State::playing, true, -1.2 },
           Case{ "rewind", State::rewinding, false, -45.0 },
           Case{ "fast forward", State::fastForwarding, false, 45.0 } })
    {
        SCOPED_TRACE (c.name);
        set ("REVERSE", c.reverse ? 1.0f : 0.0f);
        engine->setTransportState (c.state);
        engine->decideBlockSpeed (0.0);
        EXPECT_NEAR (engine->getCommandedSpeed(), c.expected, 1.0e-4);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, ReturnToZeroWindsFastSlowsNearTheMarkAndStopsOnIt)
{
    struct Case
    {
        const char* name;
        double from;
        double expected;
    };

    engine->setZeroOffset (10.0);

    for (const auto& c : { Case{ "far ahead", 55.0, -60.0 }, Case{ "7 s ahead", 17.0, -56.0 },
                           Case{ "1 s ahead", 11.0, -8.0 }, Case{ "close ahead", 10.2, -2.5 },
                           Case{ "behind", 9.8, 2.5 }, Case{ "far behind", 0.0, 60.0 } })
    {
        SCOPED_TRACE (c.name);
        moveTo (c.from);
        engine->returnToZero();
        engine->decideBlockSpeed (0.0);
        EXPECT_NEAR (engine->getCommandedSpeed(), c.expected, 1.0e-9);
        EXPECT_TRUE (engine->isLocatingToZero());
    }

    moveTo (55.0);
    engine->returnToZero();
    reelSpeed = 0.0;
    runUntil ([&] { return ! engine->isLocatingToZero(); });
    EXPECT_EQ (position(), 10.0) << "every track exactly on the mark";
    EXPECT_EQ (track (1).getPositionSeconds(), 10.0);
    EXPECT_EQ (engine->getTransportState(), State::stopped);
    EXPECT_EQ (engine->getCommandedSpeed(), 0.0);
}

TEST_F (BrevoxaAudioProcessorTransport, TapeEndsPullTheTapeBackAndStopExactlyAtTheEnd)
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
        engine->setTransportState (c.state);
        moveTo (c.at);
        engine->decideBlockSpeed (c.reelSpeed);
        EXPECT_NEAR (engine->getCommandedSpeed(), c.expectedCommand, 1.0e-9);
        EXPECT_EQ (position(), c.expectedPosition < 0.0 ? c.at : c.expectedPosition);
        EXPECT_EQ (engine->getTransportState(), c.state) << "the state stays";
        engine->setTransportState (State::stopped);
    }
}

TEST_F (BrevoxaAudioProcessorTransport, ShuttleWrapsAcrossItsEndAndStopsWhenLeftAlone)
{
    set ("SCRUB", 0.99f);
    engine->decideBlockSpeed (0.0);
    set ("SCRUB", 0.01f);
    moveTo (30.0);
    engine->decideBlockSpeed (0.0);

    EXPECT_EQ (engine->getTransportState(), State::hand);
    EXPECT_NEAR (engine->getTransport().shuttleSpeed.load(), (0.02f * 20000.0f + 150.0f) * 0.02f,
                 1.0e-3f)
        << "a small forward move";
    EXPECT_NEAR (engine->getCommandedSpeed(), engine->getTransport().shuttleSpeed.load(), 1.0e-6);

    engine->getTransport().handOnReel = true;
    for (int i = 0; i < 20; ++i)
        engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getTransportState(), State::hand) << "a hand on the reel holds it";

    engine->getTransport().handOnReel = false;
    for (int i = 0; i < 10; ++i)
        engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getTransportState(), State::hand);
    engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getTransportState(), State::stopped);
}

TEST_F (BrevoxaAudioProcessorTransport, ShuttleKnobFoundElsewhereAfterAResyncDoesNotMoveTheTape)
{
    set ("SCRUB", 0.8f); // as a reel load would restore it
    engine->resyncShuttle();
    moveTo (30.0);
    engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getTransportState(), State::stopped);
    EXPECT_EQ (engine->getCommandedSpeed(), 0.0);

    set ("SCRUB", 0.81f);
    engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getTransportState(), State::hand) << "later moves still count";
}

TEST_F (BrevoxaAudioProcessorTransport, ShuttleStopsAtTheTapeEnds)
{
    engine->setTransportState (State::hand);
    engine->getTransport().shuttleSpeed = -20.0f;
    moveTo (-0.01);
    engine->decideBlockSpeed (0.0);
    EXPECT_EQ (engine->getCommandedSpeed(), 0.0);
    EXPECT_EQ (engine->getTransport().shuttleSpeed.load(), 0.0f);
    EXPECT_EQ (position(), 0.0);
}

TEST_F (BrevoxaAudioProcessorTransport, CutRemovesTheLoopRegionFromEveryTrack)
{
    constexpr int cut = 96000; // 10 s to 12 s at 48 kHz
    const auto length = track (0).getTapeBuffer().getNumSamples();

    for (int t = 0; t < 2; ++t)
    {
        auto* samples = track (t).getTapeBuffer().getWritePointer (0);
        for (int i = 0; i < length; ++i)
            samples[i] = (float) (i % 100000) + 1.0f;

        track (t).getChannel().clearDefects();
        track (t).getChannel().getDefectCell (4900).set (3, 0.5f); // 12.25 s
        track (t).getChannel().getDefectCell (11999).set (0, 0.7f);
        track (t).setDirty (false);
    }

    engine->setLoopPoints (10.0, 12.0, true);
    moveTo (30.0);

    EXPECT_EQ (engine->cutLoopRegion(), 10.0);

    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (t);
        const auto* samples = track (t).getTapeBuffer().getReadPointer (0);
        EXPECT_EQ (samples[480000], (float) ((480000 + cut) % 100000) + 1.0f);
        EXPECT_EQ (samples[length - cut - 1], (float) ((length - 1) % 100000) + 1.0f);
        EXPECT_EQ (samples[length - cut], 0.0f);
        EXPECT_EQ (samples[length - 1], 0.0f);
        EXPECT_TRUE (track (t).isDirty());

        const auto& channel = track (t).getChannel();
        EXPECT_EQ (channel.getDefectCell (4100).get (3), 0.5f) << "defects move 800 cells back";
        EXPECT_EQ (channel.getDefectCell (4900).get (3), 0.0f);
        EXPECT_EQ (channel.getDefectCell (11199).get (0), 0.7f);
        EXPECT_EQ (channel.getDefectCell (11999).get (0), 0.0f) << "the tail of the map is cleared";
        EXPECT_DOUBLE_EQ (track (t).getPositionSeconds(), 28.0);
    }

    EXPECT_DOUBLE_EQ (engine->getZeroOffset(), 28.0);
    EXPECT_FALSE (engine->isLoopActive());
}

TEST_F (BrevoxaAudioProcessorTransport, PlayingLeavesABlankTapeBlankForTheCut)
{
    // Playing reads the tapes; only recording writes, and only a written tape
    // is moved by the cut and counts as changed.
    prepare();
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    run (48000);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);

    for (int t = 0; t < 2; ++t)
    {
        EXPECT_TRUE (track (t).getTapeBuffer().hasBeenCleared()) << t;
        EXPECT_FALSE (track (t).isDirty()) << t;
    }

    engine->setLoopPoints (10.0, 12.0, true);
    moveTo (30.0);
    engine->cutLoopRegion();

    for (int t = 0; t < 2; ++t)
        EXPECT_FALSE (track (t).isDirty()) << "a blank tape needs no save: track " << t;
}

TEST_F (BrevoxaAudioProcessorTransport, CutOfAnEmptyOrWholeTapeRegionChangesNothing)
{
    for (const auto& [start, end] :
         { std::pair{ 12.0, 10.0 }, std::pair{ 0.0, tapeSeconds + 1.0 } })
    {
        engine->setLoopPoints (start, end, true);
        moveTo (30.0);
        EXPECT_EQ (engine->cutLoopRegion(), start);
        EXPECT_EQ (position(), 30.0);
        EXPECT_TRUE (engine->isLoopActive());
        EXPECT_FALSE (engine->isSuspended());
    }
}

TEST_F (BrevoxaAudioProcessorTransport, SoundGainsFollowTheKeys)
{
    struct Case
    {
        const char* name;
        int from, to;
        bool disableSfx;
        bool stopSound; // else the start sound
        float lowest, highest;
    };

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
            set ("DISABLE_SFX", 0.0f);
            engine->setTransportState (State::stopped);
            engine->setTransportState (c.from);
            set ("DISABLE_SFX", c.disableSfx ? 1.0f : 0.0f);

            const auto& voice = engine->getTransportVoice();
            const auto starts = voice.getStartCount();
            engine->setTransportState (c.to);

            if (c.highest == 0.0f)
            {
                EXPECT_EQ (voice.getStartCount(), starts) << "silent";
                continue;
            }

            ASSERT_EQ (voice.getStartCount(), starts + 1);
            EXPECT_EQ (voice.getLastSound(),
                       c.stopSound ? &engine->getStopSound() : &engine->getStartSound());
            EXPECT_GE (voice.getLastGain(), c.lowest);
            EXPECT_LE (voice.getLastGain(), c.highest);
        }
    }

    set ("DISABLE_SFX", 0.0f);
    engine->setTransportState (State::playing);
    engine->returnToZero();
    EXPECT_EQ (engine->getTransportVoice().getLastSound(), &engine->getStartSound());
    EXPECT_EQ (engine->getTransportVoice().getLastGain(), 0.6f);
}

TEST_F (BrevoxaAudioProcessorTransport, TransportSoundsDecodeAndPlayIntoTheMasterPair)
{
    ASSERT_GT (engine->getStartSound().getNumSamples(), 10000);
    ASSERT_GT (engine->getStopSound().getNumSamples(), 20000);

    engine->setTransportState (State::playing);
    juce::AudioBuffer<float> master (2, 64);
    master.clear();
    {
        AllocationGuard guard;
        engine->renderSoundVoices (master, 64);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_GT (master.getMagnitude (0, 0, 64) + master.getMagnitude (1, 0, 64), 0.0f);
}

TEST_F (BrevoxaAudioProcessorTransport, SpeedApproachesTheCommandAndSnapsOntoIt)
{
    set ("VARISPEED", 1.0f);
    moveTo (30.0);
    engine->setTransportState (State::playing);
    engine->decideBlockSpeed (0.0);

    const auto first = engine->nextCurrentSpeed();
    EXPECT_NEAR (first, 3.5 / rate, 1.0e-12);

    double speed = first;
    for (int i = 0; i < 10 * (int) rate; ++i)
        speed = engine->nextCurrentSpeed();

    EXPECT_EQ (speed, 1.0);
}

TEST_F (BrevoxaAudioProcessorTransport, LoopWrapsWhileRolling)
{
    engine->setLoopPoints (1.0, 2.0, true);
    startAtSpeed (State::playing, 2.01);
    engine->decideBlockSpeed (1.0);
    EXPECT_NEAR (position(), 1.01, 1.0e-9);
}

namespace
{
/** The transport driven by the real audio callback and reel mechanics. */
class BrevoxaAudioProcessorTransportInTheCallback : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (1);
        engine->getTapeTrack (0)->prepare (rate, 20.0);

        for (auto [id, value] : { std::pair{ "DISABLE_SFX", 1.0f },
                                  std::pair{ "DISABLE_NOISE", 1.0f }, std::pair{ "NOISE", 0.0f } })
        {
            auto* parameter = engine->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        prepare();
    }

    float peakOfTape (double fromSeconds, double toSeconds)
    {
        const auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
        const auto from = (int) (fromSeconds * rate);
        return tape.getMagnitude (0, from, (int) (toSeconds * rate) - from);
    }
};
} // namespace

TEST_F (BrevoxaAudioProcessorTransportInTheCallback, AutoPunchRecordsOnlyBetweenTheLoopPoints)
{
    auto* autoPunch = engine->parameters.getParameter ("AUTO_PUNCH");
    autoPunch->setValueNotifyingHost (1.0f);
    auto* crossfade = engine->parameters.getParameter ("PUNCH_XFADE_MS");
    crossfade->setValueNotifyingHost (crossfade->convertTo0to1 (5.0f));
    engine->getTapeTrack (0)->setArmed (true);
    engine->setLoopPoints (1.0, 2.0, false);
    engine->recordButtonPressed();
    engine->setTransportState (State::playing);

    run ((int) (3.0 * rate), [] (int channel, int i)
         { return channel == 0 ? 0.5f * std::sin (0.05f * (float) i) : 0.0f; });

    // Margins of a block, the head gap and the 5 ms punch crossfade, which
    // runs on past the punch-out.
    EXPECT_EQ (peakOfTape (0.0, 0.98), 0.0f);
    EXPECT_GT (peakOfTape (1.02, 1.98), 0.1f);
    EXPECT_EQ (peakOfTape (2.02, 3.5), 0.0f);
    EXPECT_EQ (engine->getTransportState(), State::playing);
    EXPECT_FALSE (engine->isRecordReady());
}

TEST_F (BrevoxaAudioProcessorTransportInTheCallback, ReturnToZeroArrivesOnTheMark)
{
    engine->getTapeTrack (0)->setPositionSeconds (15.0);
    engine->setZeroOffset (3.0);
    engine->returnToZero();

    for (int block = 0; block < 2000 && engine->isLocatingToZero(); ++block)
        run (shape.blockSize);

    EXPECT_FALSE (engine->isLocatingToZero());
    EXPECT_EQ (engine->getTransportState(), State::stopped);
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSeconds(), 3.0, 1.0 / rate)
        << "within a sample";

    run ((int) rate);
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSeconds(), 3.0, 1.0 / rate)
        << "and stays there";
}
