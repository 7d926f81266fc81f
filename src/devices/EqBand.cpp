/*
 * Keeps one biquad's coefficients in step with its settings and runs audio through it.
 * setParameters limits its inputs and calls makeCoefficients only when a limited value differs
 * from the cached one. process and getMagnitudeDecibels both read the resulting coefficients,
 * while process alone advances the memories that reset clears. Nothing here locks, so setting a
 * band must not overlap filtering or reading it.
 */
#include "devices/EqBand.h"

#include "devices/NumericGuards.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

void EqBand::setParameters (double sampleRate, float frequencyHz, float q, float gainDb,
                            int type) noexcept
{
    sampleRate = finiteOrZero (sampleRate);

    // Above 0.45 x rate the cookbook shapes fold over; below 10 Hz the float
    // coefficients put the poles too close to the unit circle.
    const auto highestHz = sampleRate > 0.0 ? (float) (0.45 * sampleRate) : 1.0e9f;
    // At 48 kHz the upper limit is 21600 Hz. The inner max keeps clamp's bounds in order: at a
    // rate of 20 Hz, 0.45 x rate is 9, which lies under the 10 Hz floor.
    frequencyHz = std::clamp (finiteOr (frequencyHz, 1000.0f), 10.0f, std::max (10.0f, highestHz));
    q = std::clamp (finiteOr (q, 1.0f), 0.05f, 100.0f);
    gainDb = std::clamp (finiteOr (gainDb, 0.0f), -48.0f, 48.0f);

    // The rate is part of the cache: the same settings at a new device rate
    // need new coefficients.
    if (frequencyHz == cachedFrequency && q == cachedQ && gainDb == cachedGain && type == cachedType
        && sampleRate == cachedSampleRate)
        return;

    // Stored even when no coefficients follow, as with a rate of 0; a later valid rate then
    // differs from the cache and makes them.
    cachedFrequency = frequencyHz;
    cachedQ = q;
    cachedGain = gainDb;
    cachedType = type;
    cachedSampleRate = sampleRate;

    if (sampleRate > 0.0)
        makeCoefficients (sampleRate, frequencyHz, q, gainDb, type);
}

void EqBand::makeCoefficients (double sampleRate, double frequencyHz, double q, double gainDb,
                               int type) noexcept
{
    if (type != lowShelf && type != peak && type != highShelf)
        return;

    // The band's full gain is a squared, hence 40 and not 20: +12 dB gives a = 1.995, and a
    // squared is 3.98, which is 12 dB. At 0 dB a is 1 and each shape's numerator equals its
    // denominator.
    const auto a = std::pow (10.0, gainDb / 40.0);
    // Capped again because the 10 Hz floor can lie above 0.45 x rate when the rate is tiny.
    const auto omega =
        juce::MathConstants<double>::twoPi * std::min (0.45 * sampleRate, frequencyHz) / sampleRate;
    const auto alpha = std::sin (omega) / (2.0 * q);
    const auto c = std::cos (omega);
    const auto twoRootAAlpha = 2.0 * std::sqrt (a) * alpha;

    double b0, b1, b2, a0, a1, a2;

    if (type == lowShelf)
    {
        a0 = (a + 1.0) + (a - 1.0) * c + twoRootAAlpha;
        b0 = a * ((a + 1.0) - (a - 1.0) * c + twoRootAAlpha);
        b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
        b2 = a * ((a + 1.0) - (a - 1.0) * c - twoRootAAlpha);
        a1 = -2.0 * ((a - 1.0) + (a + 1.0) * c);
        a2 = (a + 1.0) + (a - 1.0) * c - twoRootAAlpha;
    }
    else if (type == peak)
    {
        a0 = 1.0 + alpha / a;
        b0 = 1.0 + alpha * a;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * a;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / a;
    }
    else
    {
        a0 = (a + 1.0) - (a - 1.0) * c + twoRootAAlpha;
        b0 = a * ((a + 1.0) + (a - 1.0) * c + twoRootAAlpha);
        b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
        b2 = a * ((a + 1.0) + (a - 1.0) * c - twoRootAAlpha);
        a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c);
        a2 = (a + 1.0) - (a - 1.0) * c - twoRootAAlpha;
    }

    coefficients.b0 = (float) (b0 / a0);
    coefficients.b1 = (float) (b1 / a0);
    coefficients.b2 = (float) (b2 / a0);
    coefficients.a1 = (float) (a1 / a0);
    coefficients.a2 = (float) (a2 / a0);
    ++coefficientUpdates;
}

float EqBand::getMagnitudeDecibels (float frequencyHz, double sampleRate) const noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! std::isfinite (frequencyHz))
        return 0.0f;

    const auto& k = coefficients;
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    const auto cos1 = std::cos (w), cos2 = std::cos (2.0 * w);
    const auto sin1 = std::sin (w), sin2 = std::sin (2.0 * w);

    // Both polynomials are evaluated at z^-1 = cos w - j sin w; the leading 1.0 in dRe is the
    // divided-out a0.
    const auto nRe = k.b0 + k.b1 * cos1 + k.b2 * cos2;
    const auto nIm = -(k.b1 * sin1 + k.b2 * sin2);
    const auto dRe = 1.0 + k.a1 * cos1 + k.a2 * cos2;
    const auto dIm = -(k.a1 * sin1 + k.a2 * sin2);

    const auto denominator = dRe * dRe + dIm * dIm;
    if (denominator == 0.0)
        return 0.0f;

    // A true zero on the unit circle would give minus infinity; the curve
    // only needs "very deep".
    const auto numerator = std::max (nRe * nRe + nIm * nIm, 1.0e-30);
    return (float) (10.0 * std::log10 (numerator / denominator));
}

void EqBand::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto k = coefficients;
    const auto channelsToFilter = std::min (numChannels, maxChannels);

    for (int ch = 0; ch < channelsToFilter; ++ch)
    {
        auto* data = channels[ch];
        auto s1 = state[(size_t) ch][0];
        auto s2 = state[(size_t) ch][1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            auto y = k.b0 * x + s1;
            // Both memories are computed from y before it is limited, so clipping the output does
            // not alter the recursion.
            s1 = k.b1 * x - k.a1 * y + s2;
            s2 = k.b2 * x - k.a2 * y;

            // The negated <= also catches NaN, which fails every ordered comparison.
            if (! (std::abs (y) <= outputLimit))
            {
                if (! std::isfinite (y))
                {
                    // NaN or infinity in: start again from silence rather than
                    // carry it in the memories for ever.
                    y = std::isnan (y) ? 0.0f : std::copysign (outputLimit, y);
                    s1 = s2 = 0.0f;
                }
                else
                {
                    y = std::copysign (outputLimit, y);
                }
            }
            else if (std::abs (y) < 1.0e-15f)
            {
                y = 0.0f;
            }

            data[i] = y;
        }

        // Decays end in exact zeros rather than in denormals.
        if (std::abs (s1) < 1.0e-20f)
            s1 = 0.0f;
        if (std::abs (s2) < 1.0e-20f)
            s2 = 0.0f;

        // The next block continues from these two values; a channel that was not passed in keeps
        // its old ones.
        state[(size_t) ch] = { s1, s2 };
    }
}

// The coefficients and the cache stay, so the band keeps its settings and needs no new
// setParameters call.
void EqBand::reset() noexcept
{
    for (auto& s : state)
        s = { 0.0f, 0.0f };
}
