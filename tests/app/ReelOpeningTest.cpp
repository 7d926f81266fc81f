/*
 * Exercises what happens when another reel is to be opened over the one on the machine, from the
 * question about unsaved work to the load in the window. The early tests call ReelOpenQuestion
 * directly and count how often its callback runs; the later ones build a MainWindow and load
 * through ReelInWindow, some by way of a HandedReelQueue. Questions, saves and most loads finish
 * on the message loop, so a test acts, runs the loop until a condition or a bound is met, and only
 * then checks the reel name, the alerts and the files.
 */
#include "app/HandedReelQueue.h"
#include "app/MainWindow.h"
#include "app/ReelInWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/MusicalTypingWindow.h"
#include "editor/ReelOpenQuestion.h"
#include "look/ToolWindow.h"
#include "panels/EmbeddedInstrumentKeyboard.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "taperoom/TapeRoomComponent.h"

#include <thread>

// Shared state for the tests: an engine with one track, a reel named "Other" already written, and
// a counter in place of a real opening. The engine's reel name is still "Other" when a test body
// starts, so a test that depends on the name sets its own first.
class ReelOpeningTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (1);
        prepare();
        // Set before a test builds a MainWindow, because the tests cast the window's content to
        // this editor type.
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });

        // The reel that is about to be opened.
        engine->setCurrentReelName ("Other");
        // The slot is written under the current reel name, which is why the name is set just
        // above. A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE (engine->writeReelSlot (0, nullptr, false).wasOk());
    }

    void TearDown() override
    {
        // Revoked before the base class tears down, so that a question still open cannot call back
        // into a fixture that is being dismantled. A test may have revoked it already, so a second
        // revoke has to be harmless.
        alive.revoke();
        EngineFixture::TearDown();
    }

    void ask()
    {
        // The callback only counts, so these tests see whether opening was allowed without loading
        // anything. It captures this, which is why the token from alive goes along with it.
        ReelOpenQuestion::askThenOpen (*engine, nullptr, alive.token(), [this] { ++opened; });
    }

    void answer (const juce::String& title, const juce::String& caption)
    {
        answerAlert (title, caption);
    }

    AliveGuard alive;
    // A count and not a flag, so that a callback run twice would show as 2. Tests that ask more
    // than once reset it where the next check needs a fresh start.
    int opened = 0;
    // The folder makeUnsavedReel returns; its existence shows whether the unsaved work was kept or
    // dropped.
    juce::File recovery;
};

TEST_F (ReelOpeningTest, OpensAtOnceUnlessANamedReelHasUnsavedWork)
{
    struct Case
    {
        const char* name;
        juce::String reel;
        bool dirty;
        int openedAtOnce;
    };

    // The order matters: the named and dirty case comes last because its question stays open and
    // is examined after the loop. An earlier question left open would upset the checks that expect
    // no alert.
    for (const auto& c : { Case{ "untitled and dirty", "Untitled", true, 1 },
                           Case{ "named and clean", "Session", false, 1 },
                           Case{ "named and dirty", "Session", true, 0 } })
    {
        SCOPED_TRACE (c.name);
        opened = 0;
        engine->setCurrentReelName (c.reel);
        engine->getTapeTrack (0)->setDirty (c.dirty);
        ask();
        EXPECT_EQ (opened, c.openedAtOnce);
        // Opening at once and asking exclude each other: a count of 1 goes with no alert, a count
        // of 0 with one.
        EXPECT_EQ (findAlert ("Open Reel") != nullptr, c.openedAtOnce == 0);
    }

    auto* question = findAlert ("Open Reel");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "Do you want to save changes to 'Session' before opening a new reel?");
    EXPECT_EQ (question->getNumButtons(), 3);

    // AlertWindow does not expose keyPressed publicly, so the call goes through the Component
    // base; being virtual, it still reaches the alert's own handler.
    static_cast<juce::Component*> (question)->keyPressed (
        juce::KeyPress (juce::KeyPress::escapeKey));
    // Dismissing a modal component delivers its result through the message loop, so the checks
    // would come too early without this.
    runMessageLoop (50);

    EXPECT_EQ (opened, 0);
    EXPECT_EQ (findAlert ("Open Reel"), nullptr);
    EXPECT_EQ (engine->getCurrentReelName(), "Session");
}

