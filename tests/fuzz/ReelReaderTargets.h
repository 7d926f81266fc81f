#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/** The fuzz targets of the reel file readers. Each hands one input to a reader
    the way a file on disk reaches it: the input becomes one file of a reel (or
    of the library) that is otherwise as the project writes it, in a scratch
    folder made once per process and overwritten per input. The fuzz programs
    (one per reader, fuzz_<name>) and the replay test call the same functions.

    A target returns 0, as libFuzzer wants of every input it ran. All
    functions here: message thread (the thread that made the framework's
    message manager).

    A reader joins with its function, an entry in all(), its name in
    tests/fuzz/CMakeLists.txt and, for a text format, a dictionary in
    tests/fuzz/dictionaries. */
namespace ReelReaderTargets
{
/** settings.xml of a reel folder (pointer file, one short track, defect
    maps), read into a fresh engine parameter tree. The read of a reel that
    would take more than a few tens of megabytes of tape stops once the
    settings are applied, before the tapes are made. */
int fuzzSettings (const uint8_t* data, size_t size);

/** track_1.wav of a one-track reel with valid settings. */
int fuzzTrackWav (const uint8_t* data, size_t size);

/** automation.xml of a valid reel, read into curves of the engine's lane
    count and length as the engine reads it. */
int fuzzAutomation (const uint8_t* data, size_t size);

/** shelf_layout.xml of a library holding a few reel folders, scanned. */
int fuzzShelfLayout (const uint8_t* data, size_t size);

/** defects.gz of a two-track reel. The first byte chooses what the rest is:
    an even byte, the file as it lies on disk; an odd one, the inflated maps,
    which the target compresses as the writer does, so that mutations reach the
    map reader without having to keep a zlib stream valid. */
int fuzzDefects (const uint8_t* data, size_t size);

/** midi_map.xml of the application-data folder, read as the engine's
    constructor reads it, the map then written out again in memory. */
int fuzzMidiMap (const uint8_t* data, size_t size);

/** An audio file dropped for import: the first byte picks its extension
    (.wav, .aif, .aiff, .flac, .ogg, .mp3) and the varispeed, the rest is the
    file. Printed through the import job onto a one-track reel. */
int fuzzImportAudio (const uint8_t* data, size_t size);

/** A target and the seeds for its corpus. */
struct Target
{
    const char* name; // the program's name without "fuzz_", and its folder under tests/data/fuzz
    int (*run) (const uint8_t* data, size_t size);
    /** Writes files the project's own writers make for this reader into `folder`. */
    void (*writeSeeds) (const juce::File& folder);
};

/** Every target, in a fixed order. */
const std::vector<Target>& all();

/** The target of that name, or nullptr. */
const Target* find (const juce::String& name);

// The seeds of each target (ReelReaderSeeds.cpp).
void writeSettingsSeeds (const juce::File& folder);
void writeTrackWavSeeds (const juce::File& folder);
void writeAutomationSeeds (const juce::File& folder);
void writeShelfLayoutSeeds (const juce::File& folder);
void writeDefectsSeeds (const juce::File& folder);
void writeMidiMapSeeds (const juce::File& folder);
void writeImportAudioSeeds (const juce::File& folder); // ImportAudioTarget.cpp

//==============================================================================
// Shared by the targets and their seeds.

/** The reel every fixed part is written for: one short track at 48 kHz, so
    that an execution reads a few kilobytes of audio. */
static constexpr double reelRate = 48000.0, reelSeconds = 0.05;
static constexpr const char* reelName = "Fuzz";

/** A reel folder `reelName` in `library` as the engine saves it: pointer file,
    settings of a fresh parameter tree, one track file per track (seeded noise)
    and the defect maps (a few cells painted). Aborts when it cannot be written. */
void writeReel (const juce::File& library, int numTracks);

/** A fresh folder under the scratch root of this process (TAMBERLO_FUZZ_TEMP,
    else the system's temporary folder), deleted at exit. */
juce::File scratchFolder (const juce::String& name);

/** Reports a fault of the harness itself (not of a reader) and aborts. */
[[noreturn]] void harnessFault (const juce::String& what);
} // namespace ReelReaderTargets
