#include "ReelReaderTargets.h"

#include "engine/AutomationLanes.h"
#include "engine/MidiLearn.h"
#include "reels/AutomationFile.h"
#include "reels/ReelFiles.h"
#include "reels/ReelLibrary.h"
#include "reels/XmlReadGate.h"
#include "support/EngineParameterHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ReelReaderTargets
{
namespace
{
/** The most tape memory a fuzzed settings file may make a read allocate. A
    reel of an hour is legal and takes gigabytes; past this the read stops
    (see boundedTracks), so that an execution stays short and the fuzzer's
    memory bounded. libFuzzer's own limits catch anything this misses. */
constexpr double maximumTapeBytes = 32.0 * 1024.0 * 1024.0;

/** The scratch root, made on first use and removed at exit. */
class ScratchRoot
{
public:
    ScratchRoot()
    {
        const auto chosen = juce::SystemStats::getEnvironmentVariable ("TAMBERLO_FUZZ_TEMP", {});
        const auto parent = chosen.isNotEmpty()
                                ? juce::File (chosen)
                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // A unique name: the fuzzer runs several processes at once.
        root = parent.getChildFile ("tamberlo-fuzz-" + juce::Uuid().toString());

        if (auto r = root.createDirectory(); r.failed())
            harnessFault ("cannot make " + root.getFullPathName() + ": " + r.getErrorMessage());
    }

    ~ScratchRoot() { root.deleteRecursively(); }

    juce::File root;
};

/** Replaces the file's content with the input. Through the C library, not
    the framework's streams: those wait for the disk (fsync) on every close,
    which would cost more than the read. Not File::replaceWithData either: it
    deletes the file for an empty input, and a missing file sends the reader
    down another path. */
void overwrite (const juce::File& file, const void* data, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    const auto written = out != nullptr && std::fwrite (data, 1, size, out) == size;

    if (out == nullptr || std::fclose (out) != 0 || ! written)
        harnessFault ("cannot write " + file.getFullPathName());
}

/** Whether a fixed reel keeps its defect maps: reading them costs more than
    the rest of a small reel, and they have a target of their own. */
enum class DefectMaps
{
    keep,
    remove
};

/** A library holding one reel of `numTracks` tracks. */
juce::File makeReelLibrary (const juce::String& target, int numTracks, DefectMaps maps)
{
    auto library = scratchFolder (target);
    writeReel (library, numTracks);

    if (maps == DefectMaps::remove
        && ! library.getChildFile (reelName).getChildFile (ReelFiles::defectsFileName).deleteFile())
        harnessFault ("cannot remove the defect maps of " + target);

    return library;
}

juce::File reelFile (const juce::File& library, const char* name)
{
    return library.getChildFile (reelName).getChildFile (name);
}

/** The engine's parameter tree as it is before any load: made once (it holds
    some four hundred parameters, whose making would cost more than the read)
    and given its default state again before each read, which leaves it as a
    fresh one: every parameter at its default, no other property. Never
    destroyed: as a timer, it would be stopped after the framework shut down. */
juce::AudioProcessorValueTreeState& freshParameters()
{
    static auto* const host = new EngineParameterHost();
    static const auto defaults = host->parameters.copyState();
    host->parameters.replaceState (defaults.createCopy());
    return host->parameters;
}

/** What the engine's load does with the reel's files, into a fresh parameter
    tree and track list. No device rate: tracks follow the settings' rate. */
ReelFiles::ReadResults readReel (const juce::File& library,
                                 const ReelFiles::TrackMaker& makeTrack = {})
{
    ReelFiles::TrackList tracks;
    ReelFiles::ReadResults results;
    ReelFiles::readReelFiles (library, reelName, tracks, freshParameters(), 0.0, 0, results,
                              makeTrack);
    return results;
}

/** True unless the settings name a reel whose tapes fit in maximumTapeBytes.
    The attributes are read as the reader reads them, with its defaults for
    missing ones; a reel beyond its limits counts as too big, so that a
    reader that came to read them otherwise never makes this allocate. The
    file is parsed through the reader's gate: the framework's own file parser
    takes the bytes as UTF-8 unchecked and can run past a malformed one. */
bool needsTooMuchTape (const juce::File& settings)
{
    std::unique_ptr<juce::XmlElement> root;

    if (XmlReadGate::read (settings, XmlReadGate::reelSettings, root).failed())
        return true;

    const auto value = [&root] (const char* name, double fallback)
    { return root->hasAttribute (name) ? root->getDoubleAttribute (name) : fallback; };

    const auto count = value ("numTracks", 8.0);
    const auto seconds = value ("reelLength", 600.0);
    const auto rate = value ("sampleRate", 44100.0);

    const auto withinLimits = count >= 1.0 && count <= ReelFiles::maximumTracks && seconds > 0.0
                              && seconds <= ReelFiles::maximumReelSeconds
                              && rate >= ReelFiles::minimumSampleRate
                              && rate <= ReelFiles::maximumSampleRate;
    const auto samples =
        juce::jmax ((double) TapeTrack::minimumTapeSamples, std::floor (rate * seconds));

    return ! withinLimits || count * samples * sizeof (float) > maximumTapeBytes;
}

/** Ends a read whose reel needs more than maximumTapeBytes. An exception of
    our own, which the reader lets through, rather than std::bad_alloc, which
    it catches: then every input naming a long reel would go on through the
    reader's out-of-memory path, and a fault there would hide all others. */
struct ReelTooLongToFuzz
{
};

/** Makes a read's tracks as the default does, unless the reel needs more than
    maximumTapeBytes: then it throws ReelTooLongToFuzz before the first tape is
    made. By then the settings are parsed, checked and applied; the rest of a
    read does not depend on the reel's length. The reader makes tracks only
    once it has parsed and accepted the settings, so looking at them here
    cannot hang where the reader did not. */
ReelFiles::TrackMaker boundedTracks (const juce::File& settings)
{
    return [settings, tooLong = std::optional<bool>()] (int) mutable
    {
        if (! tooLong.has_value())
            tooLong = needsTooMuchTape (settings);

        if (*tooLong)
            throw ReelTooLongToFuzz();

        return std::make_unique<TapeTrack>();
    };
}

/** The reel folders of the shelf: names the scan takes, names it leaves out
    ("Untitled", a recovered copy, a hidden folder), and two alike in all but
    case, with times that tie. */
juce::File makeShelfLibrary()
{
    auto library = scratchFolder ("shelf_layout");
    const juce::Time base (2024, 0, 1, 12, 0);
    const struct
    {
        const char* name;
        int hours;
    } folders[] = { { "Song", 0 },      { "song", 0 },
                    { "Demo Tape", 3 }, { "Take 2", 1 },
                    { "Untitled", 2 },  { "Song (Recovered)", 4 },
                    { ".hidden", 5 },   { "\xc3\xa9t\xc3\xa9", 6 } };

    for (const auto& f : folders)
    {
        const auto name = juce::String::fromUTF8 (f.name);
        const auto folder = library.getChildFile (name);

        if (folder.createDirectory().failed()
            || ! folder.getChildFile (name + ".reel").replaceWithText (ReelFiles::pointerText)
            || ! folder.setLastModificationTime (base + juce::RelativeTime::hours (f.hours)))
            harnessFault ("cannot make the reel folder " + folder.getFullPathName());
    }

    return library;
}
} // namespace

juce::File scratchFolder (const juce::String& name)
{
    static const ScratchRoot scratch;
    auto folder = scratch.root.getChildFile (name);

    if (! folder.deleteRecursively() || folder.createDirectory().failed())
        harnessFault ("cannot make " + folder.getFullPathName());

    return folder;
}

void harnessFault (const juce::String& what)
{
    std::fprintf (stderr, "fuzz harness fault: %s\n", what.toRawUTF8());
    std::abort();
}

int fuzzSettings (const uint8_t* data, size_t size)
{
    static const auto library = makeReelLibrary ("settings", 1, DefectMaps::keep);
    const auto settings = reelFile (library, ReelFiles::settingsFileName);
    overwrite (settings, data, size);

    try
    {
        readReel (library, boundedTracks (settings));
    }
    catch (const ReelTooLongToFuzz&)
    {
    }

    return 0;
}

int fuzzTrackWav (const uint8_t* data, size_t size)
{
    static const auto library = makeReelLibrary ("track_wav", 1, DefectMaps::remove);
    overwrite (reelFile (library, "track_1.wav"), data, size);
    readReel (library);
    return 0;
}

int fuzzAutomation (const uint8_t* data, size_t size)
{
    static const auto library = makeReelLibrary ("automation", 1, DefectMaps::remove);
    // The engine's lanes: a full hour of points each, made once.
    static juce::AudioBuffer<float> curves (AutomationFile::numLanes,
                                            AutomationLanes::automationLaneLength);
    static AutomationFile::Modes modes{};

    overwrite (reelFile (library, ReelFiles::automationFileName), data, size);
    const auto results = readReel (library);

    // As the engine reads it: into lanes it has cleared.
    if (results.automationFile != juce::File())
    {
        curves.clear();
        for (auto& mode : modes)
            mode.store (0);

        AutomationFile::LaneFaults faults;
        AutomationFile::readFile (results.automationFile, curves, modes, faults);
    }

    return 0;
}

int fuzzShelfLayout (const uint8_t* data, size_t size)
{
    static const auto library = makeShelfLibrary();
    overwrite (library.getChildFile (ReelLibraryFiles::shelfLayout), data, size);

    auto written = juce::Result::ok();
    auto entries = scanReelLibrary (library, &written);
    sortShelfNewestFirst (entries);
    sortShelfByName (entries);
    return 0;
}

int fuzzDefects (const uint8_t* data, size_t size)
{
    static const auto library = makeReelLibrary ("defects", 2, DefectMaps::keep);
    const auto file = reelFile (library, ReelFiles::defectsFileName);

    if (size > 0 && (data[0] & 1) != 0)
    {
        juce::MemoryOutputStream compressed;
        {
            // The writer's stream: default level, window bits 0 (zlib, not gzip).
            juce::GZIPCompressorOutputStream zlib (compressed, -1, 0);
            zlib.write (data + 1, size - 1);
        }
        overwrite (file, compressed.getData(), compressed.getDataSize());
    }
    else
    {
        overwrite (file, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    }

    readReel (library);
    return 0;
}

int fuzzMidiMap (const uint8_t* data, size_t size)
{
    static const auto file = scratchFolder ("midi_map").getChildFile (MidiLearn::fileName);
    overwrite (file, data, size);

    if (const auto map = MidiLearn::readFile (file))
        MidiLearn::toXml (*map)->toString();

    return 0;
}

const std::vector<Target>& all()
{
    static const std::vector<Target> targets{
        { "settings", fuzzSettings, writeSettingsSeeds },
        { "track_wav", fuzzTrackWav, writeTrackWavSeeds },
        { "automation", fuzzAutomation, writeAutomationSeeds },
        { "shelf_layout", fuzzShelfLayout, writeShelfLayoutSeeds },
        { "defects", fuzzDefects, writeDefectsSeeds },
        { "midi_map", fuzzMidiMap, writeMidiMapSeeds },
        { "import_audio", fuzzImportAudio, writeImportAudioSeeds },
    };
    return targets;
}

const Target* find (const juce::String& name)
{
    for (const auto& t : all())
        if (name == t.name)
            return &t;

    return nullptr;
}
} // namespace ReelReaderTargets
