#include "engine/AutoSaveThread.h"
#include "support/EngineFixture.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
/** The auto-saver's seconds, passed by the test: pass() lets whole minutes
    go by and returns once the thread waits for the next second, so the
    minute's copies are on disk. */
class ManualClock
{
public:
    void second (juce::Thread& thread)
    {
        std::unique_lock<std::mutex> lock (mutex);
        waiting = true;
        changed.notify_all();

        while (passed >= allowed && ! thread.threadShouldExit())
            changed.wait_for (lock, std::chrono::milliseconds (10));

        ++passed;
        waiting = false;
    }

    void passMinute()
    {
        std::unique_lock<std::mutex> lock (mutex);
        allowed += 60;
        changed.notify_all();
        changed.wait (lock, [this] { return passed == allowed && waiting; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    long passed = 0, allowed = 0;
    bool waiting = false;
};

class AutoSaveThreadTest : public EngineFixture
{
};

TEST_F (AutoSaveThreadTest, CopiesFollowTheMinutesTheIntervalAndTheReelsState)
{
    struct Case
    {
        const char* name;
        const char* reel;
        int intervalChoice;
        int minutes;
        std::set<int> recordingMinutes; // the transport records as these end
        int userSaveAfter;              // a main save after this minute; 0 none
        int changeAfter;                // a change after this minute; 0 none
        bool changingEveryMinute;
        std::set<int> recoveryAt, autoSaveAt;
    };

    const std::vector<Case> cases{
        { "every minute a recovery copy, every ten an auto-save copy",
          "Song",
          2,
          21,
          {},
          0,
          0,
          true,
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 },
          { 10, 20 } },
        { "nothing while recording, both once it stops",
          "Song",
          1,
          8,
          { 1, 2, 3, 4, 5, 6 },
          0,
          0,
          true,
          { 7, 8 },
          { 7 } },
        { "Off writes the recovery copy only",
          "Song",
          0,
          6,
          {},
          0,
          0,
          true,
          { 1, 2, 3, 4, 5, 6 },
          {} },
        { "quiet after a user save until the reel changes",
          "Song",
          0,
          6,
          {},
          2,
          4,
          false,
          { 1, 2, 5, 6 },
          {} },
        { "an untitled reel is copied into Untitled",
          "Untitled",
          1,
          5,
          {},
          0,
          0,
          true,
          { 1, 2, 3, 4, 5 },
          { 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            engine->getTapeTrack (t)->prepare (48000.0, 5.0);

        prepare();
        engine->setCurrentReelName (c.reel);
        setParameter (*engine, "AUTO_SAVE_INTERVAL", (float) c.intervalChoice);

        if (juce::String (c.reel) != "Untitled")
        {
            ASSERT_TRUE (engine->saveReel (0).wasOk());
        }

        engine->clearLoop(); // unsaved changes

        const auto reel = folders.library.getChildFile (c.reel);
        const auto recovery = reel.getChildFile ("Recovery");
        const auto autoSave = reel.getChildFile ("State_1_Auto");

        ManualClock clock;
        BrevoxaAudioProcessor::AutoSaveThread saver (*engine, [&clock] (juce::Thread& t)
                                                     { clock.second (t); });
        saver.startThread();
        std::set<int> recoveryAt, autoSaveAt;

        for (int minute = 1; minute <= c.minutes; ++minute)
        {
            engine->setTransportState (c.recordingMinutes.count (minute) > 0
                                           ? BrevoxaAudioProcessor::recording
                                           : BrevoxaAudioProcessor::stopped);
            clock.passMinute();

            // Each copy is taken away once seen, so the next minute's shows anew.
            if (recovery.getChildFile ("settings.xml").existsAsFile())
            {
                recoveryAt.insert (minute);
                recovery.deleteRecursively();
            }

            if (autoSave.getChildFile ("settings.xml").existsAsFile())
            {
                autoSaveAt.insert (minute);
                autoSave.deleteRecursively();
            }

            if (minute == c.userSaveAfter)
            {
                ASSERT_TRUE (engine->saveReel (0).wasOk());
            }

            if (c.changingEveryMinute || minute == c.changeAfter)
                engine->clearLoop();
        }

        saver.stopThread (4000);
        EXPECT_EQ (recoveryAt, c.recoveryAt);
        EXPECT_EQ (autoSaveAt, c.autoSaveAt);
    }
}

TEST_F (AutoSaveThreadTest, IntervalChoicesGiveTheirMinutes)
{
    const std::pair<int, int> cases[] = { { 0, 0 },  { 1, 5 }, { 2, 10 }, { 3, 15 },
                                          { 4, 30 }, { 5, 0 }, { -1, 0 } };

    for (const auto& [choice, minutes] : cases)
        EXPECT_EQ (BrevoxaAudioProcessor::AutoSaveThread::intervalMinutes (choice), minutes)
            << choice;
}

} // namespace
