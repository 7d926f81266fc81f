/*
 * Drives the editor's reel handling from start to finish against a real engine and a library
 * folder on disk: loading, crash recovery, saving, ejecting, and the feedback and manual menu
 * entries. A typical test writes a reel through the engine, creates the editor, triggers an action
 * by button, menu number or direct call, answers the alert it raises, then pumps the message loop
 * until the result shows. Results are read from the engine's reel name, the button caption, the
 * visible page and the files. Loads and saves finish later than the call that starts them, so
 * their outcome has to be waited for, and the editor has to be destroyed before the device
 * manager.
 */
#include "DialogTestSupport.h"

#include "editor/FeedbackReport.h"
#include "editor/ReelLoadThread.h"
#include "editor/ReelOpenQuestion.h"
#include "editor/SaveReelThread.h"
#include "engine/AliveGuard.h"
#include "engine/EngineNotices.h"
#include "reels/ReelFiles.h"
#include "support/FileSizeLimit.h"
#include "support/HeldSave.h"
#include "support/TestAudioDeviceType.h"
#include "support/TextRuns.h"

#include <atomic>
#include <chrono>
#include <thread>

// Adds reel files, a fake audio device and a table of save routes to the dialog fixture. The save
// tests share one editor across all rows of that table, so state left by one row has to be cleared
// before the next.
class EditorReelsTest : public EditorDialogTest
{
protected:
    void TearDown() override
    {
        // Order matters here: open alerts go first, then the editor, and only then the device
        // manager that the engine was using.
        closeEveryAlert();
        editor.reset();
        // The engine was handed a plain pointer to the manager, so it has to let go of it before
        // the manager is destroyed.
        engine->setAudioDeviceManager (nullptr);
        manager.reset();
        EditorDialogTest::TearDown();
    }

    juce::File library() const { return folders.library; }

    /** A reel on disk with `tracks` tracks, written by the engine itself. */
    void writeReel (const juce::String& name, int tracks = 1, int slot = 0)
    {
        engine->createTapeTracks (tracks);
        prepare();
        // writeReelSlot takes no reel name, so the reel is written under the engine's current
        // name. That name is swapped for the write and put back, and the machine still shows the
        // reel it had before.
        const auto before = engine->getCurrentReelName();
        engine->setCurrentReelName (name);
        // A failed ASSERT ends only this helper, not the test that called it; the test is marked
        // as failed but carries on.
        ASSERT_TRUE (engine->writeReelSlot (slot, nullptr, false).wasOk());
        engine->setCurrentReelName (before);
    }

    /** The recovery copy's settings file `secondsNewer` than the reel's own. */
    void ageRecovery (const juce::String& name, int secondsNewer)
    {
        const auto folder = library().getChildFile (name);
        const auto own = folder.getChildFile ("settings.xml");
        const auto recovery = folder.getChildFile ("Recovery").getChildFile ("settings.xml");
        // Both times are counted from one fixed moment, so the comparison doesn't depend on how
        // fast the files were written. Months count from zero here, so this is noon on 1 January.
        // With secondsNewer at -60 the recovery copy is dated 11:59 and counts as older; with 60
        // it is dated 12:01. Both settings files must already exist.
        const auto base = juce::Time (2026, 0, 1, 12, 0);
        ASSERT_TRUE (own.setLastModificationTime (base));
        ASSERT_TRUE (
            recovery.setLastModificationTime (base + juce::RelativeTime::seconds (secondsNewer)));
    }

    /** The editor on the tape room over a device running at `rateHz`. */
    BrevoxaAudioProcessorEditor& roomOverDevice (double rateHz)
    {
        // One input and two outputs: the single input is what the microphone question is about,
        // and tests count the active input bits to see whether it was kept.
        TestAudioDeviceType::Shape deviceShape;
        deviceShape.inputNames = { "Mic" };
        deviceShape.outputNames = { "Left", "Right" };
        deviceShape.sampleRate = rateHz;
        manager = TestAudioDeviceType::makeManager (deviceShape, 1, 3);
        engine->setAudioDeviceManager (manager.get());

        auto& e = makeEditor();
        // "Untitled" is the name the engine carries when no reel is on the machine. Starting from
        // it lets a test tell a finished load from one that never happened.
        engine->setCurrentReelName ("Untitled");
        e.showTapeRoom();
        return e;
    }

    /** A way the user saves, and what waits for it. */
    struct SaveKind
    {
        const char* name;
        std::function<void()> start;    // as the user does it
        std::function<bool()> followed; // what waits for the save has happened
        // Null when the save starts without asking. Otherwise it is the alert's title, used to
        // check that the alert has gone by the time the write is running.
        const char* question;           // the question it answers, if any
        const char* status;             // the progress window's first line
        const char* reel;               // the reel the save writes
        const char* stops;              // what a failure says it stopped
    };

