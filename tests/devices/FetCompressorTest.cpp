/*
 * Checks FetCompressor's static curve, its timing, the limits on its parameters and its recovery
 * from bad input, at 48 kHz. The helpers hand over the full parameter set before each block and
 * then process that block in place, as a caller with steady knobs would. Level checks read the
 * processed buffer, while timing checks read the gain reduction sample by sample. A compressor is
 * reused within a test only where its earlier state matters, as when a release follows an attack.
 */
#include "devices/FetCompressor.h"
#include "support/DynamicsSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace FetCompressorTests
{

using namespace DynamicsSignals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The order of the fields matters, since the tests fill them by position. The ratio is an index: 0
// to 3 give 4:1, 8:1, 12:1 and 20:1, and 4 gives the ALL mode.
struct Settings
{
    float inputDb = 0.0f, outputDb = 0.0f, attackMs = 0.8f, releaseMs = 500.0f;
    int ratio = 0;
};

void set (FetCompressor& fet, const Settings& s)
{
    fet.setParameters (s.inputDb, s.outputDb, s.attackMs, s.releaseMs, s.ratio);
}

// Repeats the settings before each block even when they have not changed, so a setter that
// restarted its gain ramp on each call would fail the glide test.
void run (FetCompressor& fet, juce::AudioBuffer<float>& buffer, Settings s,
          std::vector<int> blocks = { blockSize })
{
    inBlocks (buffer, std::move (blocks),
              [&] (juce::AudioBuffer<float>& b)
              {
                  set (fet, s);
                  fet.process (b);
              });
}

std::vector<float> reductionPerSample (FetCompressor& fet, juce::AudioBuffer<float>& buffer,
                                       Settings s)
{
    return meterPerSample (
        buffer,
        [&] (juce::AudioBuffer<float>& b)
        {
            set (fet, s);
            fet.process (b);
        },
        [&] { return fet.getGainReductionDb(); });
}

// The reduction after n samples of a step from 0 to `target` (or from
// `target` to 0) on a time constant of `ms`, as the one-pole detector gives it.
float stepResponse (float target, double ms, int n)
{
    // This is the falling form; a rise is the target minus it. With 0.8 ms the constant is 38.4
    // samples, so after 40 samples of a 15 dB step 5.29 dB are still to go and the attack stands
    // at 9.71 dB.
    return target * (float) std::exp (-n / (ms * 0.001 * sampleRate));
}
} // namespace

TEST (FetCompressor, SettledLevelFollowsTheStaticCurve)
{
    constexpr auto silent = -std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Settings settings;
        float signalDb, expectedOutputDb;
    };
    // The expected level is -24 dB plus the excess divided by the ratio, plus the output gain. For
    // a -30 dB signal with 12 dB of input gain the excess is 6 dB; 4:1 leaves 1.5 dB of it, giving
    // -22.5 dB, and 6 dB of output gain makes that -16.5 dB.
    const Case cases[] = {
        { "below the -24 dB threshold: unity", { 0, 0, 0.8f, 500, 0 }, -30.0f, -30.0f },
        { "4:1 takes 9 of 12 dB over", { 0, 0, 0.8f, 500, 0 }, -12.0f, -21.0f },
        { "8:1", { 0, 0, 0.8f, 500, 1 }, -4.0f, -24.0f + 20.0f / 8.0f },
        { "12:1", { 0, 0, 0.8f, 500, 2 }, -4.0f, -24.0f + 20.0f / 12.0f },
        { "20:1", { 0, 0, 0.8f, 500, 3 }, -4.0f, -23.0f },
        { "ALL takes 0.99 dB per dB over", { 0, 0, 0.8f, 500, 4 }, -4.0f, -23.8f },
        { "input gain drives into the threshold", { 12, 0, 0.8f, 500, 0 }, -30.0f, -22.5f },
        { "output gain comes after", { 12, 6, 0.8f, 500, 0 }, -30.0f, -16.5f },
        { "input cut below the threshold", { -24, 24, 0.8f, 500, 0 }, -6.0f, -6.0f },
        { "input at -100 dB silences", { -100, 0, 0.8f, 500, 0 }, -6.0f, silent },
        { "output below -100 dB silences", { 0, -120, 0.8f, 500, 0 }, -6.0f, silent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FetCompressor fet;
        fet.prepare (sampleRate, blockSize);
        // One second is 1250 constants of the 0.8 ms attack, so the last sample is fully settled.
        auto buffer = square (c.signalDb, (int) sampleRate);
        run (fet, buffer, c.settings);

        const auto last = buffer.getNumSamples() - 1;
        const auto out = buffer.getSample (0, last);
        // The right channel carries the left one inverted, so equal gain on both keeps them mirror
        // images.
        EXPECT_FLOAT_EQ (buffer.getSample (1, last), -out);
        if (c.expectedOutputDb == silent)
        {
            EXPECT_EQ (out, 0.0f);
        }
        else
        {
            EXPECT_NEAR (decibelsOf (std::abs (out)), c.expectedOutputDb, 0.02f);
        }
    }
}

