/*
 * Checks fader automation from two sides. The first fixture sends blocks through the engine and
 * looks at what a lane hands to its fader, in pendingFaderValue, or takes from it, in its curve.
 * The second sets lanes and groups directly and checks their defaults, limits, resets and the trip
 * through XML. A curve holds 100 points for each second of the counter; lanes 0 to 23 belong to
 * VOL_1 to VOL_24, and lanes 24 and 25 to the two aux returns. The curves exist only once the
 * engine has been prepared, so tests that touch points prepare first.
 */
#include "support/EngineFixture.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int laneA = 0, laneB = 1, laneC = 2; // VOL_1, VOL_2, VOL_3
// What a pending value holds when nothing waits for the fader. Normalised faders lie between 0 and
// 1, so it can't be mistaken for a position.
constexpr float none = -1.0f;
} // namespace

/** Lanes read and written by the engine's callback as the tape rolls. */
class AutomationLanesInTheCallback : public EngineFixture
{
protected:
    // The tracks get their 30 seconds before the device is prepared, since that preparation gives
    // the lanes their points.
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
        ASSERT_NE (p, nullptr);
        p->setValueNotifyingHost (normalised);
    }

    // Gives the value the parameter holds now. Tests compare written points with this, not with
    // the number passed to setFader, so rounding by the parameter's range can't fail them.
    float fader (int lane)
    {
        return engine->parameters.getParameter ("VOL_" + juce::String (lane + 1))->getValue();
    }

    // Overwrites the whole lane, so that a point differing from `value` afterwards was written by
    // the code under test.
    void fillLane (int lane, float value)
    {
        auto* curve = engine->getLanes().getAutomationCurve (lane);
        std::fill (curve, curve + engine->getLanes().getAutomationLaneLength(), value);
    }

    float pending (int lane) { return engine->getLanes().pendingFaderValue[(size_t) lane].load(); }

    // A value left by an earlier block would pass for one from the block being tested, so tests
    // empty the slots just before they measure.
    void clearPending()
    {
        for (auto& p : engine->getLanes().pendingFaderValue)
            p = -1.0f;
    }

    // run() counts samples: 3 blocks of 256 are 768 samples.
    void runBlocks (int count) { run (count * shape.blockSize); }

    /** The automation point under the counter. */
    int point() { return juce::jmax (0, (int) (engine->getCounterSeconds() * 100.0)); }

    /** Rolls the tape up to speed with every lane off. */
    void roll()
    {
        // One second, 44100 samples, lets the reels reach speed. Callers switch a lane's mode on
        // only afterwards, so the run-up neither reads nor writes it.
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        run (44100);
        clearPending();
    }
};

TEST_F (AutomationLanesInTheCallback, EachModeReadsOrWritesAsTheFaderIsHeld)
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

    // A read lane moves its fader only when the two differ enough: 0.5009 against 0.5 is 0.0009
    // apart and leaves nothing pending, while 0.8 is 0.3 apart and does. Holding the fader stops
    // the reading in each mode tried with it.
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
        // The mode goes off before the lane is refilled, so that a writing mode left by the
        // previous case can't mark the fresh points while the tape runs up again.
        engine->getLanes().setAutomationMode (laneA, BrevoxaAudioProcessor::automationOff);
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        engine->getTapeTrack (0)->setPositionSeconds (0.0);
        fillLane (laneA, lane);
        setFader (laneA, c.fader);
        roll();

        engine->getLanes().setAutomationMode (laneA, c.mode);
        engine->getLanes().laneTouched[(size_t) laneA] = c.touched;
        runBlocks (1);
        // Taken between the two blocks, so p is where the second one starts. A block of 256
        // samples lasts about 5.8 ms and a point 10 ms, so the counter moves by one point at most.
        const auto p = point();
        runBlocks (1);

        if (c.expectRead)
            EXPECT_FLOAT_EQ (pending (laneA), lane);
        else
            EXPECT_EQ (pending (laneA), none);

        const auto* curve = engine->getLanes().getAutomationCurve (laneA);
        const auto fv = fader (laneA);

        // The point under the counter and those the block passes get the fader.
        if (c.expectWrite)
        {
            EXPECT_FLOAT_EQ (curve[p], fv);
            EXPECT_FLOAT_EQ (curve[p + 1], fv);
            // The case with mode 2 may write without being latched; the other writing cases must
            // show the latch.
            EXPECT_TRUE (engine->getLanes().isLaneLatched (laneA) || c.mode == 2);
        }
        else
        {
            EXPECT_FLOAT_EQ (curve[p], lane);
        }

        // The lane ahead of the tape is untouched.
        EXPECT_FLOAT_EQ (curve[p + 200], lane);
        // Lets go of the fader, so the next case starts unheld.
        engine->getLanes().laneTouched[(size_t) laneA] = false;
    }
}

