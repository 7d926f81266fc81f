#include "app/QuitFlow.h"

#include "app/AlertEngineNotices.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/RenderFile.h"
#include "exchangescreens/OfflineExportThread.h"
#include "look/ModalQueue.h"
#include "reels/ReelFiles.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/HeldSave.h"
#include "support/Screenshots.h"
#include "support/TextRuns.h"
#include "taperoom/BackupThread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QuitFlowTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        makeMachine();
    }

    /** An engine with a track, its editor and a flow over them: a quit that
        went its whole way ended the engine's copies. */
    void makeMachine()
    {
        flow.reset();
        editor.reset();
        createEngine();
        engine->createTapeTracks (1);
        prepare();
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
        flow = std::make_unique<QuitFlow> (
            *engine, [this] { return editor.get(); }, [this] { ++quits; });
    }

    void TearDown() override
    {
        flow.reset();
        editor.reset();
        EngineFixture::TearDown();
    }

    /** Runs the message loop until `done` holds, for at most 10 s. */
    static void runUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && ! done(); ++i)
            runMessageLoop (20);
    }

    /** Runs the message loop until a save reached `held`, for up to 30 s:
        a button's click comes through the loop. */
    static bool runUntilHeld (HeldSave& held)
    {
        for (int i = 0; i < 1500 && ! held.waitForWrite (0); ++i)
            runMessageLoop (20);

        return held.waitForWrite (0);
    }

    /** Runs the message loop until the flow quits or a notice appears. */
    void runUntilSettled()
    {
        for (int i = 0; i < 300 && quits == 0 && findAlert ("Save Failed") == nullptr; ++i)
            runMessageLoop (20);
    }

    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
    std::unique_ptr<QuitFlow> flow;
    int quits = 0;
    juce::File recovery;
};

TEST_F (QuitFlowTest, QuitsAtOnceWhenNothingNamedIsUnsaved)
{
    struct Case
    {
        const char* name;
        juce::String reel;
        bool dirty;
    };

    for (const auto& c : { Case{ "untitled and dirty", "Untitled", true },
                           Case{ "named and clean", "Session", false } })
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        engine->setCurrentReelName (c.reel);
        engine->getTapeTrack (0)->setDirty (c.dirty);
        flow->requestQuit();
        runUntil ([this] { return quits > 0; });
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (flow->getQuestion(), nullptr);
    }
}

TEST_F (QuitFlowTest, AsksAboutANamedUnsavedReelAndEscapeStays)
{
    recovery = makeUnsavedReel ("Session");
    auto* tool = new juce::DocumentWindow ("Tool", juce::Colours::grey, 0);
    tool->setSize (200, 100);
    tool->addToDesktop();
    tool->setVisible (true);
    juce::Component::SafePointer<juce::Component> toolWindow (tool);

    flow->requestQuit();

    auto* question = flow->getQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Save Changes?");
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "Do you want to save changes to 'Session' before quitting?");
    EXPECT_EQ (question->getNumButtons(), 3);
    EXPECT_NE (findButton (*question, "Save"), nullptr);
    EXPECT_NE (findButton (*question, "Don't Save"), nullptr);
    EXPECT_NE (findButton (*question, "Cancel"), nullptr);
    EXPECT_EQ (toolWindow, nullptr);

    static_cast<juce::Component*> (question)->keyPressed (
        juce::KeyPress (juce::KeyPress::escapeKey));
    runUntil ([this] { return flow->getQuestion() == nullptr; });

    EXPECT_EQ (quits, 0);
    EXPECT_EQ (flow->getQuestion(), nullptr);
    EXPECT_TRUE (recovery.isDirectory());
}

