#include "engine/tape/TapePeaks.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace
{
/** Every bin of the track holds the peak of its samples, as a bin rounds it;
    the first bin that does not fails the test. */
void expectPeaksOfTheTape (const TapeTrack& track)
{
    const auto& tape = track.getTapeBuffer();
    const auto& peaks = track.getPeaks();
    ASSERT_EQ (peaks.getNumSamples(), (juce::int64) tape.getNumSamples());
    ASSERT_EQ (peaks.getNumBins(),
               (tape.getNumSamples() + TapePeaks::binSamples - 1) / TapePeaks::binSamples);
    const auto* x = tape.getReadPointer (0);

    for (int b = 0; b < peaks.getNumBins(); ++b)
    {
        const auto start = b * TapePeaks::binSamples;
        const auto end = juce::jmin (start + TapePeaks::binSamples, tape.getNumSamples());
        auto peak = 0.0f;

        for (auto i = start; i < end; ++i)
            peak = juce::jmax (peak, std::abs (x[i]));

        const auto expected = TapePeaks::decode (TapePeaks::encode (peak));

        if (peaks.getPeak (b) != expected)
        {
            ADD_FAILURE() << "bin " << b << " (samples " << start << " to " << end - 1 << ") shows "
                          << peaks.getPeak (b) << ", its samples reach " << peak;
            return;
        }
    }
}

float tapeMagnitude (const TapeTrack& track)
{
    const auto& tape = track.getTapeBuffer();
    return tape.getMagnitude (0, 0, tape.getNumSamples());
}
} // namespace

TEST (TapePeaks, ABinRoundsItsPeakUpToSixteenBits)
{
    const struct
    {
        float peak, lowest, highest;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 1.0f / 65536.0f, 1.0f / 65536.0f, 1.0f / 65536.0f },
        { 0.5f, 0.5f, 0.5f },
        { 0.3f, 0.3f, 0.3f + 1.0f / 65536.0f },
        { 0.01f, 0.01f, 0.01f + 1.0f / 65536.0f },
        { 1.0f, 1.0f, 1.0f },
        { 1.5f, 1.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        const auto back = TapePeaks::decode (TapePeaks::encode (c.peak));
        EXPECT_GE (back, c.lowest);
        EXPECT_LE (back, c.highest);
    }
}

