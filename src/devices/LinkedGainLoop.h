#pragma once

#include "devices/DynamicsMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The gain loop of the compressors: one detector fed by the mean magnitude of
    every channel, a reduction above the threshold shaped by the ratio, and one
    gain for all channels, so that a master insert with more than two channels
    is compressed as one linked signal. The reduction and the meter live here.

    What makes a compressor its own is its Ballistics type, run inline for each
    sample (no virtual call):
    - `float nextInputGain()`: the gain before the detector, this sample;
    - `float follow (float reductionDb, float targetDb)`: the reduction one
      sample on, moved towards the target;
    - `float nextGain (float reductionDb)`: the gain every channel gets. */
class LinkedGainLoop
{
public:
    /** Clears the reduction and the meter. Message thread, audio stopped. */
    void reset() noexcept
    {
        reductionDb = 0.0f;
        meterDb.store (0.0f, std::memory_order_relaxed);
    }

    /** Compresses every channel in place; non-finite input samples become
        silence. Audio thread. */
    template <typename Ballistics>
    void process (juce::AudioBuffer<float>& buffer, float thresholdDb, float ratio,
                  Ballistics& ballistics) noexcept
    {
        const auto numChannels = buffer.getNumChannels();
        const auto numSamples = buffer.getNumSamples();
        if (numChannels <= 0 || numSamples <= 0)
            return;

        auto* const* channels = buffer.getArrayOfWritePointers();
        const auto slope = 1.0f - 1.0f / ratio;
        auto g = reductionDb;
        auto reductionSum = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = DynamicsMath::linkedMagnitude (channels, numChannels, i,
                                                                  ballistics.nextInputGain());
            const auto target =
                std::max (0.0f, DynamicsMath::levelDb (magnitude) - thresholdDb) * slope;
            g = ballistics.follow (g, target);

            if (g < DynamicsMath::flushBelowDb)
                g = 0.0f;

            const auto gain = ballistics.nextGain (g);
            for (int c = 0; c < numChannels; ++c)
                channels[c][i] *= gain;

            reductionSum += g;
        }

        reductionDb = g;
        meterDb.store ((float) (reductionSum / numSamples), std::memory_order_relaxed);
    }

    /** The mean gain reduction of the last block, in dB (0 or more). Any thread. */
    float getGainReductionDb() const noexcept { return meterDb.load (std::memory_order_relaxed); }

private:
    float reductionDb = 0.0f;
    std::atomic<float> meterDb{ 0.0f };

    static_assert (std::atomic<float>::is_always_lock_free, "the panel reads the meter");
};