TEST_F (ReelOpeningTest, DontSaveAsksAgainBeforeDroppingTheRecoveryCopy)
{
    recovery = makeUnsavedReel ("Session");

    // First round: cancelling the second question must leave both the count and the recovery
    // folder untouched, which lets the next round start from the same state.
    ask();
    answer ("Open Reel", "Don't Save");
    answer ("Discard Changes?", "Cancel");
    EXPECT_EQ (opened, 0);
    EXPECT_TRUE (recovery.isDirectory());

    ask();
    answer ("Open Reel", "Don't Save");
    answer ("Discard Changes?", "Yes, Discard");
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (recovery.exists());
}

TEST_F (ReelOpeningTest, SaveWritesFirstAndAFailedSaveOpensNothing)
{
    // The save runs on its own thread: the other reel opens once it has ended.
    const auto settle = [this]
    {
        // Waits at most 400 rounds of 25 ms, about 10 seconds, and stops early on either outcome:
        // the reel opened or the failure notice appeared.
        for (int i = 0; i < 400 && opened == 0 && findAlert ("Save Failed") == nullptr; ++i)
            runMessageLoop (25);
    };

    recovery = makeUnsavedReel ("Session");
    ask();
    answer ("Open Reel", "Save");
    settle();
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (folders.library.getChildFile ("Session/settings.xml").existsAsFile());

    // Without this reset settle would return at once, as the first half left the count at 1, and
    // the check for 0 would fail.
    opened = 0;
    makeUnsavedReel ("Broken");
    // The reel's pointer file cannot be written: a folder is in its place.
    folders.library.getChildFile ("Broken/Broken.reel/keep").create();
    ask();
    answer ("Open Reel", "Save");
    settle();

    EXPECT_EQ (opened, 0);
    auto* notice = findAlert ("Save Failed");
    ASSERT_NE (notice, nullptr);
    const auto text = notice->getProperties()["bodyText"].toString();
    EXPECT_TRUE (text.contains ("\"Broken\"")) << text;
    EXPECT_TRUE (text.contains ("The other reel was not opened.")) << text;
    // The notice is never answered here, so it is deleted by hand and does not outlive the test.
    delete notice;
}

TEST_F (ReelOpeningTest, AnswersNeverReachAnOwnerThatIsGone)
{
    recovery = makeUnsavedReel ("Session");
    ask();
    // Revoked while the question is already showing, so the answer arrives after the owner has
    // gone. Neither the follow-up question nor the callback may come of it.
    alive.revoke();
    answer ("Open Reel", "Don't Save");
    EXPECT_EQ (findAlert ("Discard Changes?"), nullptr);
    EXPECT_EQ (opened, 0);
}

TEST_F (ReelOpeningTest, AWindowWithoutTapeRoomGetsTheReelAndAFreshEditor)
{
    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    // The window takes ownership of the plain component, which replaces its editor; false keeps
    // the window from resizing to it.
    window.setContentOwned (new juce::Component(), false);
    ASSERT_EQ (ReelInWindow::findTapeRoom (window.getContentComponent()), nullptr);

    ReelInWindow::load (window, *engine, "Other");

    // Checked without running the message loop: on this path the load has finished when the call
    // returns.
    EXPECT_EQ (engine->getCurrentReelName(), "Other");
    EXPECT_NE (dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent()), nullptr);
    window.clearContentComponent();
}

