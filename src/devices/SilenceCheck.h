#pragma once

/** Whether every sample is exactly zero; a NaN, like any other value, is not.
    The loop has no early exit, so the compiler keeps it in vector code. */
inline bool isAllZero (const float* samples, int numSamples) noexcept
{
    auto any = false;

    for (int i = 0; i < numSamples; ++i)
        any |= samples[i] != 0.0f;

    return ! any;
}
