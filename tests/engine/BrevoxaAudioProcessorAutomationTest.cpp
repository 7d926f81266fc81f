/*
 * Each test puts known values into a lane's curve and its fader, runs audio blocks, then looks at
 * two results: the pending fader value, which a lane being read or a group follower receives, and
 * the curve, which a writing lane changes. Modes and touch flags are set after the tape has rolled
 * with the lanes off, and pending values are cleared just before the blocks under test, so what is
 * found comes from those blocks alone. Lanes count from 0, while their parameter names count from
 * 1.
 */
#include "support/EngineFixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
constexpr int laneA = 0, laneB = 1, laneC = 2; // VOL_1, VOL_2, VOL_3
// Lies outside the normalised range 0 to 1, so it can't be mistaken for a fader value, not even
// for a fader at the bottom.
constexpr float none = -1.0f;
} // namespace

class BrevoxaAudioProcessorAutomation : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (4);

        for (int t = 0; t < 4; ++t)
            engine->getTapeTrack (t)->prepare (44100.0, 30.0);

        prepare ({ 44100.0, 256, 2, 2 });
    }

    void setFader (int lane, float normalised)
    {
        auto* p = engine->parameters.getParameter ("VOL_" + juce::String (lane + 1));
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // fader unmoved.
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (normalised);
    }

    float fader (int lane)
    {
        return engine->parameters.getParameter ("VOL_" + juce::String (lane + 1))->getValue();
    }

    // One value over the whole lane lets a test expect it at whatever point the tape has reached.
    void fillLane (int lane, float value)
    {
        auto* curve = engine->getAutomationCurve (lane);
        std::fill (curve, curve + engine->getAutomationLaneLength(), value);
    }

    float pending (int lane) { return engine->getLanes().pendingFaderValue[(size_t) lane].load(); }

    void clearPending()
    {
        for (auto& p : engine->getLanes().pendingFaderValue)
            p = -1.0f;
    }

    // With the 256-sample shape from SetUp, two blocks are 512 samples, a little more than one
    // automation point (441 samples at 44100 Hz).
    void runBlocks (int count) { run (count * shape.blockSize); }

    /** The automation point under the counter. */
    int point() { return juce::jmax (0, (int) (engine->getCounterSeconds() * 100.0)); }

    /** Rolls the tape up to speed with every lane off. */
    void roll()
    {
        // Changes no lane's mode, so callers must have the lanes off beforehand. Clearing comes
        // last to drop anything posted during the second of rolling.
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        run (44100);
        clearPending();
    }
};

TEST_F (BrevoxaAudioProcessorAutomation, EachModeReadsOrWritesAsTheFaderIsHeld)
{
    struct Case
    {
        const char* name;
        int mode;
        bool touched;
        float fader; // the lane holds 0.5
        bool expectRead, expectWrite;
    };

    const float lane = 0.5f;

    // In the 0.5009 row the fader is 0.0009 from the lane's 0.5, too close for a read to post a
    // value; the 0.8 rows are 0.3 away, so a reading lane posts 0.5.
    for (const auto& c : {
             Case{ "off", BrevoxaAudioProcessor::automationOff, false, 0.8f, false, false },
             Case{ "read", BrevoxaAudioProcessor::automationRead, false, 0.8f, true, false },
             Case{ "read, within 0.001", BrevoxaAudioProcessor::automationRead, false, 0.5009f,
                   false, false },
             Case{ "read, held", BrevoxaAudioProcessor::automationRead, true, 0.8f, false, false },
             Case{ "touch, released", BrevoxaAudioProcessor::automationTouch, false, 0.8f, true,
                   false },
             Case{ "touch, held", BrevoxaAudioProcessor::automationTouch, true, 0.8f, false, true },
             Case{ "latch, never held", BrevoxaAudioProcessor::automationLatch, false, 0.8f, true,
                   false },
             Case{ "latch, held", BrevoxaAudioProcessor::automationLatch, true, 0.8f, false, true },
             Case{ "write", BrevoxaAudioProcessor::automationWrite, false, 0.8f, false, true },
         })
    {
        SCOPED_TRACE (c.name);
        engine->setAutomationMode (laneA, BrevoxaAudioProcessor::automationOff);
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        engine->getTapeTrack (0)->setPositionSeconds (0.0);
        // Refilled for every case, because a writing case leaves fader values in the curve.
        fillLane (laneA, lane);
        setFader (laneA, c.fader);
        roll();

        engine->setAutomationMode (laneA, c.mode);
        engine->getLanes().laneTouched[(size_t) laneA] = c.touched;
        runBlocks (1);
        // Taken between the two blocks, so p is the point where the second block starts.
        const auto p = point();
        runBlocks (1);

        if (c.expectRead)
            EXPECT_FLOAT_EQ (pending (laneA), lane);
        else
            EXPECT_EQ (pending (laneA), none);

        const auto* curve = engine->getAutomationCurve (laneA);
        // Read back from the parameter, so the comparison holds even if it rounds the value it was
        // given.
        const auto fv = fader (laneA);

        // The point under the counter and those the block passes get the fader.
        if (c.expectWrite)
        {
            EXPECT_FLOAT_EQ (curve[p], fv);
            EXPECT_FLOAT_EQ (curve[p + 1], fv);
            // A writing lane must report itself latched, except in mode 2.
            EXPECT_TRUE (engine->isLaneLatched (laneA) || c.mode == 2);
        }
        else
        {
            EXPECT_FLOAT_EQ (curve[p], lane);
        }

        // The lane ahead of the tape is untouched.
        EXPECT_FLOAT_EQ (curve[p + 200], lane);
        // The next case sets its flag only after its roll, so one left on here would count as held
        // throughout that roll.
        engine->getLanes().laneTouched[(size_t) laneA] = false;
    }
}

