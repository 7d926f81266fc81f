#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

/** Signals and block runners for the level effects' tests. */
namespace DynamicsSignals
{
inline float gainOf (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

inline float decibelsOf (float magnitude)
{
    return 20.0f * std::log10 (magnitude);
}

/** A square wave of constant magnitude (so the detectors read a steady level),
    the second channel in opposite phase, the sign flipping every 50 samples. */
inline juce::AudioBuffer<float> square (float levelDb, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto a = gainOf (levelDb);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, ((i / 50) % 2 == c % 2) ? a : -a);
    return buffer;
}

/** Seeded white noise under a slow rising and falling envelope that reaches
    peakGain, so that a compressor attacks and releases. */
inline juce::AudioBuffer<float> noiseBursts (int numSamples, float peakGain, int seed = 7,
                                             int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope =
            peakGain
            * (float) std::pow (std::sin (juce::MathConstants<double>::pi * i / 9000.0), 4);
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

/** Hands the buffer to `process` in consecutive views of the given block
    lengths (repeated as needed); 0 picks a seeded random length of 1..512. */
inline void inBlocks (juce::AudioBuffer<float>& buffer, std::vector<int> blockSizes,
                      const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    juce::Random random (99);
    size_t next = 0;
    for (int start = 0; start < buffer.getNumSamples();)
    {
        auto n = blockSizes[next++ % blockSizes.size()];
        if (n <= 0)
            n = 1 + random.nextInt (512);
        n = std::min (n, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, n);
        process (view);
        start += n;
    }
}

/** Runs the buffer through `process` one sample at a time and returns what
    `meter` reads after each sample. */
inline std::vector<float>
meterPerSample (juce::AudioBuffer<float>& buffer,
                const std::function<void (juce::AudioBuffer<float>&)>& process,
                const std::function<float()>& meter)
{
    std::vector<float> readings;
    readings.reserve ((size_t) buffer.getNumSamples());
    inBlocks (buffer, { 1 },
              [&] (juce::AudioBuffer<float>& one)
              {
                  process (one);
                  readings.push_back (meter());
              });
    return readings;
}

/** The first index from `from` at which the readings fall to `level` or below; -1 if never. */
inline int firstAtOrBelow (const std::vector<float>& readings, float level, size_t from = 0)
{
    for (auto i = from; i < readings.size(); ++i)
        if (readings[i] <= level)
            return (int) i;
    return -1;
}
/** A -6 dB square of eight blocks whose first four carry `badSample` on every
    third sample, the channels taking turns, handed to `run`; every sample that
    comes out must be finite. */
template <typename Run>
void expectFiniteOutputAroundBadSamples (float badSample, int blockSize, Run&& run)
{
    auto buffer = square (-6.0f, blockSize * 8);
    for (int i = 0; i < blockSize * 4; i += 3)
        buffer.setSample (i % 2, i, badSample);
    run (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << ch << " " << i;
}

/** Buffers without channels or without samples leave a fresh compressor's
    meter at 0. */
template <typename Compressor>
void expectEmptyBuffersChangeNothing (double sampleRate, int blockSize)
{
    Compressor compressor;
    compressor.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> none;
    juce::AudioBuffer<float> noSamples (2, 0);
    compressor.process (none);
    compressor.process (noSamples);
    EXPECT_EQ (compressor.getGainReductionDb(), 0.0f);
}

/** Runs the same noise bursts through a fresh effect in one block and in
    blocks of 1, 64, 512 and random lengths, at 44.1 and 48 kHz, and expects
    identical samples. `run (effect, buffer, blockSizes)` sets and processes. */
template <typename Effect, typename Run>
void expectSameOutputInAnyBlockSize (Run&& run)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        Effect whole;
        whole.prepare (rate, 1 << 16);
        auto reference = noiseBursts (1 << 16, 0.8f);
        run (whole, reference, std::vector<int>{ reference.getNumSamples() });

        for (const auto block : { 1, 64, 512, 0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, block " << block);
            Effect effect;
            effect.prepare (rate, 512);
            auto buffer = noiseBursts (1 << 16, 0.8f);
            run (effect, buffer, std::vector<int>{ block });
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (c, i), reference.getSample (c, i))
                        << c << " " << i;
        }
    }
}
} // namespace DynamicsSignals
