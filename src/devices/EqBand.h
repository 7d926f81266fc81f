#pragma once

#include <array>

/** One equalizer band: a biquad in transposed direct form II for up to two
    channels, with its coefficients made by the Audio EQ Cookbook formulas.

    The coefficients are recomputed only when a value changed, so the owner may
    set the band before every block at no cost. */
class EqBand
{
public:
    /** Band types as the equalizer hands them over. */
    static constexpr int lowShelf = 0;
    static constexpr int peak = 1;
    static constexpr int highShelf = 2;

    static constexpr int maxChannels = 2;

    /** Largest magnitude a band lets out: a safety limit of the filter chain
        against runaway settings, not a musical limiter. */
    static constexpr float outputLimit = 24.0f;

    /** Normalised coefficients (a0 divided out). */
    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** Makes the coefficients when any value differs from the ones they were
        made from. Frequency is limited to [10 Hz, 0.45 x rate], Q to
        [0.05, 100] and gain to +-48 dB; a non-finite value takes 1000 Hz, Q 1
        or 0 dB. A rate that is not above 0 is remembered but leaves the
        coefficients as they are; an unknown type leaves them too.
        Audio thread (or any thread on a band it owns). */
    void setParameters (double sampleRate, float frequencyHz, float q, float gainDb,
                        int type) noexcept;

    /** The band's magnitude response in dB at a frequency, from the current
        coefficients (for drawing the curve). Any thread on a band that is not
        being set at the same time. */
    float getMagnitudeDecibels (float frequencyHz, double sampleRate) const noexcept;

    /** Filters the first two channels in place; further channels are left
        alone. Output is limited to +-outputLimit, and a non-finite result
        clears the band's memories and gives 0. Audio thread. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Clears the filter memories. Audio or message thread, not both at once. */
    void reset() noexcept;

    /** Any thread on a band that is not being set at the same time. */
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    /** How many times the coefficients were made; lets callers check that
        unchanged values cost nothing. Any thread (approximate). */
    int getCoefficientUpdateCount() const noexcept { return coefficientUpdates; }

private:
    void makeCoefficients (double sampleRate, double frequencyHz, double q, double gainDb,
                           int type) noexcept;

    Coefficients coefficients;
    std::array<std::array<float, 2>, maxChannels> state{};

    // Impossible values, so that the first call always makes coefficients.
    double cachedSampleRate = -1.0;
    float cachedFrequency = -1.0f, cachedQ = -1.0f, cachedGain = -1000.0f;
    int cachedType = -1;
    int coefficientUpdates = 0;
};