TEST_F (AutomationLanesInTheCallback, LatchKeepsWritingAfterReleaseUntilTheTransportStops)
{
    // Three different values tell the sources apart: the lane holds 0.5, the fader is at 0.7 while
    // held and at 0.3 after release. Finding the last under the counter proves that writing went
    // on after the release.
    fillLane (laneA, 0.5f);
    setFader (laneA, 0.7f);
    roll();
    engine->getLanes().setAutomationMode (laneA, BrevoxaAudioProcessor::automationLatch);

    engine->getLanes().laneTouched[(size_t) laneA] = true;
    runBlocks (2);
    engine->getLanes().laneTouched[(size_t) laneA] = false;
    setFader (laneA, 0.3f);
    runBlocks (2);

    EXPECT_TRUE (engine->getLanes().isLaneLatched (laneA));
    EXPECT_FLOAT_EQ (engine->getLanes().getAutomationCurve (laneA)[point()], fader (laneA));
    EXPECT_EQ (pending (laneA), none);

    // Stopped: nothing is read or written and the latch lets go.
    engine->setTransportState (BrevoxaAudioProcessor::stopped);
    // The point is noted after the stop and the fader then moved to 0.9, a value not yet written
    // anywhere, so a write at this point would show.
    const auto p = point();
    setFader (laneA, 0.9f);
    // The latch is looked at only after blocks have run with the transport stopped.
    runBlocks (3);
    EXPECT_FALSE (engine->getLanes().isLaneLatched (laneA));
    EXPECT_NE (engine->getLanes().getAutomationCurve (laneA)[p], fader (laneA));
    EXPECT_EQ (pending (laneA), none);
}

TEST_F (AutomationLanesInTheCallback, WritesThePointsAheadOrBehindByTheDirectionOfTravel)
{
    struct Case
    {
        const char* name;
        int point, count;
        bool backwards;
        std::vector<int> written;
    };

    // The index of the last point, one less than the length.
    const auto last = engine->getLanes().getAutomationLaneLength() - 1;

    // Points that fall outside the lane are dropped, not moved to its edge: three backwards from 1
    // would be 1, 0 and -1, and only 1 and 0 are written. Three forward from the last point leave
    // just that one.
    for (const auto& c : { Case{ "forward", 100, 3, false, { 100, 101, 102 } },
                           Case{ "backward", 100, 3, true, { 100, 99, 98 } },
                           Case{ "cut at the start", 1, 3, true, { 1, 0 } },
                           Case{ "cut at the end", last, 3, false, { last } } })
    {
        SCOPED_TRACE (c.name);
        // Over a lane of zeros each point that isn't zero was written by the call.
        fillLane (laneB, 0.0f);
        engine->getLanes().writeAutomationPoints (laneB, 0.25f, c.point, c.count, c.backwards);

        const auto* curve = engine->getLanes().getAutomationCurve (laneB);
        int written = 0;

        // Counts over the whole lane. The right count together with the right value at each listed
        // point means that no other point was touched.
        for (int i = 0; i <= last; ++i)
            written += curve[i] != 0.0f ? 1 : 0;

        EXPECT_EQ (written, (int) c.written.size());

        for (auto i : c.written)
            EXPECT_EQ (curve[i], 0.25f) << i;
    }
}