    // The rows hold lambdas that refer to the editor and to this fixture, so the table may be used
    // only while that editor lives. The text fields point at string literals and stay valid after
    // the return.
    std::vector<SaveKind> saveKinds (BrevoxaAudioProcessorEditor& e)
    {
        // Shared by the rows that save the open reel under its own name into its normal place;
        // Save As and Save State have their own wording.
        const auto own = "Writing \"Session\" into your reels library.";

        return {
            { "SAVE REEL", [&e] { click (e.saveButton); },
              [&e] { return e.saveButton.getButtonText() == "SAVED!"; }, nullptr, own, "Session",
              "" },
            { "Save As",
              [&e]
              {
                  e.performMenuAction (5, -1);
                  type ("Save As...", "newName", "Mix B");
                  answer ("Save As...", "Save");
              },
              [&e] { return e.getTapeRoom()->getListedReels().contains ("Mix B"); }, "Save As...",
              "Writing the reel as \"Mix B\" into your reels library.", "Mix B", "" },
            { "Save State",
              [&e]
              {
                  e.performMenuAction (13, -1);
                  answer ("Save to Slot 3?", "Save State");
              },
              [this] { return notices.contains ("State Saved"); }, "Save to Slot 3?",
              "Writing the mix of \"Session\" to Slot 3.", "Session", "" },
            { "Save & Eject",
              [&e]
              {
                  click (e.ejectButton);
                  answer ("Eject Reel", "Save & Eject");
              },
              [&e] { return e.isTapeRoomShowing(); }, "Eject Reel", own, "Session",
              "The reel stays on the machine." },
            { "Save before opening another reel",
              [this, &e]
              {
                  // Asked directly instead of through the tape room, with a counter in place of
                  // the opening itself, so no second reel is needed on disk.
                  ReelOpenQuestion::askThenOpen (*engine, &e.getCurrentLook(), alive.token(),
                                                 [this] { ++ranAfterSave; });
                  answer ("Open Reel", "Save");
              },
              [this] { return ranAfterSave > 0; }, "Open Reel", own, "Session",
              "The other reel was not opened." },
            { "Save before the tape room's work",
              [this, &e] { e.saveBeforeReelOperation ("Session", [this] { ++ranAfterSave; }); },
              [this] { return ranAfterSave > 0; }, nullptr, own, "Session",
              "Nothing was done with the reel in the tape room." },
        };
    }

    /** The named reel with unsaved work on the machine, nothing of a save before left. */
    void resetForSave (BrevoxaAudioProcessorEditor& e)
    {
        // Set again for each row because a row can change it: Save & Eject, for one, leaves the
        // machine on "Untitled".
        engine->setCurrentReelName ("Session");
        // Without unsaved work the eject question is skipped, and that row would have no alert to
        // answer.
        engine->getTapeTrack (0)->setDirty (true);
        // Save & Eject is recognised by the tape room showing, so the machine page must be in
        // front before it starts.
        e.showMachine();
        // A "SAVED!" left by an earlier row would make the first row's condition true before its
        // save had begun.
        e.saveButton.setButtonText ("SAVE REEL");
        notices.clear();
        ranAfterSave = 0;
        // Save As is recognised by "Mix B" being listed. The folder has to go before the list is
        // refreshed, or the old entry would stay and count as success.
        library().getChildFile ("Mix B").deleteRecursively();
        e.getTapeRoom()->refreshTapeList();
    }

    // Owned here while the engine holds only a plain pointer. Any code that resets it must first
    // call setAudioDeviceManager with null.
    std::unique_ptr<juce::AudioDeviceManager> manager;
    AliveGuard alive;
    // Raised by the two save routes whose continuation has no visible effect of its own; above
    // zero means the continuation ran.
    int ranAfterSave = 0;
};

//==============================================================================
TEST_F (EditorReelsTest, OnlyALowRateDeviceAsksAboutTheMicrophone)
{
    // asks states whether the microphone question should appear at that device rate.
    struct Case
    {
        const char* name;
        double rateHz;
        bool asks;
    };

    // The two low rates must ask and 44.1 kHz must not, so the limit lies somewhere above 24 kHz
    // and no higher than 44.1 kHz.
    for (const auto& c : { Case{ "16 kHz", 16000.0, true }, Case{ "24 kHz", 24000.0, true },
                           Case{ "44.1 kHz", 44100.0, false } })
    {
        SCOPED_TRACE (c.name);
        writeReel ("Song");
        auto& e = roomOverDevice (c.rateHz);

        e.openReelFromTapeRoom ("Song");
        // This has to hold in the asking cases too: the load waits for the answer, so none is
        // running while the question is up.
        ASSERT_TRUE (loadEnded (e));

        auto* question = findAlert ("Bluetooth Audio");
        ASSERT_EQ (question != nullptr, c.asks);
        // While the question stands the tape room stays in front; without a question the load has
        // already switched to the machine.
        EXPECT_EQ (e.isTapeRoomShowing(), c.asks);

        if (question != nullptr)
        {
            // Each button is listed with its key: R for Return, E for Escape and a dash for
            // neither. Here Return disables the microphone and Escape keeps it.
            EXPECT_EQ (buttonsOf (*question), "Disable Mic (48kHz)/R, Keep Mic (24kHz)/E");
            EXPECT_EQ (bodyOf (*question),
                       "Bluetooth headset detected.\n\nThe system restricts Bluetooth microphones "
                       "to low-quality 24kHz.\n\nWould you like to automatically disable the "
                       "microphone to mix in high-quality 48kHz?");

            // Keeping the microphone goes on at once, the device unchanged.
            press ("Bluetooth Audio", juce::KeyPress::escapeKey);
            ASSERT_TRUE (loadEnded (e));
            EXPECT_FALSE (e.isTapeRoomShowing());
            EXPECT_EQ (
                manager->getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(),
                1);
        }

        EXPECT_EQ (engine->getCurrentReelName(), "Song");
        // The same order as in TearDown, done on each pass because roomOverDevice makes a new
        // manager every time.
        editor.reset();
        engine->setAudioDeviceManager (nullptr);
        manager.reset();
    }
}