TEST (TapePeaks, ARefreshOfTheHeldPartReadsNothingPastIt)
{
    constexpr int samples = 10 * TapePeaks::binSamples + 7;
    std::vector<float> tape ((size_t) samples, 0.0f);
    TapePeaks peaks;
    peaks.setSize (samples);

    // Held: three bins and a sample. What lies past it is never read; a
    // loud sample there shows that it was not.
    constexpr int held = 3 * TapePeaks::binSamples + 1;
    tape[10] = 0.5f;
    tape[held - 1] = -0.25f;
    tape[held + 5 * TapePeaks::binSamples] = 1.0f;
    peaks.refresh (tape.data(), samples); // the whole tape first
    ASSERT_EQ (peaks.getPeak (held / TapePeaks::binSamples + 5), 1.0f);

    peaks.refresh (tape.data(), held);
    const float expected[] = { 0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    ASSERT_EQ (peaks.getNumBins(), 11);

    for (int b = 0; b < peaks.getNumBins(); ++b)
        EXPECT_EQ (peaks.getPeak (b), expected[b]) << "bin " << b;
}

TEST (TapePeaks, AFoldRaisesTheCountsOfItsChunksOnly)
{
    constexpr int samples = 5 * TapePeaks::chunkBins * TapePeaks::binSamples;
    std::vector<float> tape ((size_t) samples, 0.0f);
    TapePeaks peaks;
    peaks.setSize (samples);
    ASSERT_EQ (peaks.getNumChunks(), 5);
    const auto layout = peaks.getLayoutStamp();

    // Samples in chunks 1 and 2, across their border.
    const auto first = 2 * TapePeaks::chunkBins * TapePeaks::binSamples - 10;
    tape[(size_t) first] = -0.75f;
    tape[(size_t) first + 20] = 0.25f;
    peaks.fold (tape.data(), samples, first, first + 20);

    const std::uint32_t changes[] = { 0, 1, 1, 0, 0 };

    for (int c = 0; c < 5; ++c)
        EXPECT_EQ (peaks.getChunkChanges (c), changes[c]) << c;

    EXPECT_EQ (peaks.getPeak (first / TapePeaks::binSamples), 0.75f);
    EXPECT_EQ (peaks.getPeak ((first + 20) / TapePeaks::binSamples), 0.25f);
    EXPECT_EQ (peaks.getPeak (first / TapePeaks::binSamples - 1), 0.0f);
    EXPECT_EQ (peaks.getLayoutStamp(), layout) << "a fold keeps the layout";

    peaks.clear();
    EXPECT_NE (peaks.getLayoutStamp(), layout);
    EXPECT_EQ (peaks.getPeak (first / TapePeaks::binSamples), 0.0f);
}

namespace
{
/** A track of ten seconds recorded through the callback. */
class TapePeaksWhileRecording : public EngineFixture
{
protected:
    void startRecording (double rate, int maxBlock, bool elastic, bool soundOnSound,
                         double loopStart, double loopEnd)
    {
        engine->createTapeTracks (1);
        engine->getTapeTrack (0)->prepare (rate, 10.0);

        for (auto [id, value] :
             { std::pair{ "DISABLE_SFX", 1.0f }, std::pair{ "DISABLE_NOISE", 1.0f },
               std::pair{ "NOISE", 0.0f }, std::pair{ "DISABLE_ELASTIC", elastic ? 0.0f : 1.0f },
               std::pair{ "SOUND_ON_SOUND", soundOnSound ? 1.0f : 0.0f } })
            setParameter (*engine, id, value);

        prepare ({ rate, maxBlock, 2, 2 });
        engine->getTapeTrack (0)->setArmed (true);
        engine->setLoopPoints (loopStart, loopEnd, loopEnd > loopStart);
        engine->getTapeTrack (0)->setPositionSeconds (loopStart);
        engine->recordButtonPressed();
        engine->setTransportState (BrevoxaAudioProcessor::playing);
    }

    /** `samples` of a loud tone, then as many of a quiet one, in blocks of
        `blockSize` (0: a seeded random size up to the prepared one). */
    void recordLoudThenQuiet (int samples, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, shape.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        juce::Random random (11);

        for (int done = 0; done < 2 * samples;)
        {
            const auto size =
                juce::jmin (2 * samples - done,
                            blockSize > 0 ? blockSize : 1 + random.nextInt (shape.blockSize));
            buffer.setSize (2, size, false, false, true);

            for (int i = 0; i < size; ++i)
            {
                const auto level = done + i < samples ? 0.8f : 0.1f;
                const auto x = level * std::sin (0.03f * (float) (done + i));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            midi.clear();
            processBlock (buffer, midi);
            done += size;
        }
    }
};
} // namespace

// The callback folds what it records into the bins: after any recording,
// loops rewriting the same stretch quieter included, every bin holds its samples' peak.
TEST_F (TapePeaksWhileRecording, EveryBinHoldsThePeakOfItsSamples)
{
    struct Case
    {
        const char* name;
        double rate;
        int maxBlock, blockSize; // 0: seeded random sizes
        bool elastic, soundOnSound;
        double loopStart, loopEnd, seconds;
    };
    const Case cases[] = {
        { "a loop at 48 kHz in blocks of 512", 48000.0, 512, 512, true, false, 1.0, 1.4, 2.5 },
        { "a loop at 44.1 kHz in blocks of 64", 44100.0, 64, 64, true, false, 0.5, 0.7, 1.5 },
        { "a loop at steady speed in random blocks", 48000.0, 512, 0, false, false, 1.0, 1.3, 2.0 },
        { "a loop with sound on sound", 48000.0, 512, 512, true, true, 1.0, 1.2, 1.5 },
        { "a short loop in blocks of 1", 48000.0, 1, 1, true, false, 0.2, 0.3, 1.0 },
        { "no loop", 44100.0, 256, 256, true, false, 1.0, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        startRecording (c.rate, c.maxBlock, c.elastic, c.soundOnSound, c.loopStart, c.loopEnd);
        recordLoudThenQuiet ((int) (c.seconds * c.rate / 2.0), c.blockSize);

        const auto& track = *engine->getTapeTrack (0);
        ASSERT_GT (tapeMagnitude (track), 0.05f) << "the tone is on the tape";
        expectPeaksOfTheTape (track);
    }
}

// A wrap in the middle of a block folds what was recorded up to the loop's end
// there: the bins between the loop's ends, which no head passed, are not read.
TEST_F (TapePeaksWhileRecording, ALoopsWrapFoldsOnlyWhatTheHeadsWrote)
{
    constexpr double rate = 48000.0;
    createEngine();
    startRecording (rate, 4096, true, false, 2.0, 8.0);
    // Two seconds from 8 s: up to speed, round the loop's end, on from its start.
    engine->getTapeTrack (0)->setPositionSeconds (7.0);
    recordLoudThenQuiet ((int) (0.8 * rate), 4096);

    const auto& track = *engine->getTapeTrack (0);
    const auto& peaks = track.getPeaks();
    const auto wrote = [&peaks] (double seconds)
    {
        constexpr auto chunkSamples = TapePeaks::chunkBins * TapePeaks::binSamples;
        return peaks.getChunkChanges ((int) (seconds * rate) / chunkSamples) > 0;
    };

    ASSERT_TRUE (wrote (2.0)) << "the loop wrapped";
    EXPECT_TRUE (wrote (7.5));

    for (const auto seconds : { 3.0, 4.5, 6.0 })
        EXPECT_FALSE (wrote (seconds)) << seconds << " s";

    expectPeaksOfTheTape (track);
}

namespace
{
/** Two tracks of twenty seconds at 48 kHz with music written on the message
    thread, no block running, and folded into their peaks. */
class TapePeaksOfOtherWriters : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            engine->getTapeTrack (t)->prepare (48000.0, 20.0);

        prepare();
        auto* x = engine->getTapeTrack (0)->getTapeBuffer().getWritePointer (0);
        juce::Random random (3);

        for (int i = 0; i < 15 * 48000; ++i)
            x[i] = (0.2f + 0.7f * (float) ((i / 5000) % 4) / 3.0f) * (random.nextFloat() - 0.5f);

        for (int t = 0; t < 2; ++t)
            engine->getTapeTrack (t)->refreshPeaks();
    }
};
} // namespace

// What changes a tape other than recording does so with processing suspended
// and folds the whole tape again.
TEST_F (TapePeaksOfOtherWriters, EveryBinHoldsThePeakOfItsSamples)
{
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool firstSilent, secondSilent;
    };
    const Case cases[] = {
        { "written and folded", [] {}, false, true },
        { "a cut",
          [this]
          {
              engine->setLoopPoints (2.0, 3.5, true);
              engine->cutLoopRegion();
          },
          false, true },
        { "a swap", [this] { engine->swapTracks (0, 1); }, true, false },
        { "a reel saved, erased and loaded again",
          [this]
          {
              ASSERT_TRUE (engine->saveReelAs ("Peaks").wasOk());
              engine->eraseTrack (1);
              ASSERT_TRUE (engine->loadReel ("Peaks", 0).wasOk());
          },
          true, false },
        { "an erase", [this] { engine->eraseTrack (1); }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();

        for (int t = 0; t < 2; ++t)
        {
            SCOPED_TRACE (t);
            const auto& track = *engine->getTapeTrack (t);
            EXPECT_EQ (tapeMagnitude (track) == 0.0f, t == 0 ? c.firstSilent : c.secondSilent);
            expectPeaksOfTheTape (track);
        }
    }
}
