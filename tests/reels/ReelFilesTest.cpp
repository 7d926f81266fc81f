/*
 * Exercises the saving and loading of reel folders against real files in a temporary library. A
 * fixture makes tracks of seeded noise, saves them together with the engine's parameter state, and
 * loads them back into a track list and a results struct. The engine is shared by both directions,
 * so a test that checks a loaded parameter changes it between save and load. Many tests damage or
 * swap files in between, then check the result, the message and what was left alone. Two kinds of
 * failure are kept apart: unreadable settings fail the load and change nothing, while an
 * unreadable track leaves the load successful, silent on that track and named in
 * `results.problems`.
 */
#include "reels/ReelFiles.h"

#include "reels/AvailableMemory.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "support/CutShortXml.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
// One step of a 16-bit sample on a scale of -1 to 1, about 0.00003. It is the most a sample may
// move on its way through a track file and back.
constexpr float sixteenBitStep = 1.0f / 32768.0f;

// GoogleTest builds a new fixture for every test, so no test sees another's library or engine.
// Cases looped over within one test do share them, which is why several loops delete the reel
// folder at the end of each round.
class ReelFilesTest : public ::testing::Test
{
protected:
    // The members, the engine among them, are constructed before this runs, so the engine has been
    // given the library's path by the time the folder is made here.
    void SetUp() override { library.createDirectory(); }

    /** `count` prepared tracks; track t holds seeded noise up to `recordedSeconds`,
        its extent set there, dirty, and a few painted defect cells. */
    ReelFiles::TrackList makeTracks (int count, double rate, double seconds,
                                     double recordedSeconds = 1.0)
    {
        ReelFiles::TrackList tracks;
        // A fixed seed makes two calls with the same arguments give the same audio. The one
        // generator runs on from track to track, so the tracks differ from each other and a mix-up
        // of their order would show.
        juce::Random random (1234);

        for (int t = 0; t < count; ++t)
        {
            auto track = std::make_unique<TapeTrack>();
            track->prepare (rate, seconds);
            // With 2 seconds at 48 kHz this is 96,000 samples. `recordedSeconds` must not exceed
            // `seconds`: the loop below writes through a raw pointer and checks no bounds.
            const auto extent = (int) (recordedSeconds * rate);
            auto* d = track->getTapeBuffer().getWritePointer (0);

            // The noise stays within -0.8 to 0.8, below full scale, so nothing is clipped on
            // saving and a comparison within one 16-bit step is fair.
            for (int i = 0; i < extent; ++i)
                d[i] = (random.nextFloat() * 2.0f - 1.0f) * 0.8f;

            track->setRecordedExtent (extent);
            track->setDirty (true);

            // Paints cells 0, 997, 1994, 2991 and 3988, each shifted by the track index, in bands
            // 0 to 4. The value tells both the step and the track: for c = 1 and t = 1, cell 998
            // band 1 holds 0.25 + 1 + 10 = 11.25. Later tests look for such values by number, so a
            // change here changes what they must expect.
            for (int c = 0; c < 5; ++c)
                track->getChannel()
                    .getDefectCell (c * 997 + t)
                    .set (c % 8, 0.25f + (float) c + 10.0f * (float) t);

            tracks.push_back (std::move (track));
        }

        return tracks;
    }

    // Saves with a fixed tape position of 12.5 s and zero mark of 2.25 s, the numbers the round
    // trip looks for. The rate comes from the first track, or is 48 kHz for an empty list. A
    // `name` other than the default lands where `reel()` does not look.
    juce::Result write (const ReelFiles::TrackList& tracks, int slot,
                        const juce::String& name = "Song", const juce::XmlElement* rack = nullptr,
                        const ReelFiles::AutomationWriter& automation = {})
    {
        const auto rate = tracks.empty() ? 48000.0 : tracks.front()->getSampleRate();
        return ReelFiles::writeReelFiles (library, name, tracks, engine.parameters, 12.5, 2.25,
                                          rate, rack, automation, slot);
    }

    // Builds a path and creates nothing. Without a child it is the reel folder itself, which is
    // also where the main slot keeps its files.
    juce::File reel (const juce::String& child = {}) const
    {
        const auto folder = library.getChildFile ("Song");
        return child.isEmpty() ? folder : folder.getChildFile (child);
    }

