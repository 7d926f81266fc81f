/*
 * Work started on the audio thread or on a worker must take effect on the message thread: notices,
 * the measured latency, the loop cut and the monitor switch after a punch-out. The usual path is
 * to post through onAudioThread, check that the effect is still pending, pump the loop with
 * deliverUntil, then check the result. RecordingNotices takes the place of the user interface, and
 * a test that replaces the engine has to hand it over again with setNotices. The last tests make
 * file writing fail and expect a notice instead of silence.
 */
#include "reels/DemoReelInstall.h"
#include "support/EngineFixture.h"
#include "support/FileSizeLimit.h"

#include <DemoReelArchive.h>

#include <thread>

namespace
{
/** Keeps every notice with whether it came on the message thread. */
struct RecordingNotices : EngineNotices
{
    void showNotice (const juce::String& title, const juce::String& text) override
    {
        titles.add (title);
        texts.add (text);
        // The thread is noted during the call itself, at the same index as its title and text, so
        // a test can check each notice on its own.
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
    }

    juce::StringArray titles, texts;
    std::vector<bool> onMessageThread;
};

class BrevoxaAudioProcessorNotices : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->setNotices (&notices);
    }

    /** Runs `work` on a thread of its own, as the audio thread would, and
        counts what it allocated there. */
    template <typename Work>
    std::size_t onAudioThread (Work work)
    {
        std::size_t allocations = 0;
        std::thread audio (
            [&]
            {
                // The guard begins once the thread is running and is read before it ends, so the
                // cost of starting std::thread stays out of the count.
                AllocationGuard guard;
                work();
                allocations = guard.count();
            });
        // The join also orders the write to `allocations` before the read below.
        audio.join();
        return allocations;
    }

    /** Lets the message thread run until `done`, for two seconds at most, so
        that a busy machine cannot make the timer look late. */
    template <typename Condition>
    static void deliverUntil (Condition done)
    {
        // 200 turns of 10 ms give the two seconds. Running out of turns is not a failure here, so
        // callers check the condition again afterwards.
        for (int i = 0; i < 200 && ! done(); ++i)
            runMessageLoop (10);
    }

    float recOffset() const
    {
        return engine->parameters.getRawParameterValue ("REC_OFFSET")->load();
    }

    RecordingNotices notices;
};
} // namespace

TEST_F (BrevoxaAudioProcessorNotices, ReadOnlyRecordKeyShowsOneNoticePerPressOnTheMessageThread)
{
    engine->setReadOnlyReel (true);

    EXPECT_EQ (onAudioThread (
                   [&]
                   {
                       engine->recordButtonPressed();
                       engine->recordButtonPressed();
                   }),
               0u);
    EXPECT_EQ (notices.titles.size(), 0) << "nothing shows before the message thread runs";

    // Waiting for "at least two" ends the loop even if too many notices come; the exact count is
    // checked next.
    deliverUntil ([&] { return notices.titles.size() >= 2; });

    ASSERT_EQ (notices.titles.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (notices.titles[i], "Read-Only Mode");
        EXPECT_TRUE (notices.texts[i].startsWith ("This tape's sample rate doesn't match"));
        EXPECT_TRUE (notices.onMessageThread[(size_t) i]);
    }

    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    EXPECT_FALSE (engine->isRecordReady());

    // A further stretch of the loop gives a repeated delivery the chance to show up.
    runMessageLoop (50);
    EXPECT_EQ (notices.titles.size(), 2) << "delivered once";
}

