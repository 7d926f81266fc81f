#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A second-order section with the framework's IIR filter arithmetic
    (transposed direct form II in single precision, outputs below 1e-8 snapped
    to 0 where they feed the state) but without its lock: every user of the tape model changes
    coefficients on the thread that processes, so the audio thread never
    contends for a spin lock.

    A new filter passes its input through unchanged until it gets coefficients;
    so does a filter of gain 1, without the arithmetic. */
class TapeBiquad
{
public:
    /** Replaces the coefficients and keeps the state. Audio thread. */
    void setCoefficients (const juce::IIRCoefficients& c) noexcept
    {
        b0 = c.coefficients[0];
        b1 = c.coefficients[1];
        b2 = c.coefficients[2];
        a1 = c.coefficients[3];
        a2 = c.coefficients[4];

        // A shelf or peak of gain 1 comes out of the designs with b0 = 1, b1 = a1
        // and b2 = a2: it passes its input unchanged once its state is empty.
        identity = b0 == 1.0f && b1 == a1 && b2 == a2;
        passThrough = identity && v1 == 0.0f && v2 == 0.0f;
    }

    /** Clears the state. Audio thread. */
    void reset() noexcept
    {
        v1 = v2 = 0.0f;
        passThrough = identity;
    }

    /** Audio thread. */
    float process (float in) noexcept
    {
        if (passThrough)
            return in;

        const auto out = b0 * in + v1;

        // The framework snaps outputs within +-1e-8 to 0 before they feed the
        // state, which keeps denormals out. The state here gets exactly that;
        // the returned value skips the snap so that a chain of filters does not
        // wait for it (it differs only below -160 dB).
        const auto snapped = std::abs (out) > 1.0e-8f ? out : 0.0f;
        v1 = b1 * in - a1 * snapped + v2;
        v2 = b2 * in - a2 * snapped;

        // After a change to gain 1 the old state rings out; once it is below
        // -140 dB the filter stops computing.
        if (identity && std::abs (v1) + std::abs (v2) < 1.0e-7f)
        {
            v1 = v2 = 0.0f;
            passThrough = true;
        }

        return out;
    }

private:
    // The bank runs many of these in vector lanes with the same arithmetic.
    friend class TapeTrackBank;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float v1 = 0.0f, v2 = 0.0f;
    bool identity = false, passThrough = false;
};
