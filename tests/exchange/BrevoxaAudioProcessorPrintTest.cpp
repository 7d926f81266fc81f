/*
 * Prints small generated audio files onto a two-track tape through the engine's printFileToTrack
 * and checks what landed. Each test writes a file into the fixture's folder, prints it at a time
 * in seconds, then reads the tape buffer, the recorded extent, the dirty flag, the parameters or
 * the track names. The fixture's helpers reduce a tape to the span that holds sound, while
 * ImportFiles supplies the files and the level measurements. Tests that loop over cases build and
 * prepare a new engine each round, or erase the track, so that one print cannot pass for the next.
 */
#include "exchange/ImportFiles.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr double reelRateHz = 48000.0;
constexpr double tapeSeconds = 2.0;
// 0.1 s at reelRateHz, a twentieth of the tape.
constexpr int fileFrames = 4800;

// Tracks count from 0 in the calls here, but from 1 in parameter ids and track names: track 0 is
// monitored by MON_1.
class PrintIntoTracks : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // With two tracks, track 1 is the last one, which the case of a split without a right-hand
        // neighbour relies on.
        prepareTracks (2, tapeSeconds, DeviceShape{ reelRateHz, 256, 2, 2 });
        setParameter (*engine, "NOISE", 0.0f);
    }

    // Writing under a name used before replaces that file, so cases may share one name. The check
    // is an EXPECT because gtest's ASSERT macros return no value and would not compile in a
    // function that returns a file.
    juce::File file (const juce::String& name, int channels, double fileRate = reelRateHz)
    {
        const auto f = root / name;
        // A different tone per channel, so that a pair's sides can be told apart.
        EXPECT_TRUE (ImportFiles::writeWav (f, fileRate, channels, fileFrames,
                                            [&] (int c, int i) {
                                                // Channel 0 repeats about every 314 frames and
                                                // channel 1 about every 157.
                                                return (c == 0 ? 0.3f : 0.1f)
                                                       * (float) std::sin (0.02 * (c + 1) * i);
                                            }));
        return f;
    }

    // Points into the live tape, so a later print changes what it shows; copy the buffer to
    // compare two prints.
    const float* tapeOf (int track)
    {
        return engine->getTapeTrack (track)->getTapeBuffer().getReadPointer (0);
    }
    // Measured on track 0 and used for both tracks, which are prepared alike.
    int tapeLength() { return engine->getTapeTrack (0)->getTapeBuffer().getNumSamples(); }

    /** The first and last index of a sample above the noise floor, or -1. */
    std::pair<int, int> printedSpan (int track)
    {
        int first = -1, last = -1;
        for (int i = 0; i < tapeLength(); ++i)
            if (std::abs (tapeOf (track)[i]) > 1.0e-4f)
            {
                // Set by the first hit alone, while last moves with each one, so the sine's zero
                // crossings inside the print do not shorten the span.
                first = first < 0 ? i : first;
                last = i;
            }
        return { first, last };
    }

    // Turns the normalised 0 to 1 value back into the parameter's own range, so that a pan reads
    // -1 for hard left.
    float parameterValue (const juce::String& id)
    {
        return parameter (id).convertFrom0to1 (parameter (id).getValue());
    }
};
} // namespace