TEST_F (AutomationLanesInTheCallback, AGroupFollowsTheFaderBeingMoved)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float leaderFrom, leaderTo, follower;
        bool followerTouched;
        float expected; // pending value of the follower
    };

    // A follower moves by the leader's change and doesn't take its position: 0.3 + (0.6 - 0.5)
    // gives 0.4, and 0.6 + (0.2 - 0.5) gives 0.3. The sum is held within 0 and 1, so 0.9 + 0.3
    // ends at 1 and 0.2 - 0.4 at 0. The tape is never started here; groups don't need it to roll.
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
        engine->getLanes().resetGroups();
        engine->getLanes().groupEnabled[3] = c.enabled;

        for (auto lane : { laneA, laneB, laneC })
            engine->getLanes().laneGroup[(size_t) lane] = 3;

        // These moves only set the scene. The preparation and the block that follow make them the
        // starting point, and clearing the slots discards what they caused, so just the later move
        // from leaderFrom to leaderTo is measured.
        setFader (laneA, c.leaderFrom);
        setFader (laneB, c.follower);
        setFader (laneC, 0.5f);
        prepare ({ 44100.0, 256, 2, 2 }); // a fresh snapshot
        runBlocks (1);
        clearPending();

        // The touch marks which fader leads. A follower that is held as well belongs to its own
        // hand and gets nothing, as the last case shows.
        engine->getLanes().laneTouched[(size_t) laneA] = true;
        engine->getLanes().laneTouched[(size_t) laneB] = c.followerTouched;
        setFader (laneA, c.leaderTo);
        runBlocks (1);

        EXPECT_NEAR (pending (laneB), c.expected, 1.0e-6f);
        EXPECT_EQ (pending (laneA), none);
        EXPECT_EQ (pending (3), none); // lane 4 is in no group

        if (c.enabled)
        {
            // The third lane starts at 0.5 and ends between 0.1 and 0.8 in these cases, so no
            // clamping enters the sum. It follows even when the second lane is held.
            EXPECT_NEAR (pending (laneC), 0.5f + c.leaderTo - c.leaderFrom, 1.0e-6f);
        }

        engine->getLanes().laneTouched[(size_t) laneA] = false;
        engine->getLanes().laneTouched[(size_t) laneB] = false;
    }
}

// The callback must not wait for the lanes' lock: when another thread has it, the block passes
// without automation, and a later block picks the reading up again.
TEST_F (AutomationLanesInTheCallback, ABusyAutomationLockSkipsTheBlock)
{
    fillLane (laneA, 0.5f);
    setFader (laneA, 0.8f);
    roll();
    engine->getLanes().setAutomationMode (laneA, BrevoxaAudioProcessor::automationRead);

    // A handshake between the threads: `held` says that the lanes' lock is taken, `release` that
    // it may be let go. Both flags are guarded by `m`.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;

    std::thread holder (
        [&]
        {
            // Kept until the lambda ends, and so through the whole wait below.
            const auto sl = engine->getLanes().holdLock();
            std::unique_lock<std::mutex> lock (m);
            held = true;
            cv.notify_all();
            cv.wait (lock, [&] { return release; });
        });

    {
        // Without this wait the blocks could run before the other thread has the lock, and would
        // then read the lane.
        std::unique_lock<std::mutex> lock (m);
        cv.wait (lock, [&] { return held; });
    }

    // The lock is let go only further down, so a callback that waited for it would hang the test
    // here.
    runBlocks (2);
    EXPECT_EQ (pending (laneA), none);

    {
        // Set under the mutex, so the change can't slip in between the holder's check of the flag
        // and its going to sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> lock (m);
        release = true;
    }

    cv.notify_all();
    // Once the thread has ended the lock is surely free, and the next block has to read the lane.
    holder.join();

    runBlocks (1);
    EXPECT_FLOAT_EQ (pending (laneA), 0.5f);
}