TEST_F (EditorReelsTest, DisablingTheMicrophoneSwitchesTheDeviceThenLoads)
{
    writeReel ("Song");
    auto& e = roomOverDevice (16000.0);

    e.openReelFromTapeRoom ("Song");
    answer ("Bluetooth Audio", "Disable Mic (48kHz)");

    // The device setup is checked straight after the answer, while the load is waited for below:
    // the switch comes first and the reel follows.
    EXPECT_EQ (manager->getAudioDeviceSetup().inputChannels.countNumberOfSetBits(), 0);
    EXPECT_TRUE (manager->getAudioDeviceSetup().inputDeviceName.isEmpty());
    EXPECT_TRUE (waitFor ([&e] { return ! e.isTapeRoomShowing(); }));
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
}

TEST_F (EditorReelsTest, TheDeviceSwitchContinuationOutlivesNoEditor)
{
    writeReel ("Song");
    auto& e = roomOverDevice (16000.0);
    e.openReelFromTapeRoom ("Song");
    answer ("Bluetooth Audio", "Disable Mic (48kHz)");

    // Destroyed between the device switch and the load that should follow it, which is the moment
    // when a continuation could still reach for the editor.
    editor.reset();
    // The loop has to run here, or a pending continuation would get no chance to fire and the
    // check below would prove nothing.
    runMessageLoop (700);

    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
}

TEST_F (EditorReelsTest, RecoveryIsOfferedOnlyForANewerCopy)
{
    writeReel ("Song");
    // Slot 0 holds the reel's own files and the recovery slot a second copy in its Recovery
    // folder. Both must be on disk before ageRecovery can date them.
    writeReel ("Song", 1, BrevoxaAudioProcessor::recoverySlot);
    auto& e = makeEditor();
    engine->setCurrentReelName ("Untitled");

    // The recovery copy is dated a minute before the reel's own file, so opening the reel must
    // load it without a question.
    ageRecovery ("Song", -60);
    e.showTapeRoom();
    e.openReelFromTapeRoom ("Song");
    ASSERT_TRUE (loadEnded (e));
    EXPECT_EQ (findAlert ("Crash Recovery"), nullptr);
    EXPECT_EQ (engine->getCurrentReelName(), "Song");

    // Loading the reel's own files dropped that copy; a newer one comes back.
    engine->ejectReel();
    writeReel ("Song", 1, BrevoxaAudioProcessor::recoverySlot);
    // Writing the copy gave its file a fresh time, so the dates have to be set again, this time
    // with the copy a minute newer.
    ageRecovery ("Song", 60);
    e.showTapeRoom();
    e.openReelFromTapeRoom ("Song");
    auto* offer = findAlert ("Crash Recovery");
    ASSERT_NE (offer, nullptr);
    EXPECT_EQ (bodyOf (*offer), "An auto-saved version of 'Song' was found from a previous "
                                "session.\n\nIt may contain unsaved audio from a crash.\nRecover "
                                "this version?");
    // Recover is on Return, while Discard has no key at all, so a stray key press can't choose it.
    EXPECT_EQ (buttonsOf (*offer), "Recover/R, Discard/-");

    answer ("Crash Recovery", "Recover");
    ASSERT_TRUE (loadEnded (e));
    // A recovered reel gets a suffix on its name, and the save button later uses this state to ask
    // where the work should go.
    EXPECT_EQ (engine->getCurrentReelName(), "Song (Recovered)");
    EXPECT_FALSE (e.isTapeRoomShowing());
}