// A handed reel opens through the editor's own open whichever screen shows and
// however the reel on the machine was opened: from the tape room's LOAD TAPE
// (the room then lies hidden under the machine) or by an earlier hand-over.
TEST_F (ReelOpeningTest, AHandedReelOpensWhicheverScreenShows)
{
    // Writes two more reels beside "Other", so that each load below goes to a name the machine
    // does not already hold.
    for (const auto* name : { "Second", "Third" })
    {
        engine->setCurrentReelName (name);
        ASSERT_TRUE (engine->writeReelSlot (0, nullptr, false).wasOk());
    }

    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);
    auto* room = editor->getTapeRoom();
    ASSERT_NE (room, nullptr);
    ASSERT_TRUE (editor->isTapeRoomShowing());

    const auto loaded = [&]
    {
        // Bounded at 600 rounds of 50 ms, about 30 seconds. The extra round afterwards lets
        // messages posted at the end of a load run, and the flag is then read again for the
        // result.
        for (int i = 0; i < 600 && editor->isLoadingReel(); ++i)
            runMessageLoop (50);
        runMessageLoop (50);
        return ! editor->isLoadingReel();
    };

    // The user's LOAD TAPE on the listed reel.
    room->refreshTapeList();
    const auto row = room->getListedReels().indexOf ("Other");
    // indexOf gives -1 for a reel that is not listed, so the test stops here instead of selecting
    // a row that does not exist.
    ASSERT_GE (row, 0);
    room->getList().selectRow (row);
    room->getLoadButton().onClick();
    ASSERT_TRUE (loaded());
    ASSERT_EQ (engine->getCurrentReelName(), "Other");
    ASSERT_FALSE (editor->isTapeRoomShowing());

    struct Case
    {
        const char* name;
        juce::String handed, expected;
    };

    // Each case is named after what happened just before it: "Second" follows the LOAD TAPE above,
    // "Third" follows the hand-over of "Second". Swapping or removing cases changes what they
    // prove.
    for (const auto& c : { Case{ "after LOAD TAPE", "Second", "Second" },
                           Case{ "after a hand-over", "Third", "Third" } })
    {
        SCOPED_TRACE (c.name);
        ReelInWindow::load (window, *engine, c.handed);
        ASSERT_TRUE (loaded());
        // The same pointer as before: with a tape room present the reel loads into the existing
        // editor, unlike the window without one, which gets a new editor.
        EXPECT_EQ (window.getContentComponent(), editor);
        EXPECT_EQ (engine->getCurrentReelName(), c.expected);
        EXPECT_FALSE (editor->isTapeRoomShowing());

        if (auto* refused = findAlert ("Cannot Load Reel"))
        {
            ADD_FAILURE() << refused->getProperties()["bodyText"].toString();
            // Deleted so that a refusal from this case is not found again by the next case or by
            // the check for "Nowhere" below.
            delete refused;
        }
    }

    // A reel that went meanwhile is told, and the machine keeps its reel.
    ReelInWindow::load (window, *engine, "Nowhere");
    ASSERT_TRUE (loaded());
    EXPECT_EQ (engine->getCurrentReelName(), "Third");
    auto* notice = findAlert ("Cannot Load Reel");
    EXPECT_NE (notice, nullptr);
    // May be null, since the EXPECT above does not end the test; deleting null does nothing.
    delete notice;
    window.clearContentComponent();
}

