/*
 * Runs an audio engine through writing, reading, saving, loading and ejecting reels, and checks
 * both the engine's state and the files left in a temporary library folder. Both suites build on
 * one fixture, which supplies the engine, its folders and the prepare call. The first suite works
 * on single slots and on saves that run on a thread beside preparation, playback, renaming and
 * library changes. The second first writes a small library whose files are all given an old date,
 * so that a later write shows by its date. Fakes stand in for the audio device and the notice
 * display; they are locals of a test, attached to the engine by pointer and detached again.
 */
#include "support/CutShortXml.h"
#include "support/EngineFixture.h"
#include "support/HeldSave.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{
// Adds nothing to the fixture. It gives these tests a suite name of their own, and GoogleTest
// builds a new fixture object for each of them.
class EngineReelSlots : public EngineFixture
{
};

// A round trip through slot 2. Tracks are counted from 0 in the engine and from 1 in the file
// names, so the existence check on track_3.wav is for the last of the three tracks.
TEST_F (EngineReelSlots, ASlotWrittenByTheEngineReadsBack)
{
    engine->createTapeTracks (3);
    prepare();
    engine->setCurrentReelName ("Take (Recovered)"); // the folder is "Take"
    auto* d = engine->getTapeTrack (1)->getTapeBuffer().getWritePointer (0);
    for (int i = 0; i < 1000; ++i)
        d[i] = 0.25f;
    // The extent is a count of samples, so 1000 covers indexes 0 to 999. Index 999, the last
    // recorded sample, is the one compared after the read.
    engine->getTapeTrack (1)->setRecordedExtent (1000);

    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, false).wasOk());
    EXPECT_TRUE (folders.library.getChildFile ("Take/State_2/track_3.wav").existsAsFile());

    // The reel is cut down to one track before the read, so the three tracks and the audio found
    // afterwards can only come from the slot.
    engine->createTapeTracks (1);
    ReelFiles::ReadResults results;
    const auto r = engine->readReelSlot ("Take", 2, results);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_EQ (engine->getNumTapeTracks(), 3);
    EXPECT_NEAR (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 999), 0.25f, 1.0e-4f);
    EXPECT_FALSE (engine->isSuspended());
}

// The load succeeds as a call, yet one track is lost on the way. The first track must still
// arrive, the second must come up blank rather than half filled, and the reel must turn read-only
// so that a later save cannot replace the fuller files with the poorer reel.
TEST_F (EngineReelSlots, ALoadThatFailsHalfWayKeepsTheReelFromBeingSaved)
{
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Take");
    for (int t = 0; t < 2; ++t)
    {
        engine->getTapeTrack (t)->getTapeBuffer().getWritePointer (0)[10] = 0.5f;
        // The extent makes each track file far longer than the 1000 bytes it is cut to later, so
        // most of the audio that the header promises is gone by the time it is read.
        engine->getTapeTrack (t)->setRecordedExtent (100000);
    }
    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, false).wasOk());
    const auto file = folders.library.getChildFile ("Take/State_2/track_2.wav");
    const auto size = file.getSize();

    // The file shrinks under the load, after its header was checked.
    struct Cut : juce::ValueTree::Listener
    {
        // JUCE calls this when the state tree is made to point at another tree, which happens when
        // the load puts the stored parameters in place. That gives the test a fixed moment inside
        // the load without any second thread.
        void valueTreeRedirected (juce::ValueTree&) override
        {
            juce::FileOutputStream out (file);
            // A JUCE output stream on an existing file starts at its end, and truncate cuts at the
            // current position. Without the move to byte 1000 the file would keep its full length.
            if (out.setPosition (1000))
                out.truncate();
        }
        juce::File file;
    } cut;
    cut.file = file;

    struct Recorder : EngineNotices
    {
        void showNotice (const juce::String& title, const juce::String& text) override
        {
            titles.add (title);
            texts.add (text);
        }
        juce::StringArray titles, texts;
    } notices;
    engine->setNotices (&notices);

    engine->parameters.state.addListener (&cut);
    ReelFiles::ReadResults results;
    const auto r = engine->readReelSlot ("Take", 2, results);
    // The listener leaves before the assertion, which returns from the test on failure; by then
    // the tree must no longer hold a pointer to this local.
    engine->parameters.state.removeListener (&cut);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    // Read-only is the lasting sign of the incomplete load, since the result itself was ok. The
    // engine must also be running again, not left suspended by the failure.
    EXPECT_TRUE (engine->isReadOnlyReel());
    EXPECT_FALSE (engine->isSuspended());
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 10), 0.5f);
    EXPECT_EQ (engine->getTapeTrack (1)->getRecordedExtent(), 0);

    // The notice comes through the message loop, not during the read, so the loop is turned until
    // a title arrives. The bound of 200 turns makes a notice that never comes fail the next
    // assertion instead of hanging the test.
    for (int i = 0; i < 200 && notices.titles.isEmpty(); ++i)
        runMessageLoop (10);
    ASSERT_EQ (notices.titles.size(), 1);
    EXPECT_TRUE (notices.texts[0].contains ("track_2.wav")) << notices.texts[0];
    engine->setNotices (nullptr);
    // Proves that the cut took place. If the state tree had not been redirected during the load,
    // the file would still have its old size.
    EXPECT_LT (file.getSize(), size);
}

