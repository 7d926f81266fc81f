#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

/** Tapes made in code for the room's tests: WAV for exact levels, Ogg
    Vorbis as the service shares them. Each channel c holds a constant
    (c + 1) / 8, or a quiet sine for Ogg (which cannot hold a constant). */
namespace LoungeTapes
{
inline juce::MemoryBlock make (bool ogg, double seconds, double rate, int channels)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormat> format;
    if (ogg)
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream, rate, (unsigned int) channels, ogg ? 16 : 32, {}, ogg ? 4 : 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    const auto frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i,
                              ogg ? 0.25f * std::sin (0.05f * (float) i) : (float) (ch + 1) / 8.0f);
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return block;
}

inline juce::File write (const juce::File& file, bool ogg, double seconds, double rate,
                         int channels)
{
    const auto data = make (ogg, seconds, rate, channels);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

inline void registerFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}
} // namespace LoungeTapes
