#include "devices/OptoCompressor.h"

namespace
{
// NaN reads as the slot's default; everything else is held to the knob's travel.
float knobValue (float value, float fallback) noexcept
{
    return std::isnan (value) ? fallback : juce::jlimit (0.0f, 100.0f, value);
}
} // namespace

// The optical cell: a fast attack, and a release that turns slow once little
// reduction is left; the make-up gain follows the reduction. It reads the
// compressor's own members, so that the loop keeps them where they are.
struct OptoCompressor::Ballistics
{
    float nextInputGain() const noexcept { return 1.0f; }

    float follow (float reductionDb, float targetDb) const noexcept
    {
        if (reductionDb < targetDb)
            return reductionDb + (targetDb - reductionDb) * opto.attackCoefficient;

        return reductionDb
               + (targetDb - reductionDb)
                     * (reductionDb > slowReleaseBelowDb ? opto.fastReleaseCoefficient
                                                         : opto.slowReleaseCoefficient);
    }

    float nextGain (float reductionDb) noexcept
    {
        return DynamicsMath::decibelsToGain (opto.makeUpDb.getNextValue() - reductionDb);
    }

    OptoCompressor& opto;
};

OptoCompressor::OptoCompressor()
{
    prepare (sampleRate, 0);
}

void OptoCompressor::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    attackCoefficient = DynamicsMath::coefficientFor (attackSeconds, sampleRate);
    fastReleaseCoefficient = DynamicsMath::coefficientFor (fastReleaseSeconds, sampleRate);
    slowReleaseCoefficient = DynamicsMath::coefficientFor (slowReleaseSeconds, sampleRate);
    makeUpDb.reset (sampleRate, makeUpRampSeconds);
    reset();
}

void OptoCompressor::reset() noexcept
{
    loop.reset();
    makeUpDb.setCurrentAndTargetValue (makeUpDb.getTargetValue());
    jumpToParameters = true;
}

void OptoCompressor::setParameters (float gain, float peakReduction, bool limit) noexcept
{
    thresholdDb = -0.4f * knobValue (peakReduction, 0.0f);
    ratio = limit ? limitRatio : compressRatio;
    DynamicsMath::setKnobTarget (makeUpDb, 0.4f * knobValue (gain, 50.0f) - 20.0f,
                                 jumpToParameters);
    jumpToParameters = false;
}

void OptoCompressor::process (juce::AudioBuffer<float>& buffer) noexcept
{
    Ballistics ballistics{ *this };
    loop.process (buffer, thresholdDb, ratio, ballistics);
}