TEST_F (BrevoxaAudioProcessorNotices, MeasuredLatencySetsTheRecordOffsetAndEndsTheMeasurement)
{
    struct Case
    {
        const char* name;
        float measured;
        float expected;
    };

    // The cases share one engine and depend on their order: 6200 is limited to 5000, -300.4
    // becomes -300, and NaN must leave the offset where the case before put it, at -300, while
    // still ending the measurement.
    for (const auto& c :
         { Case{ "above the range", 6200.0f, 5000.0f }, Case{ "inside, rounded", -300.4f, -300.0f },
           Case{ "not a number", std::nanf (""), -300.0f } })
    {
        SCOPED_TRACE (c.name);
        engine->getConsole().latencyMeasureActive = true;
        EXPECT_EQ (onAudioThread ([&] { engine->getConsole().postMeasuredLatency (c.measured); }),
                   0u);
        EXPECT_TRUE (engine->getConsole().latencyMeasureActive.load())
            << "until the message thread acts";

        deliverUntil ([&] { return ! engine->getConsole().latencyMeasureActive.load(); });
        EXPECT_EQ (recOffset(), c.expected);
        EXPECT_FALSE (engine->getConsole().latencyMeasureActive.load());
    }
}

TEST_F (BrevoxaAudioProcessorNotices, PostedLoopCutRunsOnTheMessageThread)
{
    engine->setRateAndBufferSizeDetails (48000.0, 256);
    engine->createTapeTracks (1);
    engine->getTapeTrack (0)->prepare (48000.0, 20.0);
    engine->getTapeTrack (0)->setPositionSeconds (15.0);
    engine->setLoopPoints (2.0, 4.0, true);

    EXPECT_EQ (onAudioThread ([&] { engine->postLoopCut(); }), 0u);
    // Posting alone must not cut the loop; it stays active until the message loop runs below.
    EXPECT_TRUE (engine->isLoopActive());

    deliverUntil ([&] { return ! engine->isLoopActive(); });
    EXPECT_FALSE (engine->isLoopActive());
    EXPECT_DOUBLE_EQ (engine->getZeroOffset(), 13.0);
}

TEST_F (BrevoxaAudioProcessorNotices, WorkerNoticesArriveInPostingOrder)
{
    engine->setReadOnlyReel (true);
    std::thread worker (
        [&]
        {
            engine->postNotice ("First", "one");
            // This notice comes from the record key and not from postNotice, so the order has to
            // hold across both ways of posting.
            engine->recordButtonPressed();
            engine->postNotice ("Third", "three");
        });
    worker.join();

    deliverUntil ([&] { return notices.titles.size() >= 3; });
    EXPECT_EQ (notices.titles, juce::StringArray ({ "First", "Read-Only Mode", "Third" }));
}

TEST_F (BrevoxaAudioProcessorNotices, PostedWorkIsDroppedWhenTheEngineGoes)
{
    engine->setReadOnlyReel (true);
    engine->recordButtonPressed();
    engine->postNotice ("Late", "never shown");
    engine->postLoopCut();
    engine->getConsole().postMeasuredLatency (100.0f);

    // The message loop has not run since the posts, so the notices, the loop cut and the latency
    // are still pending when the engine goes. Running the loop afterwards would expose a callback
    // that still reaches for it.
    destroyEngine();
    runMessageLoop (100);

    EXPECT_EQ (notices.titles.size(), 0);
}

TEST_F (BrevoxaAudioProcessorNotices,
        PunchOutOnTheAudioThreadLeavesTheMonitorSwitchToTheMessageThread)
{
    // One armed and one unarmed track tell the two outcomes apart: MON_1 belongs to track 0 and
    // must change, MON_2 belongs to track 1 and must stay at 0.
    engine->getTapeTrack (0)->setArmed (true);
    engine->getTapeTrack (1)->setArmed (false);

    EXPECT_EQ (onAudioThread (
                   [&]
                   {
                       // Recording has to be entered first, since it is the step from recording to
                       // stopped that disarms the track and asks for the monitor switch.
                       engine->setTransportState (BrevoxaAudioProcessor::recording);
                       engine->setTransportState (BrevoxaAudioProcessor::stopped);
                   }),
               0u);
    EXPECT_FALSE (engine->getTapeTrack (0)->isArmed()) << "disarmed at once";
    EXPECT_EQ (engine->parameters.getRawParameterValue ("MON_1")->load(), 0.0f);

    deliverUntil ([&] { return engine->parameters.getRawParameterValue ("MON_1")->load() > 0.5f; });
    EXPECT_EQ (engine->parameters.getRawParameterValue ("MON_1")->load(), 1.0f) << "TAPE";
    EXPECT_EQ (engine->parameters.getRawParameterValue ("MON_2")->load(), 0.0f);
}