TEST_F (EditorReelsTest, DiscardThenCancelKeepsTheRecoveryCopyAndLoadsNothing)
{
    writeReel ("Song");
    writeReel ("Song", 1, BrevoxaAudioProcessor::recoverySlot);
    ageRecovery ("Song", 60);
    const auto recovery = library().getChildFile ("Song").getChildFile ("Recovery");
    auto& e = makeEditor();
    engine->setCurrentReelName ("Untitled");
    e.showTapeRoom();

    e.openReelFromTapeRoom ("Song");
    answer ("Crash Recovery", "Discard");
    auto* confirm = findAlert ("Discard Unsaved Work?");
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (bodyOf (*confirm),
               "Are you sure?\nThis will permanently delete your unsaved crash data.");
    EXPECT_EQ (buttonsOf (*confirm), "Yes, Discard/R, Cancel/E");
    answer ("Discard Unsaved Work?", "Cancel");

    // Cancelling the confirmation drops the opening as well as the deletion: the copy stays, the
    // tape room stays and no reel is loaded.
    EXPECT_TRUE (recovery.isDirectory());
    EXPECT_TRUE (e.isTapeRoomShowing());
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");

    // The cancelled round left nothing behind, so the same questions come again. Confirming now
    // deletes the Recovery folder and loads the reel's own files, so the name carries no
    // "(Recovered)" suffix.
    e.openReelFromTapeRoom ("Song");
    answer ("Crash Recovery", "Discard");
    answer ("Discard Unsaved Work?", "Yes, Discard");
    ASSERT_TRUE (loadEnded (e));
    EXPECT_FALSE (recovery.exists());
    EXPECT_EQ (engine->getCurrentReelName(), "Song");

    // The next opening asks nothing.
    engine->ejectReel();
    e.openReelFromTapeRoom ("Song");
    ASSERT_TRUE (loadEnded (e));
    EXPECT_EQ (findAlert ("Crash Recovery"), nullptr);
}

TEST_F (EditorReelsTest, AReelOfMoreThanEightTracksShowsItsPageButton)
{
    // Eight tracks just fill one page and sixteen need two, so the button is hidden for the first
    // and visible for the second.
    for (const auto tracks : { 8, 16 })
    {
        SCOPED_TRACE (tracks);
        writeReel ("Song", tracks);
        auto& e = makeEditor (tracks);
        engine->setCurrentReelName ("Untitled");
        e.showTapeRoom();

        e.loadReelIntoEditor ("Song", 0);
        ASSERT_TRUE (loadEnded (e));

        EXPECT_EQ (e.pageTracksButton.isVisible(), tracks > 8);
        // The caption and offset must describe the first page in both cases, even when the button
        // is hidden.
        EXPECT_EQ (e.pageTracksButton.getButtonText(), "TRACKS 1-8");
        EXPECT_EQ (e.getTrackPageOffset(), 0);
        editor.reset();
    }
}

TEST_F (EditorReelsTest, ALoadKeepsTheWaveformTrackOnTheReel)
{
    writeReel ("Eight", 8);
    auto& e = makeEditor (24);
    // Track indices start at zero, so 20 is valid on a machine of 24 tracks but past the end of
    // the reel about to be loaded.
    engine->setWaveformTrack (20);

    e.loadReelIntoEditor ("Eight", 0);
    ASSERT_TRUE (loadEnded (e));

    EXPECT_EQ (engine->getNumTapeTracks(), 8);
    // With eight tracks the indices run from 0 to 7, so a choice of 20 is pulled back to 7, the
    // last track there is.
    EXPECT_EQ (engine->getWaveformTrack(), 7);
    EXPECT_NE (engine->getTape().getTrack (engine->getWaveformTrack()), nullptr);
}

