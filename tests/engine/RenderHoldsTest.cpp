#include "engine/RenderHolds.h"

#include "engine/RenderTally.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

// A save never runs beside a render or a print: while one holds the engine a
// save's turn is refused, and a job that starts while a save has its turn
// waits for that save before it uses the engine, unless it is stopped first.
TEST (RenderHolds, ASaveAndAJobNeverRunTogether)
{
    RenderHolds holds;

    {
        auto hold = holds.take (RenderHolds::Work::stems);
        ASSERT_TRUE (hold);
        EXPECT_FALSE (holds.turnForSave()) << "a save beside a stem export";
    }

    for (const auto stop : { false, true })
    {
        SCOPED_TRACE (stop ? "stopped while it waits" : "the save ends");
        std::optional<RenderHolds::SaveTurn> turn (holds.turnForSave());
        ASSERT_TRUE (*turn);
        auto hold = holds.take (RenderHolds::Work::mixdown);
        std::atomic<bool> returned{ false }, mayRun{ false };
        juce::WaitableEvent waits;

        std::thread job (
            [&]
            {
                mayRun = holds.waitForSaves ([&waits] { waits.signal(); });
                returned = true;
            });

        // Told as the wait begins: from there on it waits for the save.
        EXPECT_TRUE (waits.wait (30000)) << "the job never waited for the save";
        EXPECT_FALSE (returned.load()) << "the job went on beside the save";

        if (stop)
            holds.askToStop();
        else
            turn.reset();

        job.join();
        EXPECT_EQ (mayRun.load(), ! stop);
    }
}

// A stop asked of the running jobs ends with them: it names the work that
// runs, and the next job runs as before.
TEST (RenderHolds, AStopEndsWithTheJobsItWasAskedOf)
{
    RenderHolds holds;
    holds.askToStop();
    EXPECT_FALSE (holds.shouldStop()) << "a stop with nothing running stays for later jobs";

    auto print = holds.take (RenderHolds::Work::importPrint);
    EXPECT_EQ (holds.running(), RenderHolds::Work::importPrint);
    holds.askToStop();
    EXPECT_TRUE (holds.shouldStop());
    EXPECT_TRUE (holds.stopWasAsked());

    print.release();
    EXPECT_FALSE (holds.shouldStop());
    EXPECT_FALSE (holds.running().has_value());

    auto next = holds.take (RenderHolds::Work::bounce);
    EXPECT_FALSE (holds.shouldStop());
    EXPECT_EQ (holds.running(), RenderHolds::Work::bounce);
}

class RenderHoldsEngine : public EngineFixture
{
};

// The engine refuses a save while a render or a print holds its tape, and
// says which; a Save As changes nothing then; once the work ended, the save
// goes through.
TEST_F (RenderHoldsEngine, ASaveDuringARenderIsRefusedAndSaysWhy)
{
    engine->createTapeTracks (1);
    prepare();
    makeUnsavedReel ("Session");

    {
        auto hold = engine->holdForRender (RenderHolds::Work::importPrint);
        const auto saved = engine->saveReel (BrevoxaAudioProcessor::mainSlot);
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains ("an import is running"))
            << saved.getErrorMessage();

        EXPECT_TRUE (engine->saveReelAs ("Other").failed());
        EXPECT_EQ (engine->getCurrentReelName(), "Session");
        EXPECT_TRUE (engine->hasUnsavedChanges());
        EXPECT_FALSE (folders.library.getChildFile ("Session/Session.reel").exists());
    }

    const auto saved = engine->saveReel (BrevoxaAudioProcessor::mainSlot);
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_FALSE (engine->hasUnsavedChanges());
}

// The engine's side of a Stop and Quit, across its threads: a render asked to
// stop from the message thread ends within a block and drops its file (the
// target keeps what it held); a save started meanwhile is refused, and the
// save after the render's end goes through.
TEST_F (RenderHoldsEngine, AStoppedRenderEndsBeforeTheSaveThatFollows)
{
    prepareTracks (1, 30.0, {});
    makeUnsavedReel ("Session");
    const auto target = root / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("the user's earlier mix"));

    auto hold = engine->holdForRender();
    juce::WaitableEvent rendering;
    RenderTally tally;
    auto rendered = juce::Result::ok();

    std::thread renderer (
        [&, e = engine.get(), h = std::move (hold)]() mutable
        {
            if (e->waitForSavesBeforeRender())
                rendered = e->renderOfflineMixdown (
                    target, 0.0, 25.0,
                    [&] (float)
                    {
                        rendering.signal();

                        for (int i = 0; i < 6000 && ! e->rendersAreStopping(); ++i)
                            juce::Thread::sleep (5);

                        return true;
                    },
                    {}, false, &tally);

            h.release();
        });

    ASSERT_TRUE (rendering.wait (60000));
    std::atomic<bool> refused{ false };
    std::thread saver ([&]
                       { refused = engine->saveReel (BrevoxaAudioProcessor::mainSlot).failed(); });
    saver.join();
    EXPECT_TRUE (refused.load()) << "a save ran beside the render";

    engine->stopRenders();
    renderer.join();
    EXPECT_FALSE (engine->isRenderRunning());
    EXPECT_TRUE (rendered.failed());
    EXPECT_TRUE (tally.stopped);
    EXPECT_FALSE (tally.cancelled);
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier mix");

    const auto saved = engine->saveReel (BrevoxaAudioProcessor::mainSlot);
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
}

// A job that a stop ended leaves its words of what it kept for the one who
// asked the stop (a quit), once; a job that ended on its own, or at the
// engine's end, leaves none.
TEST (RenderHolds, AStoppedJobsWordsReachTheOneWhoAskedTheStop)
{
    struct Case
    {
        const char* name;
        bool askStop, close;
        bool kept;
    };

    const Case cases[] = {
        { "a stop was asked", true, false, true },
        { "it ended on its own", false, false, false },
        { "the engine's end", false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RenderHolds holds;
        auto hold = holds.take (RenderHolds::Work::importPrint);
        ASSERT_TRUE (hold);

        if (c.askStop)
            holds.askToStop();

        std::thread job (
            [&]
            {
                hold.tellStopped ("a.wav: printed on Track 1");
                hold.release();
            });

        if (c.close)
            holds.closeAndWait();

        job.join();
        EXPECT_EQ (holds.takeStopReports(),
                   c.kept ? juce::StringArray ("a.wav: printed on Track 1") : juce::StringArray());
        EXPECT_TRUE (holds.takeStopReports().isEmpty()) << "told twice";
    }
}