//==============================================================================
/** The engine's groups and lanes, set and read apart from the callback. */
class AutomationLanesTest : public EngineFixture
{
protected:
    /** Tracks of `seconds` at 44.1 kHz, then the device's preparation (which keeps
        that length and gives the lanes their points). */
    void prepareReel (int count, double seconds)
    {
        prepareTracks (count, seconds, { 44100.0, 256, 2, 2 });
    }
};

TEST_F (AutomationLanesTest, GroupsStartFreeLinkingMuteAndSolo)
{
    // Number 0 stands for no group, and it is the number every lane starts with.
    EXPECT_EQ (engine->getLanes().getGroupName (0), "None");

    for (int g = 1; g <= 12; ++g)
    {
        SCOPED_TRACE (g);
        EXPECT_EQ (engine->getLanes().getGroupName (g), "Group " + juce::String (g));
        EXPECT_FALSE (engine->getLanes().isGroupEnabled (g));
        EXPECT_TRUE (engine->getLanes().groupLinkMuteSolo[(size_t) g].load());
        EXPECT_FALSE (engine->getLanes().groupLinkPan[(size_t) g].load());
        EXPECT_FALSE (engine->getLanes().groupLinkEqTrim[(size_t) g].load());
    }

    // All 26 lanes have their defaults before any track is created or prepared.
    for (int lane = 0; lane < 26; ++lane)
    {
        EXPECT_EQ (engine->getLanes().laneGroup[(size_t) lane].load(), 0);
        EXPECT_EQ (engine->getLanes().getAutomationMode (lane), 0);
        EXPECT_EQ (engine->getLanes().pendingFaderValue[(size_t) lane].load(), -1.0f);
    }
}

TEST_F (AutomationLanesTest, CreateGroupTakesTheLowestFreeNumber)
{
    // An empty name leaves the group the one it has, here the default.
    EXPECT_EQ (engine->getLanes().createGroup ({}), 1);
    EXPECT_EQ (engine->getLanes().getGroupName (1), "Group 1");

    for (int g = 2; g <= 12; ++g)
        EXPECT_EQ (engine->getLanes().createGroup ("Drums " + juce::String (g)), g);

    // Groups 1 to 12 are taken by now, and -1 reports that none is free.
    EXPECT_EQ (engine->getLanes().createGroup ("Thirteen"), -1);
    EXPECT_EQ (engine->getLanes().getGroupName (12), "Drums 12");

    // A freed group keeps its name and links until it is taken again.
    engine->getLanes().groupLinkPan[5] = true;
    // Disabling a group is what frees its number. As 5 is now the only free one, the next call
    // must return it.
    engine->getLanes().groupEnabled[5] = false;
    EXPECT_FALSE (engine->getLanes().isGroupEnabled (5));
    EXPECT_EQ (engine->getLanes().createGroup ({}), 5);
    EXPECT_EQ (engine->getLanes().getGroupName (5), "Drums 5");
    EXPECT_TRUE (engine->getLanes().groupLinkPan[5].load());
    EXPECT_TRUE (engine->getLanes().groupLinkMuteSolo[5].load());
}

TEST_F (AutomationLanesTest, OutOfRangeNumbersChangeNothing)
{
    // Lanes run from 0 to 25 and groups that can be named from 1 to 12, so each call is just
    // outside one end. Number 0 can be asked for its name but not given another.
    engine->getLanes().setAutomationMode (26, 1);
    engine->getLanes().setAutomationMode (-1, 1);
    engine->getLanes().setGroupName (0, "x");
    engine->getLanes().setGroupName (13, "x");
    engine->getLanes().resetFaderAutomation (26);

    EXPECT_EQ (engine->getLanes().getGroupName (0), "None");
    EXPECT_EQ (engine->getLanes().getGroupName (13), "");
    EXPECT_FALSE (engine->getLanes().isGroupEnabled (0));
    EXPECT_FALSE (engine->getLanes().isGroupEnabled (13));
    for (int lane = 0; lane < 26; ++lane)
        EXPECT_EQ (engine->getLanes().getAutomationMode (lane), 0);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (26), nullptr);
}