// Two kinds of damage to one automation file. A single bad curve costs only its own lane, while a
// file that cannot be parsed costs the automation of the whole reel; in both cases the read itself
// succeeds and reports one problem.
TEST_F (EngineReelSlots, ADamagedAutomationCurveIsNamedAndTheOtherLanesLoad)
{
    engine->createTapeTracks (8);
    prepare();
    engine->setCurrentReelName ("Take");

    // Two lanes get a curve, so that one can be damaged and the other can show that its
    // neighbour's damage does not reach it. The first 100 points are filled, which makes index 99
    // the last one worth checking.
    for (int lane : { 2, 5 })
    {
        engine->setAutomationMode (lane, 1);
        std::fill (engine->getLanes().getAutomationCurve (lane),
                   engine->getLanes().getAutomationCurve (lane) + 100, 0.5f);
    }

    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, true).wasOk());
    const auto file = folders.library.getChildFile ("Take/State_2/automation.xml");
    const auto written = file.loadFileAsString();
    // Looks for the data attribute from the place where lane 5's id stands, and steps over the six
    // characters of its name, equals sign and opening quote. The result is the index of the first
    // character of the curve's value.
    const auto data = written.indexOf (written.indexOf ("id=\"5\""), "data=\"") + 6;
    // A failed search gives -1, and -1 + 6 is 5, so this stops the test before it damages the
    // wrong place in the file.
    ASSERT_GT (data, 6);
    // Three characters of the value give way to text that is no curve. The quotes and tags around
    // it stay whole, so the file still parses as XML and only lane 5's data is bad.
    ASSERT_TRUE (file.replaceWithText (written.replaceSection (data, 3, "no curve")));

    ReelFiles::ReadResults results;
    ASSERT_TRUE (engine->readReelSlot ("Take", 2, results).wasOk());
    ASSERT_EQ (results.problems.size(), 1);
    EXPECT_TRUE (results.problems[0].contains ("lane 5")) << results.problems[0];
    EXPECT_TRUE (engine->isReadOnlyReel());

    EXPECT_EQ (engine->getAutomationMode (2), 1);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (2)[99], 0.5f);
    // Lane 5 keeps its stored mode, which lies outside the damaged value, but its curve reads as
    // zero instead of the 0.5 that was written.
    EXPECT_EQ (engine->getAutomationMode (5), 1);
    EXPECT_EQ (engine->getLanes().getAutomationCurve (5)[99], 0.0f);

    // A file nobody could parse costs the automation, not the reel: the lanes
    // follow the faders, as for a reel without automation.
    ASSERT_TRUE (
        file.replaceWithText ("<AUTOMATION>" + juce::String::repeatedString ("<TRACK>", 40000)));
    // The load above left the reel read-only. The flag is taken back so that the second load does
    // not start from the first one's outcome.
    engine->setReadOnlyReel (false);
    ASSERT_TRUE (engine->readReelSlot ("Take", 2, results).wasOk());
    // The same results object went into both reads. A count of one, now naming the file and not
    // lane 5, shows that a read does not add to the problems of the one before.
    ASSERT_EQ (results.problems.size(), 1);
    EXPECT_TRUE (results.problems[0].contains ("automation.xml")) << results.problems[0];
    // Lane 2 was in mode 1 until this load, so 0 shows that the lanes are put back and not merely
    // left as they were.
    EXPECT_EQ (engine->getAutomationMode (2), 0);
    EXPECT_EQ (engine->getNumTapeTracks(), 8);
}

TEST_F (EngineReelSlots, ABackgroundSaveNeverCopiesABufferBeingReplaced)
{
    // Each preparation at a new rate gives every track a new buffer while a
    // background copy keeps writing; the save lock keeps them apart (ASan
    // reports any read of a freed buffer).
    auto* length = engine->parameters.getParameter ("TAPE_LENGTH");
    // The host call takes a value from 0 to 1, so the parameter's own value 0 is converted first.
    // The shortest tape needed here must still hold the extent set below: five minutes at 44.1 kHz
    // are 13,230,000 samples, well above 2,700,000.
    length->setValueNotifyingHost (length->convertTo0to1 (0.0f)); // 5 minutes
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Busy");

    std::atomic<bool> done{ false };
    std::atomic<int> writes{ 0 }, failedWrites{ 0 };
    std::thread saver (
        [&]
        {
            while (! done.load())
            {
                {
                    // A minute of recorded tape on every track, so each copy takes a while.
                    const auto sl = engine->getTape().holdSaveLock();

                    for (int t = 0; t < engine->getNumTapeTracks(); ++t)
                    {
                        // The track has to be marked again on each round, and its extent set
                        // again, since a preparation in between replaces the buffers. Both are
                        // done under the save lock so that no track changes halfway through; the
                        // lock is given back before the copy starts.
                        engine->getTapeTrack (t)->setDirty (true);
                        engine->getTapeTrack (t)->setRecordedExtent (2700000);
                    }
                }

                // Slot -1 is the recovery copy. Failures are only counted on this thread and
                // judged after the join, on the test's own thread.
                if (! engine->writeReelSlot (-1, nullptr, false).wasOk())
                    ++failedWrites;
                ++writes;
            }
        });

    // Goes on until both conditions are met: at least eight preparations, and at least three
    // finished copies. With one copy done after the eighth round the loop carries on, so a slow
    // disk cannot let the test end before the two have overlapped. The rate alternates, so each
    // round after the first brings a new one.
    for (int i = 0; i < 8 || writes.load() < 3; ++i)
        prepare ({ i % 2 == 0 ? 44100.0 : 48000.0, 256, 2, 2 });

    done.store (true);
    saver.join();
    EXPECT_GE (writes.load(), 3);
    EXPECT_EQ (failedWrites.load(), 0);
}

TEST_F (EngineReelSlots, ASaveAndTheMarksReadWhereThePlayingTapeIs)
{
    // The save and the mark keys run beside the blocks that move the tape;
    // they take the position the blocks publish (ThreadSanitizer checks that
    // nothing reads the moving one).
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Moving");
    // The transport is set before the audio thread starts, so the first block already moves the
    // tape.
    engine->setTransportState (BrevoxaAudioProcessor::playing);

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            while (! done.load())
            {
                // The engine works in the buffer it is given, so the output of the last block is
                // cleared before it serves as input to the next.
                buffer.clear();
                engine->processBlock (buffer, midi);
            }
        });

    double lastZero = 0.0;

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (engine->writeReelSlot (-1, nullptr, false).wasOk());
        engine->setLoopInHere();
        const auto zero = engine->setZeroPoint();
        // Equal is allowed: two rounds may see the same published position when no block has
        // finished between them. A smaller value would mean a stale or torn position.
        EXPECT_GE (zero, lastZero) << "the tape plays forward";
        lastZero = zero;
        juce::Thread::sleep (5);
    }

    done.store (true);
    audio.join();
    EXPECT_GT (lastZero, 0.0);

    const auto settings =
        juce::parseXML (folders.library.getChildFile ("Moving/Recovery/settings.xml"));
    ASSERT_NE (settings, nullptr);
    // The default of -1 tells a file without the attribute from one that stored a position, and
    // both it and a stored 0 fail the check that follows.
    const auto saved = settings->getDoubleAttribute ("tapePosition", -1.0);
    EXPECT_GT (saved, 0.0);
    // The position was taken while blocks were still running, so it cannot lie beyond the last one
    // they published. The audio thread has been joined, which keeps the right-hand side still.
    EXPECT_LE (saved, engine->getTape().trackOnePublishedSeconds());
}
} // namespace

