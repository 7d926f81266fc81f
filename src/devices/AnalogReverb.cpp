/*
 * Turns input blocks into a panned wet signal and mixes it with the dry one in place. Control
 * values arrive through setParameters, which derives framework settings, pan gains and a mix
 * target; process then reads them for the next block. Each chunk is limited first, rendered into
 * scratch by either the spring kernel or the framework reverb, and blended back last. Until
 * prepare has accepted a sample rate, process returns without touching the buffer.
 */
#include "devices/AnalogReverb.h"
#include "devices/NumericGuards.h"
#include "devices/SilenceCheck.h"

#include <algorithm>
#include <cmath>

namespace
{
struct TypeBases
{
    float room, damping;
};

// Spring takes the default pair: its settings are still derived and handed to the framework
// reverb, which does not run while Spring is selected.
TypeBases basesFor (int type) noexcept
{
    switch (type)
    {
    case AnalogReverb::plate:
        return { 0.6f, 0.7f };
    case AnalogReverb::hall:
        return { 0.8f, 0.4f };
    case AnalogReverb::dream:
        return { 1.0f, 0.1f };
    default:
        return { 0.5f, 0.5f };
    }
}

// How long the framework reverb glides to new parameters.
constexpr double frameworkGlideSeconds = 0.01;

bool sameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel
           && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
}
} // namespace

AnalogReverb::AnalogReverb()
{
    // Starting from the framework's own values keeps the first comparison in setParameters
    // truthful.
    frameworkParameters = reverb.getParameters();
}

void AnalogReverb::prepare (double newSampleRate, int maximumBlockSize)
{
    prepared = newSampleRate > 0.0 && std::isfinite (newSampleRate);
    if (! prepared)
        return;

    sampleRate = juce::jlimit (1000.0, 768000.0, newSampleRate);
    reverb.setSampleRate (sampleRate);

    // Longer blocks than this are not an error, since process splits them into chunks of the
    // scratch size.
    const auto samples = std::max (defaultScratchSamples, maximumBlockSize);
    scratch.setSize (2, samples);
    scratch.clear();
    springKernel.prepare (sampleRate, samples);

    // Setting the rate empties the framework reverb and ends its glides.
    frameworkSilent = true;
    frameworkGlideSamples = 0;

    mix.reset (sampleRate, 0.05);
}

// The glide count stays as it is, because the framework's reset empties its delay lines but leaves
// its parameter glides running.
void AnalogReverb::reset() noexcept
{
    reverb.reset();
    frameworkSilent = true;
    springKernel.reset();
    mix.setCurrentAndTargetValue (mix.getTargetValue());
}

void AnalogReverb::setParameters (int newType, float newDecay, float newDamping, float newMix,
                                  float newPan) noexcept
{
    type = newType >= plate && newType <= dream ? newType : spring;
    decay = clampedOr (newDecay, 0.0f, 1.0f, decay);
    damping = clampedOr (newDamping, 0.0f, 1.0f, damping);

    const auto bases = basesFor (type);
    auto settings = frameworkParameters;
    // A knob at 0.5 gives the type's base, and its full travel shifts that by 0.25 either way.
    // Plate at decay 0 gets 0.35; Hall at decay 1 would reach 1.05 and is held at 1.
    settings.roomSize = juce::jlimit (0.0f, 1.0f, decay * 0.5f - 0.25f + bases.room);
    settings.damping = juce::jlimit (0.0f, 1.0f, damping * 0.5f - 0.25f + bases.damping);
    settings.wetLevel = 0.3f;
    settings.dryLevel = 0.0f;
    settings.width = 1.0f;
    settings.freezeMode = 0.0f;

    // This runs before every block, so restarting the count for unchanged settings would keep the
    // silence shortcut in process from being reached. At 48 kHz a real change sets it to 481.
    if (! sameSettings (settings, frameworkParameters))
    {
        frameworkParameters = settings;
        reverb.setParameters (settings);
        frameworkGlideSamples = (int) std::ceil (frameworkGlideSeconds * sampleRate) + 1;
    }

    if (type == spring)
        springKernel.setParameters (decay, damping);

    mix.setTargetValue (clampedOr (newMix, 0.0f, 1.0f, mix.getTargetValue()));

    // Equal power: 0.7071 each at the centre, one side only at the ends.
    pan = clampedOr (newPan, -1.0f, 1.0f, pan);
    const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
    leftGain = std::cos (angle);
    rightGain = std::sin (angle);
}

void AnalogReverb::limitInput (float* samples, int numSamples, bool isClear) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        // The finite test has to come first, as jlimit would let NaN through.
        samples[i] =
            isClear || ! std::isfinite (x) ? 0.0f : juce::jlimit (-inputLimit, inputLimit, x);
    }
}

void AnalogReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    if (! prepared || numChannels == 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    // Read before getWritePointer, which drops the cleared flag.
    const auto isClear = buffer.hasBeenCleared();
    const auto stereo = numChannels > 1;
    const auto total = buffer.getNumSamples();
    const auto chunk = scratch.getNumSamples();

    for (int start = 0; start < total; start += chunk)
    {
        const auto n = std::min (chunk, total - start);
        auto* in0 = buffer.getWritePointer (0, start);
        auto* in1 = stereo ? buffer.getWritePointer (1, start) : in0;
        auto* wet0 = scratch.getWritePointer (0);
        auto* wet1 = scratch.getWritePointer (1);

        limitInput (in0, n, isClear);
        if (stereo)
            limitInput (in1, n, isClear);

        if (type == spring)
        {
            springKernel.process (in0, in1, wet0, wet1, n);
        }
        else if (frameworkSilent && frameworkGlideSamples == 0 && isAllZero (in0, n)
                 && isAllZero (in1, n))
        {
            // Silence into an empty reverb with settled parameters is silence
            // out; its delay lines are all zeros, so where they stand does not matter.
            std::fill (wet0, wet0 + n, 0.0f);
            std::fill (wet1, wet1 + n, 0.0f);
        }
        else
        {
            // After one non-zero sample the flag stays false until prepare or reset, because the
            // tail outlives the input.
            frameworkSilent = frameworkSilent && isAllZero (in0, n) && isAllZero (in1, n);
            frameworkGlideSamples = std::max (0, frameworkGlideSamples - n);
            std::copy (in0, in0 + n, wet0);
            if (stereo)
            {
                std::copy (in1, in1 + n, wet1);
                reverb.processStereo (wet0, wet1, n);
            }
            else
            {
                reverb.processMono (wet0, n);
            }

            float check = 0.0f;
            for (int i = 0; i < n; ++i)
                check += wet0[i] + (stereo ? wet1[i] : 0.0f);

            // One NaN or infinity anywhere makes the sum non-finite, so a single test covers the
            // chunk. The wet chunk is then dropped along with the reverb's memory, while the dry
            // part still plays.
            if (! std::isfinite (check))
            {
                reverb.reset();
                scratch.clear();
            }
        }

        const auto gainLeft = leftGain, gainRight = rightGain;

        for (int i = 0; i < n; ++i)
        {
            // Advanced once per frame, so both channels share the same mix value.
            const auto m = mix.getNextValue();
            in0[i] = wet0[i] * m * gainLeft + (1.0f - m) * in0[i];
            if (stereo)
                in1[i] = wet1[i] * m * gainRight + (1.0f - m) * in1[i];
        }
    }
}