TEST_F (AutomationLanesTest, LanesGetTheirPointsFromTheFadersOnce)
{
    EXPECT_EQ (engine->getLanes().getAutomationLaneLength(), 0);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (0), nullptr);

    // Moved before the preparation, because the lanes take their points from the faders at that
    // moment.
    parameter ("VOL_2").setValueNotifyingHost (0.3f);
    prepareReel (8, 2.0);
    // At 100 points a second this is an hour, although the tracks last two seconds: the length of
    // the lanes doesn't follow the tape.
    ASSERT_EQ (engine->getLanes().getAutomationLaneLength(), 360000);

    const auto vol2 = parameter ("VOL_2").getValue();
    EXPECT_EQ (engine->getLanes().getAutomationCurve (1)[0], vol2);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (1)[359999], vol2);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (25)[1234],
               parameter ("AUX2_RETURN").getValue());

    // A later preparation leaves the lanes alone.
    engine->getLanes().getAutomationCurve (1)[10] = 0.9f;
    prepare ({ 44100.0, 512, 2, 2 });
    EXPECT_EQ (engine->getLanes().getAutomationCurve (1)[10], 0.9f);
}

TEST_F (AutomationLanesTest, ResetsClearWhatTheySay)
{
    prepareReel (4, 2.0);

    // Puts every lane in a state that none of the resets produces, so whatever a reset skips still
    // shows 0.77, mode 2 and a touch.
    const auto scribble = [this]
    {
        for (int lane = 0; lane < 26; ++lane)
        {
            std::fill (engine->getLanes().getAutomationCurve (lane),
                       engine->getLanes().getAutomationCurve (lane) + 360000, 0.77f);
            engine->getLanes().setAutomationMode (lane, 2);
            engine->getLanes().laneTouched[(size_t) lane] = true;
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&)> reset;
        std::vector<int> refilled; // lanes that now hold their fader's value
        std::vector<int> cleared;  // lanes at 0, off, untouched
        std::vector<int> untouched;
        // Applies to the refilled lanes only: true when their mode and touch must survive the
        // reset, false when both must be cleared.
        bool modesStay;
    };

    // The reel has four tracks, so the last reset refills lanes 0 to 3 and the two returns, while
    // lanes 4 to 23 keep what they had. Resetting every lane gives zeros instead of fader values.
    const Case cases[] = {
        { "one fader's lane, mode and touch kept",
          [] (auto& e) { e.getLanes().resetFaderAutomation (24); },
          { 24 },
          {},
          { 0, 23, 25 },
          true },
        { "a track fader's lane",
          [] (auto& e) { e.getLanes().resetFaderAutomation (0); },
          { 0 },
          {},
          { 1, 24 },
          true },
        { "every lane",
          [] (auto& e) { e.getLanes().resetAutomation(); },
          {},
          { 0, 3, 10, 24, 25 },
          {},
          false },
        { "a reel without automation: its tracks and the returns",
          [] (auto& e) { e.getLanes().resetAutomationToFaders (e.getNumTapeTracks()); },
          { 0, 3, 24, 25 },
          {},
          { 4, 10, 23 },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Values away from 0 and 0.77, so a refilled lane can be confused neither with a cleared
        // one nor with one left alone.
        parameter ("AUX1_RETURN").setValueNotifyingHost (0.42f);
        parameter ("VOL_1").setValueNotifyingHost (0.61f);
        scribble();
        c.reset (*engine);

        for (auto lane : c.refilled)
        {
            // The returns have parameter names of their own; a track's lane is one below its VOL
            // number.
            const auto id = lane == 24   ? juce::String ("AUX1_RETURN")
                            : lane == 25 ? juce::String ("AUX2_RETURN")
                                         : "VOL_" + juce::String (lane + 1);
            const auto value = parameter (id).getValue();
            const auto* curve = engine->getLanes().getAutomationCurve (lane);
            EXPECT_TRUE (
                std::all_of (curve, curve + 360000, [value] (float p) { return p == value; }))
                << lane;
            EXPECT_EQ (engine->getLanes().getAutomationMode (lane), c.modesStay ? 2 : 0) << lane;
            EXPECT_EQ (engine->getLanes().laneTouched[(size_t) lane].load(), c.modesStay) << lane;
            EXPECT_FALSE (engine->getLanes().isLaneLatched (lane));
        }

        for (auto lane : c.cleared)
        {
            const auto* curve = engine->getLanes().getAutomationCurve (lane);
            EXPECT_TRUE (std::all_of (curve, curve + 360000, [] (float p) { return p == 0.0f; }))
                << lane;
            EXPECT_EQ (engine->getLanes().getAutomationMode (lane), 0) << lane;
            EXPECT_FALSE (engine->getLanes().laneTouched[(size_t) lane].load()) << lane;
        }

        for (auto lane : c.untouched)
        {
            EXPECT_EQ (engine->getLanes().getAutomationCurve (lane)[359999], 0.77f) << lane;
            EXPECT_EQ (engine->getLanes().getAutomationMode (lane), 2) << lane;
        }
    }
}

// A lane left in mode 4 would overwrite its curve at the next start. Stopping turns it to 3, for
// the reel's own tracks and the returns; other modes, and lanes beyond the reel's tracks, stay as
// they are.
TEST_F (AutomationLanesTest, StoppingTurnsWritingLanesToLatch)
{
    prepareReel (8, 2.0);
    engine->getLanes().setAutomationMode (0, 4);
    engine->getLanes().setAutomationMode (1, 2);
    engine->getLanes().setAutomationMode (12, 4); // no such track on this reel
    engine->getLanes().setAutomationMode (25, 4);

    // The transport plays first so that there is something to stop. No block is run in the test,
    // so the change of mode comes from setTransportState and not from the callback.
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);

    EXPECT_EQ (engine->getLanes().getAutomationMode (0), 3);
    EXPECT_EQ (engine->getLanes().getAutomationMode (1), 2);
    EXPECT_EQ (engine->getLanes().getAutomationMode (12), 4);
    EXPECT_EQ (engine->getLanes().getAutomationMode (25), 3);
}