    // A file that cannot be read gives an empty block and no error, so tests that rely on the
    // content check the size first or compare with bytes taken earlier.
    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    // Takes the value in the parameter's own units and converts it, because the host-facing setter
    // expects 0 to 1. The assertion leaves this helper alone, not the test that called it: with an
    // unknown id the test is marked as failed and runs on.
    void setParameter (const juce::String& id, float plainValue)
    {
        auto* p = engine.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Reads the plain value, in the same units `setParameter` takes, so the two can be compared
    // directly. The id must exist, as the pointer is used unchecked.
    float parameter (const juce::String& id)
    {
        return engine.parameters.getRawParameterValue (id)->load();
    }

    /** A WAV made by the framework's own writer: the reference for our bytes. */
    static juce::MemoryBlock frameworkWav (const juce::AudioBuffer<float>& audio, double rate,
                                           int bits)
    {
        juce::MemoryBlock bytes;
        {
            // The writer takes over this stream and finishes the header's lengths when it is
            // destroyed. The inner scope makes that happen before `bytes` is returned; without it
            // the caller could get a block with an unfinished header.
            auto* out = new juce::MemoryOutputStream (bytes, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (
                    out, rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer == nullptr)
            {
                // The framework takes the stream over only when it can make a writer, so on
                // failure it is still ours to delete.
                delete out;
                return bytes;
            }
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return bytes;
    }

    /** What the framework's reader makes of a WAV file's first channel. */
    static std::vector<float> frameworkRead (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
        EXPECT_NE (reader, nullptr);
        if (reader == nullptr)
            return {};
        // Sized by the length the header claims. For a file cut short that is more than the file
        // holds, and the caller has to trim the result.
        std::vector<float> samples ((size_t) reader->lengthInSamples);
        auto* d = samples.data();
        // One destination channel is passed, so of a stereo file just the first channel comes
        // back.
        reader->read (&d, 1, 0, (int) samples.size());
        return samples;
    }

    /** A reel folder with just the settings that fix its tracks. */
    void makeReelSettings (int numTracks, double seconds, double rate)
    {
        // Writes a bare root element with no parameters and no rack, and makes no track files. A
        // test puts the WAV files it wants read beside it, and they need not match the rate given
        // here.
        reel().createDirectory();
        juce::XmlElement xml ("PARAMETERS");
        xml.setAttribute ("numTracks", numTracks);
        xml.setAttribute ("reelLength", seconds);
        xml.setAttribute ("sampleRate", rate);
        ASSERT_TRUE (xml.writeTo (reel ("settings.xml")));
    }

    // Must stay the first member: the two below are built from its path, and as members are
    // destroyed in reverse order it outlives the engine that was given folders inside it.
    TempFolder root;
    juce::File library = root / "library";
    // Its application data folder lies in the temporary folder too, so a test does not work on the
    // folders of the person running it. Saves take their parameters from this engine and loads
    // replace them.
    BrevoxaAudioProcessor engine{ EngineFolders{ root / "appdata", library }, EngineStartup{} };
};

// Takes one reel through a save and a load of the main slot with every kind of content at once:
// audio, defect cells, parameters, a track name, rack, automation and positions. The file of a
// track runs one second past its recorded part, here 3 s for 2 s of audio.
TEST_F (ReelFilesTest, AReelReadsBackAsItWasWritten)
{
    auto tracks = makeTracks (3, 48000.0, 10.0, 2.0);
    setParameter ("AGE", 0.7f);
    engine.setTrackName (2, "Bass");
    juce::XmlElement rack ("RACK_STATE");
    rack.setAttribute ("marker", 7);
    const auto automation = [] (juce::OutputStream& out) { out << "<AUTOMATION lanes=\"26\"/>"; };

    ASSERT_TRUE (write (tracks, 0, "Song", &rack, automation).wasOk());

    // The values are overwritten after the save, so the checks below can pass only if the load
    // brings the saved ones back.
    setParameter ("AGE", 0.0f);
    engine.setTrackName (2, "Other");
    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
    const auto r =
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 48000.0, 0, results);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    ASSERT_EQ (loaded.size(), 3u);
    EXPECT_NEAR (parameter ("AGE"), 0.7f, 1.0e-4f);
    EXPECT_EQ (engine.getTrackName (2), "Bass");
    EXPECT_DOUBLE_EQ (results.tapePositionSeconds, 12.5);
    EXPECT_DOUBLE_EQ (results.zeroOffsetSeconds, 2.25);
    ASSERT_NE (results.rackState, nullptr);
    EXPECT_EQ (results.rackState->getIntAttribute ("marker"), 7);
    // The load hands back where the automation file lies rather than its content; reading it is
    // left to the caller.
    EXPECT_EQ (results.automationFile, reel ("automation.xml"));
    EXPECT_EQ (results.automationFile.loadFileAsString(), "<AUTOMATION lanes=\"26\"/>");

    for (size_t t = 0; t < loaded.size(); ++t)
    {
        SCOPED_TRACE (t);
        const auto& in = *tracks[t];
        const auto& out = *loaded[t];
        EXPECT_EQ (out.getTapeBuffer().getNumSamples(), in.getTapeBuffer().getNumSamples());
        EXPECT_EQ (out.getRecordedExtent(),
                   2 * 48000); // the file's second of silence is none of it
        // A loaded track counts as changed, so a save right after a load has it written out again.
        EXPECT_TRUE (out.isDirty());

        float worst = 0.0f;
        for (int i = 0; i < out.getRecordedExtent(); ++i)
            worst = juce::jmax (worst, std::abs (out.getTapeBuffer().getSample (0, i)
                                                 - in.getTapeBuffer().getSample (0, i)));
        EXPECT_LE (worst, sixteenBitStep);

        // Defect cells are compared exactly, unlike the audio: they are stored as whole floats and
        // nothing is rounded on the way.
        ASSERT_EQ (out.getChannel().getCellCount(), TapeChannel::mapCellCount);
        for (int c = 0; c < out.getChannel().getCellCount(); ++c)
            for (int b = 0; b < TapeChannel::numBands; ++b)
                ASSERT_EQ (out.getChannel().getDefectCell (c).get (b),
                           in.getChannel().getDefectCell (c).get (b))
                    << "cell " << c << " band " << b;
    }
}

// Pins the layout on disk byte by byte, so a change to the format fails here even when our own
// reader would still cope with it. The reel is empty to keep the sizes easy to work out: each
// track file then holds just its one second of silence.
TEST_F (ReelFilesTest, FilesHaveTheirExactBytes)
{
    // A new 8-track reel at 48 kHz with nothing recorded.
    auto tracks = makeTracks (8, 48000.0, 60.0, 0.0);
    juce::XmlElement rack ("RACK_STATE");
    ASSERT_TRUE (write (tracks, 0, "Song", &rack).wasOk());

    const auto pointer = bytesOf (reel ("Song.reel"));
    EXPECT_EQ (pointer.toString(), "KVL Tamberlo Session Pointer\r\n");
    // The 28 characters and the two of the line end. The size is checked apart from the text
    // because a terminating zero in the file would not show in the string.
    EXPECT_EQ (pointer.getSize(), 30u);

    const auto wav = bytesOf (reel ("track_1.wav"));
    ASSERT_EQ (wav.getSize(), 96104u); // 48,000 samples of 2 bytes after a 104-byte header
    const auto* b = static_cast<const char*> (wav.getData());
    const auto u32 = [b] (int at) { return juce::ByteOrder::littleEndianInt (b + at); };
    const auto u16 = [b] (int at) { return juce::ByteOrder::littleEndianShort (b + at); };
    EXPECT_EQ (juce::String (b, 4), "RIFF");
    EXPECT_EQ (u32 (4), 96104u - 8u);
    EXPECT_EQ (juce::String (b + 8, 4), "WAVE");
    EXPECT_EQ (juce::String (b + 12, 4), "JUNK");
    EXPECT_EQ (u32 (16), 52u);
    // The filler chunk's tag and length take bytes 12 to 19 and its 52 bytes of content 20 to 71,
    // so the format chunk has to begin at 72 and the samples at 104.
    for (int i = 20; i < 72; ++i)
        ASSERT_EQ (b[i], 0) << i;
    EXPECT_EQ (juce::String (b + 72, 4), "fmt ");
    EXPECT_EQ (u32 (76), 16u);
    EXPECT_EQ (u16 (80), 1u); // PCM
    EXPECT_EQ (u16 (82), 1u); // mono
    EXPECT_EQ (u32 (84), 48000u);
    EXPECT_EQ (u16 (94), 16u); // bits
    EXPECT_EQ (juce::String (b + 96, 4), "data");
    EXPECT_EQ (u32 (100), 96000u);

    const auto gz = bytesOf (reel ("defects.gz"));
    ASSERT_GT (gz.getSize(), 2u);
    const auto cmf = (unsigned) (juce::uint8) gz[0], flg = (unsigned) (juce::uint8) gz[1];
    EXPECT_EQ (cmf, 0x78u); // deflate, 32 KB window: a zlib header, not gzip's 1f 8b
    // The zlib format asks that the first two bytes, read as one big-endian number, divide by 31.
    // With 0x78 0x9C, for instance, that is 30,876 = 31 * 996.
    EXPECT_EQ ((cmf * 256 + flg) % 31, 0u);
    juce::MemoryInputStream raw (gz, false);
    juce::GZIPDecompressorInputStream inflate (&raw, false,
                                               juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock inflated;
    inflate.readIntoMemoryBlock (inflated);
    // Each track has a four-byte cell count and then 12,000 cells of 32 bytes, eight floats each.
    // For 8 tracks that makes 3,072,032 bytes, with no other header around them.
    EXPECT_EQ (inflated.getSize(), 8u * (4u + 12000u * 32u));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (inflated.getData()), 12000u);

    const auto settings = reel ("settings.xml").loadFileAsString();
    EXPECT_TRUE (settings.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    const juce::StringArray reelAttributes{ "tapePosition", "zeroOffset", "sampleRate", "numTracks",
                                            "reelLength" };
    const auto n = xml->getNumAttributes();
    ASSERT_GE (n, 5);
    // Counted from the end, as the parameter state may bring attributes of its own: with n
    // attributes the reel's five must sit at n - 5 to n - 1, in this order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (xml->getAttributeName (n - 5 + i), reelAttributes[i]);
    EXPECT_EQ (xml->getIntAttribute ("numTracks"), 8);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("reelLength"), 60.0);
    EXPECT_TRUE (xml->getChildElement (xml->getNumChildElements() - 1)->hasTagName ("RACK_STATE"));

    // A second save keeps one rack element and the pointer file as it was.
    reel ("Song.reel").replaceWithText ("kept");
    ASSERT_TRUE (write (tracks, 0, "Song", &rack).wasOk());
    EXPECT_EQ (reel ("Song.reel").loadFileAsString(), "kept");
    const auto again = juce::parseXML (reel ("settings.xml"));
    int racks = 0;
    for (auto* c : again->getChildIterator())
        racks += c->hasTagName ("RACK_STATE") ? 1 : 0;
    EXPECT_EQ (racks, 1);
}

// Our writer must give the same file as the framework's, header included. Each case compares one
// track file with a reference made from the same samples, so clipping, rounding and the treatment
// of values that are not numbers have to agree as well.
TEST_F (ReelFilesTest, TrackFilesMatchTheFrameworkWriterToTheByte)
{
    struct Case
    {
        const char* name;
        double rate;
        int extent;
    };
    // Odd lengths leave a tail after the last full vector of samples.
    const Case cases[] = { { "44.1 kHz", 44100.0, 12345 },
                           { "48 kHz", 48000.0, 7 },
                           { "a fractional rate", 44100.7, 30001 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tracks = makeTracks (1, c.rate, 5.0, 0.0);
        auto& tape = tracks[0]->getTapeBuffer();
        auto* d = tape.getWritePointer (0);
        juce::Random random (99);
        // The recorded part plus one second, the length the writer gives a file. The rate is cut
        // to a whole number: at 44,100.7 Hz an extent of 30,001 gives 30,001 + 44,100 = 74,101
        // samples.
        const auto n = c.extent + (int) c.rate;

        // Noise past full scale, the clip points, exact half steps that round
        // to even, the smallest values of both signs, and NaN.
        for (int i = 0; i < n; ++i)
            d[i] = (random.nextFloat() * 2.0f - 1.0f) * 1.2f;
        const float edges[] = { 1.0f,
                                -1.0f,
                                0.99999994f,
                                -0.99999994f,
                                1.5f,
                                -7.0f,
                                0.0f,
                                -0.0f,
                                1.0e-30f,
                                -1.0e-30f,
                                0.5f / 32768.0f,
                                -0.5f / 32768.0f,
                                1.5f / 32768.0f,
                                -2.5f / 32768.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
        // The special values go to both ends of the file, so that they pass through the conversion
        // of full vectors at the start as well as through the leftover samples at the end.
        for (size_t e = 0; e < std::size (edges); ++e)
        {
            d[e] = edges[e];
            d[n - 1 - (int) e] = edges[e];
        }
        // Set well before the end of the noise on purpose. The second after the extent is written
        // as the tape holds it, noise here, and not as made-up silence; the reference is copied
        // from the same `n` samples.
        tracks[0]->setRecordedExtent (c.extent);

        ASSERT_TRUE (write (tracks, 0).wasOk());
        juce::AudioBuffer<float> expected (1, n);
        expected.copyFrom (0, 0, tape, 0, 0, n);
        const auto reference = frameworkWav (expected, c.rate, 16);
        const auto ours = bytesOf (reel ("track_1.wav"));
        ASSERT_EQ (ours.getSize(), reference.getSize());

        for (size_t i = 0; i < ours.getSize(); ++i)
            ASSERT_EQ (ours[i], reference[i]) << "byte " << i;

        reel().deleteRecursively();
    }
}

// The opposite direction: files from the framework's writer are loaded and must come out sample
// for sample as the framework's own reader gives them. The settings have the same rate as the
// files, so no resampling blurs the comparison.
TEST_F (ReelFilesTest, TrackFilesReadAsTheFrameworkReadsThem)
{
    struct Case
    {
        const char* name;
        int channels, bits;
        bool cutShort;
    };
    const Case cases[] = { { "mono 16-bit", 1, 16, false },
                           { "stereo gives its first channel", 2, 16, false },
                           { "24-bit", 1, 24, false },
                           { "a file cut short keeps what it holds", 1, 16, true } };
    constexpr int length = 150001; // a few read blocks and a tail

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReelSettings (2, 10.0, 44100.0);
        juce::AudioBuffer<float> audio (c.channels, length);
        juce::Random random (5);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.9f);

        auto bytes = frameworkWav (audio, 44100.0, c.bits);
        if (c.cutShort)
            bytes.setSize (bytes.getSize() - 1001); // half a sample short, too
        ASSERT_TRUE (reel ("track_2.wav").replaceWithData (bytes.getData(), bytes.getSize()));
        auto expected = frameworkRead (reel ("track_2.wav"));
        // Keeps the whole samples that are really there. The full file has 104 + 300,002 bytes;
        // 1,001 fewer leaves 299,001 bytes of audio, which is 149,500 samples and half of one that
        // is dropped.
        if (c.cutShort)
            expected.resize ((bytes.getSize() - 104) / 2);

        // A tape that held audio before: everything after the file is silence.
        ReelFiles::TrackList loaded;
        loaded.push_back (std::make_unique<TapeTrack>());
        loaded[0]->prepare (44100.0, 10.0);
        loaded.push_back (std::make_unique<TapeTrack>());
        loaded[1]->prepare (44100.0, 10.0);
        // Fills the whole 10 s tape, 441,000 samples, so old audio the load failed to clear behind
        // the file would be seen below.
        juce::FloatVectorOperations::fill (loaded[1]->getTapeBuffer().getWritePointer (0), 0.5f,
                                           441000);
        ReelFiles::ReadResults results;
        ASSERT_TRUE (ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0,
                                               0, results)
                         .wasOk());
        // Track 1 has no file beside track 2's: it is silent and named.
        ASSERT_EQ (results.problems.size(), 1) << results.problems.joinIntoString ("\n");
        EXPECT_TRUE (results.problems[0].contains ("track_1.wav: the file is missing"))
            << results.problems[0];
        ASSERT_EQ (loaded.size(), 2u);
        const auto& tape = loaded[1]->getTapeBuffer();
        // The noise runs to the last sample of the file, so the recorded part is as long as the
        // file itself. In files of our own writer the silent second at the end is left out of it.
        ASSERT_EQ (loaded[1]->getRecordedExtent(), (int) expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ (tape.getSample (0, (int) i), expected[i]) << "sample " << i;

        EXPECT_EQ (tape.getMagnitude (0, (int) expected.size(), 441000 - (int) expected.size()),
                   0.0f);
        EXPECT_EQ (loaded[0]->getRecordedExtent(), 0); // no file: silence
        reel().deleteRecursively();
    }
}

// The load resamples in blocks, and its result must equal that of a single pass to the last bit.
// Noise is used because an interpolator that lost its state at a block edge would give plainly
// different samples there.
TEST_F (ReelFilesTest, ResamplingBlockByBlockGivesTheOnePassResult)
{
    struct Case
    {
        const char* name;
        double fileRate, reelRate;
    };
    const Case cases[] = { { "48 kHz down to 44.1 kHz", 48000.0, 44100.0 },
                           { "22.05 kHz up to 44.1 kHz", 22050.0, 44100.0 },
                           { "192 kHz down to 8 kHz", 192000.0, 8000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReelSettings (1, 30.0, c.reelRate);
        // The odd 17 samples keep the length from being a round number of seconds. At 48 kHz it is
        // 206,417 samples, and after the step down to 44.1 kHz the rounding below leaves 189,645.
        const int length = (int) (c.fileRate * 4.3) + 17;
        juce::AudioBuffer<float> audio (1, length);
        juce::Random random (11);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * 0.9f);
        const auto bytes = frameworkWav (audio, c.fileRate, 16);
        ASSERT_TRUE (reel ("track_1.wav").replaceWithData (bytes.getData(), bytes.getSize()));

        // The reference: the whole file through one fresh interpolator.
        const auto input = frameworkRead (reel ("track_1.wav"));
        // Input samples consumed for each output sample: about 1.088 from 48 to 44.1 kHz, 0.5 from
        // 22.05 kHz and 24 from 192 to 8 kHz.
        const auto ratio = c.fileRate / c.reelRate;
        const auto count = (int) std::floor (length * c.reelRate / c.fileRate);
        std::vector<float> expected ((size_t) count);
        juce::LagrangeInterpolator one;
        one.process (ratio, input.data(), expected.data(), count, length, 0);

        ReelFiles::TrackList loaded;
        ReelFiles::ReadResults results;
        ASSERT_TRUE (ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters,
                                               c.reelRate, 0, results)
                         .wasOk());
        ASSERT_EQ (loaded[0]->getRecordedExtent(), count);

        for (int i = 0; i < count; ++i)
            ASSERT_EQ (loaded[0]->getTapeBuffer().getSample (0, i), expected[(size_t) i])
                << "sample " << i;

        reel().deleteRecursively();
    }
}

// A load into a reel of the same length must reuse the tapes it finds instead of allocating new
// ones, and still leave nothing of their old audio. With another length the tapes are replaced.
TEST_F (ReelFilesTest, ALoadRefillsTapesOfTheReelsLengthInPlace)
{
    auto tracks = makeTracks (3, 44100.0, 20.0, 2.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());

    // The engine holds a reel of the same length with audio everywhere, and
    // one track too many.
    auto loaded = makeTracks (4, 44100.0, 20.0, 19.0);
    // The address of the second track's samples before the load. Finding the same one afterwards
    // shows the buffer was refilled and not allocated anew.
    const auto* kept = loaded[1]->getTapeBuffer().getReadPointer (0);
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 3u);
    EXPECT_EQ (loaded[1]->getTapeBuffer().getReadPointer (0), kept);