TEST_F (PrintIntoTracks, LaysTheFileOnTapeAsTheSettingsSay)
{
    const auto insert = (int) (0.5 * reelRateHz);

    struct Case
    {
        const char* name;
        float varispeed;
        bool reverse;
        double insertTime;
        // In samples. With insert at 24000, the plain print spans 24000 to 28800 and its extent
        // adds 4 samples, giving 28804. Half varispeed takes 2400 samples and ends at 26400.
        // Reverse runs backwards from the insert point, from about 19197 up to 24000. A time
        // before the start prints from sample 0.
        int expectedFirst, expectedLastAbout, expectedExtent;
    };

    const Case cases[] = {
        { "same reelRateHz", 1.0f, false, 0.5, insert, insert + fileFrames,
          insert + fileFrames + 4 },
        { "half speed", 0.5f, false, 0.5, insert, insert + fileFrames / 2,
          insert + fileFrames / 2 },
        { "reverse", 1.0f, true, 0.5, insert - fileFrames - 3, insert, insert },
        { "before the start", 1.0f, false, -3.0, 0, fileFrames, fileFrames + 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new engine carries over neither tape nor parameters, so the steps of SetUp are
        // repeated before the case's own settings.
        createEngine();
        prepareTracks (2, tapeSeconds, DeviceShape{ reelRateHz, 256, 2, 2 });
        setParameter (*engine, "NOISE", 0.0f);
        setParameter (*engine, "VARISPEED", c.varispeed);
        setParameter (*engine, "REVERSE", c.reverse ? 1.0f : 0.0f);

        const auto result = engine->printFileToTrack (file ("tone.wav", 1), 0, c.insertTime, 0,
                                                      1.0f, 1.0f, false, false, false, false);
        EXPECT_TRUE (result.printed);
        EXPECT_TRUE (result.problem.isEmpty()) << result.problem;

        const auto [first, last] = printedSpan (0);
        // The sine starts at zero, so its first audible sample lies just after the insert point.
        EXPECT_NEAR (first, c.expectedFirst, 2);
        EXPECT_NEAR (last, c.expectedLastAbout, 8);
        EXPECT_EQ (engine->getTapeTrack (0)->getRecordedExtent(), c.expectedExtent);
        EXPECT_TRUE (engine->getTapeTrack (0)->isDirty());
        EXPECT_EQ (printedSpan (1).first, -1) << "the other track stays silent";
    }
}

TEST_F (PrintIntoTracks, PastTheTapesEndChangesNothing)
{
    // Marks that a print would overwrite: an extent of 100 and a clean flag must both survive the
    // refusal.
    engine->getTapeTrack (0)->setRecordedExtent (100);
    engine->getTapeTrack (0)->setDirty (false);

    const auto result = engine->printFileToTrack (file ("late.wav", 1), 0, tapeSeconds + 1.0, 0,
                                                  1.0f, 1.0f, false, false, false, true);

    EXPECT_FALSE (result.printed);
    EXPECT_FALSE (result.problem.isEmpty());
    EXPECT_EQ (engine->getTapeTrack (0)->getRecordedExtent(), 100);
    EXPECT_FALSE (engine->getTapeTrack (0)->isDirty());
    EXPECT_EQ (printedSpan (0).first, -1);
    // A print that lands switches the track to monitor the tape, so 0 shows that the refusal left
    // this alone too.
    EXPECT_EQ (parameterValue ("MON_1"), 0.0f);
}

TEST_F (PrintIntoTracks, ACutPrintSaysHowMuchFellOff)
{
    const auto result = engine->printFileToTrack (file ("long.wav", 1), 0, tapeSeconds - 0.05, 0,
                                                  1.0f, 1.0f, false, false, false, false);
    EXPECT_TRUE (result.printed);
    // The file lasts 0.1 s and 0.05 s of tape is left, so about 0.05 s is cut.
    EXPECT_NEAR (result.secondsCut, (double) fileFrames / reelRateHz - 0.05, 0.001);
    EXPECT_EQ (engine->getTapeTrack (0)->getRecordedExtent(), tapeLength());
}

TEST_F (PrintIntoTracks, SplitsSumsAndPicksChannels)
{
    struct Case
    {
        const char* name;
        int channels, track, mode;
        bool split;
        // A lone sine has its peak over the root of 2, so 0.3 gives 0.212. The sum halves both
        // channels to 0.15 and 0.05; as their pitches differ, their powers add, which gives about
        // 0.112.
        double rmsOnFirst; // of the source, before the tape
    };

    // Channel 0 is a 0.3 sine, channel 1 a 0.1 sine of another pitch.
    const Case cases[] = {
        { "split", 2, 0, 1, true, 0.3 / std::sqrt (2.0) },
        { "split on the last track sums", 2, 1, 1, false,
          std::sqrt (0.15 * 0.15 + 0.05 * 0.05) / std::sqrt (2.0) },
        { "right only", 2, 0, 3, false, 0.1 / std::sqrt (2.0) },
        { "right only of a mono file", 1, 0, 3, false, 0.3 / std::sqrt (2.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        prepareTracks (2, tapeSeconds, DeviceShape{ reelRateHz, 256, 2, 2 });
        setParameter (*engine, "NOISE", 0.0f);

        const auto result =
            engine->printFileToTrack (file ("pair.wav", c.channels), c.track, 0.1, c.mode, 1.0f,
                                      1.0f, false, false, false, false);
        EXPECT_EQ (result.split, c.split);

        // The print covers samples 4800 to 9600; this window, 5800 to 7800, keeps clear of both
        // ends.
        const auto start = (int) (0.1 * reelRateHz) + 1000;
        const auto level = ImportFiles::rms (tapeOf (c.track) + start, 2000);
        // The closest two expected levels, the sum and the right channel alone, lie about 4 dB
        // apart, so 1.5 dB still tells them apart.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level),
                     juce::Decibels::gainToDecibels (c.rmsOnFirst), 1.5);

        const auto track = juce::String (c.track + 1);
        EXPECT_EQ (parameterValue ("MON_" + track), 1.0f) << "monitors the tape";

        if (c.split)
        {
            // The split case starts on track 0, so its pair is tracks 1 and 2 by parameter id.
            EXPECT_EQ (parameterValue ("PAN_1"), -1.0f);
            EXPECT_EQ (parameterValue ("PAN_2"), 1.0f);
            EXPECT_EQ (parameterValue ("MON_2"), 1.0f);
            EXPECT_NEAR (
                juce::Decibels::gainToDecibels (ImportFiles::rms (tapeOf (1) + start, 2000)),
                juce::Decibels::gainToDecibels (0.1 / std::sqrt (2.0)), 1.5);
        }
        else
        {
            EXPECT_EQ (parameterValue ("PAN_" + track), 0.0f) << "pan stays";
        }
    }
}

TEST_F (PrintIntoTracks, NamesTracksAfterTheFile)
{
    engine->printFileToTrack (file ("Acoustic Guitar.wav", 1), 0, 0.1, 0, 1.0f, 1.0f, false, false,
                              false, true);
    // Must come before the message loop runs, as the name arrives through it.
    EXPECT_FALSE (engine->hasTrackName (1)) << "named on the message thread, later";
    runMessageLoop (50);
    EXPECT_EQ (engine->getTrackName (1), "Acoustic");

    // Prints over the first file, so the plain name must give way to the pair's names.
    engine->printFileToTrack (file ("Acoustic Guitar.wav", 2), 0, 0.1, 1, 1.0f, 1.0f, false, false,
                              false, true);
    runMessageLoop (50);
    EXPECT_EQ (engine->getTrackName (1), "Acoustic L");
    EXPECT_EQ (engine->getTrackName (2), "Acoustic R");
}

TEST_F (PrintIntoTracks, TapePhysicsNeverPrintsTheSameTapeTwice)
{
    setParameter (*engine, "AGE", 0.5f);
    const auto f = file ("worn.wav", 1);
    juce::AudioBuffer<float> tapes[2];

    for (auto& copy : tapes)
    {
        // The second round prints over the first at the same place, hence the copy after each
        // print.
        engine->printFileToTrack (f, 0, 0.1, 0, 1.0f, 1.0f, false, true, false, false);
        copy.makeCopyOf (engine->getTapeTrack (0)->getTapeBuffer());
    }

    const auto start = (int) (0.1 * reelRateHz);
    double difference = 0.0;
    for (int i = start; i < start + fileFrames; ++i)
        difference += std::abs (tapes[0].getSample (0, i) - tapes[1].getSample (0, i));

    EXPECT_GT (difference, 1.0e-3);
    // Guards the comparison: the first tape must carry the tone, not just differ from the second.
    EXPECT_GT (ImportFiles::rms (tapes[0].getReadPointer (0) + start + 2000, 2000), 0.01);
}

TEST_F (PrintIntoTracks, EveryFormatPrintsAsItsWavTwin)
{
    const auto tone = ImportFiles::sine (1000.0, 44100.0, 0.5f);
    constexpr int frames = 13230; // 0.3 s at 44.1 kHz

    // 16 bits rather than writeWav's default of 24, to match the AIFF and FLAC files.
    ASSERT_TRUE (ImportFiles::writeWav (root / "twin.wav", 44100.0, 1, frames, tone, 16));
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (ImportFiles::write (aiff, root / "tone.aif", 44100.0, 1, frames, 16, tone));
    ASSERT_TRUE (ImportFiles::write (flac, root / "tone.flac", 44100.0, 1, frames, 16, tone));
    ASSERT_TRUE (ImportFiles::write (ogg, root / "tone.ogg", 44100.0, 1, frames, 16, tone, 8));
    // The same tone made with lame at 64 kbit/s; also a seed of the import's fuzzing.
    const auto mp3 =
        juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("exchange/tone-44k1-mono.mp3");

    const auto printOf = [&] (const juce::File& f)
    {
        // Without this, a failed print would leave the previous format's tone to be measured.
        engine->eraseTrack (0);
        const auto result =
            engine->printFileToTrack (f, 0, 0.1, 0, 1.0f, 1.0f, false, false, false, false);
        EXPECT_TRUE (result.printed) << f.getFileName() << ": " << result.problem;
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (engine->getTapeTrack (0)->getTapeBuffer());
        return copy;
    };

    const auto twin = printOf (root / "twin.wav");
    // The 0.3 s print covers samples 4800 to 19200, and the window 9600 to 14400 lies inside it.
    // Its 4800 samples hold exactly 100 cycles of 1 kHz, the whole number amplitudeAt needs.
    const auto start = (int) (0.1 * reelRateHz) + 4800, n = 4800;

    struct Case
    {
        juce::File file;
        // Tight for the lossless formats, wider for the lossy ones.
        double toleranceDb;
    };

    const Case cases[] = {
        { root / "tone.aif", 0.01 },
        { root / "tone.flac", 0.01 },
        { root / "tone.ogg", 0.5 },
        { mp3, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        const auto print = printOf (c.file);
        const auto level =
            ImportFiles::amplitudeAt (print.getReadPointer (0) + start, n, 1000.0, reelRateHz);
        // Measured against the WAV's print rather than the nominal 0.5, so what the tape and the
        // rate conversion do to both cancels out. A codec's delay does not matter either, as the
        // amplitude ignores phase.
        const auto twinLevel =
            ImportFiles::amplitudeAt (twin.getReadPointer (0) + start, n, 1000.0, reelRateHz);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level),
                     juce::Decibels::gainToDecibels (twinLevel), c.toleranceDb);
    }
}