TEST_F (EngineReelSlots, ASavingThreadReadsTheReelNameWhole)
{
    // The message thread renames the reel while a saving thread reads the
    // name: every read is one of the names, never a torn or freed text.
    const juce::String first ("A reel whose name is long enough to live on the heap, first");
    const juce::String second ("A reel whose name is long enough to live on the heap, second");
    std::atomic<bool> done{ false };

    std::thread saver (
        [&]
        {
            while (! done.load())
            {
                const auto name = engine->getCurrentReelName();
                // "Untitled" is allowed because the thread may read the name before the first
                // rename. After that, one of the two long names must come back character for
                // character.
                EXPECT_TRUE (name == first || name == second || name == "Untitled") << name;
            }
        });

    // The last round is 19999, an odd number, so the reel ends with the second name; the check
    // after the join relies on it.
    for (int i = 0; i < 20000; ++i)
        engine->setCurrentReelName (i % 2 == 0 ? first : second);

    done = true;
    saver.join();
    EXPECT_EQ (engine->getCurrentReelName(), second);
}

TEST_F (EngineReelSlots, ASavingThreadWritesWholeIntoOneLibraryWhileTheLibraryChanges)
{
    // The message thread moves the library back and forth while background
    // copies keep being written: each copy reads the folder once, whole, with
    // the reel's name (ThreadSanitizer reports any read beside the change).
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Busy");
    // Both folders are made before the saving thread starts, so a failed save cannot be put down
    // to a library that is not there yet.
    const juce::File libraries[] = { root / "first", root / "second" };
    for (const auto& library : libraries)
        library.createDirectory();

    std::atomic<bool> done{ false };
    std::atomic<int> saves{ 0 }, failedSaves{ 0 };
    std::thread saver (
        [&]
        {
            while (! done.load())
            {
                if (! engine->saveReel (BrevoxaAudioProcessor::recoverySlot).wasOk())
                    ++failedSaves;
                ++saves;
            }
        });

    // Forty changes at least, and more for as long as fewer than three copies are done. Each
    // change is checked as well, since a library that refuses to move would leave nothing to
    // compete with.
    for (int i = 0; i < 40 || saves.load() < 3; ++i)
        EXPECT_TRUE (engine->setLibraryFolder (libraries[i % 2]).wasOk());

    done.store (true);
    saver.join();
    EXPECT_EQ (failedSaves.load(), 0);
    // All background copies may have landed before the last change of library. One more copy after
    // the join makes sure that the library now in force holds the reel's folder.
    EXPECT_TRUE (engine->saveReel (BrevoxaAudioProcessor::recoverySlot).wasOk());
    EXPECT_TRUE (engine->getLibraryFolder().getChildFile ("Busy").isDirectory());
}

namespace
{
/** A device that runs at one rate and may refuse 48 kHz; taking a rate
    prepares the engine at it, as the player would. */
struct FakeDevice : ReelDeviceSwitch
{
    FakeDevice (std::function<void (double)> prepareAt, double startRate, bool takes48k)
        : prepare (std::move (prepareAt)), rate (startRate), accepts48k (takes48k)
    {
    }

    double getCurrentSampleRate() override { return rate; }

    // A refusal is silent: the rate stays as it was, and the caller learns of it only by asking
    // for the current rate again. Refused requests are counted too, so a test can tell that the
    // device was never asked at all. Only 48 kHz can be refused.
    void requestSampleRate (double wanted) override
    {
        ++requests;

        if (wanted == 48000.0 && ! accepts48k)
            return;

        // The new rate is set before the engine is prepared, so a question about the rate during
        // the preparation already gets the new answer.
        rate = wanted;
        prepare (wanted);
    }

