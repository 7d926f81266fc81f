/*
 * Wraps one libsoxr stream that turns float channels at one rate into another. The constructor
 * either creates the stream or leaves it null with a reason, and a null stream makes both calls
 * below return 0. Blocks go through process in order, since the stream keeps filter state between
 * them, and finish then drains it.
 */
#include "ImportResampler.h"

#include <soxr.h>

#include <cmath>

ImportResampler::ImportResampler (double ratio, int numChannels) : channels (numChannels)
{
    if (! (std::isfinite (ratio) && ratio >= minimumRatio && ratio <= maximumRatio)
        || numChannels < 1 || numChannels > maxChannelsPerCall)
    {
        error = "the resampler cannot take a ratio of " + juce::String (ratio);
        return;
    }

    // Split format on both sides: one pointer per channel, not interleaved frames.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t failure = nullptr;

    // Only the ratio of the two rates matters to the filters.
    engine = soxr_create (ratio, 1.0, (unsigned) numChannels, &failure, &io, &quality, &runtime);

    if (failure != nullptr)
    {
        error = "the resampler failed: " + juce::String (failure);
        soxr_delete (engine);
        engine = nullptr;
    }
}

ImportResampler::~ImportResampler()
{
    soxr_delete (engine);
}

int ImportResampler::process (const float* const* input, int numInput, float* const* output,
                              int maxOutput)
{
    if (engine == nullptr || maxOutput <= 0)
        return 0;

    // libsoxr may leave input unused while output room remains; feed the rest
    // until it has taken everything or the room is full.
    const float* in[maxChannelsPerCall]{};
    float* out[maxChannelsPerCall]{};
    int usedTotal = 0, madeTotal = 0;

    while (madeTotal < maxOutput)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Each round resumes where the last stopped: after 1000 of 4096 samples used, input
            // starts at sample 1000.
            in[c] = input[c] + usedTotal;
            out[c] = output[c] + madeTotal;
        }

        size_t used = 0, made = 0;
        soxr_process (engine, in, (size_t) juce::jmax (0, numInput - usedTotal), &used,
                      static_cast<soxr_out_t> (out), (size_t) (maxOutput - madeTotal), &made);
        usedTotal += (int) used;
        madeTotal += (int) made;

        // The second test ends a round without progress, which would otherwise repeat forever.
        if (usedTotal >= numInput || (used == 0 && made == 0))
            break;
    }

    return madeTotal;
}

int ImportResampler::finish (float* const* output, int maxOutput)
{
    if (engine == nullptr || maxOutput <= 0)
        return 0;

    size_t made = 0;
    // A null input tells libsoxr that the input has ended, so no process call may follow.
    soxr_process (engine, nullptr, 0, nullptr,
                  static_cast<soxr_out_t> (const_cast<float**> (output)), (size_t) maxOutput,
                  &made);
    return (int) made;
}