TEST_F (BrevoxaAudioProcessorAutomation, LatchKeepsWritingAfterReleaseUntilTheTransportStops)
{
    fillLane (laneA, 0.5f);
    setFader (laneA, 0.7f);
    roll();
    engine->setAutomationMode (laneA, BrevoxaAudioProcessor::automationLatch);

    engine->getLanes().laneTouched[(size_t) laneA] = true;
    runBlocks (2);
    engine->getLanes().laneTouched[(size_t) laneA] = false;
    // Moved after the release: had writing ended there, the point under the counter could not hold
    // 0.3.
    setFader (laneA, 0.3f);
    runBlocks (2);

    EXPECT_TRUE (engine->isLaneLatched (laneA));
    EXPECT_FLOAT_EQ (engine->getAutomationCurve (laneA)[point()], fader (laneA));
    EXPECT_EQ (pending (laneA), none);

    // Stopped: nothing is read or written and the latch lets go.
    engine->setTransportState (BrevoxaAudioProcessor::stopped);
    // Fixed before the stopped blocks run, so the check stays on this point even if the tape
    // coasts further.
    const auto p = point();
    setFader (laneA, 0.9f);
    runBlocks (3);
    EXPECT_FALSE (engine->isLaneLatched (laneA));
    EXPECT_NE (engine->getAutomationCurve (laneA)[p], fader (laneA));
    EXPECT_EQ (pending (laneA), none);
}

TEST_F (BrevoxaAudioProcessorAutomation, WritesThePointsAheadOrBehindByTheDirectionOfTravel)
{
    struct Case
    {
        const char* name;
        int point, count;
        bool backwards;
        std::vector<int> written;
    };

    const auto last = engine->getAutomationLaneLength() - 1;

    // Points outside the lane are dropped, not wrapped: three backward from 1 would be 1, 0 and
    // -1, so two remain.
    for (const auto& c : { Case{ "forward", 100, 3, false, { 100, 101, 102 } },
                           Case{ "backward", 100, 3, true, { 100, 99, 98 } },
                           Case{ "cut at the start", 1, 3, true, { 1, 0 } },
                           Case{ "cut at the end", last, 3, false, { last } } })
    {
        SCOPED_TRACE (c.name);
        fillLane (laneB, 0.0f);
        engine->writeAutomationPoints (laneB, 0.25f, c.point, c.count, c.backwards);

        const auto* curve = engine->getAutomationCurve (laneB);
        int written = 0;

        // Counting over the whole lane catches stray writes; together with the check of the listed
        // points it proves that exactly those were written.
        for (int i = 0; i <= last; ++i)
            written += curve[i] != 0.0f ? 1 : 0;

        EXPECT_EQ (written, (int) c.written.size());

        for (auto i : c.written)
            EXPECT_EQ (curve[i], 0.25f) << i;
    }
}