// A close while a menu or a list's pop-up is open (the menu bar's File, the
// import's TARGET TRACK) dismisses it and goes on as usual: the menu's window
// is the framework's, which deletes it once the menu has ended.
TEST_F (QuitFlowTest, ACloseWithAMenuOpenDismissesItAndGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ComboBox& list, std::optional<int>& chosen)> open;
    };

    const Case cases[] = {
        { "a menu",
          [] (juce::ComboBox& list, std::optional<int>& chosen)
          {
              juce::PopupMenu menu;
              menu.addItem (6, "Open Reel...");
              menu.addItem (4097, "Quit");
              menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (list),
                                  [&chosen] (int result) { chosen = result; });
          } },
        { "a list's pop-up",
          [] (juce::ComboBox& list, std::optional<int>& chosen)
          {
              list.onChange = [&chosen, &list] { chosen = list.getSelectedId(); };
              list.showPopup();
          } },
    };

    recovery = makeUnsavedReel ("Session");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The window the menu opens from, a tool window the close takes along.
        auto* owner = new juce::DocumentWindow ("Tool", juce::Colours::grey, 0);
        owner->setBounds (100, 100, 300, 200);
        auto* list = new juce::ComboBox();
        list->addItemList ({ "Track 1", "Track 2" }, 1);
        list->setBounds (20, 20, 200, 24);
        owner->setContentOwned (list, false);
        owner->addToDesktop (owner->getDesktopWindowStyleFlags());
        owner->setVisible (true);
        juce::Component::SafePointer<juce::Component> tool (owner);

        std::optional<int> chosen;
        c.open (*list, chosen);
        runUntil ([] { return juce::Component::getNumCurrentlyModalComponents() > 0; });
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

        flow->requestQuit();
        runUntil (
            [this] {
                return flow->getQuestion() != nullptr
                       && flow->getQuestion()->isCurrentlyModal (true);
            });
        ASSERT_NE (flow->getQuestion(), nullptr);
        EXPECT_TRUE (flow->getQuestion()->isCurrentlyModal (true)) << "the menu is still up";
        EXPECT_FALSE (chosen.has_value() && *chosen != 0) << "the close chose " << *chosen;
        EXPECT_EQ (tool, nullptr);

        findButton (*flow->getQuestion(), "Cancel")->triggerClick();
        runUntil ([this] { return flow->getQuestion() == nullptr; });
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    }

    EXPECT_EQ (quits, 0);
}

TEST_F (QuitFlowTest, DontSaveDropsTheRecoveryCopyQuitsAndLeavesTheReelAsSaved)
{
    ASSERT_TRUE (
        ReelFiles::createReelFolder (folders.library, "Session", 60.0, 48000.0, 1).wasOk());
    const auto reel = folders.library.getChildFile ("Session");
    const juce::Time lastSave (2025, 2, 3, 10, 20);
    const auto stamp = [&reel]
    {
        juce::StringArray files;
        for (const auto& entry :
             juce::RangedDirectoryIterator (reel, true, "*", juce::File::findFilesAndDirectories))
            files.add (entry.getFile().getRelativePathFrom (reel) + " "
                       + juce::String (entry.getFile().getSize()) + " "
                       + juce::String (entry.getModificationTime().toMilliseconds()));
        files.sort (false);
        return files.joinIntoString ("\n") + " folder "
               + juce::String (reel.getLastModificationTime().toMilliseconds());
    };
    for (const auto& entry : juce::RangedDirectoryIterator (reel, false))
        entry.getFile().setLastModificationTime (lastSave);
    reel.setLastModificationTime (lastSave);
    const auto saved = stamp();

    // The session's recovery copy lands in the reel's folder.
    recovery = makeUnsavedReel ("Session");
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Don't Save")->triggerClick();
    runUntil ([this] { return quits > 0; });

    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (recovery.exists());
    EXPECT_EQ (stamp(), saved);
}

// A job's result that lands while the quit asks about saving (an import's
// summary, a bounce's outcome) waits until the question has its answer: it
// never covers the question nor takes its keys.
TEST_F (QuitFlowTest, AJobsNoticeDuringTheSaveQuestionComesAfterItsAnswer)
{
    AlertEngineNotices notices;
    engine->setNotices (&notices);
    recovery = makeUnsavedReel ("Session");
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);

    engine->postNotice ("Import Complete", "1 file imported to Track 1.");
    runUntil ([] { return ModalQueue::getNumWaiting() == 1; });
    ASSERT_EQ (ModalQueue::getNumWaiting(), 1);
    EXPECT_EQ (findAlert ("Import Complete"), nullptr) << "shown beside the question";
    ASSERT_NE (findAlert ("Save Changes?"), nullptr);
    EXPECT_TRUE (flow->getQuestion()->isCurrentlyModal (true));

    pressOnAlert ("Save Changes?", juce::KeyPress::escapeKey);
    runUntil ([] { return findAlert ("Import Complete") != nullptr; });
    EXPECT_EQ (flow->getQuestion(), nullptr);
    EXPECT_EQ (quits, 0);
    auto* notice = findAlert ("Import Complete");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->isCurrentlyModal (true));
    pressOnAlert ("Import Complete", juce::KeyPress::returnKey);
    runUntil ([] { return findAlert ("Import Complete") == nullptr; });
    EXPECT_EQ (findAlert ("Import Complete"), nullptr);
    engine->setNotices (nullptr);
}

