#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A second-order section with the framework's IIR filter arithmetic
    (transposed direct form II in single precision, outputs below 1e-8 snapped
    to 0) but without its lock: every user of the tape model changes
    coefficients on the thread that processes, so the audio thread never
    contends for a spin lock.

    A new filter passes its input through unchanged until it gets coefficients. */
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
    }

    /** Clears the state. Audio thread. */
    void reset () noexcept { v1 = v2 = 0.0f; }

    /** Audio thread. */
    float process (float in) noexcept
    {
        auto out = b0 * in + v1;

        if (!(out < -1.0e-8f || out > 1.0e-8f))
            out = 0.0f;

        v1 = b1 * in - a1 * out + v2;
        v2 = b2 * in - a2 * out;
        return out;
    }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float v1 = 0.0f, v2 = 0.0f;
};
