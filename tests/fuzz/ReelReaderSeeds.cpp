// The seeds of the reel readers' fuzz targets: files the project's own writers
// make (the reel files, the automation element, the shelf layout), small enough
// that a fuzzer mutates them quickly. A few come from the framework's WAV writer
// instead, for the track reader's path through the framework.

#include "ReelReaderTargets.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "engine/MidiLearn.h"
#include "reels/AutomationFile.h"
#include "reels/ReelFiles.h"
#include "reels/ReelLibrary.h"
#include "support/EngineParameterHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ReelReaderTargets
{
namespace
{
/** `count` tracks prepared for the reel, seeded noise up to `recordedSeconds`,
    dirty, with a few defect cells painted. */
ReelFiles::TrackList makeTracks (int count, double rate, double seconds, double recordedSeconds)
{
    ReelFiles::TrackList tracks;
    juce::Random random (1234);

    for (int t = 0; t < count; ++t)
    {
        auto track = std::make_unique<TapeTrack>();
        track->prepare (rate, seconds);
        auto& tape = track->getTapeBuffer();
        const auto extent = juce::jmin (tape.getNumSamples(), (int) (recordedSeconds * rate));
        auto* d = tape.getWritePointer (0);

        for (int i = 0; i < extent; ++i)
            d[i] = (random.nextFloat() * 2.0f - 1.0f) * 0.8f;

        track->setRecordedExtent (extent);
        track->setDirty (true);

        for (int c = 0; c < 4; ++c)
            track->getChannel()
                .getDefectCell (c * 97 + t)
                .set (c % TapeChannel::numBands, 0.25f + (float) c + 10.0f * (float) t);

        tracks.push_back (std::move (track));
    }

    return tracks;
}

void check (const juce::Result& r)
{
    if (r.failed())
        harnessFault (r.getErrorMessage());
}

void copySeed (const juce::File& from, const juce::File& seeds, const juce::String& name)
{
    if (! from.copyFileTo (seeds.getChildFile (name)))
        harnessFault ("cannot copy " + from.getFullPathName());
}

void writeSeed (const juce::File& seeds, const juce::String& name, const juce::MemoryBlock& bytes)
{
    if (! seeds.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
        harnessFault ("cannot write the seed " + name);
}

/** The slot folder written by writeReelFiles into a scratch library. */
juce::File writtenReel (const juce::String& scratch, const ReelFiles::TrackList& tracks,
                        juce::AudioProcessorValueTreeState& parameters, double rate,
                        const juce::XmlElement* rack = nullptr,
                        const ReelFiles::AutomationWriter& automation = {})
{
    const auto library = scratchFolder (scratch);
    check (ReelFiles::writeReelFiles (library, reelName, tracks, parameters, 1.5, 0.25, rate, rack,
                                      automation, 0));
    return library.getChildFile (reelName);
}

/** A WAV file from the framework's writer. */
juce::MemoryBlock frameworkWav (int channels, int bits, double rate, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random random (99);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, random.nextFloat() - 0.5f);

    juce::MemoryBlock bytes;
    {
        auto* out = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            out, rate, (unsigned int) channels, bits, {}, 0));

        if (writer == nullptr)
        {
            delete out;
            harnessFault ("the framework made no WAV writer");
        }

        writer->writeFromAudioSampleBuffer (audio, 0, samples);
    }
    return bytes;
}

/** The inflated defect maps of one track: a count, then `cells` cells. */
void appendMap (juce::MemoryOutputStream& out, int count, int cells)
{
    out.writeInt (count);

    for (int c = 0; c < cells; ++c)
        for (int b = 0; b < TapeChannel::numBands; ++b)
            out.writeFloat (b == c % TapeChannel::numBands ? 0.5f + (float) c : 0.0f);
}
} // namespace