    std::function<void (double)> prepare;
    double rate;
    bool accepts48k;
    int requests = 0;
};

// Keeps what the engine tells the player. Title and text are added together, so the same index in
// both lists belongs to one notice.
struct NoticeRecorder : EngineNotices
{
    void showNotice (const juce::String& title, const juce::String& text) override
    {
        titles.add (title);
        texts.add (text);
    }
    juce::StringArray titles, texts;
};

TEST_F (EngineReelSlots, TheUnsavedQuestionsAreAnsweredWhileASaveRuns)
{
    // The screens ask these every few hundred milliseconds on the message
    // thread; a save may hold its lock for minutes.
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Held");

    for (const auto slot : { BrevoxaAudioProcessor::mainSlot, BrevoxaAudioProcessor::autoSaveSlot,
                             BrevoxaAudioProcessor::recoverySlot, 3 })
    {
        SCOPED_TRACE (slot);
        // Marked anew for each slot, because the main save in the first round leaves the reel
        // clean and the later rounds would otherwise have nothing unsaved to ask about.
        engine->getTapeTrack (1)->setDirty (true);

        HeldSave held;
        // Starts as a failure, so a save that never ran cannot pass for a good one. The saving
        // thread writes it, and it is read only after that thread has been joined.
        auto saved = juce::Result::fail ("not run");
        std::thread saver ([&] { saved = engine->saveReel (slot); });
        ASSERT_TRUE (held.waitForWrite (HeldSave::holdBoundMs));

        // Asked on a thread of its own: a question that waits for the save
        // fails the test instead of hanging it.
        std::atomic<int> unsaved{ -1 }, dirtyTrack{ -1 };
        juce::WaitableEvent answered;
        std::thread asker (
            [&]
            {
                unsaved = engine->hasUnsavedChanges() ? 1 : 0;
                dirtyTrack = engine->getTape().hasDirtyTrack() ? 1 : 0;
                answered.signal();
            });

        // Ten seconds is the bound for an answer while the save is still held. The save is let go
        // before either join: a question stuck behind it could not end otherwise, and the test
        // would hang instead of reporting.
        const auto inTime = answered.wait (10000);
        held.open();
        saver.join();
        asker.join();

        EXPECT_TRUE (inTime) << "the questions waited for the save";
        // Changes count as unsaved for as long as the save is unfinished, even for the main slot,
        // which clears them in the end.
        EXPECT_EQ (unsaved.load(), 1);
        EXPECT_EQ (dirtyTrack.load(), 1);
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        // Only the reel's own files hold its work.
        EXPECT_EQ (engine->hasUnsavedChanges(), slot != BrevoxaAudioProcessor::mainSlot);
    }
}

TEST_F (EngineReelSlots, EveryTrackKeepsItsLengthToTheSampleOverRunsOfSavesAndLoads)
{
    // Lengths of no whole second, one under a track file's floor, a blank
    // track and a take whose last 1,000 samples are silence.
    const int lengths[] = { 3 * 48000 + 17, 100, 48000 + 1, 0, 61 * 1009, 2 * 48000 + 5 };
    // Only the last track ends in silence. Its extent must come back as 96,005 and not as 95,005,
    // so a load that works out the length from the last audible sample would fail here.
    const int silentEnds[] = { 0, 0, 0, 0, 0, 1000 };
    const auto count = (int) std::size (lengths);
    makeShortReel (count);
    prepare();
    engine->setCurrentReelName ("Runs");

    for (int t = 0; t < count; ++t)
    {
        auto* d = engine->getTapeTrack (t)->getTapeBuffer().getWritePointer (0);

        // The recorded part is never zero: the pattern runs from 0.25 in steps of 0.5/11 up to
        // about 0.70. On track 0, sample 0 gives 0.25 and sample 1 gives 0.25 + 0.5 * 7/11, about
        // 0.57. Silence is therefore found only where silentEnds puts it.
        for (int i = 0; i < lengths[t]; ++i)
            d[i] = i < lengths[t] - silentEnds[t]
                       ? 0.25f + 0.5f * (float) ((i * 7 + t) % 11) / 11.0f
                       : 0.0f;

        engine->getTapeTrack (t)->setRecordedExtent (lengths[t]);
        engine->getTapeTrack (t)->setDirty (true);
    }

    ASSERT_TRUE (engine->saveReel (BrevoxaAudioProcessor::mainSlot).wasOk());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Each run saves what it loaded, and the next run loads that. An error of a single sample per
    // round would add up, and the lengths are compared with the originals on every run.
    for (int run = 1; run <= 4; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        // The new engine knows nothing of the recording, so names, track count and extents must
        // all come from the files.
        createEngine(); // a new start of the program
        prepare();
        ASSERT_TRUE (engine->loadReel ("Runs", BrevoxaAudioProcessor::mainSlot).wasOk());
        ASSERT_EQ (engine->getNumTapeTracks(), count);

        for (int t = 0; t < count; ++t)
        {
            SCOPED_TRACE ("track " + std::to_string (t + 1));
            EXPECT_EQ (engine->getTapeTrack (t)->getRecordedExtent(), lengths[t]);

            const auto file = folders.library.getChildFile ("Runs").getChildFile (
                "track_" + juce::String (t + 1) + ".wav");
            // The reader belongs to the caller. Being local to this round, it has closed the file
            // before the save below writes it again.
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr);
            // A track file is 48,000 samples longer than its recording, with a floor under it: the
            // first track's 144,017 samples make a file of 192,017. The extent can therefore not
            // be read off the file's length, and the blank track, whose file is not empty, must
            // still come back as 0.
            EXPECT_EQ (reader->lengthInSamples,
                       juce::jmax ((juce::int64) ReelFiles::minimumTrackFileSamples,
                                   (juce::int64) lengths[t] + 48000));

            // Saved unchanged, every track file written again.
            engine->getTapeTrack (t)->setDirty (true);
        }

        ASSERT_TRUE (engine->saveReel (BrevoxaAudioProcessor::mainSlot).wasOk());
    }
}

// Shares one small library among the tests. makeLibrary gives each file the same old date as its
// last act, and rewritten then tells by the date alone whether a later step wrote a file.
class EngineReelLifeCycle : public EngineFixture
{
protected:
    static constexpr juce::int64 oldTimeMs = 978307200000; // 2001-01-01

    /** "Song" at 48 kHz with its own files, state 2 and a recovery copy, and an
        untitled reel's recovery copy; every file dated 2001. */
    void makeLibrary (bool withRateAttribute)
    {
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            engine->getTapeTrack (t)->prepare (48000.0, 10.0);

        prepare ({ 48000.0, 256, 2, 2 });
        engine->getTapeTrack (0)->getTapeBuffer().setSample (0, 100, 0.5f);
        engine->getTapeTrack (0)->setRecordedExtent (200);
        engine->setCurrentReelName ("Song");
        // The recovery copy is saved last because a main save may take it away, as the table below
        // expects for a recovered reel.
        ASSERT_TRUE (engine->saveReel (2).wasOk());
        ASSERT_TRUE (engine->saveReel (0).wasOk());
        ASSERT_TRUE (engine->saveReel (-1).wasOk());
        // Only a recovery copy is written under this name. The engine is left as "Untitled", so a
        // test that wants to work on "Song" sets the name again.
        engine->setCurrentReelName ("Untitled");
        ASSERT_TRUE (engine->saveReel (-1).wasOk());

        // Only the main settings lose the rate; state 2 and the recovery copy keep theirs. This
        // comes before the dating below, because writing the XML gives the file a new date.
        if (! withRateAttribute)
        {
            const auto file = folders.library.getChildFile ("Song/settings.xml");
            auto xml = juce::parseXML (file);
            ASSERT_NE (xml, nullptr);
            xml->removeAttribute ("sampleRate");
            ASSERT_TRUE (xml->writeTo (file));
        }

        for (const auto& entry :
             juce::RangedDirectoryIterator (folders.library, true, "*", juce::File::findFiles))
            entry.getFile().setLastModificationTime (juce::Time (oldTimeMs));
    }