TEST_F (QuitFlowTest, ReturnSavesTheReelThenQuits)
{
    recovery = makeUnsavedReel ("Session");
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);

    static_cast<juce::Component*> (flow->getQuestion())
        ->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runUntilSettled();

    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (folders.library.getChildFile ("Session/settings.xml").existsAsFile());
}

TEST_F (QuitFlowTest, AFailedSaveStaysOpenAndSaysWhy)
{
    recovery = makeUnsavedReel ("Session");
    // The reel's pointer file cannot be written: a folder is in its place.
    folders.library.getChildFile ("Session/Session.reel/keep").create();

    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Save")->triggerClick();
    runUntilSettled();

    EXPECT_EQ (quits, 0);
    auto* notice = findAlert ("Save Failed");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("Session"));
    EXPECT_TRUE (recovery.isDirectory());
    delete notice;
}

// A quit while a render holds the engine (an export, stems, a bounce, an
// import print) asks first, naming that work; Escape and Keep Working stay.
TEST_F (QuitFlowTest, AsksBeforeStoppingTheRunningWorkItNames)
{
    using Work = RenderHolds::Work;

    struct Case
    {
        Work work;
        const char* title;
        const char* text;
    };

    const Case cases[] = {
        { Work::mixdown, "Export Running", "An export is running. Stop it and quit?" },
        { Work::stems, "Stem Export Running", "A stem export is running. Stop it and quit?" },
        { Work::bounce, "Bounce Running", "A bounce is running. Stop it and quit?" },
        { Work::importPrint, "Import Running", "An import is running. Stop it and quit?" },
    };

    for (const auto& c : cases)
    {
        auto hold = engine->holdForRender (c.work);
        ASSERT_TRUE (hold);

        for (const auto* button : { "Escape", "Keep Working" })
        {
            SCOPED_TRACE (juce::String (c.title) + ", " + button);
            flow->requestQuit();
            auto* question = flow->getQuestion();
            ASSERT_NE (question, nullptr);
            EXPECT_EQ (question->getName(), c.title);
            EXPECT_EQ (question->getProperties()["bodyText"].toString(), c.text);
            EXPECT_EQ (question->getNumButtons(), 2);
            EXPECT_NE (findButton (*question, "Stop and Quit"), nullptr);

            if (juce::String (button) == "Escape")
                static_cast<juce::Component*> (question)->keyPressed (
                    juce::KeyPress (juce::KeyPress::escapeKey));
            else
                findButton (*question, button)->triggerClick();

            runUntil ([this] { return flow->getQuestion() == nullptr; });
            EXPECT_EQ (quits, 0);
            EXPECT_EQ (flow->getQuestion(), nullptr);
        }
    }
}

// Work that ends while its question shows takes the question with it, and
// the quit goes on as if nothing had run; Stop and Quit waits for the work's
// end before it goes on.
TEST_F (QuitFlowTest, TheRenderQuestionFollowsTheWorkItNames)
{
    {
        auto hold = engine->holdForRender (RenderHolds::Work::importPrint);
        flow->requestQuit();
        ASSERT_NE (flow->getQuestion(), nullptr);
        hold.release();

        runUntil ([this] { return quits > 0; });
        EXPECT_EQ (flow->getQuestion(), nullptr) << "the question outlived its import";
        EXPECT_EQ (quits, 1);
    }

    makeMachine();
    quits = 0;
    auto hold = engine->holdForRender();
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Stop and Quit")->triggerClick();
    runUntil ([this] { return flow->isWaitingForStop(); });
    EXPECT_TRUE (engine->rendersAreStopping()) << "the work was asked to stop";
    EXPECT_TRUE (flow->isWaitingForStop());
    EXPECT_EQ (quits, 0) << "quit before the work ended";

    flow->requestQuit(); // a second close while it waits asks nothing
    EXPECT_EQ (flow->getQuestion(), nullptr);

    hold.release();

    for (int i = 0; i < 250 && quits == 0; ++i)
        runMessageLoop (20);

    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (engine->rendersAreStopping()) << "later renders run as before";
}

namespace
{
/** An export whose render waits at its first progress report until it is
    asked to stop (or 60 s pass): one that is still running when the quit
    comes. It tells when it begins and, through the caller's flag (the thread
    deletes itself once it ends), when its render has returned. */
class ExportThatRunsOn : public OfflineExportThread
{
public:
    ExportThatRunsOn (BrevoxaAudioProcessor& e, const juce::File& file, double endSeconds,
                      std::atomic<bool>& returnedFlag)
        : OfflineExportThread (e, file, 0.0, endSeconds, {}, false), returned (returnedFlag)
    {
    }

