#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

/** A short mono sine written as WAV, or as AIFF for an ".aiff" name, by the
    framework's writers; an empty file object when it could not be written. */
inline juce::File writeSampleFile (const juce::File& file, int frames = 4800)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    juce::AudioBuffer<float> buffer (1, frames);

    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
