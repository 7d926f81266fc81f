// The import's fuzz target: a dropped audio file of any of the import's
// formats, read, checked, resampled and printed onto a short one-track reel.

#include "ReelReaderTargets.h"

#include "exchange/ImportJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ReelReaderTargets
{
namespace
{
// The first byte of an input picks the file's name and the varispeed.
const char* const extensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" };
constexpr int numExtensions = (int) std::size (extensions);
constexpr float varispeeds[] = { 1.0f, 0.5f, 1.7f };

/** An engine with one track of reelSeconds at reelRate, made once. */
BrevoxaAudioProcessor& importEngine()
{
    static auto* engine = []
    {
        const auto folder = scratchFolder ("import_audio_engine");
        auto* e = new BrevoxaAudioProcessor (
            EngineFolders{ folder.getChildFile ("appdata"), folder.getChildFile ("library") },
            EngineStartup{});
        e->createTapeTracks (1);
        e->getTapeTrack (0)->prepare (reelRate, reelSeconds);
        return e;
    }();
    return *engine;
}

/** The input's first byte for a file of extension `index` at varispeed 1. */
juce::MemoryBlock asInput (int index, const juce::MemoryBlock& file)
{
    juce::MemoryBlock input;
    input.append (&index, 1);
    input.append (file.getData(), file.getSize());
    return input;
}

void writeInput (const juce::File& folder, const juce::String& name, int extension,
                 const juce::MemoryBlock& file)
{
    const auto input = asInput (extension, file);

    if (! folder.getChildFile (name).replaceWithData (input.getData(), input.getSize()))
        harnessFault ("cannot write the seed " + name);
}

juce::MemoryBlock written (juce::AudioFormat& format, double rate, int channels, int bits,
                           int quality)
{
    juce::MemoryBlock bytes;
    auto* out = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out, rate, (unsigned) channels, bits, {}, quality));

    if (writer == nullptr)
    {
        delete out;
        harnessFault ("no " + format.getFormatName() + " writer");
    }

    constexpr int frames = 600;
    juce::AudioBuffer<float> tone (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            tone.setSample (c, i, 0.4f * std::sin (0.07f * (float) (i * (c + 1))));

    writer->writeFromAudioSampleBuffer (tone, 0, frames);
    writer.reset();
    return bytes;
}
} // namespace

int fuzzImportAudio (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static const auto folder = scratchFolder ("import_audio");
    auto& engine = importEngine();
    const auto extension = extensions[data[0] % numExtensions];
    const auto varispeed = varispeeds[(data[0] / numExtensions) % std::size (varispeeds)];

    // A fresh name per extension, so that a reader never sees another's file.
    const auto file = folder.getChildFile (juce::String ("dropped") + extension);
    file.replaceWithData (data + 1, size - 1);

    if (auto* speed = engine.parameters.getParameter ("VARISPEED"))
        speed->setValueNotifyingHost (speed->convertTo0to1 (varispeed));

    ImportJob::Settings settings;
    settings.files.add (file);
    settings.insertTime = 0.0;
    settings.autoGroup = false;
    ImportJob (engine, settings).run();

    // The summary notice waits in the engine's post box; nothing shows it here.
    engine.deliverPostedWork();
    return 0;
}

void writeImportAudioSeeds (const juce::File& seeds)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    writeInput (seeds, "wav_16bit_stereo_48k", 0, written (wav, 48000.0, 2, 16, 0));
    writeInput (seeds, "wav_32bit_float_96k", 0, written (wav, 96000.0, 1, 32, 0));
    writeInput (seeds, "aif_24bit_44k", 1, written (aiff, 44100.0, 1, 24, 0));
    writeInput (seeds, "flac_16bit_stereo_44k", 3, written (flac, 44100.0, 2, 16, 0));
    writeInput (seeds, "ogg_stereo_48k", 4, written (ogg, 48000.0, 2, 16, 4));

    // No MP3 writer comes with the framework: the tone made with lame.
    juce::MemoryBlock mp3;

    if (! juce::File (TAMBERLO_IMPORT_MP3_SEED).loadFileAsData (mp3))
        harnessFault ("cannot read " TAMBERLO_IMPORT_MP3_SEED);

    writeInput (seeds, "mp3_44k_mono", 5, mp3);
}
} // namespace ReelReaderTargets
