#include "exchange/ImportJob.h"
#include "engine/RenderFile.h"
#include "exchange/ImportFiles.h"
#include "exchange/ImportSource.h"
#include "exchange/StageGate.h"
#include "support/EngineFixture.h"
#include "support/RecordingNotices.h"
#include "support/SaveGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <utility>

namespace
{
/** The picked signal of a file at `toRate`, through the import's reading alone. */
juce::AudioBuffer<float> resampled (const juce::File& file, double toRate, juce::int64& made)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    ImportSource source (formats, file);
    EXPECT_TRUE (source.isOpen()) << source.getProblem();
    const auto ratio = source.getSampleRate() / toRate;
    juce::AudioBuffer<float> out (1, (int) source.printLength (ratio) + 4096);
    juce::String error;
    made = source.render (ImportSource::Pick::mix, ratio, out, source.printLength (ratio), error);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (made, source.printLength (ratio));
    EXPECT_EQ (made, (juce::int64) std::floor ((double) source.getLength() / ratio));
    return out;
}

double dbAt (const juce::AudioBuffer<float>& x, int start, int n, double hz, double atRate)
{
    return juce::Decibels::gainToDecibels (
        ImportFiles::amplitudeAt (x.getReadPointer (0) + start, n, hz, atRate), -400.0);
}

/** A little-endian RIFF WAVE file with a "fmt " chunk of these fields and a
    "data" chunk claiming `dataBytes` but holding `payload`. */
juce::MemoryBlock craftedWav (int format, int channels, int frameRate, int bits,
                              juce::uint32 dataBytes, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + payload.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) format);
    out.writeShort ((short) channels);
    out.writeInt (frameRate);
    out.writeInt (frameRate * juce::jmax (1, channels) * bits / 8);
    out.writeShort ((short) (juce::jmax (1, channels) * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out << payload;
    return out.getMemoryBlock();
}

juce::MemoryBlock pcm16 (int frames)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames; ++i)
        out.writeShort ((short) (8000.0 * std::sin (0.05 * i)));
    return out.getMemoryBlock();
}

/** Files of the ".endless" kind read as a quiet sine of ten minutes, one
    read per block, counting the reads and saying when they start; the count
    of readers alive tells whether a print still holds one. */
struct EndlessFormat : juce::AudioFormat
{
    struct Probe
    {
        std::atomic<int> reads{ 0 }, readersAlive{ 0 };
        juce::WaitableEvent reading;
        std::function<void (int reads)> onRead;
    };

    struct Reader : juce::AudioFormatReader
    {
        Reader (juce::InputStream* in, Probe& p)
            : juce::AudioFormatReader (in, "Endless"), probe (p)
        {
            sampleRate = 48000.0;
            numChannels = 1;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = (juce::int64) 48000 * 600;
            ++probe.readersAlive;
        }

        ~Reader() override { --probe.readersAlive; }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start,
                          int n) override
        {
            const auto reads = ++probe.reads;
            probe.reading.signal();

            if (probe.onRead)
                probe.onRead (reads);

            for (int c = 0; c < numDest; ++c)
                if (auto* d = reinterpret_cast<float*> (dest[c]))
                    for (int i = 0; i < n; ++i)
                        d[offset + i] = 0.1f * (float) std::sin (0.05 * (double) (start + i));

            return true;
        }

        Probe& probe;
    };

    explicit EndlessFormat (Probe& p) : juce::AudioFormat ("Endless", ".endless"), probe (p) {}

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteIfFails) override
    {
        if (in == nullptr)
            return nullptr;

        juce::ignoreUnused (deleteIfFails);
        return new Reader (in, probe);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    Probe& probe;
};

