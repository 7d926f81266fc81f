/*
 * Checks a compressor with a fixed attack, a two-stage release and gliding make-up gain against
 * levels and times worked out by hand. Settings are handed over before each processed block, by
 * run for plain audio and by reductionPerSample when the gain reduction has to be followed over
 * time. Most level tests use a square wave, whose steady magnitude lets the detector settle on one
 * value. Where a test plays several buffers through one compressor, the state left by the first is
 * the starting point of the next.
 */
#include "devices/OptoCompressor.h"
#include "support/DynamicsSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace OptoCompressorTests
{

using namespace DynamicsSignals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Settings
{
    // A gain of 50 stands for 0 dB of make-up and a peak reduction of 0 for a threshold of 0 dB,
    // so default settings leave anything below full scale alone.
    float gain = 50.0f, peakReduction = 0.0f;
    bool limit = false;
};

void run (OptoCompressor& opto, juce::AudioBuffer<float>& buffer, Settings s,
          std::vector<int> blocks = { blockSize })
{
    inBlocks (buffer, std::move (blocks),
              [&] (juce::AudioBuffer<float>& b)
              {
                  // Set again for every block, even when nothing changed, so repeating the same
                  // values must not disturb the detector or a running glide.
                  opto.setParameters (s.gain, s.peakReduction, s.limit);
                  opto.process (b);
              });
}

std::vector<float> reductionPerSample (OptoCompressor& opto, juce::AudioBuffer<float>& buffer,
                                       Settings s)
{
    return meterPerSample (
        buffer,
        [&] (juce::AudioBuffer<float>& b)
        {
            opto.setParameters (s.gain, s.peakReduction, s.limit);
            opto.process (b);
        },
        [&] { return opto.getGainReductionDb(); });
}

// Peak reduction 100 puts the threshold at -40 dB: a -25 dB level asks for
// (15 dB over) x (1 - 1/3) = 10 dB of reduction.
constexpr Settings tenDecibels{ 50.0f, 100.0f, false };
constexpr float tenDecibelLevelDb = -25.0f;
} // namespace

