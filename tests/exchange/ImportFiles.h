#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

/** Audio files for the import's tests, written by the framework's writers:
    `channels` signals of `frames` frames from `sample (channel, frame)`. */
namespace ImportFiles
{
using Signal = std::function<float (int channel, int frame)>;

inline bool write (juce::AudioFormat& format, const juce::File& file, double rate, int channels,
                   int frames, int bits, const Signal& sample, int quality = 0)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());

    if (out == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), rate, (unsigned) channels, bits, {}, quality));

    if (writer == nullptr)
        return false;

    out.release();
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, sample (c, i));

    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

inline bool writeWav (const juce::File& file, double rate, int channels, int frames,
                      const Signal& sample, int bits = 24)
{
    juce::WavAudioFormat wav;
    return write (wav, file, rate, channels, frames, bits, sample);
}

/** A sine of `hz` at `gain` at the rate. */
inline Signal sine (double hz, double rate, float gain)
{
    return [=] (int, int i)
    { return gain * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate); };
}

/** The amplitude of the component at `hz` in samples first .. first + n - 1,
    a whole number of its cycles long (no leakage without a window). */
inline double amplitudeAt (const float* x, int n, double hz, double rate)
{
    double re = 0.0, im = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        re += x[i] * std::cos (phase);
        im -= x[i] * std::sin (phase);
    }

    return 2.0 * std::sqrt (re * re + im * im) / n;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}
} // namespace ImportFiles