class ImportJobOnReel : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->setNotices (&notices);
    }

    void TearDown() override
    {
        engine->setNotices (nullptr);
        EngineFixture::TearDown();
    }

    juce::File stereoFile (const juce::String& name)
    {
        const auto f = root / name;
        EXPECT_TRUE (
            ImportFiles::writeWav (f, 48000.0, 2, 4800, ImportFiles::sine (440.0, 48000.0, 0.3f)));
        return f;
    }

    juce::String runJob (ImportJob::Settings settings)
    {
        ImportJob job (*engine, std::move (settings));
        const auto summary = job.run();
        EXPECT_EQ (job.getProgress(), 1.0);
        // The summary's notice now, not at the post box's next turn, which a
        // loaded machine can put off past any wait.
        engine->deliverPostedWork();
        runMessageLoop (50);
        return summary;
    }

    bool holdsAudio (int track)
    {
        const auto& tape = engine->getTapeTrack (track)->getTapeBuffer();
        return tape.getMagnitude (0, 0, tape.getNumSamples()) > 0.01f;
    }

    /** A file the engine reads through EndlessFormat. */
    juce::File endlessFile (EndlessFormat::Probe& probe)
    {
        engine->getAudioFormatManager().registerFormat (new EndlessFormat (probe), false);
        const auto f = root / "endless.endless";
        EXPECT_TRUE (f.replaceWithText ("endless"));
        return f;
    }

    RecordingNotices notices;
};
} // namespace

