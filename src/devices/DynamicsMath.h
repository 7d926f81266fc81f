#pragma once

#include <algorithm>
#include <cmath>

/** Level arithmetic shared by the compressors and the line amp. Any thread. */
namespace DynamicsMath
{
/** Gains at or below this many decibels are silence, exactly 0. */
static constexpr float silenceDb = -100.0f;

/** A detector never reads below this level, so silence means no reduction. */
static constexpr float floorDb = -100.0f;

/** Added to the mean magnitude so that the logarithm never sees 0 (-120 dB). */
static constexpr float levelOffset = 0.000001f;

/** Input samples are held within +120 dBFS: far above any real signal, low
    enough that the largest gain stage cannot overflow a float. */
static constexpr float maxSample = 1.0e6f;

/** 10^(dB / 20), exactly 0 at or below silenceDb. */
inline float decibelsToGain (float decibels) noexcept
{
    // exp is cheaper than pow; ln(10) / 20.
    return decibels > silenceDb ? std::exp (decibels * 0.115129255f) : 0.0f;
}

/** A gain knob's factor: 10^(dB / 20) with the knob held at maximumDb; NaN
    reads as 0 dB. */
inline float knobGain (float decibels, float maximumDb) noexcept
{
    return std::isnan (decibels) ? 1.0f : decibelsToGain (std::min (decibels, maximumDb));
}

/** A one-pole follower's coefficient for a time constant at a rate. */
inline float coefficientFor (double seconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

/** Sets a smoothed knob value: at once when `jump` (the first setting after a
    reset), else gliding there so that a turned knob does not click. */
template <typename Smoothed>
void setKnobTarget (Smoothed& smoothed, float target, bool jump) noexcept
{
    if (jump)
        smoothed.setCurrentAndTargetValue (target);
    else
        smoothed.setTargetValue (target);
}

/** 20 log10 of a mean magnitude, not below floorDb. */
inline float levelDb (float meanMagnitude) noexcept
{
    return std::max (floorDb, 20.0f * std::log10 (meanMagnitude + levelOffset));
}

/** A non-finite sample becomes silence and a huge one is held at maxSample, so
    that neither the detector state nor the output can turn into NaN or inf. */
inline float sanitize (float x) noexcept
{
    if (std::abs (x) <= maxSample)
        return x;
    return std::isfinite (x) ? std::copysign (maxSample, x) : 0.0f;
}

/** The linked detector's input at sample i: every channel's sample is
    cleaned and scaled by inputGain in place, and the channels' mean magnitude
    is returned, so that all channels get one gain. */
inline float linkedMagnitude (float* const* channels, int numChannels, int i,
                              float inputGain = 1.0f) noexcept
{
    auto magnitude = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto x = sanitize (channels[c][i]) * inputGain;
        channels[c][i] = x;
        magnitude += std::abs (x);
    }

    return magnitude * (1.0f / (float) numChannels);
}

/** Values this small are flushed to 0 so that a decaying state never becomes
    denormal; a thousandth of a millionth of a decibel is inaudible. */
static constexpr float flushBelowDb = 1.0e-9f;
} // namespace DynamicsMath