// A reel handed over while a render reads the tracks from its thread (the
// render's modal window keeps out only the user's own loads) waits until the
// render has ended, then opens as usual; the render writes its whole range.
TEST_F (ReelOpeningTest, AHandedReelWaitsForARunningRender)
{
    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    HandedReelQueue handed ([&] { return ReelInWindow::isBusy (window, *engine); },
                            [&] (const juce::String& name)
                            { ReelInWindow::load (window, *engine, name); });

    // Taken before the thread starts and then moved into it, so the hold is already in force when
    // the reel is handed over.
    auto hold = engine->holdForRender();
    ASSERT_TRUE (hold);
    const auto file = root / "mix.wav";
    // goOn is a manual-reset event: once signalled it stays so, and later progress calls pass
    // straight through. An auto-reset event would let only one call through and block the next.
    juce::WaitableEvent rendering, goOn{ true };
    // Starts as a failure, so only a render that really finished can turn it into success.
    auto result = juce::Result::fail ("not rendered");

    std::thread renderer (
        [&, e = engine.get(), h = std::move (hold)]() mutable
        {
            result = e->renderOfflineMixdown (
                file, 0.0, 4.0,
                [&] (float)
                {
                    rendering.signal();
                    return goOn.wait (60000);
                },
                {}, false);
            // Released only after the mixdown has returned, so the hold covers the whole render.
            h.release();
        });

    // The progress callback signals this and then blocks on goOn, so from here on the render is
    // known to be under way and cannot finish before the test allows it.
    ASSERT_TRUE (rendering.wait (60000));
    handed.add ("Other", 0);
    runMessageLoop (20 * HandedReelQueue::pollMs);
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled") << "loaded while the render ran";
    EXPECT_EQ (handed.size(), 1);

    goOn.signal();
    renderer.join();
    // The render thread writes result, so it is read only after the join.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);

    // Both conditions are needed, because an empty queue alone does not say that the load it
    // started has ended.
    for (int i = 0; i < 600 && (handed.size() > 0 || editor->isLoadingReel()); ++i)
        runMessageLoop (50);

    EXPECT_EQ (handed.size(), 0);
    EXPECT_EQ (engine->getCurrentReelName(), "Other");

    // The released stream passes to createReaderFor, which hands it to the reader or, because of
    // the true, deletes it if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // Four seconds were asked for, so at 48000 Hz, for instance, the file must hold 192000
    // samples.
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (4.0 * reader->sampleRate));
    window.clearContentComponent();
}

// Reels handed over together open one after another, each once the one
// before has loaded, in the order they came, a reel handed again while it
// waits only once; none opens while a modal window is up.
TEST_F (ReelOpeningTest, HandedReelsOpenOneAfterAnother)
{
    engine->setCurrentReelName ("Second");
    ASSERT_TRUE (engine->writeReelSlot (0, nullptr, false).wasOk());
    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    juce::StringArray openedNames;
    HandedReelQueue handed ([&] { return ReelInWindow::isBusy (window, *engine); },
                            [&] (const juce::String& name)
                            {
                                // Recorded before the load, so the list shows the order in which
                                // the queue let reels go, whatever each load then does.
                                openedNames.add (name);
                                ReelInWindow::load (window, *engine, name);
                            });

    juce::Component modal;
    // Stands in for any modal window: with it up, ten polling intervals must pass without an
    // opening, and the queue can move on only after exitModalState.
    modal.enterModalState (false);
    handed.add ("Other", 0);
    handed.add ("Second", 0);
    // Opened twice from the file manager while it waits: it opens once.
    handed.add ("Other", 0);
    runMessageLoop (10 * HandedReelQueue::pollMs);
    EXPECT_TRUE (openedNames.isEmpty());
    modal.exitModalState (0);

    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);

    for (int i = 0; i < 600 && (handed.size() > 0 || editor->isLoadingReel()); ++i)
        runMessageLoop (50);

    // Three hand-overs give two openings: the second "Other" merges with the one still waiting and
    // does not move it behind "Second".
    EXPECT_EQ (openedNames.joinIntoString (", "), "Other, Second");
    EXPECT_EQ (engine->getCurrentReelName(), "Second");
    window.clearContentComponent();
}