    juce::WaitableEvent begun;
    std::atomic<bool>& returned;

protected:
    juce::Result render() override
    {
        const auto result = engine.renderOfflineMixdown (
            target, start, end,
            [this] (float fraction)
            {
                begun.signal();

                for (int i = 0; i < 6000 && ! engine.rendersAreStopping() && ! threadShouldExit();
                     ++i)
                    wait (10);

                return progressCallback (fraction);
            },
            tracks, false, &tally);
        returned = true;
        return result;
    }
};
} // namespace

// Stop and Quit stops a running export before anything is saved: the export's
// target keeps what it held, and the save question and the save come only
// once the render has ended, so the reel is saved whole with the change.
TEST_F (QuitFlowTest, StopAndQuitStopsTheExportBeforeTheSave)
{
    flow.reset();
    editor.reset();
    prepareTracks (1, 120.0, {});
    editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
    flow = std::make_unique<QuitFlow> (
        *engine, [this] { return editor.get(); }, [this] { ++quits; });

    recovery = makeUnsavedReel ("Session");
    setParameter (*engine, "MASTER_VOL", 0.5f);
    const auto target = root / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("the user's earlier mix"));
    std::optional<juce::Result> told;

    std::atomic<bool> returned{ false };
    auto* thread = new ExportThatRunsOn (*engine, target, 100.0, returned);
    thread->setCompletionCallback ([&told] (const juce::File&, const juce::Result& r)
                                   { told = r; });
    thread->launchThread();
    ASSERT_TRUE (thread->begun.wait (60000));

    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    ASSERT_EQ (flow->getQuestion()->getName(), "Export Running");
    findButton (*flow->getQuestion(), "Stop and Quit")->triggerClick();

    const auto saveAsked = [this]
    { return flow->getQuestion() != nullptr && flow->getQuestion()->getName() == "Save Changes?"; };

    for (int i = 0; i < 1500 && ! saveAsked(); ++i)
        runMessageLoop (20);

    ASSERT_TRUE (saveAsked());
    EXPECT_FALSE (engine->isRenderRunning()) << "asked about saving beside the render";
    // The question says what the stopped export kept, as its Cancel would.
    const auto asked = flow->getQuestion()->getProperties()["bodyText"].toString();
    EXPECT_TRUE (asked.contains (target.getFullPathName() + " was not written")) << asked;
    EXPECT_TRUE (returned.load());
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier mix");
    EXPECT_FALSE (told.has_value()) << "a stopped export tells nothing: "
                                    << told.value_or (juce::Result::ok()).getErrorMessage();

    findButton (*flow->getQuestion(), "Save")->triggerClick();
    runUntilSettled();
    ASSERT_EQ (quits, 1);
    EXPECT_EQ (findAlert ("Save Failed"), nullptr);
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier mix");
    EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "a temporary file stayed";

    // The reel holds the change it had when the quit came.
    setParameter (*engine, "MASTER_VOL", 1.0f);
    ASSERT_TRUE (engine->loadReel ("Session", BrevoxaAudioProcessor::mainSlot).wasOk());
    EXPECT_NEAR (engine->params.masterVol->load(), 0.5f, 1.0e-6f);
}

namespace
{
/** The names in `folder` of a save's staging, which a whole save leaves none of. */
juce::StringArray stagingIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().startsWith (ReelFiles::stagingPrefix))
            names.add (entry.getFile().getRelativePathFrom (folder));

    return names;
}
} // namespace

// A close while the quit's own save runs asks nothing again: the app quits
// once the save has ended whole, and the wait says what it waits for.
TEST_F (QuitFlowTest, ASecondCloseDuringTheQuitsSaveWaitsForIt)
{
    const auto reel = folders.library.getChildFile ("Session");
    bool savingAtQuit = true;
    juce::StringArray stagingAtQuit{ "not quit" };
    flow = std::make_unique<QuitFlow> (
        *engine, [this] { return editor.get(); },
        [&, this]
        {
            ++quits;
            savingAtQuit = engine->isSaveRunning();
            stagingAtQuit = stagingIn (reel);
        });

    recovery = makeUnsavedReel ("Session");
    HeldSave held;
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Save")->triggerClick();
    ASSERT_TRUE (runUntilHeld (held)) << "the save never began";
    runUntil ([this] { return flow->getQuestion() == nullptr; });

    for (int close = 0; close < 3; ++close)
    {
        flow->requestQuit();
        EXPECT_EQ (flow->getQuestion(), nullptr) << "asked again during the save";
        EXPECT_EQ (findAlert ("Save Changes?"), nullptr);
        runMessageLoop (5);
    }

    runUntil ([this] { return flow->getWaitWindow() != nullptr; });
    ASSERT_NE (flow->getWaitWindow(), nullptr) << "the wait is not said";
    EXPECT_EQ (flow->getWaitWindow()->getName(), "Waiting to Quit");
    EXPECT_TRUE (flow->getWaitWindow()->getProperties()["bodyText"].toString().contains (
        "save of the reel"));
    EXPECT_EQ (quits, 0);

    held.open();
    runUntilSettled();
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (savingAtQuit) << "quit while the save wrote";
    EXPECT_EQ (stagingAtQuit, juce::StringArray()) << "quit before the save was whole";
    EXPECT_TRUE (reel.getChildFile ("settings.xml").existsAsFile());
}