TEST_F (EditorReelsTest, OnlyASlowReadShowsTheProgressWindowAndTheReelLoadsInTheEnd)
{
    struct Case
    {
        const char* name;
        bool slow;   // the read waits until the test has seen the window
        bool cancel; // the window's Cancel ends it
    };

    const Case cases[] = {
        { "a quick read", false, false },
        { "a slow read", true, false },
        { "a slow read cancelled", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeReel ("Song", 2);
        auto& e = makeEditor();
        engine->setCurrentReelName ("Untitled");
        e.showTapeRoom();

        // The quick case starts released, so its read is never held; the slow cases wait until the
        // test sets this or cancels.
        std::atomic<bool> release{ ! c.slow };
        // A loaded machine can make even the quick read slower than the window's delay.
        std::atomic<juce::uint32> readTookMs{ 0 };
        // Taken before the load is started, so the measured time also covers starting the read and
        // not just the reading itself.
        const auto began = juce::Time::getMillisecondCounter();
        // Wraps the real read. It runs apart from the test's own code, so what the two share is
        // atomic.
        e.reelReadForTests = [&release, &readTookMs, began] (
                                 PendingReelLoad& load, const ReelFiles::ReadProgress& progress)
        {
            // The stop check matters in the cancelled case, where release is never set: without it
            // the loop would spin for ever and the load could not end.
            while (! release && ! progress.shouldStop())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            const auto whole = load.read (progress);
            readTookMs = juce::Time::getMillisecondCounter() - began;
            return whole;
        };

        e.loadReelIntoEditor ("Song", 0);
        // Fetched once and still used after the load has ended, so the test relies on the editor
        // keeping this object beyond the end of the load.
        auto* load = e.getReelLoad();
        ASSERT_NE (load, nullptr);
        bool shown = false;

        if (c.slow)
        {
            // The read is held until the test lets it go, so the window can't come and go unseen.
            ASSERT_TRUE (waitFor ([load] { return load->isProgressShowing(); }));
            shown = true;
            // Nothing of the reel is the engine's before the read is done.
            EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
            EXPECT_TRUE (e.isLoadingReel());
            auto* cancel = findButton (*load->getProgressWindow(), "Cancel");
            ASSERT_NE (cancel, nullptr);

            if (c.cancel)
                cancel->triggerClick();
            else
                release = true;
        }

        ASSERT_TRUE (waitFor (
            [&]
            {
                // Checked on each poll and kept once true, so a window that shows and closes again
                // before the load ends still counts.
                shown = shown || load->isProgressShowing();
                return ! e.isLoadingReel();
            }));

        if (c.slow)
        {
            EXPECT_TRUE (shown);
        }
        else if (readTookMs < (juce::uint32) ReelLoadThread::showAfterMs - 100)
        {
            EXPECT_FALSE (shown) << "the read took " << readTookMs.load() << " ms";
        }
        EXPECT_FALSE (load->isProgressShowing());
        // A cancelled load leaves the engine as it was, with no reel and the tape room in front;
        // the other two end with the reel on the machine.
        EXPECT_EQ (engine->getCurrentReelName(), c.cancel ? "Untitled" : "Song");
        EXPECT_EQ (e.isTapeRoomShowing(), c.cancel);
        // Whichever way the load ends, the engine must be running again afterwards.
        EXPECT_FALSE (engine->isSuspended());
        // The read hook refers to variables of this pass, so the editor that holds it must go
        // before they do.
        editor.reset();
    }
}

TEST_F (EditorReelsTest, WithoutADeviceTheKeysSayWhyInsteadOfPretendingToPlay)
{
    // A manager that has not been initialised has no current device, which is the state under
    // test.
    manager = std::make_unique<juce::AudioDeviceManager>();
    engine->setAudioDeviceManager (manager.get());
    auto& e = makeEditor();

    // Inside this loop the name press means the action being tried and hides the fixture's press
    // helper.
    for (const auto& press :
         std::initializer_list<std::function<void()>>{
             [&] { e.playClicked(); }, [&] { e.recordClicked(); },
             [&] { e.windButtonClicked (BrevoxaAudioProcessor::rewinding); } })
    {
        // Cleared for each key so that the comparison below demands exactly one notice from that
        // key, not one left by the key before.
        notices.clear();
        press();
        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
        EXPECT_EQ (notices, juce::StringArray ("No Audio Device"));
    }
}

TEST_F (EditorReelsTest, WithoutADeviceALoadNamesNoRate)
{
    // Keeps the title and text of each notice the engine raises, so the test can search the
    // wording.
    struct Recorder : EngineNotices
    {
        void showNotice (const juce::String& title, const juce::String& text) override
        {
            texts.add (title + ": " + text);
        }
        juce::StringArray texts;
    } recorder;

    writeReel ("Song", 1);
    engine->setCurrentReelName ("Untitled");
    // Comes after writeReel, which calls prepare(); from here on the test's own steps prepare
    // nothing before the load.
    createEngine();
    engine->setNotices (&recorder);
    manager = std::make_unique<juce::AudioDeviceManager>();
    engine->setAudioDeviceManager (manager.get());

    EXPECT_TRUE (engine->loadReel ("Song", 0).wasOk());
    // Gives notices that were posted to the message thread a chance to arrive before the texts are
    // searched.
    runMessageLoop (20);
    EXPECT_FALSE (recorder.texts.joinIntoString ("\n").contains ("0.0 kHz"))
        << recorder.texts.joinIntoString ("\n");
    EXPECT_FALSE (recorder.texts.joinIntoString ("\n").contains ("Sample Rate Mismatch"));
    // The recorder is a local of this test while the engine lives on until TearDown, so the engine
    // must drop its pointer first.
    engine->setNotices (nullptr);
}

TEST_F (EditorReelsTest, SaveBeforeReelOperationSavesOnlyTheOpenReel)
{
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setDirty (true);
    int ran = 0;

    // "Other" is not the reel on the machine, so there is nothing to save: the continuation runs
    // within the call, and the unsaved reel is left unwritten.
    e.saveBeforeReelOperation ("Other", [&ran] { ++ran; });
    EXPECT_EQ (ran, 1);
    EXPECT_FALSE (library().getChildFile ("Session").exists());

    e.saveBeforeReelOperation ("Session", [&ran] { ++ran; });
    // This time the open reel is saved first, so the continuation comes later and has to be waited
    // for; it brings the count to 2.
    ASSERT_TRUE (waitFor ([&ran] { return ran == 2; }));
    EXPECT_TRUE (library().getChildFile ("Session").getChildFile ("settings.xml").existsAsFile());
    EXPECT_FALSE (engine->hasUnsavedChanges());
}

//==============================================================================
// Every save the user starts runs behind the same progress window, with the
// message thread free, and what waits for it goes on only once it ended well.

TEST_F (EditorReelsTest, EverySaveLeavesTheMessageThreadFreeAndWhatFollowsWaitsForIt)
{
    auto& e = makeEditor (1, true);

    for (const auto& kind : saveKinds (e))
    {
        SCOPED_TRACE (kind.name);
        resetForSave (e);

        // Must exist before the save starts, or the write could be over before there was anything
        // to hold it.
        HeldSave held;
        kind.start();
        ASSERT_TRUE (held.waitForWrite (HeldSave::holdBoundMs));
        EXPECT_FALSE (held.wroteOnMessageThread());

        // The write is held: timers and posted work go on meanwhile.
        auto posted = std::make_shared<int> (0);
        juce::MessageManager::callAsync ([posted] { ++*posted; });
        EXPECT_TRUE (waitFor ([posted] { return *posted == 1; }));

        auto* progress = findProgressWindow ("Saving Reel...");
        ASSERT_NE (progress, nullptr);
        const TextRuns drawn (*progress);
        EXPECT_TRUE (drawn.spells (kind.status));
        EXPECT_TRUE (drawn.spells ("The machine waits until every track is safely on the disk."));

        if (kind.question != nullptr)
            EXPECT_EQ (findAlert (kind.question), nullptr) << "the question stayed on screen";

        // The write is still held at this point, so any sign of the continuation means it did not
        // wait for the save.
        EXPECT_FALSE (kind.followed()) << "went on before the save ended";

        // Lets the held write finish; from here the continuation should run and the progress
        // window should close.
        held.open();
        EXPECT_TRUE (waitFor (kind.followed));
        EXPECT_TRUE (waitFor ([] { return findProgressWindow ("Saving Reel...") == nullptr; }));
        EXPECT_EQ (findAlert ("Save Failed"), nullptr);
    }
}

TEST_F (EditorReelsTest, AFailedSaveStopsWhatWaitsForItAndSaysWhy)
{
    auto& e = makeEditor (1, true);

    for (const auto& kind : saveKinds (e))
    {
        SCOPED_TRACE (kind.name);
        resetForSave (e);

        {
            // A disk that is full once the first file passes a few kilobytes.
            const FileSizeLimit full (4096);
            kind.start();
            // The wait stays inside the braces because the limit ends with them: a save still
            // writing by then could succeed after all.
            ASSERT_TRUE (waitFor ([] { return findAlert ("Save Failed") != nullptr; }));
        }

        const auto text = bodyOf (*findAlert ("Save Failed"));
        EXPECT_TRUE (text.contains ("\"" + juce::String (kind.reel) + "\"")) << text;
        EXPECT_TRUE (text.contains ("File too large")) << text;
        EXPECT_TRUE (text.contains (library().getFullPathName())) << text;
        // The message may name the library, as checked above, but not the staging name, which
        // means nothing to the user.
        EXPECT_FALSE (text.contains (ReelFiles::stagingPrefix)) << text;
        EXPECT_TRUE (text.contains (kind.stops)) << text;
        EXPECT_FALSE (kind.followed());
        answer ("Save Failed", "OK");
        // Checked again because closing the alert runs code of its own, and the continuation must
        // not slip through there either.
        EXPECT_FALSE (kind.followed());
    }
}

//==============================================================================
TEST_F (EditorReelsTest, SaveReelSaysWhyItCannotSave)
{
    auto& e = makeEditor();

    engine->setCurrentReelName ("Untitled");
    click (e.saveButton);
    // With no reel on the machine the caption alone gives the reason; a read-only reel, below,
    // changes the caption and raises an alert as well.
    EXPECT_EQ (e.saveButton.getButtonText(), "NO TAPE!");
    EXPECT_EQ (findAlert ("Read Only Mode"), nullptr);

    engine->setCurrentReelName ("Session");
    engine->setReadOnlyReel (true);
    click (e.saveButton);
    EXPECT_EQ (e.saveButton.getButtonText(), "READ ONLY!");
    ASSERT_NE (findAlert ("Read Only Mode"), nullptr);
    answer ("Read Only Mode", "OK");
    EXPECT_FALSE (library().getChildFile ("Session").exists());
    // The reason shows only for a while; the usual caption comes back by itself once the message
    // loop runs.
    EXPECT_TRUE (waitFor ([&e] { return e.saveButton.getButtonText() == "SAVE REEL"; }));
}

TEST_F (EditorReelsTest, ACaptionRestoreOutlivesNoEditor)
{
    auto& e = makeEditor();
    engine->setCurrentReelName ("Untitled");
    click (e.saveButton);
    ASSERT_EQ (e.saveButton.getButtonText(), "NO TAPE!");

    // The caption still shows the reason, so its timed return to "SAVE REEL" is pending when the
    // editor goes.
    editor.reset();

    // The restore comes due with nothing to restore; ASan reports any touch.
    runMessageLoop (1700);
    EXPECT_EQ (editor, nullptr);
}

TEST_F (EditorReelsTest, SavedIsShownOnlyAfterASaveThatWorked)
{
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setDirty (true);

    e.performMenuAction (4, -1);
    runMessageLoop (20);
    ASSERT_TRUE (waitFor ([&e] { return e.saveButton.getButtonText() == "SAVED!"; }));
    EXPECT_TRUE (library().getChildFile ("Session").getChildFile ("settings.xml").existsAsFile());
    EXPECT_FALSE (engine->hasUnsavedChanges());

    // A file where the reel's folder should be: the save cannot work.
    engine->setCurrentReelName ("Blocked");
    ASSERT_TRUE (library().getChildFile ("Blocked").replaceWithText ("in the way"));
    // Clears the "SAVED!" of the first save, so the last caption check shows that the failed save
    // did not claim success.
    e.saveButton.setButtonText ("SAVE REEL");
    engine->getTapeTrack (0)->setDirty (true);
    click (e.saveButton);

    ASSERT_TRUE (waitFor ([] { return findAlert ("Save Failed") != nullptr; }));
    EXPECT_TRUE (bodyOf (*findAlert ("Save Failed")).contains ("Blocked"));
    EXPECT_EQ (e.saveButton.getButtonText(), "SAVE REEL");
    answer ("Save Failed", "OK");
}

TEST_F (EditorReelsTest, ASaveOutlivingItsEditorReportsToNobody)
{
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setDirty (true);
    e.saveReelWithProgress ({}, 0);

    // The save is already under way and has to finish without the editor that started it.
    editor.reset();

    const auto settings = library().getChildFile ("Session").getChildFile ("settings.xml");
    // The unsaved flag clears when the save has succeeded, which makes it a signal that needs no
    // editor. The loop then runs a little longer so that a late report to the lost editor would
    // come to light.
    EXPECT_TRUE (waitFor ([this] { return ! engine->hasUnsavedChanges(); }));
    runMessageLoop (300);
    EXPECT_TRUE (settings.existsAsFile());
}

TEST_F (EditorReelsTest, ARecoveredReelAsksWhereToGo)
{
    writeReel ("Demo");
    writeReel ("Demo", 1, BrevoxaAudioProcessor::recoverySlot);
    auto& e = makeEditor();
    ASSERT_TRUE (engine->loadReel ("Demo", BrevoxaAudioProcessor::recoverySlot).wasOk());
    ASSERT_EQ (engine->getCurrentReelName(), "Demo (Recovered)");

    click (e.saveButton);
    auto* question = findAlert ("Save Recovered Reel");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (bodyOf (*question), "You are saving a recovered session.\nDo you want to "
                                   "overwrite the original 'Demo' or save it as a new copy?");
    EXPECT_EQ (buttonsOf (*question), "Overwrite Original/R, Save as Copy/-, Cancel/E");

    answer ("Save Recovered Reel", "Save as Copy");
    ASSERT_TRUE (waitFor ([&e] { return e.saveButton.getButtonText() == "SAVED!"; }));
    // The suffix "(Recovered)" is dropped and "Copy" added to the original name, so the original
    // reel is left alone.
    EXPECT_EQ (engine->getCurrentReelName(), "Demo Copy");
    EXPECT_TRUE (library().getChildFile ("Demo Copy").getChildFile ("settings.xml").existsAsFile());

    // Saving a copy leaves the recovery slot in place, so it can be loaded again to try the other
    // answer.
    ASSERT_TRUE (engine->loadReel ("Demo", BrevoxaAudioProcessor::recoverySlot).wasOk());
    // The caption may still read "SAVED!" from the first answer, and the wait below would then
    // pass before the second save had run.
    e.saveButton.setButtonText ("SAVE REEL");
    click (e.saveButton);
    answer ("Save Recovered Reel", "Overwrite Original");
    ASSERT_TRUE (waitFor ([&e] { return e.saveButton.getButtonText() == "SAVED!"; }));
    EXPECT_EQ (engine->getCurrentReelName(), "Demo");
}

TEST_F (EditorReelsTest, EjectAsksOnlyAboutUnsavedWork)
{
    auto& e = makeEditor();

    // Neither name has unsaved work behind it: one stands for an empty machine, the other for a
    // reel without changes.
    for (const auto* name : { "Untitled", "Session" })
    {
        SCOPED_TRACE (name);
        engine->setCurrentReelName (name);
        // The pass before ended in the tape room, so the machine has to be brought back for the
        // check on the page to mean anything.
        e.showMachine();
        click (e.ejectButton);
        EXPECT_EQ (findAlert ("Eject Reel"), nullptr);
        EXPECT_TRUE (e.isTapeRoomShowing());
        EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
    }
}

TEST_F (EditorReelsTest, EjectWithChangesOffersToSaveAndReturnNeverDiscards)
{
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setDirty (true);

    e.performMenuAction (3, -1);
    runMessageLoop (20);
    auto* question = findAlert ("Eject Reel");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (bodyOf (*question), "Do you want to save changes to 'Session' before ejecting?");
    EXPECT_EQ (buttonsOf (*question), "Save & Eject/R, Eject (Discard Changes)/-, Cancel/E");
    answer ("Eject Reel", "Cancel");
    EXPECT_FALSE (e.isTapeRoomShowing());

    click (e.ejectButton);
    // Return picks Save & Eject, so the work reaches the disk before the machine is emptied.
    press ("Eject Reel", juce::KeyPress::returnKey);
    EXPECT_TRUE (waitFor ([&e] { return e.isTapeRoomShowing(); }));
    EXPECT_TRUE (library().getChildFile ("Session").getChildFile ("settings.xml").existsAsFile());
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
}

TEST_F (EditorReelsTest, AReadOnlyReelCanOnlyBeDiscardedOnEject)
{
    writeReel ("Session");
    writeReel ("Session", 1, BrevoxaAudioProcessor::recoverySlot);
    const auto recovery = library().getChildFile ("Session").getChildFile ("Recovery");
    auto& e = makeEditor();
    engine->setReadOnlyReel (true);
    engine->getTapeTrack (0)->setDirty (true);

    click (e.ejectButton);
    auto* question = findAlert ("Eject Reel");
    ASSERT_NE (question, nullptr);
    // A read-only reel can't be saved, so no save button is offered, and the discarding button has
    // no key.
    EXPECT_EQ (buttonsOf (*question), "Eject (Discard Changes)/-, Cancel/E");
    EXPECT_TRUE (bodyOf (*question).startsWith ("This tape is in READ-ONLY mode"));

    // Return must do nothing here: the question stays open and the recovery copy survives until
    // the button itself is chosen.
    press ("Eject Reel", juce::KeyPress::returnKey);
    ASSERT_NE (findAlert ("Eject Reel"), nullptr);
    EXPECT_TRUE (recovery.isDirectory());

    answer ("Eject Reel", "Eject (Discard Changes)");
    // Discarding the changes deletes the recovery copy too, so the next opening won't offer work
    // that was thrown away. No save is involved, so there is nothing to wait for.
    EXPECT_FALSE (recovery.exists());
    EXPECT_TRUE (e.isTapeRoomShowing());
}

//==============================================================================
TEST_F (EditorReelsTest, FeedbackCopiesTheSpecsAndWritesToTheConfiguredAddress)
{
    auto& e = makeEditor();
    juce::Array<juce::URL> launched;
    // Collects the links instead of opening them, so the test can count and read them and no mail
    // program or browser starts.
    e.setUrlLauncher ([&launched] (const juce::URL& url) { launched.add (url); });

    e.setProjectAddresses ({}, "feedback@tamberlo.example");
    e.performMenuAction (57, -1);
    runMessageLoop (20);

    const auto clip = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (clip.startsWith ("Describe your issue or feedback here:\n\n--- System Specs ---\n"
                                  "OS: "
                                  + juce::SystemStats::getOperatingSystemName() + "\n"));
    auto* notice = findAlert ("Beta Feedback");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (bodyOf (*notice), "System specs have been copied to your clipboard!\n\nIf your "
                                 "email client didn't open, please email "
                                 "feedback@tamberlo.example and paste the info.");
    answer ("Beta Feedback", "OK");
    ASSERT_EQ (launched.size(), 1);
    // Passing true includes the query part, where the spaces of the subject appear as %20.
    EXPECT_TRUE (launched[0].toString (true).startsWith (
        "mailto:feedback@tamberlo.example?subject=KVL%20Tamberlo%20Beta%20Feedback&body="));

    // No address: the specs still go to the clipboard, no mail and no address named.
    e.setProjectAddresses ({}, {});
    e.sendBetaFeedback();
    notice = findAlert ("Beta Feedback");
    ASSERT_NE (notice, nullptr);
    EXPECT_FALSE (bodyOf (*notice).contains ("@"));
    EXPECT_EQ (bodyOf (*notice),
               "System specs have been copied to your clipboard!\n\nFeedback is not set up in "
               "this build: it has no feedback address to send them to (the build setting or "
               "environment variable TAMBERLO_FEEDBACK_ADDRESS gives one).")
        << "a user learns there is nowhere to send them";
    answer ("Beta Feedback", "OK");
    // The count is still the one from the first round, so the second round launched nothing.
    EXPECT_EQ (launched.size(), 1);
}

TEST_F (EditorReelsTest, TheManualOpensOnlyWithAServiceAddress)
{
    auto& e = makeEditor();
    juce::StringArray launched;
    e.setUrlLauncher ([&launched] (const juce::URL& url) { launched.add (url.toString (true)); });

    e.setProjectAddresses ({}, {});
    e.performMenuAction (60, -1);
    // Without a service address the menu entry does nothing.
    EXPECT_TRUE (launched.isEmpty());

    e.setProjectAddresses ("https://tamberlo.example/", {});
    e.performMenuAction (60, -1);
    // The address already ends in a slash and the page name is added with no second one.
    EXPECT_EQ (launched, juce::StringArray ("https://tamberlo.example/tamberlomanual.html"));
}

TEST (FeedbackReport, TheSpecsBlockListsTheMachineLineByLine)
{
    FeedbackReport::System system{ "Linux", 2400, 8, 16001, "3.0" };

    EXPECT_EQ (FeedbackReport::specsBlock (system),
               "\n\n--- System Specs ---\nOS: Linux\nCPU: 2400MHz (8 cores)\nRAM: 16001MB\n"
               "App Version: 3.0\n");
    // The report gives one megabyte more than JUCE does, so a machine for which JUCE says 16000 is
    // listed with 16001.
    EXPECT_EQ (FeedbackReport::System::current().memoryMegabytes,
               juce::SystemStats::getMemorySizeInMegabytes() + 1);
}