    for (size_t t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        const auto& in = tracks[t]->getTapeBuffer();
        const auto& out = loaded[t]->getTapeBuffer();
        EXPECT_EQ (loaded[t]->getRecordedExtent(), 2 * 44100);
        // Looks at every 97th sample, which is enough for noise, through the two recorded seconds
        // and the silent one the file ends with.
        for (int i = 0; i < 3 * 44100; i += 97)
            ASSERT_NEAR (out.getSample (0, i), in.getSample (0, i), sixteenBitStep);
        // The file ends after 3 s while the old tape had audio up to 19 s; the remaining 17 s of
        // the 20 must have been cleared.
        EXPECT_EQ (out.getMagnitude (0, 3 * 44100, 17 * 44100), 0.0f);
    }

    // A reel of another length gets new tapes, and a missing track is added.
    auto longer = makeTracks (4, 44100.0, 30.0, 1.0);
    ASSERT_TRUE (write (longer, 0).wasOk());
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 4u);
    for (const auto& t : loaded)
    {
        EXPECT_EQ (t->getTapeBuffer().getNumSamples(), 30 * 44100);
        EXPECT_EQ (t->getRecordedExtent(), 44100);
        // The file holds one recorded second and one of silence, so from 2 s to the end of the 30
        // s tape nothing may sound.
        EXPECT_EQ (t->getTapeBuffer().getMagnitude (0, 2 * 44100, 28 * 44100), 0.0f);
    }
}

/** Cuts a file short the moment the load replaces the parameter state: after
    the load has checked and opened the track files, before it reads them. */
struct CutShortOnStateChange : juce::ValueTree::Listener
{
    explicit CutShortOnStateChange (juce::File f) : file (std::move (f)) {}

    // The framework calls this when the watched tree variable is assigned another tree, as happens
    // when a load puts the new parameter state in place. It runs inside that assignment, so the
    // file is already short when the load goes on.
    void valueTreeRedirected (juce::ValueTree&) override
    {
        // An output stream on an existing file keeps the content and starts at its end, so it is
        // moved back before cutting. At 1,000 bytes the 104-byte header and 448 samples remain.
        juce::FileOutputStream out (file);
        if (out.openedOk() && out.setPosition (1000))
            out.truncate(); // the header and a few hundred samples stay
    }

    juce::File file;
};