// A quit that waits for a save (one it did not start, or its own after a
// second close) offers Quit Anyway after a few seconds, saying what that
// loses: a save stalled on its disk never leaves only a kill.
TEST_F (QuitFlowTest, AStalledSaveOffersQuitAnyway)
{
    for (const auto own : { false, true })
    {
        SCOPED_TRACE (own ? "the quit's own save" : "a menu save");
        int leftAtOnce = 0;
        quits = 0;
        flow = std::make_unique<QuitFlow> (
            *engine, [this] { return editor.get(); }, [this] { ++quits; },
            [&leftAtOnce] { ++leftAtOnce; });
        recovery = makeUnsavedReel ("Session");

        HeldSave held;
        std::thread saving;
        const juce::ScopeGuard ended{ [&]
                                      {
                                          held.open();

                                          if (saving.joinable())
                                              saving.join();
                                      } };

        if (own)
        {
            flow->requestQuit();
            ASSERT_NE (flow->getQuestion(), nullptr);
            findButton (*flow->getQuestion(), "Save")->triggerClick();
            ASSERT_TRUE (runUntilHeld (held));
            runUntil ([this] { return flow->getQuestion() == nullptr; });
        }
        else
        {
            saving = std::thread ([this] { juce::ignoreUnused (engine->saveReel (0)); });
            ASSERT_TRUE (held.waitForWrite (HeldSave::holdBoundMs));
        }

        const auto asked = juce::Time::getMillisecondCounter();
        flow->requestQuit();
        runUntil ([this] { return flow->getWaitWindow() != nullptr; });
        auto* wait = flow->getWaitWindow();
        ASSERT_NE (wait, nullptr);
        EXPECT_EQ (wait->getName(), "Waiting to Quit");
        const auto text = wait->getProperties()["bodyText"].toString();
        EXPECT_TRUE (text.contains ("save of the reel")) << text;
        EXPECT_TRUE (text.contains ("Quit Anyway leaves now: ")) << text;
        EXPECT_TRUE (text.contains ("changes to the reel since its last recovery copy are lost"))
            << text;

        // The words are on screen, below the title and on no button.
        const TextRuns drawn (*wait);
        const auto& runs = drawn.getRuns();
        const auto said = std::count_if (
            runs.begin(), runs.end(),
            [wait] (const TextRuns::Run& run)
            {
                return run.shown && run.colour.getFloatAlpha() >= 0.5f && run.area.getY() > 45
                       && ! std::any_of (wait->getChildren().begin(), wait->getChildren().end(),
                                         [&run] (const juce::Component* child)
                                         {
                                             return dynamic_cast<const juce::Button*> (child)
                                                        != nullptr
                                                    && child->getBounds().intersects (run.area);
                                         });
            });
        EXPECT_GT (said, 0) << "the wait's words are not drawn";
        Screenshots::save (drawn.getPicture(), juce::String ("quit waits for ")
                                                   + (own ? "its own save" : "a menu save"));

        auto* quitAnyway = findButton (*wait, "Quit Anyway");
        ASSERT_NE (quitAnyway, nullptr);
        EXPECT_FALSE (quitAnyway->isEnabled()) << "offered before the save had its chance";
        runUntil ([quitAnyway] { return quitAnyway->isEnabled(); });
        ASSERT_TRUE (quitAnyway->isEnabled()) << "never offered";
        EXPECT_GE (juce::Time::getMillisecondCounter() - asked,
                   (juce::uint32) QuitFlow::quitAnywayDelayMs);

        quitAnyway->triggerClick();
        runUntil ([&leftAtOnce] { return leftAtOnce > 0; });
        EXPECT_EQ (leftAtOnce, 1);
        EXPECT_EQ (quits, 0);

        held.open();
        runUntil ([this] { return ! engine->isSaveRunning(); });
        runMessageLoop (200);
        flow.reset();
    }
}

