/*
 * Multiplies a block by one smoothed gain, whose target the setter derives from decibels. Prepare
 * and reset raise a flag that lets the next gain skip the glide; setting a gain lowers it again.
 */
#include "devices/LineAmp.h"

#include "devices/DynamicsMath.h"

LineAmp::LineAmp()
{
    prepare (44100.0, 0);
}

void LineAmp::prepare (double sampleRate, int)
{
    gain.reset (sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0,
                gainRampSeconds);
    reset();
}

void LineAmp::reset() noexcept
{
    gain.setCurrentAndTargetValue (gain.getTargetValue());
    jumpToGain = true;
}

void LineAmp::setGainDecibels (float decibels) noexcept
{
    DynamicsMath::setKnobTarget (gain, DynamicsMath::knobGain (decibels, maximumGainDb),
                                 jumpToGain);
    jumpToGain = false;
}

void LineAmp::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // Drawn once per sample, outside the channel loop: drawing per channel would shorten the
        // glide and give the channels different gains.
        const auto g = gain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = DynamicsMath::sanitize (channels[c][i]) * g;
    }
}