void writeReel (const juce::File& library, int numTracks)
{
    EngineParameterHost host;
    const auto tracks = makeTracks (numTracks, reelRate, reelSeconds, reelSeconds);
    check (ReelFiles::writeReelFiles (library, reelName, tracks, host.parameters, 0.0, 0.0,
                                      reelRate, nullptr, {}, 0));
}

void writeSettingsSeeds (const juce::File& seeds)
{
    // The engine itself, for the state a reel carries beside the parameters.
    const auto engineFolder = scratchFolder ("seed_engine");
    BrevoxaAudioProcessor engine{ EngineFolders{ engineFolder.getChildFile ("appdata"),
                                                 engineFolder.getChildFile ("library") },
                                  EngineStartup{} };
    engine.setTrackName (2, "Bass & <Drums>");
    engine.setTrackName (24, "Last");

    if (auto* age = engine.parameters.getParameter ("AGE"))
        age->setValueNotifyingHost (0.7f);

    juce::XmlElement rack ("RACK_STATE");
    rack.setAttribute ("marker", 7);
    const auto three = makeTracks (3, 44100.0, 0.1, 0.05);
    copySeed (writtenReel ("seed_settings", three, engine.parameters, 44100.0, &rack)
                  .getChildFile (ReelFiles::settingsFileName),
              seeds, "written_three_tracks.xml");

    EngineParameterHost fresh;
    const auto one = makeTracks (1, reelRate, reelSeconds, reelSeconds);
    copySeed (writtenReel ("seed_settings", one, fresh.parameters, reelRate)
                  .getChildFile (ReelFiles::settingsFileName),
              seeds, "written_fresh_tree.xml");

    // A new reel's settings: the reel's attributes and one parameter.
    const auto library = scratchFolder ("seed_settings");
    check (ReelFiles::createReelFolder (library, reelName, 0.2, 22050.0, 2));
    copySeed (library.getChildFile (reelName).getChildFile (ReelFiles::settingsFileName), seeds,
              "created_new_reel.xml");
}

void writeTrackWavSeeds (const juce::File& seeds)
{
    EngineParameterHost host;
    const struct
    {
        const char* name;
        double rate, seconds, recorded;
    } reels[] = { { "written_48k.wav", reelRate, reelSeconds, reelSeconds },
                  { "written_44k_half_recorded.wav", 44100.0, 0.05, 0.02 },
                  { "written_96k_silent.wav", 96000.0, 0.02, 0.0 } };

    for (const auto& r : reels)
        copySeed (writtenReel ("seed_track_wav", makeTracks (1, r.rate, r.seconds, r.recorded),
                               host.parameters, r.rate)
                      .getChildFile (ReelFiles::trackFileName (1)),
                  seeds, r.name);

    // Files of other layouts go through the framework's reader.
    writeSeed (seeds, "framework_24bit_stereo.wav", frameworkWav (2, 24, 44100.0, 300));
    writeSeed (seeds, "framework_32bit_float.wav", frameworkWav (1, 32, 48000.0, 300));
    writeSeed (seeds, "framework_8bit.wav", frameworkWav (1, 8, 8000.0, 300));
}

void writeAutomationSeeds (const juce::File& seeds)
{
    constexpr int points = 40;
    juce::AudioBuffer<float> curves (AutomationFile::numLanes, points);
    AutomationFile::Modes modes{};

    for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
    {
        modes[(size_t) lane] = lane % 5;

        for (int i = 0; i < points; ++i)
            curves.setSample (lane, i, (float) ((i * 7 + lane) % points) / (float) points);
    }

    const juce::AudioBuffer<float> noCurves;
    const struct
    {
        const char* name;
        int trackCount;
        const juce::AudioBuffer<float>& curves;
    } files[] = { { "written_two_tracks.xml", 2, curves },
                  { "written_modes_only.xml", 24, noCurves } };

    EngineParameterHost host;
    const auto tracks = makeTracks (1, reelRate, reelSeconds, reelSeconds);

    for (const auto& f : files)
    {
        const auto writeAutomation = [&f, &modes] (juce::OutputStream& out)
        {
            AutomationFile::writeText (out, f.curves, modes, f.trackCount,
                                       AutomationFile::PauseBetweenLanes::no);
        };
        copySeed (writtenReel ("seed_automation", tracks, host.parameters, reelRate, nullptr,
                               writeAutomation)
                      .getChildFile (ReelFiles::automationFileName),
                  seeds, f.name);
    }
}

