#include "engine/AutoSaveThread.h"
#include "engine/EngineNotices.h"
#include "support/EngineFixture.h"
#include "support/FileSizeLimit.h"

#include <condition_variable>
#include <mutex>
#include <optional>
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

    void passMinute() { passSeconds (60); }

    void passSeconds (int seconds)
    {
        allowSeconds (seconds);
        waitForNextSecond();
    }

    /** Lets `seconds` go by without waiting for them. */
    void allowSeconds (int seconds)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        allowed += seconds;
        changed.notify_all();
    }

    /** Returns once every allowed second has passed and the thread waits for
        the next one. */
    void waitForNextSecond()
    {
        std::unique_lock<std::mutex> lock (mutex);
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
protected:
    /** Waits until `done`, for up to 30 s; returns `done()`. */
    static bool waitUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && ! done(); ++i)
            juce::Thread::sleep (10);

        return done();
    }

    /** A reel "Song" of two short tracks, saved, with an interval of 5
        minutes, then changed: the auto-saver has something to copy. */
    void saveAChangedSong()
    {
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            engine->getTapeTrack (t)->prepare (48000.0, 5.0);

        prepare();
        engine->setCurrentReelName ("Song");
        setParameter (*engine, "AUTO_SAVE_INTERVAL", 1.0f); // 5 minutes
        ASSERT_TRUE (engine->saveReel (0).wasOk());
        engine->clearLoop();
    }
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

struct RecordedNotices : EngineNotices
{
    void showNotice (const juce::String& title, const juce::String& text) override
    {
        said.add (title + ": " + text);
    }

    juce::StringArray said;
};

// A copy that a render or the disk refused is not put off for a whole
// interval: a render's refusal is tried again within a second of its end,
// quietly; the disk's at the next minute, told once with the system's reason.
TEST_F (AutoSaveThreadTest, ARefusedCopyIsTriedAgainAtTheNextChance)
{
    struct Case
    {
        const char* name;
        bool render;        // a render holds the engine through minutes 1-5
        int refusedMinutes; // or the disk takes no file through these minutes
        int secondsAfter;   // after the refusals end, when both copies stand
        int notices;
    };

    const Case cases[] = {
        { "refused by a render", true, 0, 1, 0 },
        { "refused by the disk", false, 5, 60, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        RecordedNotices notices;
        engine->setNotices (&notices);
        saveAChangedSong();

        const auto reel = folders.library.getChildFile ("Song");
        const auto recovery = reel.getChildFile ("Recovery/settings.xml");
        const auto autoSave = reel.getChildFile ("State_1_Auto/settings.xml");

        ManualClock clock;
        BrevoxaAudioProcessor::AutoSaveThread saver (*engine, [&clock] (juce::Thread& t)
                                                     { clock.second (t); });
        auto hold = c.render ? engine->holdForRender() : RenderHolds::Hold();
        saver.startThread();

        {
            std::optional<FileSizeLimit> full;

            if (c.refusedMinutes > 0)
                full.emplace (64);

            for (int minute = 1; minute <= 5; ++minute)
                clock.passMinute();

            EXPECT_FALSE (recovery.existsAsFile());
            EXPECT_FALSE (autoSave.existsAsFile());
        }

        hold.release();
        clock.passSeconds (c.secondsAfter);
        EXPECT_TRUE (recovery.existsAsFile()) << "the recovery copy waits on";
        EXPECT_TRUE (autoSave.existsAsFile()) << "the auto-save copy waits for the next interval";

        saver.stopThread (4000);
        runMessageLoop (50);
        ASSERT_EQ (notices.said.size(), c.notices) << notices.said.joinIntoString ("\n");

        for (const auto& said : notices.said)
        {
            EXPECT_TRUE (said.startsWith ("Auto-Save Failed: ")) << said;
            EXPECT_TRUE (said.contains (std::strerror (EFBIG))) << said;
            EXPECT_FALSE (said.contains ("disk is full")) << said;
        }

        engine->setNotices (nullptr);
    }
}

// A copy that found the reel unsaved and then waited for a save of the reel
// (the quit's "Save") looks again once that save has ended: the saved reel
// needs no copy, and none newer than the reel may make the next load offer
// "Crash Recovery".
TEST_F (AutoSaveThreadTest, ACopyThatWaitedForASaveLooksAgain)
{
    saveAChangedSong();
    const auto reel = folders.library.getChildFile ("Song");

    ManualClock clock;
    BrevoxaAudioProcessor::AutoSaveThread saver (*engine,
                                                 [&clock] (juce::Thread& t) { clock.second (t); });
    saver.startThread();

    for (int minute = 1; minute <= 5; ++minute)
    {
        SCOPED_TRACE (minute);
        engine->clearLoop();

        {
            // The save's lock is held as a save holds it; the copies of the
            // minute find the reel unsaved and wait for it.
            const auto held = engine->getTape().holdSaveLock();
            clock.allowSeconds (60);
            ASSERT_TRUE (waitUntil ([this] { return engine->isSaveRunning(); })) << "no copy began";

            // The save the copy waits for: the quit's own, on this thread.
            ASSERT_TRUE (engine->saveReel (0).wasOk());
        }

        clock.waitForNextSecond();
        EXPECT_FALSE (engine->hasUnsavedChanges());
        EXPECT_FALSE (reel.getChildFile ("Recovery").exists()) << "a recovery copy was written";
        EXPECT_FALSE (reel.getChildFile ("State_1_Auto").exists())
            << "an auto-save copy was written";
    }

    saver.stopThread (4000);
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