TEST_F (BrevoxaAudioProcessorNotices, AMidiMapThatCannotBeWrittenIsToldOnTheMessageThread)
{
    // The map's folder is a file: no write can succeed there, not even as root.
    ASSERT_TRUE (folders.appData.deleteRecursively());
    ASSERT_TRUE (folders.appData.replaceWithText ("not a folder"));

    // Clearing the mappings is enough to make the engine write its map, and that write fails here.
    engine->clearMidiMappings();

    deliverUntil ([&] { return ! notices.titles.isEmpty(); });
    ASSERT_EQ (notices.titles, juce::StringArray ("MIDI Map Not Saved"));
    EXPECT_TRUE (
        notices.texts[0].contains (folders.appData.getChildFile ("midi_map.xml").getFullPathName()))
        << notices.texts[0];
    EXPECT_TRUE (notices.onMessageThread[0]);
}

TEST_F (BrevoxaAudioProcessorNotices, FactoryPresetsThatCannotBeWrittenAtTheFirstStartAreToldOnce)
{
    // The presets' folder is a file: no preset can be written, not even as root.
    ASSERT_TRUE (folders.appData.getChildFile ("Presets").replaceWithText ("not a folder"));

    EngineStartup startup;
    startup.firstRunJob = BrevoxaAudioProcessor::installFirstRunContent;
    // The old engine goes first, so two engines never work on the same folders at once.
    destroyEngine();
    engine = std::make_unique<BrevoxaAudioProcessor> (folders, startup);
    engine->setNotices (&notices);

    // The job runs on its own thread; a bounded wait for its one notice.
    for (int i = 0; i < 1000 && notices.titles.isEmpty(); ++i)
        runMessageLoop (10);

    ASSERT_EQ (notices.titles, juce::StringArray ("First Start Incomplete"));
    // The count is spelled out, so it has to follow a change in the number of factory presets.
    EXPECT_TRUE (notices.texts[0].startsWith ("72 factory presets could not be written"))
        << notices.texts[0];
    EXPECT_TRUE (
        notices.texts[0].contains (folders.appData.getChildFile ("Presets").getFullPathName()))
        << notices.texts[0];
    runMessageLoop (50);
    EXPECT_EQ (notices.titles.size(), 1) << "told once";
}

TEST_F (BrevoxaAudioProcessorNotices,
        ADemoReelThatDoesNotFitAtTheFirstStartIsToldAndNotLeftHalfMade)
{
    DemoReelInstall::setArchive (DemoReelArchive::getData(), DemoReelArchive::getSize());
    EngineStartup startup;
    startup.firstRunJob = BrevoxaAudioProcessor::installFirstRunContent;
    destroyEngine();

    {
        // A disk that fills up: no file may grow past a megabyte (the
        // presets fit, the demo's tracks do not).
        FileSizeLimit limit (1 << 20);
        engine = std::make_unique<BrevoxaAudioProcessor> (folders, startup);
        engine->setNotices (&notices);

        for (int i = 0; i < 3000 && notices.titles.isEmpty(); ++i)
            runMessageLoop (10);
    }

    // The archive is set through a static call and would outlast this test. It is taken back
    // before the first ASSERT, which would leave the function early on failure.
    DemoReelInstall::setArchive (nullptr, 0);
    ASSERT_EQ (notices.titles, juce::StringArray ("First Start Incomplete"));
    EXPECT_TRUE (notices.texts[0].contains (folders.library.getFullPathName())) << notices.texts[0];
    EXPECT_TRUE (notices.texts[0].contains ("MB")) << notices.texts[0];
    EXPECT_FALSE (folders.library.getChildFile ("Demo").exists());
}