// A file that fails while it is being read silences its whole track. That differs from one already
// short when the load opens it, which keeps the samples it has.
TEST_F (ReelFilesTest, ATrackThatFailsHalfWayIsSilentAndNamed)
{
    auto tracks = makeTracks (2, 44100.0, 10.0, 2.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());

    // A recovery copy is written as well, because a main slot load that goes well discards it.
    // After this load, which succeeds with a problem, it must still exist.
    ASSERT_TRUE (write (tracks, -1).wasOk());
    auto loaded = makeTracks (2, 44100.0, 10.0, 9.0);
    CutShortOnStateChange cut (reel ("track_2.wav"));
    engine.parameters.state.addListener (&cut);
    ReelFiles::ReadResults results;
    const auto r =
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results);
    // The listener lives in this function while the engine belongs to the fixture and lasts
    // longer, so it has to be taken off before the test ends. Doing it here also keeps the later
    // checks from setting it off.
    engine.parameters.state.removeListener (&cut);

    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage(); // the reel is loaded, if not whole
    ASSERT_EQ (results.problems.size(), 1);
    EXPECT_TRUE (results.problems[0].contains ("track_2.wav")) << results.problems[0];
    EXPECT_EQ (loaded[1]->getRecordedExtent(), 0);
    // The tape came in with 9 s of other audio. Neither that nor the 448 samples that could still
    // be read may be left.
    EXPECT_EQ (loaded[1]->getTapeBuffer().getMagnitude (0, 0, 441000), 0.0f);
    EXPECT_EQ (loaded[0]->getRecordedExtent(), 2 * 44100);
    EXPECT_NEAR (loaded[0]->getTapeBuffer().getSample (0, 1000),
                 tracks[0]->getTapeBuffer().getSample (0, 1000), sixteenBitStep);
    EXPECT_TRUE (reel ("Recovery/track_2.wav").existsAsFile()); // still there to fall back on
}

// Lets a reader that shares no code with the framework judge the files. It has to step over the
// filler chunk that comes before the format chunk.
TEST_F (ReelFilesTest, AnotherProgramReadsTheTrackFiles)
{
    auto tracks = makeTracks (1, 44100.0, 10.0, 1.5);
    ASSERT_TRUE (write (tracks, 0).wasOk());

    juce::ChildProcess python;
    const juce::StringArray command{
        "/usr/bin/python3", "-c",
        "import sys, wave; w = wave.open(sys.argv[1]); "
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())",
        reel ("track_1.wav").getFullPathName()
    };
    // Comes before the start, so a machine without Python reports the test as skipped and not as
    // failed.
    if (! juce::File ("/usr/bin/python3").existsAsFile())
        GTEST_SKIP() << "no python3";
    ASSERT_TRUE (python.start (command));
    const auto out = python.readAllProcessOutput().trim();
    EXPECT_EQ (python.getExitCode(), 0u) << out;
    // One channel, two bytes a sample, the rate and the number of frames: 1.5 s recorded and the
    // added second make 110,250.
    EXPECT_EQ (out, "1 2 44100 " + juce::String ((int) (2.5 * 44100)));
}

// Each slot number has its folder under the reel, and a slot counts as existing once it is
// written. Slots other than 0 hold settings, tracks and defects of their own but no pointer file,
// and a number above 4 is refused.
TEST_F (ReelFilesTest, SlotsLiveInTheirOwnFolders)
{
    struct Case
    {
        const char* name;
        int slot;
        const char* folder;
    };
    const Case cases[] = { { "recovery", -1, "Recovery" },
                           { "auto-save", 1, "State_1_Auto" },
                           { "state 2", 2, "State_2" },
                           { "state 3", 3, "State_3" },
                           { "state 4", 4, "State_4" } };

    auto tracks = makeTracks (2, 44100.0, 5.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Must be asked before the write, which creates the slot. The recovery slot, -1, is left
        // out here and in the check after the write.
        EXPECT_FALSE (c.slot >= 1 && ReelFiles::reelSlotExists (library, "Song", c.slot));
        ASSERT_TRUE (write (tracks, c.slot).wasOk());
        const auto folder = reel (c.folder);
        EXPECT_TRUE (folder.getChildFile ("settings.xml").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("track_2.wav").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("defects.gz").existsAsFile());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.reel"), 0);
        EXPECT_TRUE (c.slot < 1 || ReelFiles::reelSlotExists (library, "Song", c.slot));
    }

    EXPECT_FALSE (reel ("Song.reel").exists()); // only slot 0 writes the pointer
    EXPECT_FALSE (ReelFiles::writeReelFiles (library, "Song", tracks, engine.parameters, 0, 0,
                                             44100.0, nullptr, nullptr, 5)
                      .wasOk());

    // Reading a state slot keeps the recovery copy; reading slot 0 discards it.
    ASSERT_TRUE (write (tracks, 0).wasOk());
    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 2, results)
            .wasOk());
    EXPECT_TRUE (reel ("Recovery").isDirectory());
    // No folder has this name. The load finds the reel in the plain "Song" folder, and the checks
    // around it show that it is Song's recovery copy that is discarded.
    ASSERT_TRUE (ReelFiles::readReelFiles (library, "Song (Recovered)", loaded, engine.parameters,
                                           44100.0, 0, results)
                     .wasOk());
    EXPECT_FALSE (reel ("Recovery").exists());
    const auto missing = ReelFiles::readReelFiles (library, "Nothing", loaded, engine.parameters,
                                                   44100.0, 0, results);
    EXPECT_TRUE (missing.failed());
    EXPECT_TRUE (missing.getErrorMessage().contains ("Nothing")) << missing.getErrorMessage();
}

// Pins which files a second save may leave as they are. Main and recovery saves skip a track that
// is clean and whose file exists; the auto-save and the user states write each track again.
// Defects and settings are new in each case.
TEST_F (ReelFilesTest, OnlyChangedTracksAreRewrittenOutsideUserStates)
{
    struct Case
    {
        const char* name;
        int slot;
        bool track1Dirty;
        bool deleteTrack2;
        // Whether the second save must replace the file of track 1 and of track 2, seen by the
        // placeholder text being gone.
        bool rewrites1, rewrites2;
    };
    const Case cases[] = {
        { "main slot, nothing changed", 0, false, false, false, false },
        { "main slot, track 1 dirty", 0, true, false, true, false },
        { "main slot, track 2 file missing", 0, false, true, false, true },
        { "recovery, track 1 dirty", -1, true, false, true, false },
        // The auto-save copy is never cleared by a main save: a clean track
        // that no memory of the last copy vouches for may be older there.
        { "auto-save, nothing changed", 1, false, false, true, true },
        { "user state, nothing changed", 2, false, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tracks = makeTracks (2, 44100.0, 5.0);
        ASSERT_TRUE (write (tracks, c.slot).wasOk());

        juce::File folder;
        ASSERT_TRUE (ReelFiles::slotFolder (library, "Song", c.slot, folder).wasOk());
        const auto t1 = folder.getChildFile ("track_1.wav"),
                   t2 = folder.getChildFile ("track_2.wav");
        t1.replaceWithText ("old");
        t2.replaceWithText ("old");
        folder.getChildFile ("defects.gz").replaceWithText ("old");
        folder.getChildFile ("settings.xml").replaceWithText ("old");

        // Saving leaves the flags set, so the test clears them itself to stand for tracks
        // unchanged since the first save. Track 1 then gets back the state its case asks for.
        for (auto& t : tracks)
            t->setDirty (false);
        tracks[0]->setDirty (c.track1Dirty);
        if (c.deleteTrack2)
            t2.deleteFile();

        ASSERT_TRUE (write (tracks, c.slot).wasOk());
        EXPECT_EQ (t1.loadFileAsString() != "old", c.rewrites1);
        EXPECT_EQ (t2.loadFileAsString() != "old", c.rewrites2);
        EXPECT_NE (folder.getChildFile ("defects.gz").loadFileAsString(), "old");
        EXPECT_NE (folder.getChildFile ("settings.xml").loadFileAsString(), "old");
        EXPECT_TRUE (tracks[0]->isDirty() == c.track1Dirty); // the writer never clears flags
        reel().deleteRecursively();
    }
}

// A reel saved at 48 kHz is opened on a device at 44.1 kHz. Tape length, recorded part and pitch
// must all follow the device's rate; a sine is used because its ideal form at the new rate can be
// computed.
TEST_F (ReelFilesTest, AReelAtAnotherRateIsResampledToTheDevice)
{
    ReelFiles::TrackList tracks;
    tracks.push_back (std::make_unique<TapeTrack>());
    tracks[0]->prepare (48000.0, 10.0);
    auto* d = tracks[0]->getTapeBuffer().getWritePointer (0);
    for (int i = 0; i < 48000; ++i)
        d[i] =
            0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0);
    tracks[0]->setRecordedExtent (48000);
    ASSERT_TRUE (write (tracks, 0).wasOk()); // 96,000 samples on disk

    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 1u);
    const auto& track = *loaded[0];
    EXPECT_EQ (track.getSampleRate(), 44100.0);
    EXPECT_EQ (track.getTapeBuffer().getNumSamples(), 441000);
    // A second of sine and the file's second of silence: the recorded part
    // ends where the resampled sine does, a few samples past 44,100.
    EXPECT_GE (track.getRecordedExtent(), 44100);
    EXPECT_LE (track.getRecordedExtent(), 44110);

    // The sine keeps its pitch: 1 kHz at the new rate, Lagrange error well below -40 dB.
    // The interpolator runs a couple of samples late; find its delay first.
    const auto* out = track.getTapeBuffer().getReadPointer (0);
    double bestError = 1.0;
    // Tries delays of 0 to 4 samples in steps of 0.05 and keeps the one whose largest error is
    // smallest. The true delay lies within 0.025 samples of some step, which shifts a 1 kHz sine
    // of amplitude 0.5 by about 0.0018 at most, well inside the 0.005 allowed.
    for (double delay = 0.0; delay <= 4.0; delay += 0.05)
    {
        double worst = 0.0;
        // Starts late enough to leave out the interpolator's onset and stops before the sine ends
        // near sample 44,100, where the ideal curve no longer applies.
        for (int i = 200; i < 40000; ++i)
            worst =
                std::max (worst, std::abs (out[i]
                                           - 0.5
                                                 * std::sin (2.0 * juce::MathConstants<double>::pi
                                                             * 1000.0 * (i - delay) / 44100.0)));
        bestError = std::min (bestError, worst);
    }
    // One hundredth of the sine's amplitude of 0.5, which is -40 dB.
    EXPECT_LT (bestError, 0.005);
    // The 96,000 samples of the file become 88,200; ten more leave room for the interpolator's
    // delay. From there on the tape was never written and must be silent.
    EXPECT_EQ (out[88200 + 10], 0.0f);
}

