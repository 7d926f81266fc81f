/*
 * Turns knob values into linear gains and per-sample coefficients, then lets the shared gain loop
 * do the compressing. For each sample the loop calls back into Ballistics for the input gain, the
 * next reduction and the output gain, so knob state stays here while the reduction and the meter
 * stay in the loop. A flag raised on reset makes the next pair of gains land at once instead of
 * gliding.
 */
#include "devices/FetCompressor.h"

namespace
{
float gainFor (float decibels) noexcept
{
    return DynamicsMath::knobGain (decibels, FetCompressor::maximumGainDb);
}

// NaN fails the lower bound and so reads as the fastest time.
float timeMs (float value, float minimum) noexcept
{
    return value >= minimum ? std::min (value, FetCompressor::maximumTimeMs) : minimum;
}

float coefficientFor (float milliseconds, double sampleRate) noexcept
{
    return DynamicsMath::coefficientFor ((double) milliseconds * 0.001, sampleRate);
}
} // namespace

// The FET stage: the input gain drives the detector, attack and release are
// set by the knobs, and the output gain follows the reduction. It reads the
// compressor's own members, so that the loop keeps them where they are.
struct FetCompressor::Ballistics
{
    float nextInputGain() noexcept { return fet.inputGain.getNextValue(); }

    float follow (float reductionDb, float targetDb) const noexcept
    {
        // One step towards the target, with the attack coefficient while the reduction grows and
        // the release one otherwise. From 0 dB towards 9 dB with a coefficient of 0.1, the first
        // step gives 0.9 dB and the second 1.71 dB.
        return reductionDb
               + (targetDb - reductionDb)
                     * (reductionDb < targetDb ? fet.attackCoefficient : fet.releaseCoefficient);
    }

    float nextGain (float reductionDb) noexcept
    {
        return DynamicsMath::decibelsToGain (-reductionDb) * fet.outputGain.getNextValue();
    }

    FetCompressor& fet;
};

FetCompressor::FetCompressor()
{
    // The coefficients start at 0, which would freeze the reduction, so they are worked out here
    // from the default rate and times.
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
    loop.reset();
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
    // The held times are compared, not the raw ones: an attack of 0 is held at 0.02 ms and causes
    // no further work when it is sent again.
    if (attack != attackMs || release != releaseMs)
    {
        attackMs = attack;
        releaseMs = release;
        updateCoefficients();
    }

    DynamicsMath::setKnobTarget (inputGain, gainFor (inputDb), jumpToParameters);
    DynamicsMath::setKnobTarget (outputGain, gainFor (outputDb), jumpToParameters);
    // Lowered only after both gains have used it, otherwise the output gain would still glide.
    jumpToParameters = false;
}

void FetCompressor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    Ballistics ballistics{ *this };
    // With ratio 4 the slope is 0.75, so a level of -12 dB after the input gain, 12 dB above the
    // threshold, aims at 9 dB of reduction.
    loop.process (buffer, thresholdDb, ratio, ballistics);
}