TEST_F (ImportJobOnReel, AStopBetweenBlocksEndsTheImportWithNothingPrinted)
{
    prepareTracks (2, 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
    EndlessFormat::Probe probe;
    std::atomic<bool> stop{ false };
    probe.onRead = [&] (int reads) { stop = stop || reads >= 3; };

    ImportJob::Settings settings;
    settings.files = { endlessFile (probe), stereoFile ("after.wav") };
    ImportJob job (*engine, std::move (settings));

    // The words name each file; a stop that was not the job's own leaves
    // them to its asker, so no notice comes.
    const auto summary = job.run ([&] { return stop.load(); });
    EXPECT_EQ (summary, "The import was stopped: 0 of 2 files printed.\n\n"
                        "endless.endless: not printed, the stop came before it landed\n"
                        "after.wav: not printed");
    engine->deliverPostedWork();
    runMessageLoop (50);

    EXPECT_EQ (probe.reads.load(), 3);
    EXPECT_EQ (probe.readersAlive.load(), 0);
    EXPECT_LT (job.getProgress(), 1.0);
    EXPECT_FALSE (holdsAudio (0));
    EXPECT_FALSE (holdsAudio (1));
    EXPECT_TRUE (notices.titles.isEmpty());
}

// A stop that meets a batch after its first file landed keeps that file and
// says so: its Cancel in a notice, a quit's stop to the quit. Met as a file
// lands, the stop finds it whole; met as a later one is read, it keeps that
// one off the tape.
TEST_F (ImportJobOnReel, AStopDuringABatchKeepsWhatLandedAndSaysWhatDidNot)
{
    struct Case
    {
        const char* name;
        bool cancel;    // the job's own Cancel, else a quit's stop
        bool asItLands; // as the first file lands, else as the second is read
        const char* secondFate;
    };

    const Case cases[] = {
        { "Cancel as the second file is read", true, false,
          "endless.endless: not printed, the stop came before it landed" },
        { "a quit's stop as the second file is read", false, false,
          "endless.endless: not printed, the stop came before it landed" },
        { "Cancel as the first file lands", true, true, "endless.endless: not printed" },
        { "a quit's stop as the first file lands", false, true, "endless.endless: not printed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        engine->setNotices (&notices);
        notices.clear();
        prepareTracks (4, 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
        EndlessFormat::Probe probe;

        ImportJob::Settings settings;
        settings.files = { stereoFile ("first.wav"), endlessFile (probe) };
        settings.insertTime = 0.1;
        auto job = std::make_shared<ImportJob> (*engine, std::move (settings));
        auto* watched = job.get();
        auto ended = false;
        const auto stop = [&]
        {
            if (c.cancel)
                watched->cancel();
            else
                engine->stopRenders();
        };

        {
            StageGate gate (TapePrinter::Stage::land);
            ImportJob::start (job, [&ended] { ended = true; });

            if (c.asItLands)
            {
                ASSERT_TRUE (gate.reached.wait (60000));
                stop();
            }

            gate.goOn.signal();

            if (! c.asItLands)
            {
                ASSERT_TRUE (probe.reading.wait (60000));
                stop();
            }

            for (int i = 0; i < 3000 && ! ended; ++i)
                runMessageLoop (20);
        }

        ASSERT_TRUE (ended);
        engine->deliverPostedWork();
        runMessageLoop (50);

        const auto words = juce::String ("The import was stopped: 1 of 2 files printed.\n\n"
                                         "first.wav: printed on Tracks 1 & 2\n")
                           + c.secondFate;
        const auto reports = engine->takeStopReports();

        if (c.cancel)
        {
            EXPECT_EQ (notices.titles, juce::StringArray (ImportJob::stoppedTitle));
            EXPECT_EQ (notices.texts, juce::StringArray (words));
            EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
        }
        else
        {
            EXPECT_TRUE (notices.titles.isEmpty()) << "a notice stood in the quit's way";
            EXPECT_EQ (reports, juce::StringArray (words));
        }

        EXPECT_TRUE (holdsAudio (0));
        EXPECT_TRUE (holdsAudio (1));
        EXPECT_FALSE (holdsAudio (2));
        EXPECT_EQ (probe.readersAlive.load(), 0);
        engine->setNotices (nullptr);
    }
}

TEST_F (ImportJobOnReel, AnEngineThatGoesMidImportStopsTheJobAndWaitsForIt)
{
    prepareTracks (2, 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
    EndlessFormat::Probe probe;
    ImportJob::Settings settings;
    settings.files = { endlessFile (probe), stereoFile ("after.wav") };
    auto job = std::make_shared<ImportJob> (*engine, std::move (settings));
    const std::weak_ptr<ImportJob> watched (job);

    ImportJob::start (std::move (job), [] {});
    ASSERT_TRUE (probe.reading.wait (10000));

    engine->setNotices (nullptr);
    destroyEngine();

    // The job's thread has ended and let go of the job and the file.
    EXPECT_TRUE (watched.expired());
    EXPECT_EQ (probe.readersAlive.load(), 0);
    runMessageLoop (50); // its posts find no engine

    createEngine();
    engine->setNotices (&notices);
}

// A quit's stop ends a running import print as the engine's end would, while
// the engine stays: the job lets go of the tape, prints nothing, and its
// window's end still comes, so a user who then stays is not left behind it.
TEST_F (ImportJobOnReel, AQuitsStopEndsTheImportAndItsWindowGoes)
{
    prepareTracks (2, 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
    EndlessFormat::Probe probe;
    ImportJob::Settings settings;
    settings.files = { endlessFile (probe), stereoFile ("after.wav") };
    auto job = std::make_shared<ImportJob> (*engine, std::move (settings));
    auto ended = false;

    ImportJob::start (std::move (job), [&ended] { ended = true; });
    ASSERT_TRUE (probe.reading.wait (10000));
    EXPECT_EQ (engine->runningRender(), RenderHolds::Work::importPrint);

    engine->stopRenders();

    for (int i = 0; i < 500 && ! ended; ++i)
        runMessageLoop (20);

    EXPECT_TRUE (ended);
    EXPECT_FALSE (engine->isRenderRunning());
    EXPECT_FALSE (engine->rendersAreStopping()) << "the next import runs as before";
    EXPECT_EQ (probe.readersAlive.load(), 0);
    EXPECT_FALSE (holdsAudio (0));
    EXPECT_FALSE (holdsAudio (1));
    EXPECT_TRUE (notices.titles.isEmpty());
    const auto reports = engine->takeStopReports();
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].contains ("after.wav: not printed")) << reports[0];
}

TEST (ImportJob, ResamplesWithoutAliasing)
{
    TempFolder root;

    // 1 kHz and 30 kHz at -6 dBFS at 96 kHz: 30 kHz lies above 22.05 kHz and
    // would fold to 14.1 kHz.
    const auto high = root / "96k.wav";
    ASSERT_TRUE (ImportFiles::writeWav (
        high, 96000.0, 1, 3 * 96000,
        [] (int, int i)
        {
            return 0.5f
                   * (float) (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 96000.0)
                              + std::sin (juce::MathConstants<double>::twoPi * 30000.0 * i
                                          / 96000.0));
        },
        32));
    juce::int64 made = 0;
    const auto down = resampled (high, 44100.0, made);
    EXPECT_NEAR (dbAt (down, 44100, 44100, 1000.0, 44100.0), -6.0206, 0.1);
    EXPECT_LT (dbAt (down, 44100, 44100, 14100.0, 44100.0), -100.0);

    // 18 kHz from 44.1 to 48 kHz keeps its level.
    const auto low = root / "44k.wav";
    ASSERT_TRUE (ImportFiles::writeWav (low, 44100.0, 1, 3 * 44100,
                                        ImportFiles::sine (18000.0, 44100.0, 0.5f), 32));
    const auto up = resampled (low, 48000.0, made);
    EXPECT_NEAR (dbAt (up, 48000, 48000, 18000.0, 48000.0), -6.0206, 0.2);

    // The filters' delay is taken out: an impulse stays where it was.
    const auto click = root / "click.wav";
    ASSERT_TRUE (ImportFiles::writeWav (
        click, 44100.0, 1, 44100, [] (int, int i) { return i == 22050 ? 1.0f : 0.0f; }, 32));
    const auto moved = resampled (click, 48000.0, made);
    const auto* x = moved.getReadPointer (0);
    const auto peak =
        (int) (std::max_element (x, x + made,
                                 [] (float a, float b) { return std::abs (a) < std::abs (b); })
               - x);
    EXPECT_NEAR (peak, 24000, 1);
}

TEST_F (ImportJobOnReel, RefusesDamagedFiles)
{
    prepareTracks (2, 1.0, DeviceShape{ 48000.0, 256, 2, 2 });
    setParameter (*engine, "NOISE", 0.0f);

    struct Case
    {
        const char* name;
        const char* fileName;
        std::function<void (const juce::File&)> make;
        bool prints;       // repaired and printed, or refused
        const char* named; // in the summary
        int frames = -1;   // the frames printed, when known
    };

    juce::Random random (7);
    const auto randomBytes = [&random] (const juce::File& f)
    {
        juce::MemoryBlock bytes (3000);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) random.nextInt (256);
        f.replaceWithData (bytes.getData(), bytes.getSize());
    };
    const auto crafted = [] (juce::MemoryBlock block) {
        return [block] (const juce::File& f)
        { f.replaceWithData (block.getData(), block.getSize()); };
    };

    juce::MemoryOutputStream nanFloats;
    for (int i = 0; i < 2000; ++i)
        nanFloats.writeFloat (i % 100 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.25f);

    const Case cases[] = {
        { "truncated", "short.wav", crafted (craftedWav (1, 1, 48000, 16, 96000, pcm16 (1000))),
          true,
          "damaged: the header claims 1.00 s (48000 frames), the file holds 0.02 s (1000 frames)",
          1000 },
        { "stereo cut short", "half.wav",
          crafted (craftedWav (1, 2, 48000, 16, 48000, pcm16 (2 * 6000))), true, "damaged", 6000 },
        { "2^31 frames", "huge.wav",
          crafted (craftedWav (1, 1, 48000, 8, 0x80000000u, pcm16 (500))), true, "damaged" },
        { "no channels", "none.wav", crafted (craftedWav (1, 0, 48000, 16, 2000, pcm16 (1000))),
          false, "none.wav" },
        { "1000 channels", "many.wav",
          crafted (craftedWav (1, 1000, 48000, 16, 20000, pcm16 (10000))), false, "many.wav" },
        { "rate 0", "still.wav", crafted (craftedWav (1, 1, 0, 16, 2000, pcm16 (1000))), false,
          "still.wav" },
        { "NaN samples", "nan.wav",
          crafted (craftedWav (3, 1, 48000, 32, 8000, nanFloats.getMemoryBlock())), true,
          "not numbers" },
        { "noise as mp3", "noise.mp3", randomBytes, false, "noise.mp3" },
        { "noise as flac", "noise.flac", randomBytes, false, "noise.flac" },
        { "noise as ogg", "noise.ogg", randomBytes, false, "noise.ogg" },
        { "empty", "empty.wav", [] (const juce::File& f) { f.create(); }, false, "empty" },
        { "folder", "x.wav", [] (const juce::File& f) { f.createDirectory(); }, false, "folder" },
    };

    // Track 2 holds a print that no damaged file may touch.
    ASSERT_TRUE (engine
                     ->printFileToTrack (stereoFile ("keep.wav"), 1, 0.0, 0, 1.0f, 1.0f, false,
                                         false, false, false)
                     .printed);
    juce::AudioBuffer<float> kept;
    kept.makeCopyOf (engine->getTapeTrack (1)->getTapeBuffer());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->eraseTrack (0);
        engine->getTapeTrack (0)->setDirty (false);
        notices.texts.clear();
        const auto f = root / c.fileName;
        c.make (f);

        ImportJob::Settings settings;
        settings.files.add (f);
        settings.insertTime = 0.1;
        settings.mode = BrevoxaAudioProcessor::printMonoSum;
        const auto summary = runJob (settings);

        EXPECT_TRUE (summary.contains (c.fileName)) << summary;
        if (c.frames >= 0)
        {
            // From 0.1 s, followed by a copy's 4 silent samples.
            EXPECT_EQ (engine->getTapeTrack (0)->getRecordedExtent(), 4800 + c.frames + 4);
        }
        EXPECT_TRUE (summary.contains (c.named)) << summary;
        ASSERT_EQ (notices.texts.size(), 1);
        EXPECT_EQ (notices.texts[0], summary);
        EXPECT_EQ (engine->getTapeTrack (0)->isDirty(), c.prints);

        const auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
        for (int i = 0; i < tape.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (tape.getSample (0, i))) << i;

        const auto& other = engine->getTapeTrack (1)->getTapeBuffer();
        EXPECT_EQ (std::memcmp (other.getReadPointer (0), kept.getReadPointer (0),
                                sizeof (float) * (size_t) other.getNumSamples()),
                   0);
    }
}

