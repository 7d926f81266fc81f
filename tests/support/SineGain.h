#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

/** Steady-state sine gain of an in-place stereo processor, and test noise, for effect tests. */
namespace SineGain
{
/** Seeded white noise in -0.5..0.5. */
inline std::vector<float> seededNoise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = random.nextFloat() - 0.5f;
    return x;
}

/** Plays a sine of `frequencyHz` on both channels through `process` in blocks
    of `blockSize`, lets it settle for `settleSeconds`, then returns the gain of
    `channel` in dB, measured with one DFT bin over a whole number of cycles. */
template <typename Process>
double measureDecibels (Process&& process, double frequencyHz, double sampleRate, int channel = 0,
                        double settleSeconds = 0.3, int blockSize = 256, float amplitude = 0.25f)
{
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    const auto settle = (int) (settleSeconds * sampleRate);
    const auto cycles = std::max (20.0, std::ceil (0.2 * frequencyHz));
    const auto window = (int) std::round (cycles * sampleRate / frequencyHz);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::complex<double> bin;
    int n = 0;

    while (n < settle + window)
    {
        const auto count = std::min (blockSize, settle + window - n);
        buffer.setSize (2, count, false, false, true);
        for (int i = 0; i < count; ++i)
        {
            const auto x = amplitude * (float) std::sin (w * (n + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        process (buffer);

        for (int i = 0; i < count; ++i)
            if (n + i >= settle)
                bin += (double) buffer.getSample (channel, i)
                       * std::polar (1.0, -w * (double) (n + i));
        n += count;
    }

    const auto outAmplitude = 2.0 * std::abs (bin) / window;
    return 20.0 * std::log10 (std::max (outAmplitude, 1.0e-12) / amplitude);
}
} // namespace SineGain
