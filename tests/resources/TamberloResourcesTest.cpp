/*
 * Looks up each transport sound in the embedded resources, decodes it from memory and checks its
 * format, length, peak level and quiet ending. A last lookup covers a name that doesn't exist.
 */
#include "TamberloResources.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

TEST (TamberloResources, TransportSoundsDecodeAsShortStereoWavs)
{
    struct Case
    {
        const char* name;
        double seconds;
    };

    const Case cases[] = {
        { "button_click.wav", 0.25 },
        { "solenoid_thunk.wav", 1.08 },
        { "button_stop.wav", 0.50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        const auto* data = TamberloResources::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr);

        juce::WavAudioFormat wav;
        // The stream reads the embedded bytes in place, without a copy. The reader owns the
        // stream, and the true flag has it deleted if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // A millisecond of tolerance is about 44 samples at 44,100 Hz.
        EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, c.seconds, 0.001);

        juce::AudioBuffer<float> sound (2, (int) reader->lengthInSamples);
        reader->read (&sound, 0, sound.getNumSamples(), 0, true, true);
        const auto peak = sound.getMagnitude (0, sound.getNumSamples());
        EXPECT_GT (peak, 0.5f);
        EXPECT_LE (peak, 1.0f);
        // The sound dies away instead of ending on a click.
        EXPECT_LT (sound.getMagnitude (sound.getNumSamples() - 64, 64), 0.01f);
    }

    // Starts at -1 so that the 0 below must come from the failed lookup.
    int size = -1;
    EXPECT_EQ (TamberloResources::getNamedResource ("no_such.wav", size), nullptr);
    EXPECT_EQ (size, 0);
}