TEST_F (ImportJobOnReel, FillsPairsGroupsThemAndListsWhatFoundNoTrack)
{
    struct Case
    {
        const char* name;
        int firstTrack, files, groupsTaken;
        std::vector<int> filledTracks;
        std::vector<int> pairsGrouped; // left tracks of pairs in a group of their own
        int listed;                    // files with no track left
    };

    const Case cases[] = {
        { "three pairs", 0, 3, 0, { 0, 1, 2, 3, 4, 5 }, { 0, 2, 4 }, 0 },
        { "no group free", 0, 3, 12, { 0, 1, 2, 3, 4, 5 }, {}, 0 },
        { "the last track sums", 1, 5, 0, { 1, 2, 3, 4, 5, 6, 7 }, { 1, 3, 5 }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        engine->setNotices (&notices);
        prepareTracks (8, 1.0, DeviceShape{ 48000.0, 256, 2, 2 });
        engine->resetGroups();
        for (int g = 0; g < c.groupsTaken; ++g)
            engine->createGroup ({});

        ImportJob::Settings settings;
        for (int f = 0; f < c.files; ++f)
            settings.files.add (stereoFile ("song " + juce::String (f) + ".wav"));
        settings.firstTrack = c.firstTrack;
        settings.insertTime = 0.1;
        const auto summary = runJob (settings);

        for (int t = 0; t < 8; ++t)
        {
            const auto filled =
                std::find (c.filledTracks.begin(), c.filledTracks.end(), t) != c.filledTracks.end();
            EXPECT_EQ (holdsAudio (t), filled) << "track " << t + 1;
        }

        auto& lanes = engine->getLanes();
        std::set<int> groups;

        for (const auto left : c.pairsGrouped)
        {
            const auto g = lanes.laneGroup[(size_t) left].load();
            EXPECT_GT (g, 0) << "track " << left + 1;
            EXPECT_EQ (lanes.laneGroup[(size_t) left + 1].load(), g);
            EXPECT_TRUE (lanes.groupLinkMuteSolo[(size_t) g].load());
            EXPECT_TRUE (lanes.groupLinkPan[(size_t) g].load());
            EXPECT_TRUE (lanes.groupLinkEqTrim[(size_t) g].load());
            groups.insert (g);
        }

        EXPECT_EQ (groups.size(), c.pairsGrouped.size()) << "a group per pair";

        if (c.pairsGrouped.empty())
        {
            for (int t = 0; t < 8; ++t)
                EXPECT_EQ (lanes.laneGroup[(size_t) t].load(), 0);
        }

        EXPECT_EQ (summary.isEmpty(), c.listed == 0) << summary;
        if (c.listed > 0)
        {
            EXPECT_TRUE (summary.contains ("song 4.wav: no track left")) << summary;
        }
        engine->setNotices (nullptr);
    }
}

TEST_F (ImportJobOnReel, TheSummarySaysWhetherNothingSomeOrEverythingWasPrinted)
{
    prepareTracks (4, 1.0, DeviceShape{ 48000.0, 256, 2, 2 });

    const auto noise = root / "noise.mp3";
    ASSERT_TRUE (noise.replaceWithText ("not audio at all"));
    const auto cut = root / "cut.wav";
    const auto cutBytes = craftedWav (1, 1, 48000, 16, 96000, pcm16 (1000));
    ASSERT_TRUE (cut.replaceWithData (cutBytes.getData(), cutBytes.getSize()));

    struct Case
    {
        const char* name;
        juce::Array<juce::File> files;
        const char* heading;
    };
    const Case cases[] = {
        { "nothing", { noise }, "Nothing was printed:" },
        { "some", { stereoFile ("whole.wav"), noise }, "Not every file was printed:" },
        { "all, one mended",
          { stereoFile ("whole.wav"), cut },
          "Every file was printed, with these changes:" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ImportJob::Settings settings;
        settings.files = c.files;
        settings.mode = BrevoxaAudioProcessor::printMonoSum;
        settings.insertTime = 0.1;
        const auto summary = runJob (settings);

        EXPECT_TRUE (summary.startsWith (juce::String (c.heading) + "\n\n")) << summary;
        EXPECT_TRUE (summary.contains (c.files.getLast().getFileName())) << summary;
    }
}

TEST_F (ImportJobOnReel, APrintReadsItsFileWhilePlaybackRunsAndWritesOnlyOntoTheReelItRead)
{
    prepareTracks (2, 1.0, DeviceShape{ 48000.0, 256, 2, 2 });
    EndlessFormat::Probe probe;
    const auto file = endlessFile (probe);
    std::atomic<int> readsSuspended{ 0 };
    probe.onRead = [&] (int) { readsSuspended += engine->isSuspended() ? 1 : 0; };

    const auto result =
        engine->printFileToTrack (file, 0, 0.0, 0, 1.0f, 1.0f, false, false, false, false);
    EXPECT_TRUE (result.printed) << result.problem;
    EXPECT_GT (probe.reads.load(), 1);
    EXPECT_EQ (readsSuspended.load(), 0);
    EXPECT_FALSE (engine->isSuspended());

    // A reel whose tape changes while the file is read is not printed on.
    engine->eraseTrack (0);
    auto prepared = false;
    probe.onRead = [&] (int)
    {
        if (! std::exchange (prepared, true))
            engine->getTapeTrack (0)->prepare (48000.0, 2.0);
    };
    const auto changed =
        engine->printFileToTrack (file, 0, 0.0, 0, 1.0f, 1.0f, false, false, false, false);
    EXPECT_FALSE (changed.printed);
    EXPECT_TRUE (changed.problem.contains ("changed")) << changed.problem;
    EXPECT_FALSE (holdsAudio (0));
    EXPECT_FALSE (engine->isSuspended());
}

//==============================================================================
namespace
{
/** A stereo 24-bit file of `seconds` of quiet noise at `rate`, written as a
    render writes its mix. */
void writeLongFile (const juce::File& file, double rate, double seconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    constexpr int blockFrames = 8192;
    RenderFile out (formats, file, rate, blockFrames);
    ASSERT_TRUE (out.getResult().wasOk()) << out.getResult().getErrorMessage();
    juce::AudioBuffer<float> block (2, blockFrames);
    juce::Random noise (42);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockFrames; ++i)
            block.setSample (c, i, 0.2f * (noise.nextFloat() - 0.5f));

    const auto frames = (juce::int64) (rate * seconds);

    for (juce::int64 done = 0; done < frames; done += blockFrames)
        ASSERT_TRUE (
            out.write (block, 0, (int) juce::jmin ((juce::int64) blockFrames, frames - done)));

    ASSERT_TRUE (out.finish().wasOk());
}

/** What a print could change on a track, to compare before and after. */
struct TrackState
{
    juce::MemoryBlock tape;
    int recordedExtent = 0;
    bool dirty = false;

    explicit TrackState (TapeTrack& track)
        : tape (track.getTapeBuffer().getReadPointer (0),
                sizeof (float) * (size_t) track.getTapeBuffer().getNumSamples()),
          recordedExtent (track.getRecordedExtent()), dirty (track.isDirty())
    {
    }

    bool operator== (const TrackState& other) const
    {
        return tape == other.tape && recordedExtent == other.recordedExtent && dirty == other.dirty;
    }
};

constexpr double longSeconds = 180.0;
} // namespace

// A quit's stop reaches an import wherever it is: reading and resampling the
// file, the record path, the tape's transport and read head. The import ends
// at once, and the tracks are as they were, sample for sample; nothing half
// printed stays. Past its last look at the stop a print lands whole (a plain
// copy, well under a second), and the words the quit gets say which it was.
TEST_F (ImportJobOnReel, AStopAtEveryStageEndsTheImportAtOnceAndLeavesTheTracksAsTheyWere)
{
    struct Case
    {
        const char* name;
        double fileRate;
        TapePrinter::Stage stage;
        bool landsWhole;
    };

    using Stage = TapePrinter::Stage;
    const Case cases[] = {
        { "reading", 48000.0, Stage::read, false },
        { "resampling", 44100.0, Stage::read, false },
        { "recording", 48000.0, Stage::record, false },
        { "through the transport", 48000.0, Stage::write, false },
        { "landing", 48000.0, Stage::land, true },
    };

    prepareTracks (2, longSeconds + 10.0, DeviceShape{ 48000.0, 256, 2, 2 });

    // Something on the tape that a half-done print would overwrite.
    auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
    for (int i = 0; i < tape.getNumSamples(); ++i)
        tape.setSample (0, i, 0.25f * (float) std::sin (0.01 * i));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = root / ("long-" + juce::String ((int) c.fileRate) + ".wav");

        if (! file.existsAsFile())
            writeLongFile (file, c.fileRate, longSeconds);

        const TrackState before0 (*engine->getTapeTrack (0)), before1 (*engine->getTapeTrack (1));

        ImportJob::Settings settings;
        settings.files = { file };
        settings.mode = BrevoxaAudioProcessor::printMonoSum;
        settings.tapePhysics = true;
        settings.insertTime = 0.0;
        auto ended = false;
        StageGate gate (c.stage);

        ImportJob::start (std::make_shared<ImportJob> (*engine, std::move (settings)),
                          [&ended] { ended = true; });
        ASSERT_TRUE (gate.reached.wait (120000)) << "the print never reached the stage";

        const auto stopAt = juce::Time::getMillisecondCounterHiRes();
        engine->stopRenders();
        gate.goOn.signal();

        for (int i = 0; i < 3000 && ! ended; ++i)
            runMessageLoop (20);

        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - stopAt;
        ASSERT_TRUE (ended);
        // About a second is what a user waits; this bound leaves room for a
        // loaded machine, and the print of the rest would take far longer.
        EXPECT_LT (tookMs, 5000.0);
        EXPECT_FALSE (engine->isRenderRunning());
        EXPECT_TRUE (TrackState (*engine->getTapeTrack (1)) == before1) << "track 2 changed";
        EXPECT_TRUE (notices.titles.isEmpty()) << notices.titles.joinIntoString (", ");

        const auto reports = engine->takeStopReports();
        ASSERT_EQ (reports.size(), 1);

        if (! c.landsWhole)
        {
            EXPECT_TRUE (TrackState (*engine->getTapeTrack (0)) == before0) << "track 1 changed";
            EXPECT_TRUE (reports[0].contains (file.getFileName() + ": not printed")) << reports[0];
            continue;
        }

        // Every sample of the stretch landed: the print reaches the tape's end.
        auto& track = *engine->getTapeTrack (0);
        EXPECT_TRUE (track.isDirty());
        EXPECT_GE (track.getRecordedExtent(), (int) (longSeconds * 48000.0));
        const auto& printed = track.getTapeBuffer();
        EXPECT_GT (printed.getMagnitude (0, (int) ((longSeconds - 1.0) * 48000.0), 48000), 0.0f);
        EXPECT_NE (std::memcmp (printed.getReadPointer (0, 48000),
                                static_cast<const float*> (before0.tape.getData()) + 48000,
                                sizeof (float) * 48000),
                   0)
            << "the start of the print did not land";
        EXPECT_TRUE (reports[0].contains (file.getFileName() + ": printed on Track 1"))
            << reports[0];

        // The next case starts from the same tape.
        std::memcpy (track.getTapeBuffer().getWritePointer (0), before0.tape.getData(),
                     before0.tape.getSize());
        track.setRecordedExtent (before0.recordedExtent);
        track.setDirty (before0.dirty);
    }
}