TEST_F (BrevoxaAudioProcessorAutomation, AGroupFollowsTheFaderBeingMoved)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float leaderFrom, leaderTo, follower;
        bool followerTouched;
        float expected; // pending value of the follower
    };

    // A follower moves by the leader's change, limited to 0 to 1: 0.3 + (0.6 - 0.5) gives 0.4, and
    // 0.9 + 0.3 = 1.2 gives 1.0.
    for (const auto& c : {
             Case{ "enabled group", true, 0.5f, 0.6f, 0.3f, false, 0.4f },
             Case{ "moved down", true, 0.5f, 0.2f, 0.6f, false, 0.3f },
             Case{ "clamped at the top", true, 0.5f, 0.8f, 0.9f, false, 1.0f },
             Case{ "clamped at the bottom", true, 0.5f, 0.1f, 0.2f, false, 0.0f },
             Case{ "disabled group", false, 0.5f, 0.6f, 0.3f, false, none },
             Case{ "follower held too", true, 0.5f, 0.6f, 0.3f, true, none },
         })
    {
        SCOPED_TRACE (c.name);
        engine->resetGroups();
        engine->getLanes().groupEnabled[3] = c.enabled;

        for (auto lane : { laneA, laneB, laneC })
            engine->getLanes().laneGroup[(size_t) lane] = 3;

        setFader (laneA, c.leaderFrom);
        setFader (laneB, c.follower);
        setFader (laneC, 0.5f);
        prepare ({ 44100.0, 256, 2, 2 }); // a fresh snapshot
        // Runs with the faders at rest, so the leader's move is the only change the next block
        // meets.
        runBlocks (1);
        clearPending();

        engine->getLanes().laneTouched[(size_t) laneA] = true;
        engine->getLanes().laneTouched[(size_t) laneB] = c.followerTouched;
        setFader (laneA, c.leaderTo);
        runBlocks (1);

        EXPECT_NEAR (pending (laneB), c.expected, 1.0e-6f);
        EXPECT_EQ (pending (laneA), none);
        EXPECT_EQ (pending (3), none); // lane 4 is in no group

        if (c.enabled)
        {
            // From 0.5 the third lane stays between 0.1 and 0.8 in these rows, so no clamping
            // enters the sum. It must follow even while the second lane is held.
            EXPECT_NEAR (pending (laneC), 0.5f + c.leaderTo - c.leaderFrom, 1.0e-6f);
        }

        engine->getLanes().laneTouched[(size_t) laneA] = false;
        engine->getLanes().laneTouched[(size_t) laneB] = false;
    }
}

TEST_F (BrevoxaAudioProcessorAutomation, ABusyAutomationLockSkipsTheBlock)
{
    fillLane (laneA, 0.5f);
    setFader (laneA, 0.8f);
    roll();
    engine->setAutomationMode (laneA, BrevoxaAudioProcessor::automationRead);

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;

    std::thread holder (
        [&]
        {
            // Lives until the lambda ends. Waiting on cv gives up only m, so the automation lock
            // stays taken until release is set.
            const auto sl = engine->getLanes().holdLock();
            std::unique_lock<std::mutex> lock (m);
            held = true;
            cv.notify_all();
            cv.wait (lock, [&] { return release; });
        });

    {
        std::unique_lock<std::mutex> lock (m);
        // Without this wait the blocks could run before the other thread has the lock.
        cv.wait (lock, [&] { return held; });
    }

    // These blocks must return without waiting for the lock, since it is released only further
    // down; a blocking callback would hang the test.
    runBlocks (2);
    EXPECT_EQ (pending (laneA), none);

    {
        const std::lock_guard<std::mutex> lock (m);
        release = true;
    }

    cv.notify_all();
    // Once joined, the thread has dropped the automation lock, so the next block can read the lane
    // and post 0.5.
    holder.join();

    runBlocks (1);
    EXPECT_FLOAT_EQ (pending (laneA), 0.5f);
}