// Settings are checked in full before the load changes anything. The numbers lie just beyond what
// is accepted, such as 25 tracks, 3,600.5 s, 7,999 Hz and 192,001 Hz, and the rest are broken or
// foreign documents. One track list serves all cases, so a refused load that altered it would be
// caught.
TEST_F (ReelFilesTest, BadSettingsAreRefusedAndTheReelStays)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "no tracks", R"(<PARAMETERS numTracks="0" reelLength="60" sampleRate="44100"/>)" },
        { "too many tracks", R"(<PARAMETERS numTracks="25" reelLength="60" sampleRate="44100"/>)" },
        { "negative tracks", R"(<PARAMETERS numTracks="-3" reelLength="60" sampleRate="44100"/>)" },
        { "fractional tracks",
          R"(<PARAMETERS numTracks="2.5" reelLength="60" sampleRate="44100"/>)" },
        { "text tracks", R"(<PARAMETERS numTracks="many" reelLength="60" sampleRate="44100"/>)" },
        { "zero length", R"(<PARAMETERS numTracks="2" reelLength="0" sampleRate="44100"/>)" },
        { "negative length", R"(<PARAMETERS numTracks="2" reelLength="-5" sampleRate="44100"/>)" },
        { "over an hour", R"(<PARAMETERS numTracks="2" reelLength="3600.5" sampleRate="44100"/>)" },
        { "length not a number",
          R"(<PARAMETERS numTracks="2" reelLength="nan" sampleRate="44100"/>)" },
        { "rate too low", R"(<PARAMETERS numTracks="2" reelLength="60" sampleRate="7999"/>)" },
        { "rate too high", R"(<PARAMETERS numTracks="2" reelLength="60" sampleRate="192001"/>)" },
        { "rate zero", R"(<PARAMETERS numTracks="2" reelLength="60" sampleRate="0"/>)" },
        { "not XML", "this is not a reel" },
        { "unclosed", R"(<PARAMETERS numTracks="2"><PARAM id="AGE" value="1"/>)" },
        { "another document", R"(<AUTOMATION numTracks="2"/>)" },
        { "a parameter holding parameters",
          R"(<PARAMETERS numTracks="2"><PARAM id="AGE" value="1"><PARAM id="AGE"/></PARAM></PARAMETERS>)" },
        { "an unknown element", R"(<PARAMETERS numTracks="2"><TRACKS/></PARAMETERS>)" },
    };

    auto tracks = makeTracks (2, 44100.0, 5.0);
    // Kept to show by address that the first track is still the same object, not an equal one made
    // anew.
    const auto* before = tracks[0].get();
    setParameter ("AGE", 0.9f);
    reel().createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reel ("settings.xml").replaceWithText (c.text);
        ReelFiles::ReadResults results;
        // A mark of the caller's: a refused load must not reset the results it was given.
        results.tapePositionSeconds = 3.0;
        const auto r = ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters,
                                                 44100.0, 0, results);
        EXPECT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().contains ("settings.xml")) << r.getErrorMessage();
        ASSERT_EQ (tracks.size(), 2u);
        EXPECT_EQ (tracks[0].get(), before);
        EXPECT_EQ (tracks[0]->getRecordedExtent(), 44100);
        EXPECT_NEAR (parameter ("AGE"), 0.9f, 1.0e-4f);
        EXPECT_EQ (results.tapePositionSeconds, 3.0);
    }
}

// The danger here is a parser that gives up early and returns a root that looks valid but is
// empty; loading that would wipe parameters and rack in silence. Such text has to be refused with
// the same message as a file that was cut short.
TEST_F (ReelFilesTest, SettingsThatAreNotWellFormedAreRefusedAsCutOnesAreAndNothingChanges)
{
    // A reel of 2 s whose zero mark is 2.25 s, with its parameters and rack.
    setParameter ("AGE", 0.4f);
    juce::XmlElement rack ("RACK_STATE");
    rack.setAttribute ("masterL", 2);
    auto tracks = makeTracks (2, 44100.0, 2.0);
    ASSERT_TRUE (write (tracks, 0, "Song", &rack).wasOk());
    const auto written = reel ("settings.xml").loadFileAsString();
    // Makes sure the text replaced below is really there. Otherwise the replacement would do
    // nothing and the first case would load a sound file.
    ASSERT_TRUE (written.contains ("zeroOffset=\"2.25\"")) << written;

    // A value out of quotes, where the framework's parser stops without a word
    // and hands back a root with no parameters and no rack; and the file cut
    // short, which was refused already.
    struct Case
    {
        const char* name;
        juce::String text;
    };
    std::vector<Case> cases = { { "a value out of quotes",
                                  written.replace ("zeroOffset=\"2.25\"", "zeroOffset=2.25") } };
    for (const auto& form : CutShortXml::formsOf (written))
        cases.push_back ({ form.name, form.text });

    // Differs from the 0.4 in the file, so a load that applied parameters before noticing the
    // error would be seen.
    setParameter ("AGE", 0.9f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (reel ("settings.xml").replaceWithText (c.text));
        // One track of 3 s at 48 kHz, unlike the reel's two of 2 s at 44.1 kHz, so a tape touched
        // by the refused load shows in the count or the rate.
        auto loaded = makeTracks (1, 48000.0, 3.0);
        ReelFiles::ReadResults results;
        results.zeroOffsetSeconds = 1.0;
        const auto r = ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters,
                                                 44100.0, 0, results);

        EXPECT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().startsWith ("Could not read "
                                                     + reel ("settings.xml").getFullPathName()))
            << r.getErrorMessage();
        ASSERT_EQ (loaded.size(), 1u);
        EXPECT_EQ (loaded[0]->getSampleRate(), 48000.0);
        EXPECT_EQ (results.zeroOffsetSeconds, 1.0);
        EXPECT_EQ (results.rackState, nullptr);
        EXPECT_NEAR (parameter ("AGE"), 0.9f, 1.0e-4f);
        EXPECT_EQ (reel ("settings.xml").loadFileAsString(), c.text) << "nothing written over it";
    }
}

// The memory check comes before the tapes are touched, so a refusal leaves the open reel as it
// was.
TEST_F (ReelFilesTest, AReelLargerThanWhatIsFreeIsRefused)
{
    // 8 tracks of 60 s at 44.1 kHz need 81 MB; 10 MB are free.
    const AvailableMemory::ScopedOverride free (10 << 20);
    makeReelSettings (8, 60.0, 44100.0);
    auto tracks = makeTracks (1, 44100.0, 5.0);
    ReelFiles::ReadResults results;
    auto r =
        ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters, 44100.0, 0, results);
    EXPECT_TRUE (r.getErrorMessage().startsWith ("Not Enough Memory")) << r.getErrorMessage();
    // 8 * 60 * 44,100 samples of four bytes are 84,672,000 bytes, or 80.75 MB of 1,048,576 bytes,
    // shown as 81.
    EXPECT_TRUE (r.getErrorMessage().contains ("needs 81 MB")) << r.getErrorMessage();
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_EQ (tracks[0]->getRecordedExtent(), 44100);

    // Tapes the load would free or refill count as free: the same reel loads again.
    tracks = makeTracks (8, 44100.0, 60.0, 0.0);
    // The limit of 10 MB still holds here. The load passes because the list already has eight
    // tapes of the right length.
    r = ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters, 44100.0, 0, results);
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
}