// Two imports in a row, and the machine closes during the second, as it
// prints through the tape: the engine's end stops the print at once, waits
// for its thread to end whole, and nothing runs on past the engine.
TEST_F (ImportJobOnReel, AnEngineThatGoesDuringASecondImportsPrintWaitsForItsWholeEnd)
{
    prepareTracks (2, longSeconds + 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
    const auto longFile = root / "long.wav";
    writeLongFile (longFile, 48000.0, longSeconds);

    ImportJob::Settings first;
    first.files = { stereoFile ("short.wav") };
    first.tapePhysics = true;
    auto firstEnded = false;
    ImportJob::start (std::make_shared<ImportJob> (*engine, std::move (first)),
                      [&firstEnded] { firstEnded = true; });

    for (int i = 0; i < 3000 && ! firstEnded; ++i)
        runMessageLoop (20);

    ASSERT_TRUE (firstEnded);
    ASSERT_TRUE (holdsAudio (0));

    ImportJob::Settings second;
    second.files = { longFile };
    second.firstTrack = 1;
    second.mode = BrevoxaAudioProcessor::printMonoSum;
    second.tapePhysics = true;
    auto job = std::make_shared<ImportJob> (*engine, std::move (second));
    const std::weak_ptr<ImportJob> watched (job);
    std::atomic<bool> secondEnded{ false };
    {
        StageGate gate (TapePrinter::Stage::write);
        ImportJob::start (std::move (job), [&secondEnded] { secondEnded = true; });
        ASSERT_TRUE (gate.reached.wait (120000));
        gate.goOn.signal();

        engine->setNotices (nullptr);
        const auto closeAt = juce::Time::getMillisecondCounterHiRes();
        destroyEngine();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closeAt, 5000.0);

        // The job's thread has ended and let go of everything it held.
        EXPECT_TRUE (watched.expired());
    }

    // Its window's end still comes, and finds no engine.
    for (int i = 0; i < 500 && ! secondEnded; ++i)
        runMessageLoop (20);

    EXPECT_TRUE (secondEnded);
    createEngine();
    engine->setNotices (&notices);
}