// A keyboard's "Lock Keyboard Focus" makes its window modal, but it is no work
// on the machine: a reel opened from the file manager meanwhile opens, after
// the question about the unsaved reel on the machine, and only once although
// it was handed over twice.
TEST_F (ReelOpeningTest, AHandedReelOpensWhileAKeyboardHoldsTheFocus)
{
    // What the test needs from either kind of keyboard: how to tear it down, the lock button to
    // click, and the component that becomes modal.
    struct Keyboard
    {
        std::function<void()> close;
        juce::Button* lock = nullptr;
        juce::Component* window = nullptr;
    };

    struct Case
    {
        const char* name;
        std::function<Keyboard()> open;
    };

    const Case cases[] = {
        { "musical typing window",
          [this]
          {
              // A SafePointer turns null if the window is deleted elsewhere, in which case close
              // deletes nothing.
              juce::Component::SafePointer<MusicalTypingWindow> w (
                  new MusicalTypingWindow (*engine));
              return Keyboard{ [w] { delete w.getComponent(); }, &w->focusLockButton, w };
          } },
        { "keyboard embedded in an instrument's window",
          [this]
          {
              // Shared pointers, because std::function needs a copyable closure and the window
              // does not own its content. The closure keeps both alive after this function
              // returns; close then drops the keyboard before the window that shows it.
              auto window = std::make_shared<ToolWindow> ("Instrument", juce::Colours::black);
              auto keys = std::make_shared<EmbeddedInstrumentKeyboard> (*engine, nullptr);
              keys->setSize (800, 120);
              window->setContentNonOwned (keys.get(), true);
              window->addToDesktop();
              window->setVisible (true);
              return Keyboard{ [window, keys]() mutable
                               {
                                   keys.reset();
                                   window.reset();
                               },
                               &keys->focusLockButton, window.get() };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeUnsavedReel ("Session");
        MainWindow window ("Tamberlo", *engine);
        auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
        ASSERT_NE (editor, nullptr);
        juce::StringArray openedNames;
        HandedReelQueue handed ([&] { return ReelInWindow::isBusy (window, *engine); },
                                [&] (const juce::String& name)
                                {
                                    openedNames.add (name);
                                    // The name is captured by value because the answer comes after
                                    // this callback has returned. The queue counts the reel as let
                                    // go as soon as the question is asked.
                                    ReelOpenQuestion::askThenOpen (
                                        *engine, nullptr, alive.token(),
                                        [&window, this, name]
                                        { ReelInWindow::load (window, *engine, name); });
                                });

        // The lock is the run's: it must not stay on for the tests after this one.
        const std::unique_ptr<Keyboard, std::function<void (Keyboard*)>> shownKeyboard (
            new Keyboard (c.open()),
            [] (Keyboard* k)
            {
                // Sent synchronously, so the button's listeners have run before close destroys the
                // window. As this is a deleter, it also runs when an ASSERT or the continue below
                // leaves the loop body early.
                if (k->lock->getToggleState())
                    k->lock->setToggleState (false, juce::sendNotificationSync);
                k->close();
                delete k;
            });
        auto& keyboard = *shownKeyboard;

        const auto waitFor = [] (const std::function<bool()>& done)
        {
            for (int i = 0; i < 600 && ! done(); ++i)
                runMessageLoop (50);
            return done();
        };

        keyboard.lock->triggerClick();
        // triggerClick only posts the click, so the lock takes hold some rounds later. Passing
        // false accepts the window as modal even when another modal component lies in front of it.
        ASSERT_TRUE (waitFor ([&] { return keyboard.window->isCurrentlyModal (false); }));

        handed.add ("Other", 0);
        handed.add ("Other", 0);
        if (! waitFor ([] { return findAlert ("Open Reel") != nullptr; }))
        {
            ADD_FAILURE() << "the handed reel still waits while the lock is on";
            window.clearContentComponent();
            // Goes on to the next keyboard instead of ending the test, so one failing kind does
            // not hide the result of the other.
            continue;
        }

        // The save runs on its own thread; the handed reel opens once it has ended.
        answerAlert ("Open Reel", "Save");
        // The result is ignored on purpose: after a timeout the separate checks below tell which
        // part did not happen.
        waitFor (
            [&]
            {
                return engine->getCurrentReelName() == "Other" && handed.size() == 0
                       && ! editor->isLoadingReel();
            });

        EXPECT_EQ (openedNames.joinIntoString (", "), "Other");
        EXPECT_EQ (engine->getCurrentReelName(), "Other");
        EXPECT_TRUE (folders.library.getChildFile ("Session/settings.xml").existsAsFile());
        // Still modal at the end, which shows that the reel opened under the lock and not because
        // the lock had been lost.
        EXPECT_TRUE (keyboard.window->isCurrentlyModal (false)) << "the lock let go";
        window.clearContentComponent();
    }
}