    // The margin of one second allows for file systems that store times coarsely. A file that does
    // not exist has time 0 in JUCE and so counts as not rewritten, which is why the callers check
    // separately that it is there.
    bool rewritten (const juce::String& path) const
    {
        return folders.library.getChildFile (path).getLastModificationTime().toMilliseconds()
               > oldTimeMs + 1000;
    }
};

// A table of short sequences. Each case gets its own library and engine, runs its steps, and is
// then held against the expected name, flags, loaded slot, notice and files. Files are checked
// three ways: written since the library was dated, present but untouched, or gone.
TEST_F (EngineReelLifeCycle, SaveLoadAndEjectFollowTheReelsNameRateAndSlot)
{
    enum class Do
    {
        save,
        saveAs,
        load,
        eject
    };

    // A save uses the slot, Save As the name, a load both and an eject neither, so the defaults
    // fill in whatever a step does not need.
    struct Step
    {
        Do what;
        int slot = 0;
        const char* name = "Song";
    };

    // The first fields set the scene: the reel name given to the engine, the rate the device runs
    // at and whether it accepts 48 kHz. From nameAfter on they are expectations, except for the
    // last, which goes to makeLibrary and has a default so that only the case without a rate has
    // to name it.
    struct Case
    {
        const char* name;
        const char* engineName;
        double deviceRate;
        bool deviceTakes48k;
        std::vector<Step> steps;
        const char* nameAfter;
        bool readOnly, changed;
        int loadedSlot;
        bool rateNotice;
        std::vector<const char*> rewrittenFiles, untouchedFiles, absent;
        bool rateAttribute = true;
    };

    // Main and state slots differ at a refused rate. With the device held at 44.1 kHz, loading
    // slot 0 of the 48 kHz reel gives read-only and a notice, while slot 2 gives neither. A main
    // save or load leaves the reel unchanged; state, auto-save and recovery saves leave it
    // changed, as they do not write the reel's own files. Loading the recovery copy also leaves it
    // unchanged, under the recovered name.
    const std::vector<Case> cases{
        { "a main save of Untitled writes nothing",
          "Untitled",
          48000.0,
          true,
          { { Do::save, 0 } },
          "Untitled",
          false,
          true,
          0,
          false,
          {},
          {},
          { "Untitled/settings.xml" } },
        { "a main save of a recovered reel is its folder's, whole",
          "Song (Recovered)",
          48000.0,
          true,
          { { Do::save, 0 } },
          "Song",
          false,
          false,
          0,
          false,
          { "Song/settings.xml", "Song/track_1.wav", "Song/track_2.wav" },
          {},
          { "Song/Recovery" } },
        { "a recovery copy keeps the reel changed",
          "Song",
          48000.0,
          true,
          { { Do::save, -1 } },
          "Song",
          false,
          true,
          0,
          false,
          { "Song/Recovery/settings.xml" },
          { "Song/settings.xml" },
          {} },
        { "the auto-save copy keeps the reel changed",
          "Song",
          48000.0,
          true,
          { { Do::save, 1 } },
          "Song",
          false,
          true,
          0,
          false,
          { "Song/State_1_Auto/track_2.wav" },
          { "Song/settings.xml" },
          {} },
        { "a state save becomes the loaded slot",
          "Song",
          48000.0,
          true,
          { { Do::save, 3 } },
          "Song",
          false,
          true,
          3,
          false,
          { "Song/State_3/track_1.wav" },
          { "Song/settings.xml" },
          {} },
        { "a 48 kHz reel on a device that stays at 44.1 kHz opens read-only",
          "Untitled",
          44100.0,
          false,
          { { Do::load, 0 } },
          "Song",
          true,
          false,
          0,
          true,
          {},
          { "Song/settings.xml" },
          { "Song/Recovery" } },
        { "a read-only reel's main save writes nothing",
          "Untitled",
          44100.0,
          false,
          { { Do::load, 0 }, { Do::save, 0 } },
          "Song",
          true,
          false,
          0,
          true,
          {},
          { "Song/settings.xml", "Song/track_1.wav" },
          {} },
        { "Save As leaves read-only and writes under the new name",
          "Untitled",
          44100.0,
          false,
          { { Do::load, 0 }, { Do::saveAs, 0, "Copy" } },
          "Copy",
          false,
          false,
          0,
          true,
          { "Copy/settings.xml", "Copy/track_1.wav" },
          { "Song/settings.xml" },
          {} },
        { "a state slot load switches the device and never reads only",
          "Untitled",
          44100.0,
          true,
          { { Do::load, 2 } },
          "Song",
          false,
          true,
          2,
          false,
          {},
          {},
          {} },
        { "a state slot load on a refusing device is not read-only either",
          "Untitled",
          44100.0,
          false,
          { { Do::load, 2 } },
          "Song",
          false,
          true,
          2,
          false,
          {},
          {},
          {} },
        { "a reel without a rate counts as 44.1 kHz",
          "Untitled",
          44100.0,
          false,
          { { Do::load, 0 } },
          "Song",
          false,
          false,
          0,
          false,
          {},
          {},
          {},
          false },
        { "loading the main slot leaves the reel clean without its recovery copy",
          "Untitled",
          48000.0,
          true,
          { { Do::load, 0 } },
          "Song",
          false,
          false,
          0,
          false,
          {},
          {},
          { "Song/Recovery" } },
        { "loading the recovery copy names the reel recovered",
          "Untitled",
          48000.0,
          true,
          { { Do::load, -1 } },
          "Song (Recovered)",
          false,
          false,
          0,
          false,
          {},
          { "Song/Recovery/settings.xml" },
          {} },
        { "ejecting Untitled removes its folder",
          "Untitled",
          48000.0,
          true,
          { { Do::eject } },
          "Untitled",
          false,
          false,
          0,
          false,
          {},
          { "Song/settings.xml" },
          { "Untitled" } },
        { "ejecting a named reel removes nothing",
          "Song",
          48000.0,
          true,
          { { Do::eject } },
          "Untitled",
          false,
          false,
          0,
          false,
          {},
          { "Song/settings.xml", "Song/Recovery/settings.xml", "Untitled/Recovery/settings.xml" },
          {} },
        { "ejecting a recovered reel keeps the reel",
          "Song (Recovered)",
          48000.0,
          true,
          { { Do::eject } },
          "Untitled",
          false,
          false,
          0,
          false,
          {},
          { "Song/settings.xml", "Song/Recovery/settings.xml" },
          {} },
        { "Save As of a recovered reel under its own name keeps it",
          "Song (Recovered)",
          48000.0,
          true,
          { { Do::saveAs, 0, "Song" } },
          "Song",
          false,
          false,
          0,
          false,
          { "Song/settings.xml", "Song/track_1.wav" },
          {},
          { "Song/Recovery" } },
        { "Save As of Untitled removes the untitled folder",
          "Untitled",
          48000.0,
          true,
          { { Do::saveAs, 0, "Fresh" } },
          "Fresh",
          false,
          false,
          0,
          false,
          { "Fresh/settings.xml", "Fresh/track_2.wav" },
          { "Song/settings.xml" },
          { "Untitled" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        makeLibrary (c.rateAttribute);

        // The library was written at 48 kHz. A case on a 44.1 kHz device prepares the engine again
        // before the device is attached, so this does not count as a request to it.
        if (c.deviceRate != shape.sampleRate)
            prepare ({ c.deviceRate, 256, 2, 2 });

        FakeDevice device (
            [this] (double rate) {
                prepare ({ rate, 256, 2, 2 });
            },
            c.deviceRate, c.deviceTakes48k);
        NoticeRecorder notices;
        engine->setReelDeviceSwitch (&device);
        engine->setNotices (&notices);
        // Each case starts with a changed reel, so an expected false for changed can only come
        // from a step that cleared it.
        engine->setCurrentReelName (c.engineName);
        engine->clearLoop(); // a change to the reel

        for (const auto& step : c.steps)
        {
            juce::Result r = juce::Result::ok();

            if (step.what == Do::save)
                r = engine->saveReel (step.slot);
            else if (step.what == Do::saveAs)
                r = engine->saveReelAs (step.name);
            else if (step.what == Do::load)
                r = engine->loadReel (step.name, step.slot);
            else
                engine->ejectReel();

            // Saves that write nothing report success as well, such as a main save of "Untitled"
            // or of a read-only reel. Their effect, or lack of it, shows only in the files checked
            // below.
            EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        }

        // Notices may be posted rather than shown at once. The posted work is run first, so the
        // checks below see what the steps led to in the end.
        engine->deliverPostedWork();
        EXPECT_EQ (engine->getCurrentReelName(), c.nameAfter);
        EXPECT_EQ (engine->isReadOnlyReel(), c.readOnly);
        EXPECT_EQ (engine->isReelChanged(), c.changed);
        EXPECT_EQ (engine->loadedSlot(), c.loadedSlot);
        EXPECT_EQ (notices.titles.contains ("Sample Rate Mismatch (Read-Only)"), c.rateNotice);
        EXPECT_FALSE (engine->isSuspended());

        // A willing device must end at the reel's own 48 kHz, whichever rate it started from.
        if (c.deviceTakes48k && c.steps.front().what == Do::load)
        {
            EXPECT_EQ (device.rate, 48000.0);
        }

        // This list also takes files that the library did not have, such as those of state 3 or of
        // "Copy": a new file carries today's date and so counts as rewritten.
        for (const auto* path : c.rewrittenFiles)
            EXPECT_TRUE (rewritten (path)) << path;

        for (const auto* path : c.untouchedFiles)
        {
            EXPECT_TRUE (folders.library.getChildFile (path).existsAsFile()) << path;
            EXPECT_FALSE (rewritten (path)) << path;
        }

        // Uses exists and not existsAsFile, because several of these paths are folders.
        for (const auto* path : c.absent)
            EXPECT_FALSE (folders.library.getChildFile (path).exists()) << path;

        // Both fakes end with this round while the engine lives on into the next, so it must let
        // go of them here.
        engine->setNotices (nullptr);
        engine->setReelDeviceSwitch (nullptr);
    }
}

// The rack is filled after the library was saved, so none of it is on disk. A load that merely
// skipped the absent element would leave all of it standing, and the next reel would play through
// the last one's instruments and effects.
TEST_F (EngineReelLifeCycle, AReelWithoutARackComesUpWithAnEmptyRack)
{
    makeLibrary (true);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::equalizerType, 0,
                              BrevoxaAudioProcessor::masterInsertList);
    // Deliberately not the first aux's default, which is the reverb, so the check after the load
    // can tell a reset from a value left alone.
    engine->getSlots().aux1BuiltIn = BrevoxaAudioProcessor::tapeEchoType;
    engine->getConsole().inputSource[4] = 3;
    // Groups count from 1, and lane value 0 means no group. The first group made is therefore 1,
    // and lane 3 must drop from 1 to 0 on the load.
    ASSERT_EQ (engine->createGroup ("Drums"), 1);
    engine->getLanes().laneGroup[3] = 1;

    // The rack element goes, as in a reel written before racks were stored.
    const auto file = folders.library.getChildFile ("Song/settings.xml");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    xml->deleteAllChildElementsWithTagName ("RACK_STATE");
    ASSERT_TRUE (xml->writeTo (file));

    ASSERT_TRUE (engine->loadReel ("Song", 0).wasOk());

    const auto& slots = engine->getSlots();
    EXPECT_TRUE (slots.instrumentSlots.empty());
    EXPECT_TRUE (slots.masterInserts.empty());
    EXPECT_EQ (slots.aux1BuiltIn.load(), BrevoxaAudioProcessor::analogReverbType);
    EXPECT_EQ (slots.aux2BuiltIn.load(), BrevoxaAudioProcessor::tapeEchoType);
    EXPECT_EQ (engine->getConsole().inputSource[4].load(), -1);
    EXPECT_EQ (engine->getConsole().inputSource[0].load(), -1);
    EXPECT_EQ (engine->getLanes().laneGroup[3].load(), 0);

    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
    {
        EXPECT_FALSE (engine->isGroupEnabled (g));
        EXPECT_EQ (engine->getGroupName (g), "Group " + juce::String (g));
    }
}

// Values are saved, replaced by others and loaded back. Without the replacement in the middle, a
// load that did nothing would pass.
TEST_F (EngineReelLifeCycle, ALoadBringsBackTheLoopTempoZeroAndPosition)
{
    makeLibrary (true);
    engine->setCurrentReelName ("Song");
    engine->setLoopPoints (1.5, 4.0, true);
    engine->setZeroOffset (2.0);
    engine->setProjectTempo (90.0, 3, 4);
    engine->getTape().placeTracksAt (3.0);
    ASSERT_TRUE (engine->saveReel (0).wasOk());

    engine->ejectReel();
    // A new reel's loop end and loop switch are checked after the eject, but the tempo is set by
    // hand, so 90 and three beats per bar can only come from the file.
    engine->setProjectTempo (120.0, 4, 4);
    EXPECT_EQ (engine->getLoopEnd(), 5.0);
    EXPECT_FALSE (engine->isLoopActive());

    ASSERT_TRUE (engine->loadReel ("Song", 0).wasOk());
    EXPECT_EQ (engine->getLoopStart(), 1.5);
    EXPECT_EQ (engine->getLoopEnd(), 4.0);
    EXPECT_TRUE (engine->isLoopActive());
    EXPECT_EQ (engine->getZeroOffset(), 2.0);
    EXPECT_EQ (engine->getProjectTempo(), 90.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 3);
    EXPECT_NEAR (engine->getTapeTrack (1)->getPositionSeconds(), 3.0, 1.0e-6);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
}

// The reel is marked as changed before the load fails, so the test also shows that a failed load
// does not throw away the note of unsaved work.
TEST_F (EngineReelLifeCycle, AReelThatCannotBeReadChangesNothing)
{
    makeLibrary (true);
    engine->setCurrentReelName ("Song");
    engine->clearLoop();

    const auto r = engine->loadReel ("Missing", 0);
    EXPECT_TRUE (r.failed());
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
    EXPECT_TRUE (engine->isReelChanged());
    EXPECT_FALSE (engine->isSuspended());
}

TEST_F (EngineReelLifeCycle, ADamagedReelIsToldOnlyAsUnreadableAndChangesNothing)
{
    // Song is a 48 kHz reel and the device runs at 48 kHz; its settings file
    // is cut short after its first tag, or damaged at its start.
    using Damage = std::function<juce::String (const juce::String& whole)>;
    // The first ">" ends the XML declaration and the second ends the root's opening tag. The root
    // and its attributes thus stay readable as text, but the unfinished element after them makes
    // the document as a whole unreadable.
    const Damage afterFirstTag = [] (const juce::String& text)
    {
        const auto head = text.upToFirstOccurrenceOf (">", true, false);
        const auto firstTag =
            text.substring (head.length()).upToFirstOccurrenceOf (">", true, false);
        return head + firstTag + "\n<PARAM id";
    };
    // Picks one of the cut forms by its index. The inner function holds its own copy of the index,
    // because it is called long after this one has returned.
    const auto cutShort = [] (size_t form) -> Damage {
        return [form] (const juce::String& text) { return CutShortXml::formsOf (text)[form].text; };
    };

    struct Case
    {
        const char* name;
        Damage damage;
        // A failed load must leave the flag as it found it, so the same damage is tried once with
        // the flag set.
        bool readOnlyBefore;
    };

    const Case cases[] = {
        { "cut after the first tag", afterFirstTag, false },
        { "cut after the first tag, read-only before", afterFirstTag, true },
        { "not XML at all", [] (const juce::String&) { return juce::String ("garbage"); }, false },
        { "cut inside the first tag", cutShort (0), false },
        { "cut inside an attribute value", cutShort (1), false },
        { "cut after the root opens", cutShort (2), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        makeLibrary (true);

        const auto file = folders.library.getChildFile ("Song/settings.xml");
        ASSERT_TRUE (file.replaceWithText (c.damage (file.loadFileAsString())));

        FakeDevice device ([this] (double rate) { prepare ({ rate, 256, 2, 2 }); }, 48000.0, true);
        NoticeRecorder notices;
        engine->setReelDeviceSwitch (&device);
        engine->setNotices (&notices);
        engine->setCurrentReelName ("Other");
        engine->setReadOnlyReel (c.readOnlyBefore);

        EXPECT_TRUE (engine->loadReel ("Song", 0).failed());
        engine->deliverPostedWork();

        // The caller learns of the failure from the result alone. A notice about the rate, or a
        // request to the device, would mean that something was acted on before the file had proved
        // readable.
        EXPECT_TRUE (notices.titles.isEmpty()) << notices.titles.joinIntoString (", ");
        EXPECT_EQ (engine->isReadOnlyReel(), c.readOnlyBefore);
        EXPECT_EQ (engine->getCurrentReelName(), "Other");
        EXPECT_EQ (device.requests, 0);
        EXPECT_FALSE (engine->isSuspended());

        engine->setNotices (nullptr);
        engine->setReelDeviceSwitch (nullptr);
    }
}

// An absent track file does not stop the load: the reel still gets both its tracks, but it is
// read-only and the player is told which file is absent. A reel fresh from createReelFolder has no
// track files either and must not be taken for a damaged one.
TEST_F (EngineReelLifeCycle, AMissingTrackFileIsNamedAndTheReelIsReadOnly)
{
    struct Case
    {
        const char* name;
        bool newReel; // made by the new-reel dialog: no track file yet
        const char* missing;
    };

    const Case cases[] = {
        { "a saved reel without its second track file", false, "track_2.wav" },
        { "a new reel has no track files and loads whole", true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        prepare ({ 48000.0, 256, 2, 2 });

        if (c.newReel)
        {
            ASSERT_TRUE (
                ReelFiles::createReelFolder (folders.library, "Song", 10.0, 48000.0, 2).wasOk());
        }
        else
        {
            makeLibrary (true);
        }

        // The null name doubles as the expectation: it means that nothing was removed, and so that
        // no read-only flag and no notice should follow.
        if (c.missing != nullptr)
        {
            ASSERT_TRUE (
                folders.library.getChildFile ("Song").getChildFile (c.missing).deleteFile());
        }

        NoticeRecorder notices;
        engine->setNotices (&notices);
        ASSERT_TRUE (engine->loadReel ("Song", 0).wasOk());
        engine->deliverPostedWork();

        EXPECT_EQ (engine->isReadOnlyReel(), c.missing != nullptr);
        EXPECT_EQ (engine->getNumTapeTracks(), 2);

        if (c.missing != nullptr)
        {
            // Compares the whole list, so a second notice beside this one would fail as well.
            ASSERT_EQ (notices.titles, juce::StringArray ("Tape Loaded Incomplete"));
            EXPECT_TRUE (notices.texts[0].contains (c.missing)) << notices.texts[0];
        }
        else
        {
            EXPECT_TRUE (notices.titles.isEmpty()) << notices.titles.joinIntoString (", ");
        }

        engine->setNotices (nullptr);
    }
}

TEST_F (EngineReelLifeCycle, ARecoveryCopyThatWillNotGoIsToldAndTheLoadStaysWhole)
{
    makeLibrary (true);

    // The copy goes by a rename to a longer name first. With the reel folder
    // placed so deep that the reel's own files are still within the longest
    // path the system takes and that name is not, the copy cannot go: a
    // refusal that holds for root too, where a read-only folder would not.
    constexpr int longestPath = 4095;
    const auto deepRoot = folders.library.getSiblingFile ("deep");
    auto deep = deepRoot;
    // Counts characters, which equals the bytes the system counts as long as the path is plain
    // ASCII.
    const auto reelFolderLength = [] (const juce::File& library)
    { return library.getFullPathName().length() + 5; }; // + "/Song"

    // Each turn adds 201 characters, a slash and 200 letters, while room is left for the 19 of
    // "/_deleting.Recovery" and 50 more. Once a turn has run, the reel folder's path is 3,826 to
    // 4,026 long, which leaves 50 to 250 for the last name, within the 255 bytes usual for one
    // name.
    while (reelFolderLength (deep) + 201 + 19 + 50 <= longestPath)
        deep = deep.getChildFile (juce::String::repeatedString ("d", 200));

    // Brings the reel folder's path to exactly 4,077. The renamed copy would then need 4,077 + 19
    // = 4,096, one more than allowed, while the reel's longest own name needs 4,077 + 15 = 4,092
    // and fits.
    const auto rest = longestPath - 18 - reelFolderLength (deep) - 1; // "/_deleting.Recovery"
    deep = deep.getChildFile (juce::String::repeatedString ("e", rest));
    ASSERT_TRUE (deep.createDirectory().wasOk());
    ASSERT_GT (reelFolderLength (deep) + 19, longestPath);
    ASSERT_LE (reelFolderLength (deep) + 15, longestPath); // "/automation.xml"

    // The copy's own files would not fit there: it is left as its folder.
    const auto song = folders.library.getChildFile ("Song");
    ASSERT_TRUE (song.getChildFile ("Recovery").deleteRecursively());
    ASSERT_TRUE (song.getChildFile ("Recovery").createDirectory().wasOk());
    // One rename moves the reel with all its files. It works because the deep folder lies beside
    // the library, on the same file system, and the new path of 4,077 is itself within the limit.
    ASSERT_EQ (std::rename (song.getFullPathName().toRawUTF8(),
                            deep.getChildFile ("Song").getFullPathName().toRawUTF8()),
               0);
    ASSERT_TRUE (engine->setLibraryFolder (deep).wasOk());

    engine->setCurrentReelName ("Untitled");
    // Wipes the 0.5 that makeLibrary left at sample 100, so finding it after the load proves that
    // the audio was read from the deep folder.
    engine->getTapeTrack (0)->getTapeBuffer().clear();
    NoticeRecorder notices;
    engine->setNotices (&notices);

    EXPECT_TRUE (engine->loadReel ("Song", 0).wasOk());
    engine->deliverPostedWork();
    engine->setNotices (nullptr);

    // Everything of the load happened, as for a copy that went, and the copy stays.
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 100), 0.5f);
    EXPECT_FALSE (engine->isReadOnlyReel());
    EXPECT_FALSE (engine->isReelChanged());
    EXPECT_TRUE (deep.getChildFile ("Song/Recovery").isDirectory());
    ASSERT_EQ (notices.titles, juce::StringArray ("Recovery Copy Not Deleted"));
    EXPECT_TRUE (notices.texts[0].contains ("Recovery")) << notices.texts[0];

    std::filesystem::remove_all (deepRoot.getFullPathName().toStdString());
}

// Two sources meet in a load. The reel's own value counts where the global file is silent, as for
// the MIDI clock, and the global file wins where it speaks, as for the momentary transport that
// the reel stored as off.
TEST_F (EngineReelLifeCycle, ALoadTakesOnlyThePlayersHabitsFromTheGlobalSettings)
{
    makeLibrary (true);
    engine->setCurrentReelName ("Song");
    setParameter (*engine, "MIDI_CLOCK", 1.0f);
    setParameter (*engine, "MOMENTARY_TRANSPORT", 0.0f);
    ASSERT_TRUE (engine->saveReel (0).wasOk());

    // The application-wide file knows nothing of the MIDI clock.
    folders.appData.createDirectory();
    ASSERT_TRUE (folders.appData.getChildFile ("global_settings.xml")
                     .replaceWithText ("<SETTINGS momentaryTransport=\"1\" "
                                       "disableAutoDisarm=\"1\" varispeedMusicalSnap=\"1\"/>"));
    // Turned off after the save, so the 1 found after the load comes from the reel. Had the
    // attribute absent from the global file been read as off, the clock would end up at 0.
    setParameter (*engine, "MIDI_CLOCK", 0.0f);

    ASSERT_TRUE (engine->loadReel ("Song", 0).wasOk());
    // Switches are stored as floats, so anything above one half counts as on.
    EXPECT_GT (engine->parameters.getRawParameterValue ("MIDI_CLOCK")->load(), 0.5f);
    EXPECT_GT (engine->parameters.getRawParameterValue ("MOMENTARY_TRANSPORT")->load(), 0.5f);
    EXPECT_GT (engine->parameters.getRawParameterValue ("DISABLE_AUTO_DISARM")->load(), 0.5f);
    EXPECT_TRUE (engine->isMusicalVarispeedSnap());
}
} // namespace
