#pragma once

#include "SaveFailure.h"
#include "TrackWavFile.h"
#include "engine/tape/TapeTrack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** A reel on disk: one folder in the library named after the reel, holding a
    pointer file, `settings.xml` (the engine's state tree with the reel's
    attributes and the rack), `automation.xml`, one mono 16-bit WAV per track
    and `defects.gz` (the defect maps, a zlib stream). Every save slot is a
    complete set of these files: slot 0 the reel folder itself, -1 `Recovery`,
    1 `State_1_Auto`, 2 to 4 `State_<n>`.

    The functions work on the engine's data handed to them and take no lock of
    their own: the engine holds its save lock around them, so that no track
    buffer is replaced while they copy it. None of them shows anything; expected
    failures come back as a result that names the file and the reason. */
class ReelFiles
{
public:
    using TrackList = std::vector<std::unique_ptr<TapeTrack>>;

    /** Makes the track for a place of the list that a read adds (the engine's
        tracks live in the lanes of its tape bank); none makes tracks of their own. */
    using TrackMaker = std::function<std::unique_ptr<TapeTrack> (int index)>;

    /** Writes the text of a slot's `automation.xml` (the engine streams its lanes). */
    using AutomationWriter = std::function<void (juce::OutputStream&)>;

    /** Limits on what a reel may ask for; a settings file beyond them is refused. */
    static constexpr int maximumTracks = 24;
    static constexpr double maximumReelSeconds = 3600.0;
    static constexpr double minimumSampleRate = 8000.0, maximumSampleRate = 192000.0;

    /** Track files hold the recorded part plus one second, never less than this. */
    static constexpr int minimumTrackFileSamples = 4096;
    /** Audio goes to disk in chunks of at most this many samples. */
    static constexpr int writeChunkSamples = 960000;

    /** File names of the format; stored on disk, never change them. */
    static constexpr const char* settingsFileName = "settings.xml";
    static constexpr const char* automationFileName = "automation.xml";
    static constexpr const char* defectsFileName = "defects.gz";
    static constexpr const char* defectsTempFileName = "defects.tmp";
    static constexpr const char* recoveryFolderName = "Recovery";
    static constexpr const char* pointerText = "KVL Tamberlo Session Pointer\r\n";

    /** What a writer last put into one background slot: per file the stamp of
        its content and the size and time the file had then. A write that finds
        a file's stamp unchanged links the slot's file instead of writing it
        again. The writer keeps it; its owner only keeps it alive between saves. */
    struct CopyMemory
    {
        struct Entry
        {
            juce::uint64 stamp = 0;
            juce::int64 bytes = -1, modifiedMs = 0;
        };

        juce::File folder; // the slot folder the entries describe
        std::map<juce::String, Entry> files;
    };

    /** What a write may be given beside the reel. */
    struct WriteExtras
    {
        /** Set on the settings root beside the state tree's own properties
            (what a saving thread may not store into the live tree). */
        juce::NamedValueSet settingsProperties;

        /** For a background slot (-1, 1): skip what did not change since this
            memory's last write there. Other slots ignore it. */
        CopyMemory* memory = nullptr;

        /** Stamp of the automation text; 0 (unknown) always writes it. */
        juce::uint64 automationStamp = 0;
    };

    /** Names of the folders a save stages in beside its slot, and of the
        marker that commits a main save; stored on disk, never change them. */
    static constexpr const char* stagingPrefix = "_staging.";
    static constexpr const char* replacedPrefix = "_replaced.";
    static constexpr const char* deletingPrefix = "_deleting.";
    static constexpr const char* mainStagingName = "_staging.main";
    static constexpr const char* commitMarkerName = "_committed";

    /** Stores the reel into a slot (-1 to 4). Track files are rewritten when the
        track is dirty, when the file is missing, or always in slots 2 to 4; the
        settings and defect maps every time; `automation.xml` from `automation`,
        deleted when that is empty.

        A save replaces the slot whole or not at all, whenever the process may
        die: its files are written into a staging folder beside the slot
        (files that stay are hard-linked there, or copied where the file
        system has no links), flushed, and then a slot folder is exchanged with
        its staging folder in one step; the reel folder's own files, which
        share their folder with the slots, move in after a commit marker that
        the next save or read rolls forward (settleReelFolder). A failure
        leaves the slot as it was and names the files. Slots 0 and 2 to 4 (saves the user waits for,
       audio suspended) write their tracks on a few threads of their own; slots -1 and 1 keep to the
       calling thread. Any thread (the engine holds its save lock). */
    static juce::Result writeReelFiles (const juce::File& libraryFolder,
                                        const juce::String& folderName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot,
                                        const WriteExtras& extras);
    static juce::Result writeReelFiles (const juce::File& libraryFolder,
                                        const juce::String& folderName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot);

