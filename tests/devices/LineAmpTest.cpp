/*
 * Checks LineAmp, a gain stage that is silent from -100 dB down, stops at +24 dB and glides
 * between settings. The first gain set after prepare applies at once, while a later change ramps
 * over gainRampSeconds, so it matters whether audio has passed before the gain is set. NaN and
 * infinite samples come out as zero.
 */
#include "devices/LineAmp.h"
#include "support/DynamicsSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace LineAmpTests
{

using namespace DynamicsSignals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
} // namespace

TEST (LineAmp, GainFollowsDecibels)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float decibels, expectedGain;
    };
    // The gain is 10^(dB / 20), so -6 dB gives 0.501. From -100 dB down it is exactly 0 instead of
    // 0.00001 or less.
    const Case cases[] = {
        { "unity", 0.0f, 1.0f },
        { "top of the knob", 24.0f, 15.848932f },
        { "bottom of the knob", -24.0f, 0.0630957f },
        { "half", -6.0f, 0.5011872f },
        { "just above silence", -99.0f, 1.1220185e-5f },
        { "-100 dB is silence", -100.0f, 0.0f },
        { "below -100 dB is silence", -150.0f, 0.0f },
        { "NaN reads as unity", nan, 1.0f },
        { "infinity held at the top", inf, 15.848932f },
        { "huge held at the top", 1e30f, 15.848932f },
        { "negative infinity is silence", -inf, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LineAmp amp;
        amp.prepare (sampleRate, blockSize);
        amp.setGainDecibels (c.decibels);
        // The tolerance scales with the gain, so 0.0000112 at -99 dB is checked as closely as 15.8
        // at the top.
        EXPECT_NEAR (amp.getGain(), c.expectedGain, c.expectedGain * 1e-5f);
        if (c.expectedGain == 0.0f)
        {
            EXPECT_EQ (amp.getGain(), 0.0f);
        }

        // The first gain after preparing applies from the first sample.
        auto buffer = square (-30.0f, blockSize);
        amp.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (buffer.getSample (ch, 0),
                       (ch == 0 ? 1.0f : -1.0f) * gainOf (-30.0f) * amp.getGain());
    }
}

TEST (LineAmp, StartsAtUnity)
{
    // No prepare call here: an unprepared amp must pass the signal through unchanged.
    LineAmp amp;
    EXPECT_EQ (amp.getGain(), 1.0f);
    auto buffer = noiseBursts (blockSize, 1.0f);
    const auto original = buffer;
    amp.process (buffer);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

TEST (LineAmp, GainChangesGlideWithoutRestartingEveryBlock)
{
    LineAmp amp;
    amp.prepare (sampleRate, 64);
    auto buffer = square (-20.0f, (int) (0.1 * sampleRate));
    const auto rampSamples = (int) (LineAmp::gainRampSeconds * sampleRate);
    // 640 is ten blocks of 64, so the new gain is set exactly at a block's start and the ramp
    // begins on this sample.
    const auto changeAt = 640;

    inBlocks (buffer, { 64 },
              [&, done = 0] (juce::AudioBuffer<float>& b) mutable
              {
                  // The same target is set again for each block, and the ramp under way must carry
                  // on instead of starting over.
                  amp.setGainDecibels (done < changeAt ? 0.0f : 12.0f);
                  amp.process (b);
                  done += b.getNumSamples();
              });

    auto previous = gainOf (-20.0f);
    EXPECT_EQ (std::abs (buffer.getSample (0, changeAt - 1)), previous);
    for (int i = changeAt; i < changeAt + rampSamples; ++i)
    {
        const auto magnitude = std::abs (buffer.getSample (0, i));
        ASSERT_GE (magnitude, previous) << i;
        ASSERT_LT (decibelsOf (magnitude / previous), 0.1f) << i;
        previous = magnitude;
    }
    // This is -20 + 12 dB, reached on the first sample past the ramp and still held at the end.
    EXPECT_NEAR (decibelsOf (std::abs (buffer.getSample (0, changeAt + rampSamples))), -8.0f,
                 0.001f);
    EXPECT_NEAR (decibelsOf (std::abs (buffer.getSample (0, buffer.getNumSamples() - 1))), -8.0f,
                 0.001f);
}

TEST (LineAmp, NonFiniteInputBecomesSilence)
{
    LineAmp amp;
    amp.prepare (sampleRate, blockSize);
    // At +24 dB the largest float times 15.8 overflows to infinity, so the third sample stays
    // finite only if the amp limits it.
    amp.setGainDecibels (24.0f);
    juce::AudioBuffer<float> buffer (1, 4);
    buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 1, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 2, -std::numeric_limits<float>::max());
    buffer.setSample (0, 3, 0.5f);
    amp.process (buffer);

    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 2)));
    EXPECT_LT (buffer.getSample (0, 2), -1.0e6f);
    // 0.5 comes out as about 7.92: the bad samples before it leave no trace, and levels above 1
    // are not clipped.
    EXPECT_NEAR (buffer.getSample (0, 3), 0.5f * 15.848932f, 1e-4f);
}

} // namespace LineAmpTests
