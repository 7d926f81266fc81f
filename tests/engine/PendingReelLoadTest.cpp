/*
 * Loads a reel in three steps, checkReelLoad, read and applyReelLoad, and compares the outcome
 * with loadReel doing it in one. The fixture saves a reel "Song" to disk and leaves a new engine
 * holding "Old", so an untouched engine can be told from a loaded one. state() reduces the engine
 * to a comparable value, with the tapes as hashes. The tests cover complete loads, stopped or
 * refused ones, and a read on another thread while blocks run.
 */
#include "support/EngineFixture.h"

#include "reels/ContentHash.h"

#include <atomic>
#include <thread>

namespace
{
// Keeps the titles and drops the message text, so two loads match when they raise the same titles
// in the same order.
struct NoticeRecorder : EngineNotices
{
    void showNotice (const juce::String& title, const juce::String&) override
    {
        titles.add (title);
    }
    juce::StringArray titles;
};

/** What a load leaves in the engine, compared whole. */
struct EngineState
{
    juce::String name, parameters;
    int tracks = 0, slot = 0;
    bool readOnly = false, changed = false;
    std::vector<juce::uint64> tapes; // per track: length, rate, extent, audio, defect map
    juce::StringArray notices;

    bool operator== (const EngineState& o) const
    {
        return name == o.name && parameters == o.parameters && tracks == o.tracks && slot == o.slot
               && readOnly == o.readOnly && changed == o.changed && tapes == o.tapes
               && notices == o.notices;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EngineState. Hashes print in track order, which shows the track that differs.
void PrintTo (const EngineState& s, std::ostream* os)
{
    *os << s.name << ", " << s.tracks << " tracks, slot " << s.slot << ", read-only " << s.readOnly
        << ", changed " << s.changed << ", notices " << s.notices.joinIntoString ("/") << ", tapes";

    for (auto t : s.tapes)
        *os << " " << t;
}

class PendingReelLoadTest : public EngineFixture
{
protected:
    /** "Song" at 48 kHz alone in the library: three 10 s tracks with audio,
        a painted defect map and an aged tape in its own files, a louder take
        in state 2; then a fresh engine holding another reel. */
    void makeLibrary()
    {
        // Runs again for each case of a test, so files damaged by the case before have to go
        // first.
        folders.library.deleteRecursively();
        folders.library.createDirectory();
        createEngine();
        engine->createTapeTracks (3);

        for (int t = 0; t < 3; ++t)
            engine->getTapeTrack (t)->prepare (48000.0, 10.0);

        prepare ({ 48000.0, 256, 2, 2 });
        setParameter (*engine, "AGE", 0.7f);
        engine->paintTapeDefect (0.5f, 2, 1, 0.2f, 0.8f);
        engine->setCurrentReelName ("Song");

        // The slots differ in level, so a load that takes the wrong one gives other tape hashes.
        for (auto [slot, level] : { std::pair{ 0, 0.25f }, std::pair{ 2, 0.5f } })
        {
            for (int t = 0; t < 3; ++t)
            {
                auto* d = engine->getTapeTrack (t)->getTapeBuffer().getWritePointer (0);

                // Each track gets its own pitch, so swapped tracks show: sample 100 is the sine of
                // 1 on track 0, of 2 on track 1 and of 3 on track 2.
                for (int i = 0; i < 96000; ++i)
                    d[i] = level * std::sin (0.01f * (float) (i * (t + 1)));

                engine->getTapeTrack (t)->setRecordedExtent (96000);
                engine->getTapeTrack (t)->setDirty (true);
            }

            ASSERT_TRUE (engine->saveReel (slot).wasOk());
        }

        freshEngineWithOldReel();
    }

    /** A new engine at 48 kHz holding "Old", a reel of its own. */
    void freshEngineWithOldReel()
    {
        createEngine();
        engine->createTapeTracks (2);
        prepare ({ 48000.0, 256, 2, 2 });
        // Sample 10, inside the extent of 100, marks the old tape. Two tracks against three in
        // "Song" tell the reels apart as well.
        engine->getTapeTrack (0)->getTapeBuffer().setSample (0, 10, 0.75f);
        engine->getTapeTrack (0)->setRecordedExtent (100);
        engine->setCurrentReelName ("Old");
        // Connected last, so notices raised during the set-up are not recorded.
        engine->setNotices (&notices);
    }

    EngineState state()
    {
        // Posted work runs first, so what it changes or reports belongs to this snapshot and not
        // to a later one.
        engine->deliverPostedWork();
        EngineState s;
        s.name = engine->getCurrentReelName();
        s.parameters = engine->parameters.copyState().toXmlString();
        s.tracks = engine->getNumTapeTracks();
        s.slot = engine->loadedSlot();
        s.readOnly = engine->isReadOnlyReel();
        s.changed = engine->isReelChanged();
        s.notices = notices.titles;

        for (int t = 0; t < s.tracks; ++t)
        {
            const auto& track = *engine->getTapeTrack (t);
            const auto& tape = track.getTapeBuffer();
            // The hash is chained through length, rate, extent, samples and defect cells, so a
            // change in any of them, or in their order here, changes the result. An empty tape
            // adds its zero length and no samples.
            auto hash = ContentHash::add (ContentHash::start, (juce::uint64) tape.getNumSamples());
            hash = ContentHash::add (hash, (juce::uint64) track.getSampleRate());
            hash = ContentHash::add (hash, (juce::uint64) track.getRecordedExtent());

            if (tape.getNumSamples() > 0)
                hash = ContentHash::add (hash, tape.getReadPointer (0),
                                         (size_t) tape.getNumSamples() * sizeof (float));

            for (int c = 0; c < track.getChannel().getCellCount(); ++c)
                for (int b = 0; b < TapeChannel::numBands; ++b)
                {
                    const auto v = track.getChannel().getDefectCell (c).get (b);
                    hash = ContentHash::add (hash, &v, sizeof (v));
                }

            s.tapes.push_back (hash);
        }

        return s;
    }

    void TearDown() override
    {
        // The engine was given the address of notices, a member that is destroyed before those of
        // the base class, so the link is cut while both still exist.
        if (engine != nullptr)
            engine->setNotices (nullptr);

        EngineFixture::TearDown();
    }

    NoticeRecorder notices;
};

TEST_F (PendingReelLoadTest, TheSplitLoadLeavesTheEngineAsLoadReelDoes)
{
    struct Case
    {
        const char* name;
        int slot;
        // Empty leaves the files as saved. Whether it is set also decides the expected flag: a
        // reel with a damaged or missing track file still loads, but read-only.
        std::function<void (const juce::File& reel)> damage;
    };

    const Case cases[] = {
        { "a whole reel", 0, {} },
        { "a damaged track file", 0,
          [] (const juce::File& reel)
          {
              // A format chunk that claims more than the file holds.
              juce::MemoryOutputStream wav;
              wav.write ("RIFF", 4);
              // 28 is the true count of the bytes that follow: 8 of text, 4 for the chunk size and
              // 16 zeros. The false size is the 1000000 alone.
              wav.writeInt (28);
              wav.write ("WAVEfmt ", 8);
              wav.writeInt (1000000);
              wav.writeRepeatedByte (0, 16);
              ASSERT_TRUE (reel.getChildFile ("track_3.wav")
                               .replaceWithData (wav.getData(), wav.getDataSize()));
          } },
        { "a missing track file", 0,
          [] (const juce::File& reel)
          { ASSERT_TRUE (reel.getChildFile ("track_2.wav").deleteFile()); } },
        { "a state slot", 2, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeLibrary();

        if (c.damage)
            c.damage (folders.library.getChildFile ("Song"));

        notices.titles.clear();
        ASSERT_TRUE (engine->loadReel ("Song", c.slot).wasOk());
        const auto inOneStep = state();

        // The library is not rebuilt, so the split load reads the same files as loadReel did, into
        // an engine set up the same way.
        freshEngineWithOldReel();
        notices.titles.clear();
        auto result = juce::Result::ok();
        auto load = engine->checkReelLoad ("Song", c.slot, ReelFiles::ReadPlace::beside, result);
        ASSERT_NE (load, nullptr) << result.getErrorMessage();
        EXPECT_TRUE (load->readsBeside());

        bool read = false;
        // The join comes before the flag is looked at, so a plain bool is enough here.
        std::thread reader ([&] { read = load->read(); });
        reader.join();
        ASSERT_TRUE (read);
        EXPECT_EQ (engine->getCurrentReelName(), "Old"); // untouched until applied
        ASSERT_TRUE (engine->applyReelLoad (*load).wasOk());

        EXPECT_EQ (state(), inOneStep);
        EXPECT_EQ (inOneStep.name, "Song");
        EXPECT_EQ (inOneStep.readOnly, (bool) c.damage);
        EXPECT_FALSE (engine->isSuspended());
    }
}

TEST_F (PendingReelLoadTest, AStoppedReadOrAFailedCheckChangesNothing)
{
    struct Case
    {
        const char* name;
        bool damagedSettings; // else the read is stopped
        bool readOnlyBefore;
    };

    const Case cases[] = {
        { "stopped read", false, false },
        { "stopped read of a read-only reel", false, true },
        { "failed check", true, false },
        { "failed check of a read-only reel", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeLibrary();
        // Both values are tried, so a failing path that sets or clears the flag shows in the
        // comparison.
        engine->setReadOnlyReel (c.readOnlyBefore);

        if (c.damagedSettings)
        {
            // XML cut off inside a tag cannot be parsed, so the check itself fails: no load comes
            // back, and the reason is in result.
            ASSERT_TRUE (
                folders.library.getChildFile ("Song/settings.xml").replaceWithText ("<PARA"));
        }

        const auto before = state();
        auto result = juce::Result::ok();
        auto load = engine->checkReelLoad ("Song", 0, ReelFiles::ReadPlace::beside, result);

        if (c.damagedSettings)
        {
            EXPECT_EQ (load, nullptr);
            EXPECT_TRUE (result.failed());
        }
        else
        {
            ASSERT_NE (load, nullptr) << result.getErrorMessage();
            int reports = 0;
            // The first callback takes the progress, the second answers whether to stop. Answering
            // true from the start ends the read early, yet at least one report is expected, and
            // applying the unfinished load has to fail as well.
            EXPECT_FALSE (load->read ({ [&] (double) { ++reports; }, [] { return true; } }));
            EXPECT_GE (reports, 1);
            EXPECT_TRUE (engine->applyReelLoad (*load).failed());
            load.reset();
        }

        EXPECT_EQ (state(), before);
        EXPECT_EQ (before.name, "Old");
        EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 10), 0.75f);
        EXPECT_FALSE (engine->isSuspended());
    }
}

TEST_F (PendingReelLoadTest, AReadBesideRunsWhileTheReelPlays)
{
    // The read runs on its own thread while blocks run and the screens' reads
    // go on; ThreadSanitizer reports any unguarded sharing, ASan any buffer
    // used after it was freed.
    makeLibrary();
    auto result = juce::Result::ok();
    auto load = engine->checkReelLoad ("Song", 0, ReelFiles::ReadPlace::beside, result);
    ASSERT_NE (load, nullptr) << result.getErrorMessage();
    ASSERT_TRUE (load->readsBeside());

    // Shared with the reader thread while it runs, hence atomic. read is stored before readDone,
    // so a loop that sees readDone set can rely on read.
    std::atomic<bool> readDone{ false }, read{ false };
    std::atomic<double> lastProgress{ 0.0 };
    std::thread reader (
        [&]
        {
            read = load->read ({ [&] (double p) { lastProgress = p; }, {} });
            readDone = true;
        });

    engine->setTransportState (BrevoxaAudioProcessor::playing);
    double seen = 0.0;

    // Runs until the read has ended, and for at least 20 blocks, or 5120 samples, when the read is
    // quicker than that.
    for (int blocks = 0; ! readDone || blocks < 20; ++blocks)
    {
        run (256);

        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            seen += engine->getTape().getPublishedMeter (t)
                    + engine->getTapeTrack (t)->getPublishedPositionSamples();

        EXPECT_EQ (engine->getCurrentReelName(), "Old");
    }

    reader.join();
    ASSERT_TRUE (read.load());
    EXPECT_EQ (lastProgress.load(), 1.0);

    ASSERT_TRUE (engine->applyReelLoad (*load).wasOk());
    // The load is destroyed before the tapes are looked at and played, so the engine must not
    // depend on anything the load still owned.
    load.reset();
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
    EXPECT_EQ (engine->getNumTapeTracks(), 3);
    // Sample 100 of track 1 was written as 0.25 times the sine of 0.01 * 100 * 2, about 0.2273;
    // slot 2 would give twice that.
    EXPECT_NEAR (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 100),
                 0.25f * std::sin (0.01f * 200.0f), 1.0e-4f);
    run (2560);
    EXPECT_TRUE (std::isfinite (seen));
}
} // namespace