    /** For tests: a function that every write calls first, on the writing
        thread (under the engine's save lock), so that a test can hold a save
        running; none (null) by default. Any thread. */
    using WriteStartWatcher = void (*)();
    static void setWriteStartWatcher (WriteStartWatcher watcher) noexcept;

    /** Finishes what a killed save left in a reel folder: a main save whose
        commit marker is there moves in; one without it, and staged or set-aside
        slot copies, go (a slot set aside before its replacement moved in comes
        back); copies set aside for deletion go when they can, and never fail
        it. The writer and the reader call it first. Any thread; the caller
        keeps other saves of the reel away (the engine's save lock). */
    static juce::Result settleReelFolder (const juce::File& reelFolder);

    /** What a read hands back beside the tracks and the parameters. */
    struct ReadResults
    {
        double tapePositionSeconds = 0.0;
        double zeroOffsetSeconds = 0.0;
        /** The slot settings file's "sampleRate" as it was read; 0 when the file
            or the attribute is missing. */
        double sampleRate = 0.0;
        std::unique_ptr<juce::XmlElement> rackState; // untouched when the file has none
        /** The slot's `automation.xml`, for the engine to stream into its lanes;
            none when the slot has no such file. */
        juce::File automationFile;

        /** What went wrong after the reel had begun to replace the loaded one (a
            track file that failed half-way, memory that ran out): those tracks
            are silent. Empty when the load is complete. */
        juce::StringArray problems;

        /** Why the recovery copy that a complete load of slot 0 discards is
            still there (the load itself is complete and stays); empty when
            it went or had to stay. */
        juce::String recoveryCopyProblem;
    };

    /** Where a read puts the audio: into the tracks it is given, refilled in
        place (the engine's, with its save lock held and processing suspended
        throughout), or into new tracks of its own beside the loaded reel, which
        the apply step hands over; the loaded reel stays whole and playing
        until then. */
    enum class ReadPlace
    {
        inPlace,
        beside
    };

    /** What a read reports while it runs: its progress (0 to 1), and whether
        it should stop. Each is called from the read's threads, one call at a
        time; either may be empty. */
    struct ReadProgress
    {
        std::function<void (double)> report;
        std::function<bool()> shouldStop;
    };

    /** A slot that checkReelFiles found loadable, with its track files open,
        between the check and the apply step. Its own tracks (a read beside)
        and its problems belong to whoever runs the read until it returns. */
    struct PendingRead
    {
        ReadPlace place = ReadPlace::inPlace;
        juce::File libraryFolder, folder;
        juce::String reelName;
        int slot = 0;
        std::unique_ptr<juce::XmlElement> root; // none for a slot without settings
        int numTracks = 0;
        double rate = 0.0, seconds = 0.0;
        std::vector<TrackWavFile::Source> sources;
        std::vector<char> missing; // per track: its file is not there
        bool saved = false;        // the slot was written by a save
        TrackList tracks;          // a read beside reads into these
        juce::StringArray problems;
        bool readDone = false;
    };

    /** The check of readReelFiles, with nothing of the loaded reel changed:
        the name, the slot folder, the settings file's shape and limits, the
        memory the tracks need and every track file opened. What a killed save
        left goes first, as for readReelFiles. A read beside that would not fit
        in memory next to `tracks` (the loaded reel) becomes a read in place
        when it fits there. Message thread (the engine holds its save lock). */
    static juce::Result checkReelFiles (const juce::File& libraryFolder,
                                        const juce::String& reelName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double deviceRate, int slot, ReadPlace place,
                                        PendingRead& pending);

    /** The read of a checked slot: prepares `tracks` for the reel (see
        readReelFiles) and fills them from the track files on a few threads,
        then reads the defect maps; what fails is named in `pending.problems`.
        Returns false when `progress` asked it to stop; the tracks are then
        incomplete and must not be applied. Any thread for a read beside (into
        `pending.tracks`, nothing else touched); the engine's thread and locks
        for its own tracks. */
    static bool readReelTracks (PendingRead& pending, TrackList& tracks,
                                const TrackMaker& makeTrack, const ReadProgress& progress);
    /** readReelTracks into the pending read's own tracks. Any thread. */
    static bool readReelTracks (PendingRead& pending, const ReadProgress& progress = {});