// A quit while a save it did not start writes (a menu save, an auto-save
// copy) asks nothing until that save has ended, and then goes on as if
// nothing had run: a reel the save left unchanged quits at once.
TEST_F (QuitFlowTest, AQuitWaitsForASaveThatRunsElsewhere)
{
    recovery = makeUnsavedReel ("Session");
    bool savingAtQuit = true;
    flow = std::make_unique<QuitFlow> (
        *engine, [this] { return editor.get(); },
        [&, this]
        {
            ++quits;
            savingAtQuit = engine->isSaveRunning();
        });

    std::optional<juce::Result> saved;
    std::thread saving;

    {
        // The save takes its turn, then waits for the lock this holds.
        const auto held = engine->getTape().holdSaveLock();
        saving = std::thread ([this, &saved] { saved = engine->saveReel (0); });
        runUntil ([this] { return engine->isSaveRunning(); });
        ASSERT_TRUE (engine->isSaveRunning());

        flow->requestQuit();
        runMessageLoop (100);
        flow->requestQuit();
        EXPECT_EQ (flow->getQuestion(), nullptr) << "asked while the save wrote";
        EXPECT_EQ (quits, 0) << "quit while the save wrote";
        auto* wait = findAlert ("Waiting to Quit");
        ASSERT_NE (wait, nullptr);
        EXPECT_TRUE (wait->getProperties()["bodyText"].toString().contains ("save"));
    }

    runUntil ([this] { return quits > 0; });
    saving.join();
    ASSERT_TRUE (saved.has_value());
    EXPECT_TRUE (saved->wasOk()) << saved->getErrorMessage();
    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (savingAtQuit);
    EXPECT_EQ (findAlert ("Waiting to Quit"), nullptr);
    EXPECT_EQ (flow->getQuestion(), nullptr) << "asked about a reel the save kept";
}

// A first signal asks as a close does; a second while that quit is under way
// leaves, but only once the unsaved work is in a recovery copy: a running
// export or import refuses the copy, so it is stopped first.
TEST_F (QuitFlowTest, ASecondSignalDuringARenderLeavesOnlyWithTheWorkKept)
{
    using Work = RenderHolds::Work;
    const auto copy = folders.library.getChildFile ("Session/Recovery/settings.xml");

    for (const auto work : { Work::mixdown, Work::importPrint })
    {
        SCOPED_TRACE (QuitFlow::renderQuestionTitle (work));
        makeMachine();
        int leftAtOnce = 0;
        bool copyAtLeave = false, renderAtLeave = true;
        flow = std::make_unique<QuitFlow> (
            *engine, [this] { return editor.get(); }, [this] { ++quits; },
            [&, this]
            {
                ++leftAtOnce;
                copyAtLeave = copy.existsAsFile();
                renderAtLeave = engine->isRenderRunning();
            });
        folders.library.getChildFile ("Session").deleteRecursively();
        engine->setCurrentReelName ("Session");
        engine->getTapeTrack (0)->setDirty (true);

        auto hold = engine->holdForRender (work);
        flow->quitOnSignal();
        ASSERT_NE (flow->getQuestion(), nullptr);
        EXPECT_EQ (flow->getQuestion()->getName(), QuitFlow::renderQuestionTitle (work));

        flow->quitOnSignal();
        runUntil ([&, this] { return engine->rendersAreStopping() || leftAtOnce > 0; });
        EXPECT_EQ (leftAtOnce, 0) << "left with the work in no recovery copy";
        EXPECT_TRUE (engine->rendersAreStopping()) << "the running work was not stopped";

        hold.release();
        runUntil ([&leftAtOnce] { return leftAtOnce > 0; });
        EXPECT_EQ (leftAtOnce, 1);
        EXPECT_TRUE (copyAtLeave) << "left without the recovery copy";
        EXPECT_FALSE (renderAtLeave);
        EXPECT_EQ (quits, 0);
        flow.reset();
    }
}