TEST_F (ReelFilesTest, DeepOrCraftedXmlIsRefusedBeforeItIsParsed)
{
    // The framework's parser recurses per level: 40,000 levels overflow its stack.
    const auto deep = juce::String::repeatedString ("<REEL>", 40000);

    makeReelSettings (2, 5.0, 44100.0);
    auto tracks = makeTracks (2, 44100.0, 5.0);
    setParameter ("AGE", 0.9f);
    ReelFiles::ReadResults results;

    reel ("settings.xml").replaceWithText ("<PARAMETERS numTracks=\"2\">" + deep);
    const auto r =
        ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters, 44100.0, 0, results);
    // The message matters as much as the failure: the text is also unclosed, and only this wording
    // shows that the depth was what stopped it, before the recursive parser ran.
    EXPECT_TRUE (r.getErrorMessage().contains ("settings.xml: elements nested more than"))
        << r.getErrorMessage();
    EXPECT_EQ (tracks[0]->getRecordedExtent(), 44100);
    EXPECT_NEAR (parameter ("AGE"), 0.9f, 1.0e-4f);
}

// Two kinds of bad audio with different outcomes. A coding that tracks do not have silences the
// track; real float data is kept, with the samples that are not numbers set to zero and counted.
// Both are told in the problems, in track order.
TEST_F (ReelFilesTest, TrackAudioIsReadOnlyInATracksCodingAndAlwaysFinite)
{
    juce::AudioBuffer<float> audio (1, 1000);
    for (int i = 0; i < 1000; ++i)
        audio.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));

    // A 16-bit file whose format code claims float data.
    auto claimsFloat = frameworkWav (audio, 44100.0, 16);
    // Byte 80 is the low byte of the format code, 1 for PCM and 3 for float. The check comes
    // first, so that a change in the header's layout fails here and does not corrupt some other
    // field unnoticed.
    ASSERT_EQ (static_cast<char*> (claimsFloat.getData())[80], 1);
    static_cast<char*> (claimsFloat.getData())[80] = 3;

    // A real float file with values that are not numbers.
    auto withNaN = audio;
    withNaN.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    withNaN.setSample (0, 20, std::numeric_limits<float>::infinity());
    withNaN.setSample (0, 30, -std::numeric_limits<float>::infinity());
    // With 32 bits the framework writes floats, which carry the three odd values to disk; a 16-bit
    // file could not hold them.
    const auto floatFile = frameworkWav (withNaN, 44100.0, 32);

    makeReelSettings (2, 5.0, 44100.0);
    ASSERT_TRUE (
        reel ("track_1.wav").replaceWithData (claimsFloat.getData(), claimsFloat.getSize()));
    ASSERT_TRUE (reel ("track_2.wav").replaceWithData (floatFile.getData(), floatFile.getSize()));
    auto tracks = makeTracks (2, 44100.0, 5.0);
    ReelFiles::ReadResults results;
    const auto r =
        ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters, 44100.0, 0, results);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    ASSERT_EQ (results.problems.size(), 2) << results.problems.joinIntoString ("\n");
    EXPECT_TRUE (results.problems[0].contains ("track_1.wav: its coding (16-bit float)"))
        << results.problems[0];
    EXPECT_TRUE (results.problems[1].contains ("track_2.wav: 3 samples that were not numbers"))
        << results.problems[1];
    EXPECT_EQ (tracks[0]->getRecordedExtent(), 0);
    EXPECT_EQ (tracks[0]->getTapeBuffer().findMinMax (0, 0, 44100 * 5), juce::Range<float>());

    const auto* tape = tracks[1]->getTapeBuffer().getReadPointer (0);
    EXPECT_EQ (tracks[1]->getRecordedExtent(), 1000);
    // Samples 10, 20 and 30 became zero and the others must match exactly, as float samples are
    // not rounded. A neighbour changed along with them would fail.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (tape[i], i % 10 == 0 && i >= 10 && i <= 30 ? 0.0f : audio.getSample (0, i)) << i;
}

// The header is examined before the framework's reader sees the file, because these headers would
// make that reader allocate hugely or never return. A file refused this way costs its own track
// and not the load.
TEST_F (ReelFilesTest, AWavHeaderTheFrameworkCouldNotSurviveIsRefused)
{
    // Chunk by chunk: tag, little-endian length, body.
    const auto wav = [] (std::initializer_list<std::pair<const char*, juce::MemoryBlock>> chunks,
                         juce::uint32 firstLength = 0)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (1000);
        out.write ("WAVE", 4);
        for (const auto& [tag, body] : chunks)
        {
            out.write (tag, 4);
            // `firstLength` falsifies the length of the first chunk alone: the exchange returns it
            // once and leaves zero, after which each chunk states its true size. 0x64000000 claims
            // 1,677,721,600 bytes for a body of 64.
            out.writeInt ((int) (firstLength != 0 ? std::exchange (firstLength, 0u)
                                                  : (juce::uint32) body.getSize()));
            out << body;
        }
        return out.getMemoryBlock();
    };
    // The 16 bytes of a PCM format chunk in file order: code, channels, rate, bytes per second,
    // bytes per frame, bits. With 4,097 channels a frame is 8,194 bytes wide.
    const auto format = [] (int channels)
    {
        juce::MemoryOutputStream out;
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (44100);
        out.writeInt (44100 * 2 * channels);
        out.writeShort ((short) (2 * channels));
        out.writeShort (16);
        return out.getMemoryBlock();
    };
    const juce::MemoryBlock samples (64, true);

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        const char* problem;
    };
    const Case cases[] = {
        // The framework's reader would allocate the 1.6 GB first.
        { "a cue chunk claiming 1.6 GB",
          wav ({ { "cue ", samples }, { "fmt ", format (2) }, { "data", samples } }, 0x64000000),
          "a chunk of its header claims more than the file holds" },
        // The framework's reader would loop for ever on frames this wide.
        { "4097 channels",
          wav ({ { "fmt ", format (4097) }, { "data", juce::MemoryBlock (4 * 4097 * 2, true) } }),
          "its 4097 channels are more than a track file has" },
        { "not a WAV file at all", juce::MemoryBlock ("just some text\n", 15),
          "it is not a WAV file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReelSettings (1, 5.0, 44100.0);
        ASSERT_TRUE (reel ("track_1.wav").replaceWithData (c.file.getData(), c.file.getSize()));
        auto tracks = makeTracks (1, 44100.0, 5.0);
        ReelFiles::ReadResults results;
        const auto r = ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters,
                                                 44100.0, 0, results);
        // The load succeeds even though the reel's one track could not be used.
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
        ASSERT_EQ (results.problems.size(), 1);
        EXPECT_TRUE (results.problems[0].contains ("track_1.wav")) << results.problems[0];
        EXPECT_TRUE (results.problems[0].contains (c.problem)) << results.problems[0];
        EXPECT_EQ (tracks[0]->getRecordedExtent(), 0);
    }
}

// Leftovers are swept on every way into the reel: a load, a load that is refused, and a save. They
// are planted again for each, since the round before has removed them.
TEST_F (ReelFilesTest, NoTemporaryFileOutlivesTheNextSaveOrLoad)
{
    auto tracks = makeTracks (2, 44100.0, 5.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());

    // What saves killed half-way leave: ours, the framework writer's of earlier
    // versions, and the track and defect temporaries.
    const juce::StringArray leftovers{ "_saving.settings.xml",
                                       "_saving.automation.xml",
                                       "automation_temp1a2b3c.xml",
                                       ".settings_tempff00.xml",
                                       "Song_temp42.reel",
                                       "track_2.wav.tmp",
                                       "defects.tmp" };
    // Files that only look a little like them stay.
    const juce::StringArray others{ "notes_temp1.txt", "automation_temp.xml", "track_2.wav.bak" };

    const auto settings = reel ("settings.xml").loadFileAsString();

    for (const auto& when : { "load", "refused load", "save" })
    {
        SCOPED_TRACE (when);

        for (const auto& name : leftovers)
            ASSERT_TRUE (reel (name).replaceWithText ("half")) << name;
        // These guard against a sweep that matches too widely. `automation_temp.xml`, for one,
        // differs from a leftover only in having no digits after `_temp`, and may be a file the
        // user put there.
        for (const auto& name : others)
            ASSERT_TRUE (reel (name).replaceWithText ("keep"));

        if (juce::String (when) == "refused load")
        {
            ASSERT_TRUE (reel ("settings.xml").replaceWithText ("<PARAMETERS numTracks=\"99\"/>"));
            ReelFiles::ReadResults results;
            EXPECT_TRUE (ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters,
                                                   44100.0, 0, results)
                             .failed());
            // The good settings go back in, because the reel must be whole again for the rest of
            // the loop.
            ASSERT_TRUE (reel ("settings.xml").replaceWithText (settings));
        }
        else if (juce::String (when) == "load")
        {
            ReelFiles::ReadResults results;
            ASSERT_TRUE (ReelFiles::readReelFiles (library, "Song", tracks, engine.parameters,
                                                   44100.0, 0, results)
                             .wasOk());
        }
        else
        {
            ASSERT_TRUE (write (tracks, 0).wasOk());
        }

        for (const auto& name : leftovers)
            EXPECT_FALSE (reel (name).exists()) << name;
        for (const auto& name : others)
            EXPECT_TRUE (reel (name).existsAsFile()) << name;
    }
}