// An import started while a reel save runs waits for the save: its print
// begins only once the save has ended, and then prints as any other.
TEST_F (ImportJobOnReel, AnImportStartedDuringASaveWaitsForItThenPrints)
{
    prepareTracks (2, 10.0, DeviceShape{ 48000.0, 256, 2, 2 });
    makeUnsavedReel ("Gated Save");
    SaveGate save (*engine);
    ASSERT_TRUE (save.startAndHold());

    std::atomic<bool> began{ false }, beganDuringSave{ false };
    TapePrinter::stageObserver() = [&] (TapePrinter::Stage stage)
    {
        if (stage == TapePrinter::Stage::read && ! began.exchange (true))
            beganDuringSave = ! save.opened.load();
    };
    struct Clear
    {
        ~Clear() { TapePrinter::stageObserver() = nullptr; }
    } clear;

    ImportJob::Settings settings;
    settings.files = { stereoFile ("waits.wav") };
    auto ended = false;
    auto job = std::make_shared<ImportJob> (*engine, std::move (settings));
    juce::WaitableEvent waits;
    job->onWaitForSave = [&waits] { waits.signal(); };
    ImportJob::start (std::move (job), [&ended] { ended = true; });

    // Past the point where a job that did not wait would have begun.
    ASSERT_TRUE (waits.wait (60000)) << "the import never waited for the save";
    EXPECT_FALSE (began.load()) << "the import printed beside the save";
    EXPECT_TRUE (engine->isRenderRunning()) << "the import holds the tape while it waits";

    save.open();

    for (int i = 0; i < 3000 && ! ended; ++i)
        runMessageLoop (20);

    ASSERT_TRUE (ended);
    EXPECT_TRUE (began.load());
    EXPECT_FALSE (beganDuringSave.load());
    EXPECT_TRUE (save.returned.load());
    EXPECT_TRUE (save.saved.load()) << "the save went on whole";
    EXPECT_TRUE (holdsAudio (0));
    EXPECT_TRUE (holdsAudio (1));
}