void writeShelfLayoutSeeds (const juce::File& seeds)
{
    // What a scan writes for a library of three reels.
    const auto library = scratchFolder ("seed_shelf_layout");

    for (const auto* name : { "Song", "Demo Tape", "Take 2" })
        check (ReelFiles::createReelFolder (library, name, 1.0, 48000.0, 1));

    auto written = juce::Result::ok();
    scanReelLibrary (library, &written);
    check (written);
    copySeed (library.getChildFile (ReelLibraryFiles::shelfLayout), seeds, "scanned.xml");

    // A layout with gaps, a shared slot, and names of folders that are gone.
    juce::Array<ShelfEntry> kept;
    const struct
    {
        const char* name;
        int slot;
    } layout[] = { { "Song", 4 }, { "Take 2", 4 }, { "Gone", 0 }, { "\xc3\xa9t\xc3\xa9", 9 } };

    for (const auto& e : layout)
        kept.add ({ juce::String::fromUTF8 (e.name), {}, 0, e.slot });

    check (writeShelfLayout (library, kept));
    copySeed (library.getChildFile (ReelLibraryFiles::shelfLayout), seeds, "written_gaps.xml");
}

void writeDefectsSeeds (const juce::File& seeds)
{
    // Even first byte: the file as the writer leaves it.
    EngineParameterHost host;
    const auto file =
        writtenReel ("seed_defects", makeTracks (2, reelRate, reelSeconds, reelSeconds),
                     host.parameters, reelRate)
            .getChildFile (ReelFiles::defectsFileName);
    juce::MemoryBlock written;

    if (! file.loadFileAsData (written))
        harnessFault ("cannot read " + file.getFullPathName());

    juce::MemoryBlock onDisk ("\0", 1);
    onDisk.append (written.getData(), written.getSize());
    writeSeed (seeds, "written_two_tracks.bin", onDisk);

    // Odd first byte: the inflated maps, in the writer's layout (a little-endian
    // count per track, then its cells), short.
    const struct
    {
        const char* name;
        int firstCount, firstCells, secondCount, secondCells;
    } maps[] = { { "maps_short.bin", 3, 3, 1, 1 },
                 { "maps_cut_short.bin", 20000, 2, 0, 0 },
                 { "maps_empty_then_one.bin", 0, 0, 2, 2 },
                 { "maps_count_past_any_map.bin", 0x7fffffff, 3, 2, 2 } };

    for (const auto& m : maps)
    {
        juce::MemoryOutputStream out;
        out.writeByte (1);
        appendMap (out, m.firstCount, m.firstCells);
        appendMap (out, m.secondCount, m.secondCells);
        writeSeed (seeds, m.name, out.getMemoryBlock());
    }
}

void writeMidiMapSeeds (const juce::File& seeds)
{
    // The writer's files: every kind of target, keys with and without a
    // channel, equal keys side by side; and the empty map "Clear MIDI Map" leaves.
    const MidiLearn::Map learned{ { 2007, "MASTER_VOL" },  { 2007, "VOL_1" },
                                  { 1188, "play_button" }, { 16256, "INST_1_CUTOFF" },
                                  { 3, "ARM_3" },          { 5030, "INST_2_V_3" },
                                  { 0, "loop_toggle" },    { 1064, "SOLO_1" } };
    check (MidiLearn::writeFile (seeds.getChildFile ("written_learned.xml"), learned));
    check (MidiLearn::writeFile (seeds.getChildFile ("written_empty.xml"), {}));
}
} // namespace ReelReaderTargets