// A save is all or nothing. Track 1 cannot be written, and so neither track 2, which could be, nor
// the defects and settings may be replaced.
TEST_F (ReelFilesTest, AFailedWriteKeepsTheOldFilesAndSaysSo)
{
    auto tracks = makeTracks (2, 44100.0, 5.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());
    const auto oldTrack = bytesOf (reel ("track_1.wav"));
    const auto oldDefects = bytesOf (reel ("defects.gz"));
    const auto oldSettings = bytesOf (reel ("settings.xml"));
    reel ("track_2.wav").replaceWithText ("old");

    // A track that lost its tape (memory ran out) cannot be written, and a
    // slot is replaced whole or not at all: nothing of this save is kept.
    tracks[0]->getTapeBuffer().setSize (0, 1000);
    tracks[0]->setDirty (true);
    tracks[1]->setDirty (true);
    // Makes the new settings differ from the old, so settings written in spite of the failure
    // would show in the comparison of bytes.
    engine.parameters.state.setProperty ("changed", true, nullptr);

    const auto r = write (tracks, 0);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("track_1.wav")) << r.getErrorMessage();
    EXPECT_EQ (bytesOf (reel ("track_1.wav")), oldTrack);
    EXPECT_EQ (bytesOf (reel ("defects.gz")), oldDefects);
    EXPECT_EQ (bytesOf (reel ("settings.xml")), oldSettings);
    EXPECT_EQ (reel ("track_2.wav").loadFileAsString(), "old");
    // The folder the save was put together in has to go after a failure too, or it would stay in
    // the reel.
    EXPECT_FALSE (reel (ReelFiles::mainStagingName).exists());

    // A library that cannot exist: its parent is a file.
    const auto blocked = (root / "plain-file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    // No folder can be made beneath a plain file, so this fails whatever the permissions, even
    // when the tests run as root. The message must name the path that was in the way.
    const auto r2 =
        ReelFiles::writeReelFiles (blocked.getChildFile ("library"), "Song", tracks,
                                   engine.parameters, 0, 0, 44100.0, nullptr, nullptr, 0);
    EXPECT_TRUE (r2.failed());
    EXPECT_TRUE (r2.getErrorMessage().contains ("plain-file")) << r2.getErrorMessage();
}

// What the user reads when the disk gives out: first which reel or slot failed, then the cause
// with file and library, and last what is still intact. The files are then compared to see that
// this last sentence is true.
TEST_F (ReelFilesTest, AFullDiskIsToldByTheReelAndTheDiskAndKeepsTheLastSave)
{
    struct Case
    {
        int slot;
        // An empty `folder` means the reel folder itself, as for the main slot. The message must
        // begin with `headline` and end with `kept`.
        const char *folder, *headline, *kept;
    };

    for (const auto& c :
         { Case{ 0, "", "\"Song\" could not be saved.",
                 "The reel's last saved files are untouched." },
           Case{ 3, "State_3", "The mix of \"Song\" could not be saved to Slot 3.",
                 "Slot 3 keeps what was saved there before." },
           Case{ -1, "Recovery", "The recovery copy of \"Song\" could not be written.",
                 "The copy written before stays as it was." } })
    {
        SCOPED_TRACE (c.slot);
        auto tracks = makeTracks (2, 44100.0, 5.0);
        ASSERT_TRUE (write (tracks, c.slot).wasOk());
        const auto slot = juce::String (c.folder).isEmpty() ? reel() : reel (c.folder);
        const auto oldTrack = bytesOf (slot.getChildFile ("track_1.wav"));
        const auto oldSettings = bytesOf (slot.getChildFile ("settings.xml"));

        tracks[0]->setDirty (true);
        tracks[1]->setDirty (true);
        engine.parameters.state.setProperty ("changed", true, nullptr);
        juce::Result r = juce::Result::ok();
        {
            // Each track file needs 104 + 2 * 88,200 = 176,504 bytes, so the first one already
            // breaks the limit. The scope ends it right after the save; otherwise the next case
            // could not write its own first copy.
            const FileSizeLimit full (4096);
            r = write (tracks, c.slot);
        }

        ASSERT_TRUE (r.failed());
        const auto text = r.getErrorMessage();
        EXPECT_TRUE (text.startsWith (c.headline)) << text;
        EXPECT_TRUE (text.contains ("File too large: ")) << text;
        EXPECT_TRUE (text.contains ("track_1.wav")) << text;
        EXPECT_TRUE (text.contains ("Disk: the reels library " + library.getFullPathName()))
            << text;
        EXPECT_TRUE (text.endsWith (c.kept)) << text;
        // The folders a save stages in are the writer's own business.
        EXPECT_FALSE (text.contains (ReelFiles::stagingPrefix)) << text;
        // Problems are told by file name and library. The reel's full path would lead into the
        // folder the save is staged in.
        EXPECT_FALSE (text.contains (reel().getFullPathName())) << text;

        EXPECT_EQ (bytesOf (slot.getChildFile ("track_1.wav")), oldTrack);
        EXPECT_EQ (bytesOf (slot.getChildFile ("settings.xml")), oldSettings);
    }
}

// Names that are empty, climb out of the library or reach into a subfolder must be refused by
// saving, loading, creating and deleting alike, since each is called on its own.
TEST_F (ReelFilesTest, UnusableNamesAreRefused)
{
    auto tracks = makeTracks (1, 44100.0, 5.0);
    for (const auto* name : { "", "..", "../outside", "a/b" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (write (tracks, 0, name).failed());
        ReelFiles::ReadResults results;
        EXPECT_TRUE (
            ReelFiles::readReelFiles (library, name, tracks, engine.parameters, 44100.0, 0, results)
                .failed());
        EXPECT_TRUE (ReelFiles::createReelFolder (library, name, 60.0, 44100.0, 8).failed());
        EXPECT_TRUE (ReelFiles::deleteReelFolder (library, name).failed());
    }
    EXPECT_FALSE (root.get().getChildFile ("outside").exists());
    // An empty name would stand for the library itself and `..` for its parent, so a delete that
    // let them through would take everything with it.
    EXPECT_TRUE (library.isDirectory());
}

// Follows a reel from creation to deletion without a save in between. A new folder has settings
// and a pointer but no tracks, and loads as silent tapes of the length asked for.
TEST_F (ReelFilesTest, ANewReelFolderLoadsAsSilence)
{
    ASSERT_TRUE (ReelFiles::createReelFolder (library, "Song", 120.0, 48000.0, 4).wasOk());
    EXPECT_EQ (reel ("Song.reel").loadFileAsString(), "KVL Tamberlo Session Pointer\r\n");
    const auto xml = juce::parseXML (reel ("settings.xml"));
    ASSERT_NE (xml, nullptr);
    const juce::StringArray expected{ "reelLength", "numTracks", "sampleRate", "tapePosition" };
    ASSERT_EQ (xml->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);
    // The only parameter a new reel states. The others are absent from the file.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "LEGACY_MATH");
    EXPECT_EQ (ReelFiles::readReelSampleRate (library, "Song"), 48000.0);
    EXPECT_EQ (ReelFiles::readReelSampleRate (library, "Nothing"), 0.0);

    // An existing folder is left alone.
    ASSERT_TRUE (ReelFiles::createReelFolder (library, "Song", 60.0, 44100.0, 2).wasOk());
    // Creating over an existing reel reports success but changes nothing: the rate is still 48
    // kHz, not the 44.1 kHz of the second call.
    EXPECT_EQ (ReelFiles::readReelSampleRate (library, "Song"), 48000.0);

    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 48000.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 4u);
    EXPECT_EQ (loaded[3]->getTapeBuffer().getNumSamples(), 120 * 48000);
    EXPECT_EQ (loaded[3]->getRecordedExtent(), 0);
    EXPECT_EQ (loaded[3]->getTapeBuffer().getMagnitude (0, 0, 120 * 48000), 0.0f);
    // Without an automation file the result is an empty path, which a caller can test for.
    EXPECT_EQ (results.automationFile, juce::File());

    // Without settings: 8 tracks of the default 600 s at the device rate, defaults everywhere.
    setParameter ("AGE", 0.9f);
    reel ("settings.xml").deleteFile();
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    EXPECT_EQ (loaded.size(), 8u);
    // Eight tapes of 26,460,000 floats come to about 807 MB, so this step needs that much memory
    // free.
    EXPECT_EQ (loaded[0]->getTapeBuffer().getNumSamples(), 600 * 44100);
    // A parameter the settings do not mention returns to its default; the 0.9 set above must not
    // carry over from the reel open before.
    EXPECT_EQ (parameter ("AGE"), 0.0f);
    EXPECT_EQ (results.rackState, nullptr);

    EXPECT_TRUE (ReelFiles::deleteReelFolder (library, "Song").wasOk());
    EXPECT_FALSE (reel().exists());
}

