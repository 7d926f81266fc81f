/*
 * Renders are checked against stored WAV files, and an environment variable turns the same call
 * into a recorder. expectMatches builds the path, then either hands the audio to write and stops,
 * or reads the stored file, checks its shape and only then its samples. A fatal assertion leaves
 * just the function it stands in, so the calling test goes on after a mismatch.
 */
#include "GoldenAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace GoldenAudio
{
juce::File folder()
{
    return juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("golden");
}

namespace
{
bool shouldWrite()
{
    return juce::SystemStats::getEnvironmentVariable ("TAMBERLO_WRITE_GOLDEN", {}) == "1";
}

void write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    // JUCE's file stream starts at the end of an existing file, so an old recording left here
    // would stay in front of the new one.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // At 32 bits the samples are stored as floats and keep their exact bits. The writer completes
    // the WAV header when it is destroyed.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                             (unsigned int) audio.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}
} // namespace

void expectMatches (const juce::String& name, const juce::AudioBuffer<float>& audio,
                    double sampleRate)
{
    const auto file = folder().getChildFile (name + ".wav");

    if (shouldWrite())
    {
        write (file, audio, sampleRate);
        return;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr) << "no golden file " << file.getFullPathName()
                                << " (TAMBERLO_WRITE_GOLDEN=1 writes it)";
    // The loops below take their bounds from the audio and index the golden buffer with them, so a
    // different shape must end the check here.
    ASSERT_EQ ((int) reader->numChannels, audio.getNumChannels()) << name;
    ASSERT_EQ ((int) reader->lengthInSamples, audio.getNumSamples()) << name;
    EXPECT_EQ (reader->sampleRate, sampleRate) << name;

    juce::AudioBuffer<float> golden ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&golden, 0, golden.getNumSamples(), 0, true, true));

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* expected = golden.getReadPointer (ch);
        const auto* actual = audio.getReadPointer (ch);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Bits, not values: NaNs and signed zeros count too.
            if (std::memcmp (expected + i, actual + i, sizeof (float)) != 0)
            {
                ADD_FAILURE() << name << ": channel " << ch << ", sample " << i << " is "
                              << juce::String (actual[i], 9) << ", golden "
                              << juce::String (expected[i], 9);
                return;
            }
        }
    }
}
} // namespace GoldenAudio