TEST_F (AutomationLanesTest, AutomationRoundTripsThroughTheFileText)
{
    prepareReel (8, 1.0);
    // A fixed seed gives the same curves at each run.
    juce::Random random (99);
    std::vector<std::vector<float>> curves (26);

    for (int lane = 0; lane < 26; ++lane)
    {
        auto* curve = engine->getLanes().getAutomationCurve (lane);
        for (int i = 0; i < 360000; ++i)
            curve[i] = random.nextFloat();
        // A copy to compare with, since the lanes themselves are reset before each reading.
        curves[(size_t) lane].assign (curve, curve + 360000);
        // Goes through modes 0 to 4 in turn, so each of them makes the trip.
        engine->getLanes().setAutomationMode (lane, lane % 5);
    }

    const auto text = engine->getLanes().writeAutomation (engine->getNumTapeTracks())->toString();
    // Eight tracks and two returns make ten elements; lanes 8 to 23 aren't written.
    EXPECT_EQ (juce::parseXML (text)->getNumChildElements(), 10);

    // The streamed file is the element's text.
    TempFolder folder;
    const auto file = folder / "automation.xml";
    {
        // The inner scope closes the stream, so all of the text is in the file before it is read
        // back.
        juce::FileOutputStream out (file);
        engine->getLanes().writeAutomationText (out, 8);
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure, and each
    // holds ten curves of 1440000 bytes in base64.
    EXPECT_TRUE (file.loadFileAsString() == text);

    // Groups travel in the rack state: reading automation leaves them.
    engine->getLanes().createGroup ("Keys");
    engine->getLanes().laneGroup[3] = 1;

    const auto expectReadBack = [&]
    {
        for (int lane = 0; lane < 26; ++lane)
        {
            SCOPED_TRACE (lane);
            // Lanes 8 to 23 were not in the text, so they must still be as the reset left them,
            // off and at zero.
            const auto written = lane < 8 || lane >= 24;
            const auto* curve = engine->getLanes().getAutomationCurve (lane);
            EXPECT_EQ (engine->getLanes().getAutomationMode (lane), written ? lane % 5 : 0);
            if (written)
            {
                EXPECT_TRUE (std::equal (curve, curve + 360000, curves[(size_t) lane].begin()));
            }
            else
            {
                EXPECT_EQ (curve[100], 0.0f);
            }
        }
    };

    // Clears the lanes first, so the comparison can't succeed on values that were there before the
    // reading.
    engine->getLanes().resetAutomation();
    EXPECT_TRUE (engine->getLanes().readAutomation (*juce::parseXML (text)).empty());
    expectReadBack();

    engine->getLanes().resetAutomation();
    AutomationLanes::LaneFaults faults;
    EXPECT_TRUE (engine->getLanes().readAutomationFile (file, faults).wasOk());
    EXPECT_TRUE (faults.empty());
    expectReadBack();

    // The group made after the text was written outlives two resets and two readings.
    EXPECT_TRUE (engine->getLanes().isGroupEnabled (1));
    EXPECT_EQ (engine->getLanes().laneGroup[3].load(), 1);
}

TEST_F (AutomationLanesTest, ADamagedCurveLeavesOnlyItsLaneAtZero)
{
    prepareReel (8, 1.0);
    // 100 points of four bytes each, far fewer than a lane holds.
    juce::MemoryBlock points (400);
    for (int i = 0; i < 100; ++i)
    {
        // The curve's bytes are stored in little-endian order, so a big-endian machine swaps them
        // first.
        const auto half = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x3f000000); // 0.5f
        points.copyFrom (&half, i * 4, 4);
    }
    const auto good = points.toBase64Encoding();

    // Lanes 5 and 2 get old values first, to show that a reading replaces them and that a damaged
    // curve doesn't leave the former points standing.
    engine->getLanes().setAutomationMode (5, 4);
    engine->getLanes().getAutomationCurve (5)[7] = 0.66f;
    engine->getLanes().laneTouched[2] = true;

    juce::XmlElement element ("AUTOMATION");
    auto* fine = element.createNewChildElement ("TRACK");
    fine->setAttribute ("id", 2);
    fine->setAttribute ("mode", 1);
    fine->setAttribute ("data", good);
    auto* bad = element.createNewChildElement ("TRACK");
    bad->setAttribute ("id", 5);
    bad->setAttribute ("mode", 1);
    // JUCE's base64 text starts with the byte count and a dot. Here the count claims a full lane,
    // 360000 points of four bytes, while the characters after it still carry only 400 bytes.
    bad->setAttribute ("data", "1440000." + good.fromFirstOccurrenceOf (".", false, false));

    const auto faults = engine->getLanes().readAutomation (element);
    ASSERT_EQ (faults.size(), 1u);
    EXPECT_EQ (faults[0].lane, 5);
    EXPECT_TRUE (faults[0].message.contains ("lane 5")) << faults[0].message;

    EXPECT_EQ (engine->getLanes().getAutomationMode (2), 1);
    // A curve shorter than the lane is no fault: points 0 to 99 are taken and the rest are zero.
    EXPECT_EQ (engine->getLanes().getAutomationCurve (2)[99], 0.5f);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (2)[100], 0.0f);
    EXPECT_FALSE (engine->getLanes().laneTouched[2].load());
    // The mode is taken over even though the curve was refused: 1 from the element, not the 4 set
    // before.
    EXPECT_EQ (engine->getLanes().getAutomationMode (5), 1);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (5)[7], 0.0f);
}
