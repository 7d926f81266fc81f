#include "devices/OptoCompressor.h"

#include "devices/DynamicsMath.h"

namespace
{
float coefficientFor (double seconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

// NaN reads as the slot's default; everything else is held to the knob's travel.
float knobValue (float value, float fallback) noexcept
{
    return std::isnan (value) ? fallback : juce::jlimit (0.0f, 100.0f, value);
}
} // namespace

OptoCompressor::OptoCompressor()
{
    prepare (sampleRate, 0);
}

void OptoCompressor::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    attackCoefficient = coefficientFor (attackSeconds, sampleRate);
    fastReleaseCoefficient = coefficientFor (fastReleaseSeconds, sampleRate);
    slowReleaseCoefficient = coefficientFor (slowReleaseSeconds, sampleRate);
    makeUpDb.reset (sampleRate, makeUpRampSeconds);
    reset();
}

void OptoCompressor::reset() noexcept
{
    gainReductionDb = 0.0f;
    meterDb.store (0.0f, std::memory_order_relaxed);
    makeUpDb.setCurrentAndTargetValue (makeUpDb.getTargetValue());
    jumpToParameters = true;
}

void OptoCompressor::setParameters (float gain, float peakReduction, bool limit) noexcept
{
    thresholdDb = -0.4f * knobValue (peakReduction, 0.0f);
    ratio = limit ? limitRatio : compressRatio;

    const auto newMakeUpDb = 0.4f * knobValue (gain, 50.0f) - 20.0f;
    if (jumpToParameters)
        makeUpDb.setCurrentAndTargetValue (newMakeUpDb);
    else
        makeUpDb.setTargetValue (newMakeUpDb);
    jumpToParameters = false;
}

void OptoCompressor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto slope = 1.0f - 1.0f / ratio;
    auto g = gainReductionDb;
    auto reductionSum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = DynamicsMath::linkedMagnitude (channels, numChannels, i);
        const auto target =
            std::max (0.0f, DynamicsMath::levelDb (magnitude) - thresholdDb) * slope;

        if (g < target)
            g += (target - g) * attackCoefficient;
        else
            g += (target - g)
                 * (g > slowReleaseBelowDb ? fastReleaseCoefficient : slowReleaseCoefficient);

        if (g < DynamicsMath::flushBelowDb)
            g = 0.0f;

        const auto gain = DynamicsMath::decibelsToGain (makeUpDb.getNextValue() - g);
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;

        reductionSum += g;
    }

    gainReductionDb = g;
    meterDb.store ((float) (reductionSum / numSamples), std::memory_order_relaxed);
}