// A recovery copy counts as newer if the reel has no settings yet or if its settings file is later
// than the reel's. Equal times mean no.
TEST_F (ReelFilesTest, RecoveryIsNewerOnlyWhenStrictlyLater)
{
    auto tracks = makeTracks (1, 44100.0, 5.0);
    EXPECT_FALSE (ReelFiles::hasNewerRecovery (library, "Song"));
    ASSERT_TRUE (write (tracks, -1).wasOk());
    EXPECT_TRUE (ReelFiles::hasNewerRecovery (library, "Song")); // no own settings yet
    ASSERT_TRUE (write (tracks, 0).wasOk());

    const auto s = reel ("settings.xml"), r = reel ("Recovery/settings.xml");
    const auto t = juce::Time (2026, 1, 1, 12, 0);
    // The times are set by hand, as two saves in quick succession may get the same time or not,
    // depending on the file system. Just their difference matters.
    ASSERT_TRUE (s.setLastModificationTime (t) && r.setLastModificationTime (t));
    EXPECT_FALSE (ReelFiles::hasNewerRecovery (library, "Song"));
    ASSERT_TRUE (r.setLastModificationTime (t + juce::RelativeTime::seconds (1)));
    EXPECT_TRUE (ReelFiles::hasNewerRecovery (library, "Song"));

    EXPECT_TRUE (ReelFiles::deleteReelRecoveryFolder (library, "Song").wasOk());
    EXPECT_FALSE (ReelFiles::hasNewerRecovery (library, "Song"));
}

// Discarding a copy must work even when an earlier one sits undeletable under the name it would be
// moved to. The test builds such a folder by path length and not by permissions, which would not
// stop root.
TEST_F (ReelFilesTest, ADiscardedCopyThatWillNotGoBlocksNoLaterSaveOrDiscard)
{
    // A folder whose deepest file lies within the longest path the system
    // takes under a short name and beyond it under `name`: renamed there, it
    // cannot be deleted, by root too.
    const auto plantUndeletable = [this] (const juce::String& name)
    {
        constexpr int longestPath = 4095;
        auto inner = reel ("x");
        // Adds folders of 201 characters, separator included, while at least 40 are left for the
        // file. What remains is then 39 to 239 characters, which fits the 255 a single name may
        // have on common file systems.
        while (inner.getFullPathName().length() + 201 + 40 <= longestPath)
            inner = inner.getChildFile (juce::String::repeatedString ("d", 200));
        const auto rest = longestPath - inner.getFullPathName().length() - 1;
        inner = inner.getChildFile (juce::String::repeatedString ("f", rest));
        ASSERT_TRUE (inner.create().wasOk());
        // Renaming needs just the two short paths. Going from `x` to `_deleting.Recovery` adds 17
        // characters, so the deepest file moves from 4,095 to 4,112 and can no longer be reached
        // by its full path.
        ASSERT_EQ (std::rename (reel ("x").getFullPathName().toRawUTF8(),
                                reel (name).getFullPathName().toRawUTF8()),
                   0);
        // Confirms that the trap works. If the folder could be deleted here, the rest would pass
        // without testing anything.
        ASSERT_FALSE (reel (name).deleteRecursively());
    };

    auto tracks = makeTracks (1, 44100.0, 5.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());
    plantUndeletable ("_deleting.Recovery");

    // Runs twice, because the first discard might succeed and leave something behind that blocks
    // the second.
    for (int discard = 0; discard < 2; ++discard)
    {
        SCOPED_TRACE (discard);
        ASSERT_TRUE (write (tracks, 0).wasOk());
        ASSERT_TRUE (write (tracks, -1).wasOk());
        EXPECT_TRUE (ReelFiles::deleteReelRecoveryFolder (library, "Song").wasOk());
        EXPECT_FALSE (reel ("Recovery").exists());
        EXPECT_FALSE (ReelFiles::hasNewerRecovery (library, "Song"));
    }

    EXPECT_TRUE (reel ("_deleting.Recovery").isDirectory()) << "still tried, never in the way";
    // The framework could not delete this folder, as asserted above, so the standard library
    // clears it away before the temporary folder goes.
    std::filesystem::remove_all (reel().getFullPathName().toStdString());
}

// The number of maps in the defect file need not match the settings' track count. Maps are matched
// from the first track on, extra ones are ignored and tracks without one stay empty.
TEST_F (ReelFilesTest, DefectMapsOfAnotherTrackCountFillWhatTheyCan)
{
    auto many = makeTracks (4, 44100.0, 5.0);
    ASSERT_TRUE (write (many, 0).wasOk());

    // Four maps into a reel that asks for two: the first two filled.
    auto settings = juce::parseXML (reel ("settings.xml"));
    settings->setAttribute ("numTracks", 2);
    ASSERT_TRUE (settings->writeTo (reel ("settings.xml")));
    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 2u);
    // The second track's first painted cell: c = 0 and t = 1 give cell 1, band 0 and 0.25 + 10 =
    // 10.25.
    EXPECT_EQ (loaded[1]->getChannel().getDefectCell (1).get (0), 10.25f);

    // Two maps into a reel of six: the rest stay empty.
    auto few = makeTracks (2, 44100.0, 5.0);
    ASSERT_TRUE (write (few, 0).wasOk());
    settings = juce::parseXML (reel ("settings.xml"));
    settings->setAttribute ("numTracks", 6);
    ASSERT_TRUE (settings->writeTo (reel ("settings.xml")));
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());
    ASSERT_EQ (loaded.size(), 6u);
    EXPECT_EQ (loaded[1]->getChannel().getDefectCell (1).get (0), 10.25f);
    // Painted by `makeTracks`, a sixth track would have 50.25 in this cell. Zero shows that
    // nothing was made up for it.
    EXPECT_EQ (loaded[5]->getChannel().getDefectCell (5).get (0), 0.0f);
}
// A cell count in the file is a claim, not a size to allocate by. The load reports the wrong
// number, reads the cells a map really has and still succeeds.
TEST_F (ReelFilesTest, ADefectMapThatClaimsMoreCellsThanTheMapIsToldAndItsCellsKept)
{
    auto tracks = makeTracks (2, 44100.0, 5.0);
    ASSERT_TRUE (write (tracks, 0).wasOk());
    const auto cells = tracks[0]->getChannel().getCellCount();

    // Track 1's count claims far more cells than any map holds, with a short
    // stream behind it: its own cells, then track 2's map.
    juce::MemoryOutputStream inflated;
    {
        juce::MemoryOutputStream compressed;
        {
            // The compressor writes out its last bytes when it is destroyed, so its scope has to
            // close before `compressed` is copied to the file.
            juce::GZIPCompressorOutputStream zlib (compressed, -1, 0);
            zlib.writeInt (1 << 30);

            for (const auto& track : tracks)
            {
                // Track 1's count is the false 1,073,741,824 written above; the tracks after it
                // get their true one here, so only a single number in the stream is wrong.
                if (track != tracks.front())
                    zlib.writeInt (cells);

                for (int c = 0; c < cells; ++c)
                    for (int b = 0; b < TapeChannel::numBands; ++b)
                        zlib.writeFloat (track->getChannel().getDefectCell (c).get (b));
            }
        }
        ASSERT_TRUE (
            reel ("defects.gz").replaceWithData (compressed.getData(), compressed.getDataSize()));
    }

    auto loaded = makeTracks (2, 44100.0, 5.0);
    ReelFiles::ReadResults results;
    ASSERT_TRUE (
        ReelFiles::readReelFiles (library, "Song", loaded, engine.parameters, 44100.0, 0, results)
            .wasOk());

    ASSERT_EQ (results.problems.size(), 1) << results.problems.joinIntoString ("\n");
    EXPECT_TRUE (results.problems[0].contains (reel ("defects.gz").getFullPathName()))
        << results.problems[0];
    // The claimed count itself is named, which lets a reader of the message tell a damaged count
    // from a file that is merely short.
    EXPECT_TRUE (results.problems[0].contains ("1073741824")) << results.problems[0];
    // From c = 1 and t = 0: cell 997, band 1, 0.25 + 1 = 1.25.
    EXPECT_EQ (loaded[0]->getChannel().getDefectCell (997).get (1), 1.25f);
}
} // namespace
