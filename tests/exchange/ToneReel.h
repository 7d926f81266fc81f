#pragma once

#include "exchange/ImportFiles.h"
#include "support/EngineFixture.h"

#include <cmath>

/** A reel of eight tracks of tones, made in code, with every random part of
    the tape off or seeded, monitoring the tape, faders at 1 and centred, and
    the audio files its renders write read back. */
class ToneReel : public EngineFixture
{
public:
    static constexpr int numTracks = 8;
    static constexpr double tapeSeconds = 10.0;
    static constexpr float toneGain = 0.1f;

    /** Track t carries a tone of its own, a whole number of cycles a second,
        none a low harmonic of another (the tape's saturation makes them). */
    static double toneHz (int track)
    {
        static constexpr double hz[numTracks] = { 331, 449, 563, 677, 787, 911, 1031, 1151 };
        return hz[track];
    }

protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        makeReel (44100.0);
    }

    void makeReel (double rate)
    {
        createEngine();
        reelRate = rate;
        prepareTracks (numTracks, tapeSeconds, DeviceShape{ rate, 512, 2, 2 });

        for (const auto* id : { "NOISE", "WOW", "FLUTTER", "AGE", "DIGITAL_FINGER" })
            setParameter (*engine, id, 0.0f);

        setParameter (*engine, "DISABLE_NOISE", 1.0f);
        setParameter (*engine, "DISABLE_SFX", 1.0f);

        for (int t = 0; t < numTracks; ++t)
        {
            const auto n = juce::String (t + 1);
            setParameter (*engine, "MON_" + n, 1.0f);
            setParameter (*engine, "VOL_" + n, 1.0f);
            auto& tape = engine->getTapeTrack (t)->getTapeBuffer();
            const auto tone = ImportFiles::sine (toneHz (t), rate, toneGain);

            for (int i = 0; i < tape.getNumSamples(); ++i)
                tape.setSample (0, i, tone (0, i));

            engine->getTapeTrack (t)->setRecordedExtent (tape.getNumSamples());
        }

        engine->seedRandomGenerators (7);
    }

    struct Rendered
    {
        juce::Result result = juce::Result::ok();
        juce::AudioBuffer<float> audio;
        int channels = 0, bits = 0;
        double rate = 0.0;
    };

    static Rendered readBack (const juce::File& file)
    {
        Rendered r;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // By its content: a file under an unknown extension is a WAV file too.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (file.createInputStream()));

        if (reader == nullptr)
        {
            r.result = juce::Result::fail ("no reader for " + file.getFullPathName());
            return r;
        }

        r.channels = (int) reader->numChannels;
        r.bits = (int) reader->bitsPerSample;
        r.rate = reader->sampleRate;
        r.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        return r;
    }

    Rendered render (const juce::File& file, double start, double end,
                     juce::Array<int> excluded = {}, bool bounce = false,
                     BrevoxaAudioProcessor::RenderProgress progress = {})
    {
        const auto result =
            engine->renderOfflineMixdown (file, start, end, progress, excluded, bounce);
        return result.failed() ? Rendered{ result, {}, 0, 0, 0.0 } : readBack (file);
    }

    /** The amplitude of a tone in a channel of the last second of a render. */
    double toneIn (const juce::AudioBuffer<float>& audio, int channel, double hz) const
    {
        const auto n = (int) reelRate;
        return ImportFiles::amplitudeAt (audio.getReadPointer (channel, audio.getNumSamples() - n),
                                         n, hz, reelRate);
    }
    double toneIn (const Rendered& r, int channel, int track) const
    {
        return toneIn (r.audio, channel, toneHz (track));
    }

    double reelRate = 44100.0;
};