    /** Replaces the loaded reel by a read one: the parameter tree and
        `results` from the settings, then the tracks: a read in place reads
        into `tracks` now (readReelTracks), a read beside is handed into
        `tracks` (their tapes exchanged, the old ones left to `pending`), each
        track changed and given the reel's age, and the recovery copy of a
        complete load of slot 0 deleted (see readReelFiles). Message thread
        (the engine holds its save lock, processing suspended). */
    static void applyReelFiles (PendingRead& pending, TrackList& tracks,
                                juce::AudioProcessorValueTreeState& parameters,
                                ReadResults& results, const TrackMaker& makeTrack = {});

    /** Fills the tracks, the parameter tree and `results` from a slot. Tracks are
        prepared at the file's rate, or at the device rate when that is above 0
        and more than 1 Hz away (files of another rate are resampled). Fails, with
        everything left as it was, when the name is unusable, the slot folder is
        missing, or `settings.xml` does not parse or asks for a track count, length
        or rate beyond the limits above or for more memory than the machine has.
        Every track file is opened and its header read before anything changes;
        then a track whose tape already has the reel's length is refilled in
        place, and any other tape is freed before its new one is made, so the
        load never holds two reels at once. A file that fails after that leaves
        its track silent and is named in `results.problems`, and so is a
        missing track file of a slot that was saved (one with a defect map or
        another track file; a new reel has neither).
        Whatever a killed save left in the slot goes first, as a save sweeps it,
        even when the read is then refused.
        Loading slot 0 deletes the recovery copy when every track loaded; a copy
        that cannot be deleted by then is named in `results.recoveryCopyProblem`
        and does not fail the load, which has replaced the reel already.
        checkReelFiles, readReelTracks and applyReelFiles in place. Message thread (the engine holds
       its save lock, processing suspended). */
    static juce::Result readReelFiles (const juce::File& libraryFolder,
                                       const juce::String& reelName, TrackList& tracks,
                                       juce::AudioProcessorValueTreeState& parameters,
                                       double deviceRate, int slot, ReadResults& results,
                                       const TrackMaker& makeTrack = {});

    /** Makes a new reel folder with its pointer file and a minimal settings file;
        an existing folder of that name is left untouched (ok). Message thread. */
    static juce::Result createReelFolder (const juce::File& libraryFolder, const juce::String& name,
                                          double lengthSeconds, double sampleRate, int numTracks);

    /** Deletes the folder literally named `name` with everything in it (ok
        when there is none); no suffix is removed, so "Song (Recovered)" never
        names "Song". Message thread. */
    static juce::Result deleteReelFolder (const juce::File& libraryFolder,
                                          const juce::String& name);

    /** Deletes the reel's `Recovery` folder (ok when there is none); it is
        renamed away first, so a kill half-way never leaves a part of it. Any thread. */
    static juce::Result deleteReelRecoveryFolder (const juce::File& libraryFolder,
                                                  const juce::String& name);

    /** True when `Recovery/settings.xml` exists and the reel's own settings file
        is missing or strictly older. Message thread. */
    static bool hasNewerRecovery (const juce::File& libraryFolder, const juce::String& name);

    /** True when slot 1 to 4 holds a settings file. Message thread. */
    static bool reelSlotExists (const juce::File& libraryFolder, const juce::String& name,
                                int slot);

    /** The reel's own "sampleRate"; 0 when the file is missing, does not parse, or
        the value is missing or beyond the rate limits. Message thread. */
    static double readReelSampleRate (const juce::File& libraryFolder, const juce::String& name);

    /** The folder of a slot (-1 to 4) of a reel; a failure for a bad name or slot. */
    static juce::Result slotFolder (const juce::File& libraryFolder, const juce::String& name,
                                    int slot, juce::File& folder);

    /** `track_<n>.wav`, n counting from 1. */
    static juce::String trackFileName (int trackNumber);

private:
    /** writeReelFiles into the slot's `folder`, its failures in the writer's
        own words; `left` says what a failure left of the slot. */
    static juce::Result writeSlotFiles (const juce::File& folder, const juce::String& folderName,
                                        const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot,
                                        const WriteExtras& extras, SaveFailure::Kept& left);
};