// The signals counted belong to one quit: one answered with Cancel is over,
// and the next signal asks again instead of leaving.
TEST_F (QuitFlowTest, ASignalAfterACancelledQuitAsksAgain)
{
    int leftAtOnce = 0;
    flow = std::make_unique<QuitFlow> (
        *engine, [this] { return editor.get(); }, [this] { ++quits; },
        [&leftAtOnce] { ++leftAtOnce; });
    recovery = makeUnsavedReel ("Session");

    for (int quit = 0; quit < 2; ++quit)
    {
        SCOPED_TRACE (quit);
        flow->quitOnSignal();
        runUntil ([&, this] { return flow->getQuestion() != nullptr || leftAtOnce > 0; });
        ASSERT_NE (flow->getQuestion(), nullptr);
        EXPECT_EQ (flow->getQuestion()->getName(), "Save Changes?");
        findButton (*flow->getQuestion(), "Cancel")->triggerClick();
        runUntil ([this] { return flow->getQuestion() == nullptr; });
    }

    EXPECT_EQ (leftAtOnce + quits, 0);
}

// A signal's recovery copy is written on the auto-saver's thread: the app
// answers while it is written (a stalled disk, a long take), and the quit's
// question comes once the copy is on disk.
TEST_F (QuitFlowTest, ASignalsRecoveryCopyIsWrittenBesideTheMessageThread)
{
    engine->setCurrentReelName ("Session");
    engine->getTapeTrack (0)->setDirty (true);
    const auto copy = folders.library.getChildFile ("Session/Recovery/settings.xml");

    {
        HeldSave held;
        flow->quitOnSignal();
        EXPECT_TRUE (held.waitForWrite (HeldSave::holdBoundMs)) << "no copy began";
        EXPECT_TRUE (engine->isSaveRunning()) << "the copy was written on the message thread";
        EXPECT_EQ (flow->getQuestion(), nullptr) << "asked before the copy was on disk";
    }

    runUntil ([this] { return flow->getQuestion() != nullptr; });
    ASSERT_NE (flow->getQuestion(), nullptr);
    EXPECT_EQ (flow->getQuestion()->getName(), "Save Changes?");
    EXPECT_TRUE (copy.existsAsFile());
    findButton (*flow->getQuestion(), "Cancel")->triggerClick();
    runUntil ([this] { return flow->getQuestion() == nullptr; });
}