TEST (FetCompressor, AttackAndReleaseFollowTheirTimes)
{
    struct Case
    {
        const char* name;
        float attackMs, releaseMs;
    };
    const Case cases[] = {
        { "slowest knob settings", 0.8f, 1100.0f },
        { "fastest knob settings", 0.02f, 50.0f },
        { "defaults", 0.8f, 500.0f },
    };

    // -4 dB at 4:1 asks for 15 dB of reduction.
    constexpr auto target = 15.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Settings settings{ 0, 0, c.attackMs, c.releaseMs, 0 };
        FetCompressor fet;
        fet.prepare (sampleRate, blockSize);

        // 0.1 s is 125 constants of the slower attack, so the release below starts from the full
        // 15 dB.
        auto burst = square (-4.0f, (int) (0.1 * sampleRate));
        const auto up = reductionPerSample (fet, burst, settings);
        for (const auto n : { 1, 5, 20, 40 })
            EXPECT_NEAR (up[(size_t) n - 1], target - stepResponse (target, c.attackMs, n), 0.01f)
                << n;

        // The extra fifth of a constant keeps the index read below inside the buffer. After one
        // constant 15 / e, about 5.52 dB, is left.
        juce::AudioBuffer<float> silence (2, (int) (1.2 * c.releaseMs * 0.001 * sampleRate));
        silence.clear();
        const auto down = reductionPerSample (fet, silence, settings);
        const auto oneConstant = (int) (c.releaseMs * 0.001 * sampleRate);
        EXPECT_NEAR (down[(size_t) oneConstant - 1],
                     stepResponse (target, c.releaseMs, oneConstant), 0.01f);
    }
}

TEST (FetCompressor, TimesNeverGoBelowTheirFloors)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    // A fresh compressor each time, so nothing but the two times can make the readings differ. The
    // 4000 samples of silence span more than eight constants of a 10 ms release.
    const auto trajectory = [] (float attackMs, float releaseMs)
    {
        FetCompressor fet;
        fet.prepare (sampleRate, blockSize);
        auto signal = square (0.0f, 2000);
        auto readings = reductionPerSample (fet, signal, { 0, 0, attackMs, releaseMs, 4 });
        juce::AudioBuffer<float> silence (2, 4000);
        silence.clear();
        const auto down = reductionPerSample (fet, silence, { 0, 0, attackMs, releaseMs, 4 });
        readings.insert (readings.end(), down.begin(), down.end());
        return readings;
    };

    struct Case
    {
        const char* name;
        float attackMs, releaseMs;
    };
    const Case cases[] = {
        { "zero", 0.0f, 0.0f },
        { "negative", -5.0f, -5.0f },
        { "just under", 0.019f, 9.9f },
        { "NaN", nan, nan },
        { "negative infinity", -std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity() },
    };

    const auto floors = trajectory (0.02f, 10.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The comparison is exact for each sample, and a NaN reading fails it too, because NaN
        // equals nothing.
        EXPECT_EQ (trajectory (c.attackMs, c.releaseMs), floors);
    }
}

TEST (FetCompressor, OutputDoesNotDependOnBlockSizeOrRate)
{
    const Settings settings{ 6.0f, -3.0f, 0.3f, 200.0f, 2 };
    expectSameOutputInAnyBlockSize<FetCompressor> (
        [&] (auto& effect, auto& buffer, std::vector<int> blocks)
        { run (effect, buffer, settings, std::move (blocks)); });
}

TEST (FetCompressor, GainChangesGlideWithoutRestartingEveryBlock)
{
    FetCompressor fet;
    fet.prepare (sampleRate, 64);
    // -40 dB is 16 dB under the threshold, so the output level shows the gain ramp alone.
    auto before = square (-40.0f, (int) (0.1 * sampleRate));
    run (fet, before, { 0, 0, 0.8f, 500, 0 }, { 64 });

    // Output from 0 to +12 dB, the input staying under the threshold.
    auto after = square (-40.0f, (int) (0.1 * sampleRate));
    run (fet, after, { 0, 12, 0.8f, 500, 0 }, { 64 });

    const auto rampSamples = (int) (FetCompressor::gainRampSeconds * sampleRate);
    auto previous = gainOf (-40.0f);
    for (int i = 0; i < rampSamples; ++i)
    {
        const auto magnitude = std::abs (after.getSample (0, i));
        ASSERT_GE (magnitude, previous) << i;
        ASSERT_LT (decibelsOf (magnitude / previous), 0.1f) << i;
        previous = magnitude;
    }
    // The first sample after the ramp must already be at -40 + 12 dB, which a ramp restarted every
    // 64 samples would not reach in time.
    EXPECT_NEAR (decibelsOf (std::abs (after.getSample (0, rampSamples))), -28.0f, 0.001f);
}

TEST (FetCompressor, ExtremeValuesStayFiniteAndRecover)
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
        { "NaN settings, NaN input", { nan, nan, nan, nan, 0 }, nan },
        { "infinite settings, infinite input", { inf, inf, inf, inf, 99 }, inf },
        { "negative infinite settings", { -inf, -inf, -inf, -inf, -99 }, -inf },
        { "huge settings, huge input", { 1e30f, 1e30f, 1e30f, 1e30f, 4 }, 1e30f },
        { "tiny input", { 24, 24, 0.02f, 10, 4 }, 1e-40f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FetCompressor fet;
        fet.prepare (sampleRate, blockSize);
        expectFiniteOutputAroundBadSamples (c.badSample, blockSize,
                                            [&] (auto& buffer) { run (fet, buffer, c.settings); });

        // With normal settings, ten seconds of silence let any reduction go.
        juce::AudioBuffer<float> silence (2, 10 * (int) sampleRate);
        silence.clear();
        run (fet, silence, {});
        // Ten seconds are 20 constants of the default 500 ms release. A NaN kept in the detector
        // would fail here, since no comparison with NaN holds.
        EXPECT_LT (fet.getGainReductionDb(), 0.01f);
    }

    expectEmptyBuffersChangeNothing<FetCompressor> (sampleRate, blockSize);
}

} // namespace FetCompressorTests