TEST (OptoCompressor, SettledLevelFollowsTheStaticCurve)
{
    struct Case
    {
        const char* name;
        Settings settings;
        float inputDb, expectedOutputDb;
    };
    // The threshold is -0.4 dB x peak reduction. Compression keeps a third of the excess, limiting
    // a twentieth: at full reduction -10 dB lies 30 dB over, and 30 x 0.95 = 28.5 dB come off. In
    // the last row a gain of 75 adds 10 dB, and 10 dB over the threshold costs 9.5 dB, leaving 0.5
    // dB.
    const Case cases[] = {
        { "default passes a level below 0 dBFS", { 50, 0, false }, -6.0f, -6.0f },
        { "default compresses above 0 dBFS at 3:1", { 50, 0, false }, 6.0f, 2.0f },
        { "half reduction: threshold -20 dB", { 50, 50, false }, -10.0f, -10.0f - 20.0f / 3.0f },
        { "limit at full reduction: 28.5 dB off -10 dB", { 50, 100, true }, -10.0f, -38.5f },
        { "full gain below threshold adds 20 dB", { 100, 50, false }, -30.0f, -10.0f },
        { "no gain takes 20 dB", { 0, 0, false }, -12.0f, -32.0f },
        { "limit with make-up", { 75, 25, true }, 0.0f, 10.0f - 9.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OptoCompressor opto;
        opto.prepare (sampleRate, blockSize);
        // One second is a hundred attack constants of 10 ms, so the last sample shows the settled
        // level.
        auto buffer = square (c.inputDb, (int) sampleRate);
        run (opto, buffer, c.settings);

        const auto last = buffer.getNumSamples() - 1;
        EXPECT_NEAR (decibelsOf (std::abs (buffer.getSample (0, last))), c.expectedOutputDb, 0.02f);
        // The second channel must stay the exact mirror of the first, which holds only if both get
        // the same gain.
        EXPECT_FLOAT_EQ (buffer.getSample (1, last), -buffer.getSample (0, last));
        // Make-up is 0.4 dB per step around 50. It is taken out again below because the meter
        // reports reduction alone: in the last row 0 + 10 - 0.5 = 9.5 dB.
        const auto makeUpDb = 0.4f * c.settings.gain - 20.0f;
        EXPECT_NEAR (opto.getGainReductionDb(), c.inputDb + makeUpDb - c.expectedOutputDb, 0.02f);
    }
}

TEST (OptoCompressor, AllChannelsShareOneDetector)
{
    // At the default threshold of 0 dB and 3:1 the reduction is two thirds of
    // the mean level over all channels.
    struct Case
    {
        const char* name;
        int numChannels, loudChannels;
        float expectedLoudDb;
    };
    // The mean is taken over amplitudes, not decibels: +12 dB beside a silent channel halves to
    // about +6 dB, and two thirds of that is 4 dB of reduction.
    const Case cases[] = {
        { "mono at +12 dB", 1, 1, 12.0f - 8.0f },
        { "stereo, one side at +12 dB: the mean is +6 dB", 2, 1, 12.0f - 4.0f },
        { "four channels at +12 dB", 4, 4, 12.0f - 8.0f },
        { "four channels, two at +12 dB", 4, 2, 12.0f - 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OptoCompressor opto;
        opto.prepare (sampleRate, blockSize);
        auto buffer = square (12.0f, (int) sampleRate, c.numChannels);
        for (int ch = c.loudChannels; ch < c.numChannels; ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
        run (opto, buffer, {});

        const auto last = buffer.getNumSamples() - 1;
        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            if (ch < c.loudChannels)
            {
                EXPECT_NEAR (decibelsOf (std::abs (buffer.getSample (ch, last))), c.expectedLoudDb,
                             0.02f);
            }
            else
            {
                // Silent channels still count in the mean but must themselves stay at exactly
                // zero.
                EXPECT_EQ (buffer.getSample (ch, last), 0.0f);
            }
        }
    }
}

TEST (OptoCompressor, DefaultSettingsPassAudioBelowFullScaleUntouched)
{
    OptoCompressor opto;
    opto.prepare (sampleRate, blockSize);
    // The bursts peak at 0.99, just under the 0 dB threshold, so the gain must be exactly 1 and
    // the comparison needs no tolerance.
    auto buffer = noiseBursts (2 * (int) sampleRate, 0.99f);
    const auto original = buffer;
    run (opto, buffer, {});

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << c << " " << i;
    EXPECT_EQ (opto.getGainReductionDb(), 0.0f);
}

TEST (OptoCompressor, AttacksWithATenMillisecondConstant)
{
    OptoCompressor opto;
    opto.prepare (sampleRate, blockSize);
    auto buffer = square (tenDecibelLevelDb, (int) (0.1 * sampleRate));
    const auto g = reductionPerSample (opto, buffer, tenDecibels);

    // The reduction after N samples is at index N - 1, so 0.01 s reads index 479 and 0.1 s the
    // last one, 4799.
    const auto at = [&] (double seconds) { return g[(size_t) (seconds * sampleRate) - 1]; };
    // One time constant reaches 6.32 dB of the 10, three reach 9.50, and ten come within a
    // hundredth of the target.
    EXPECT_NEAR (at (0.01), 10.0f * (1.0f - std::exp (-1.0f)), 0.01f);
    EXPECT_NEAR (at (0.03), 10.0f * (1.0f - std::exp (-3.0f)), 0.01f);
    EXPECT_NEAR (at (0.1), 10.0f, 0.01f);
}

TEST (OptoCompressor, ReleasesFastToThreeDecibelsThenSlowly)
{
    OptoCompressor opto;
    opto.prepare (sampleRate, blockSize);
    auto burst = square (tenDecibelLevelDb, (int) sampleRate);
    run (opto, burst, tenDecibels);
    ASSERT_NEAR (opto.getGainReductionDb(), 10.0f, 0.01f);

    // Both stages together take about 1.72 s, so four seconds leave ample room. The same
    // compressor carries on, so the release starts from the 10 dB checked above.
    juce::AudioBuffer<float> silence (2, 4 * (int) sampleRate);
    silence.clear();
    const auto g = reductionPerSample (opto, silence, tenDecibels);

    // 10 dB -> 3 dB on the 60 ms constant: 60 ms x ln (10 / 3).
    const auto toThree = firstAtOrBelow (g, 3.0f);
    // About 72 ms.
    EXPECT_NEAR (toThree / sampleRate, 0.06 * std::log (10.0 / 3.0), 0.001);

    // 3 dB -> 1 dB on the 1.5 s constant: 1.5 s x ln 3.
    const auto toOne = firstAtOrBelow (g, 1.0f, (size_t) toThree);
    // About 1.65 s. The search starts at toThree but returns a position in the whole vector, hence
    // the subtraction.
    EXPECT_NEAR ((toOne - toThree) / sampleRate, 1.5 * std::log (3.0), 0.002);
}

TEST (OptoCompressor, SilenceStaysSilentWithoutReduction)
{
    OptoCompressor opto;
    opto.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    // The strongest settings on digital silence: a level of zero has no finite decibel value, yet
    // it must give neither reduction nor a sound once 20 dB of make-up is applied.
    opto.setParameters (100.0f, 100.0f, true);
    opto.process (buffer);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (opto.getGainReductionDb(), 0.0f);
}

TEST (OptoCompressor, MakeUpChangesGlideWithoutRestartingEveryBlock)
{
    OptoCompressor opto;
    opto.prepare (sampleRate, 64);
    // At -30 dB the signal stays under the 0 dB threshold, so changes in level after this run come
    // from make-up alone.
    auto before = square (-30.0f, (int) (0.1 * sampleRate));
    run (opto, before, { 50, 0, false }, { 64 });

    // From 0 to +20 dB make-up while the parameters are set every 64 samples.
    auto after = square (-30.0f, (int) (0.1 * sampleRate));
    run (opto, after, { 100, 0, false }, { 64 });

    // The ramp must be shorter than the 0.1 s in `after`, as the last check reads the sample just
    // past it.
    const auto rampSamples = (int) (OptoCompressor::makeUpRampSeconds * sampleRate);
    auto previousDb = -30.0f;
    for (int i = 0; i < rampSamples; ++i)
    {
        const auto db = decibelsOf (std::abs (after.getSample (0, i)));
        // The level may only rise, and by less than 0.1 dB per sample. A glide that began anew at
        // each of the 64-sample blocks would miss -10 dB at the end of the ramp.
        ASSERT_GE (db, previousDb) << i;
        ASSERT_LT (db - previousDb, 0.1f) << i;
        previousDb = db;
    }
    EXPECT_NEAR (decibelsOf (std::abs (after.getSample (0, rampSamples))), -10.0f, 0.001f);
}

TEST (OptoCompressor, OutputDoesNotDependOnBlockSizeOrRate)
{
    // Gives 8 dB of make-up and a threshold of -24 dB, so both gain stages take part in the
    // comparison.
    const Settings settings{ 70.0f, 60.0f, false };
    expectSameOutputInAnyBlockSize<OptoCompressor> (
        [&] (auto& effect, auto& buffer, std::vector<int> blocks)
        { run (effect, buffer, settings, std::move (blocks)); });
}

TEST (OptoCompressor, ExtremeValuesStayFiniteAndRecover)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Settings settings;
        float badSample;
    };
    const Case cases[] = {
        { "NaN settings, NaN input", { nan, nan, false }, nan },
        { "infinite settings, infinite input", { inf, inf, true }, inf },
        { "negative infinite settings, negative infinite input", { -inf, -inf, false }, -inf },
        { "huge settings, huge input", { 1e30f, 1e30f, true }, 1e30f },
        { "negative huge settings, tiny input", { -1e30f, -1e30f, false }, 1e-40f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OptoCompressor opto;
        opto.prepare (sampleRate, blockSize);
        // The same compressor goes on to the silence below, so whatever the bad samples left in
        // its state is still there.
        expectFiniteOutputAroundBadSamples (c.badSample, blockSize,
                                            [&] (auto& buffer) { run (opto, buffer, c.settings); });

        // Twelve seconds of silence let any reduction go.
        juce::AudioBuffer<float> silence (2, 12 * (int) sampleRate);
        silence.clear();
        run (opto, silence, c.settings);
        // On the slow constant 3 dB need 1.5 s x ln 300, about 8.6 s, to fall to 0.01 dB, which
        // leaves over 3 s for the fast stage.
        EXPECT_LT (opto.getGainReductionDb(), 0.01f);
        // The comparison above rejects NaN but would let negative infinity through.
        EXPECT_TRUE (std::isfinite (opto.getGainReductionDb()));
    }

    expectEmptyBuffersChangeNothing<OptoCompressor> (sampleRate, blockSize);
}

} // namespace OptoCompressorTests