// A quit waits for the screens' own jobs that write or load (a backup
// archive being written, a reel being loaded), naming them, before it asks
// or quits: a quit under a load would ask about a reel that is replaced.
TEST_F (QuitFlowTest, AQuitWaitsForABackupAndAReelLoad)
{
    engine->setCurrentReelName ("Session");
    ASSERT_TRUE (engine->saveReel (0).wasOk());
    ASSERT_FALSE (engine->hasUnsavedChanges());

    // Each job runs until `release`; `ended` says that it ended whole.
    struct Case
    {
        const char* name;
        const char* named;
        std::function<void (std::atomic<bool>& release)> start;
        std::function<bool()> ended;
    };

    std::optional<juce::Result> backedUp;
    std::thread holder;
    const Case cases[] = {
        { "a backup", "the backup of 'Session'",
          [&, this] (std::atomic<bool>& release)
          {
              // The archive waits for the reel's save lock, held here.
              juce::WaitableEvent locked;
              holder = std::thread (
                  [this, &release, &locked]
                  {
                      const auto held = engine->getTape().holdSaveLock();
                      locked.signal();

                      while (! release)
                          juce::Thread::sleep (5);
                  });
              EXPECT_TRUE (locked.wait (10000));
              (new BackupThread (folders.library, "Session", root / "Session.reel",
                                 &engine->getTape(),
                                 [&backedUp] (juce::Result r) { backedUp = r; }))
                  ->launchThread();
          },
          [&backedUp] { return backedUp.has_value() && backedUp->wasOk(); } },
        { "a reel load", "the load of 'Session'",
          [this] (std::atomic<bool>& release)
          {
              editor->reelReadForTests =
                  [&release] (PendingReelLoad& load, const ReelFiles::ReadProgress& progress)
              {
                  while (! release && ! progress.shouldStop())
                      juce::Thread::sleep (1);

                  return load.read (progress);
              };
              editor->loadReelIntoEditor ("Session", 0);
              EXPECT_TRUE (editor->isLoadingReel());
          },
          [this] { return ! editor->isLoadingReel(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        std::atomic<bool> release{ false };
        const juce::ScopeGuard released{ [&]
                                         {
                                             release = true;

                                             if (holder.joinable())
                                                 holder.join();
                                         } };
        c.start (release);

        flow->requestQuit();
        runUntil ([this] { return flow->getWaitWindow() != nullptr || quits > 0; });
        EXPECT_EQ (quits, 0) << "quit under " << c.named;
        ASSERT_NE (flow->getWaitWindow(), nullptr);
        EXPECT_TRUE (
            flow->getWaitWindow()->getProperties()["bodyText"].toString().contains (c.named));

        release = true;
        runUntil ([this] { return quits > 0; });
        EXPECT_EQ (quits, 1);
        EXPECT_TRUE (c.ended());
        flow = std::make_unique<QuitFlow> (
            *engine, [this] { return editor.get(); }, [this] { ++quits; });
    }
}

// Stopped work that does not end (a stalled disk) is waited for in a window
// that names it; Quit Anyway, offered after a few seconds and saying what is
// lost, leaves at once. Later closes ask nothing.
TEST_F (QuitFlowTest, TheWaitForStoppedWorkOffersQuitAnyway)
{
    using Work = RenderHolds::Work;

    // What Quit Anyway loses of the reel is said only when it has unsaved changes.
    for (const auto work : { Work::mixdown, Work::stems, Work::bounce, Work::importPrint })
        for (const auto unsaved : { false, true })
        {
            QuitFlow::Waits waits;
            waits.stopping = work;
            waits.unsaved = unsaved;
            const auto text = QuitFlow::waitText (waits);
            SCOPED_TRACE (text);
            EXPECT_TRUE (QuitFlow::waitTitle (waits).startsWith ("Stopping the "));
            EXPECT_TRUE (text.contains ("Quit Anyway leaves now: "));
            EXPECT_EQ (text.contains ("changes to the reel"), unsaved);
        }

    int leftAtOnce = 0;
    flow = std::make_unique<QuitFlow> (
        *engine, [this] { return editor.get(); }, [this] { ++quits; },
        [&leftAtOnce] { ++leftAtOnce; });

    // A job that never lets go, whatever it is asked.
    auto hold = engine->holdForRender (Work::bounce);
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Stop and Quit")->triggerClick();
    const auto asked = juce::Time::getMillisecondCounter();
    runUntil ([this] { return flow->getWaitWindow() != nullptr; });

    auto* wait = flow->getWaitWindow();
    ASSERT_NE (wait, nullptr);
    EXPECT_EQ (wait->getName(), "Stopping the Bounce");
    QuitFlow::Waits waits;
    waits.stopping = Work::bounce;
    waits.unsaved = engine->hasUnsavedChanges();
    EXPECT_EQ (wait->getProperties()["bodyText"].toString(), QuitFlow::waitText (waits));
    auto* quitAnyway = findButton (*wait, "Quit Anyway");
    ASSERT_NE (quitAnyway, nullptr);
    EXPECT_FALSE (quitAnyway->isEnabled()) << "offered before the stop had its chance";

    flow->requestQuit();
    EXPECT_EQ (flow->getQuestion(), nullptr);
    EXPECT_EQ (flow->getWaitWindow(), wait);

    runUntil ([quitAnyway] { return quitAnyway->isEnabled(); });
    ASSERT_TRUE (quitAnyway->isEnabled()) << "never offered";
    EXPECT_GE (juce::Time::getMillisecondCounter() - asked,
               (juce::uint32) QuitFlow::quitAnywayDelayMs);
    EXPECT_EQ (quits + leftAtOnce, 0);

    quitAnyway->triggerClick();
    runUntil ([&leftAtOnce] { return leftAtOnce > 0; });
    EXPECT_EQ (leftAtOnce, 1);
    EXPECT_EQ (quits, 0) << "the ordinary quit would wait for the work";
    hold.release();
}

// Quit Anyway's way out removes the session lock and the unfinished file of
// a render that still writes, and ends with status 0 without waiting for
// anything else.
TEST_F (QuitFlowTest, LeavingAtOnceRemovesTheSessionLockAndUnfinishedRenders)
{
    const auto lock = folders.appData.getChildFile (BrevoxaAudioProcessor::sessionLockFileName);
    ASSERT_TRUE (lock.existsAsFile());
    const auto appData = folders.appData;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto mix = root / "mix.wav";
    RenderFile render (formats, mix, 48000.0, 512);
    ASSERT_TRUE (render.getResult().wasOk()) << render.getResult().getErrorMessage();
    const auto hiddenFiles = [this]
    { return root.get().getNumberOfChildFiles (juce::File::findFiles, ".*"); };
    ASSERT_EQ (hiddenFiles(), 1) << "the render has no unfinished file";

    EXPECT_EXIT (QuitFlow::leaveAtOnce (appData), testing::ExitedWithCode (0), "");
    EXPECT_FALSE (lock.existsAsFile());
    EXPECT_EQ (hiddenFiles(), 0) << "the unfinished file stayed beside the target";
    EXPECT_FALSE (mix.exists());
}
