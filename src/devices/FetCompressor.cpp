#include "devices/FetCompressor.h"

#include "devices/DynamicsMath.h"

namespace
{
float gainFor (float decibels) noexcept
{
    if (std::isnan (decibels))
        return 1.0f;
    return DynamicsMath::decibelsToGain (std::min (decibels, FetCompressor::maximumGainDb));
}

// NaN fails the lower bound and so reads as the fastest time.
float timeMs (float value, float minimum) noexcept
{
    return value >= minimum ? std::min (value, FetCompressor::maximumTimeMs) : minimum;
}

float coefficientFor (float milliseconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / ((double) milliseconds * 0.001 * sampleRate)));
}
} // namespace

FetCompressor::FetCompressor()
{
    prepare (sampleRate, 0);
}

void FetCompressor::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    updateCoefficients();
    inputGain.reset (sampleRate, gainRampSeconds);
    outputGain.reset (sampleRate, gainRampSeconds);
    reset();
}

void FetCompressor::reset() noexcept
{
    gainReductionDb = 0.0f;
    meterDb.store (0.0f, std::memory_order_relaxed);
    inputGain.setCurrentAndTargetValue (inputGain.getTargetValue());
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
    jumpToParameters = true;
}

void FetCompressor::updateCoefficients() noexcept
{
    attackCoefficient = coefficientFor (attackMs, sampleRate);
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);
}

void FetCompressor::setParameters (float inputDb, float outputDb, float newAttackMs,
                                   float newReleaseMs, int ratioIndex) noexcept
{
    ratio = ratios[(size_t) juce::jlimit (0, (int) ratios.size() - 1, ratioIndex)];

    const auto attack = timeMs (newAttackMs, minimumAttackMs);
    const auto release = timeMs (newReleaseMs, minimumReleaseMs);
    if (attack != attackMs || release != releaseMs)
    {
        attackMs = attack;
        releaseMs = release;
        updateCoefficients();
    }

    if (jumpToParameters)
    {
        inputGain.setCurrentAndTargetValue (gainFor (inputDb));
        outputGain.setCurrentAndTargetValue (gainFor (outputDb));
    }
    else
    {
        inputGain.setTargetValue (gainFor (inputDb));
        outputGain.setTargetValue (gainFor (outputDb));
    }
    jumpToParameters = false;
}

void FetCompressor::process (juce::AudioBuffer<float>& buffer) noexcept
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
        const auto magnitude =
            DynamicsMath::linkedMagnitude (channels, numChannels, i, inputGain.getNextValue());
        const auto target =
            std::max (0.0f, DynamicsMath::levelDb (magnitude) - thresholdDb) * slope;
        g += (target - g) * (g < target ? attackCoefficient : releaseCoefficient);

        if (g < DynamicsMath::flushBelowDb)
            g = 0.0f;

        const auto gain = DynamicsMath::decibelsToGain (-g) * outputGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;

        reductionSum += g;
    }

    gainReductionDb = g;
    meterDb.store ((float) (reductionSum / numSamples), std::memory_order_relaxed);
}
