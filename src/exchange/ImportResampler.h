#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

struct soxr;

/** Streams audio from one rate onto another through libsoxr at high quality:
    its filters keep what lies above the lower rate's Nyquist frequency from
    folding back into the band, which plain interpolation does not.

    The output is aligned with the input (the filters' delay is taken out) and
    runs to floor (input length / ratio) samples: the last ones come from
    finish(). Not real-time safe: creating and running the filters allocates. */
class ImportResampler
{
public:
    /** The largest and smallest ratio of input to output rate taken. */
    static constexpr double maximumRatio = 4096.0, minimumRatio = 1.0 / 4096.0;
    /** The print resamples one mono signal or a stereo pair. */
    static constexpr int maxChannelsPerCall = 2;

    /** `ratio` = input rate / output rate, for 1 or 2 channels. Check isValid()
        afterwards. Any thread. */
    ImportResampler (double ratio, int numChannels);
    ~ImportResampler();

    /** Whether libsoxr took the ratio and channel count; why not otherwise. */
    bool isValid() const noexcept { return engine != nullptr; }
    juce::String getError() const { return error; }

    /** Feeds `numInput` samples of each channel and writes up to `maxOutput`
        samples of each into `output`; returns how many it wrote. Output the
        call had no room for comes with the next call. */
    int process (const float* const* input, int numInput, float* const* output, int maxOutput);

    /** After the last input: writes what the filters still hold, up to
        `maxOutput` samples; returns how many. Call until it returns 0. */
    int finish (float* const* output, int maxOutput);

private:
    soxr* engine = nullptr;
    juce::String error;
    int channels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportResampler)
};
