#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "reels/ReelFiles.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
ReelFiles::TrackList recordedTracks (int count, double rate, double seconds)
{
    ReelFiles::TrackList tracks;
    juce::Random random (7);

    for (int t = 0; t < count; ++t)
    {
        auto track = std::make_unique<TapeTrack>();
        track->prepare (rate, seconds + 10.0);
        auto* d = track->getTapeBuffer().getWritePointer (0);
        const auto n = (int) (rate * seconds);

        for (int i = 0; i < n; ++i)
            d[i] = random.nextFloat() - 0.5f;

        track->setRecordedExtent (n);
        track->setDirty (true);
        tracks.push_back (std::move (track));
    }

    return tracks;
}

// Stores a reel of recorded tracks into slot 2 of a reel, for the reads and copies.
void writeBenchReel (const juce::File& library, BrevoxaAudioProcessor& engine, int count,
                     double rate, double seconds, const juce::String& name = "Bench")
{
    const auto tracks = recordedTracks (count, rate, seconds);
    ReelFiles::writeReelFiles (library, name, tracks, engine.parameters, 0.0, 0.0, rate, nullptr,
                               nullptr, 2);
}

// Peak memory is read from the kernel's own accounting (PeakMemory). Tapes are
// far above malloc's mmap threshold, so a freed tape leaves the resident size
// at once and the figure is not blurred by the allocator keeping pages.

juce::int64 tapeBytes (const ReelFiles::TrackList& tracks)
{
    juce::int64 bytes = 0;

    for (const auto& t : tracks)
        bytes += (juce::int64) t->getTapeBuffer().getNumSamples()
                 * t->getTapeBuffer().getNumChannels() * (juce::int64) sizeof (float);

    return bytes;
}

/** An engine over a bench library that the rig removes when it goes. */
struct LibraryRig
{
    LibraryRig() : engine ({ benchFolder ("tamberlo-bench-appdata"), library }) {}
    ~LibraryRig() { library.deleteRecursively(); }

    const juce::File library = benchFolder ("tamberlo-bench-reels");
    BrevoxaAudioProcessor engine;
};

/** Recorded tracks to save, and the slot they go to. */
struct WriteRig : LibraryRig
{
    WriteRig (int count, double rate, double seconds)
        : tracks (recordedTracks (count, rate, seconds))
    {
        ReelFiles::slotFolder (library, "Bench", 2, slot);
    }

    const ReelFiles::TrackList tracks;
    juce::File slot;
};

/** A stored reel, with a reel a tenth shorter beside it when `alternate`, and
    the first of them loaded. */
struct ReadRig : LibraryRig
{
    ReadRig (int count, double rate, double seconds, bool alternate)
    {
        writeBenchReel (library, engine, count, rate, seconds);

        if (alternate)
            writeBenchReel (library, engine, count, rate, seconds * 0.9, "Other");

        ReelFiles::readReelFiles (library, alternate ? "Other" : "Bench", loaded, engine.parameters,
                                  rate, 2, results);
    }

    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;
};

/** A stored reel, its slot, and where the copy goes. */
struct CopyRig : LibraryRig
{
    CopyRig (int count, double rate, double seconds)
    {
        writeBenchReel (library, engine, count, rate, seconds);
        ReelFiles::slotFolder (library, "Bench", 2, slot);
    }

    ~CopyRig() { copy.deleteRecursively(); }

    juce::File slot;
    const juce::File copy = benchFolder ("tamberlo-bench-reels-copy");
};

// A user state save (every track rewritten) over the slot's old files, or into
// an empty slot as the copy below writes into an empty folder:
// tracks/rate/recorded seconds/empty slot.
// Goals: at most twice the time of BM_CopyReelSlotWithCp on the same reel, and
// over 100 track-seconds written per wall second. The save waits until the
// disk holds each file (fsync) before it replaces the old one and the copy
// does not, so on a slow disk the disk's speed sets the floor here.
void BM_WriteReelSlot (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);
    const auto intoEmptySlot = state.range (3) != 0;

    auto& rig = caseRig<WriteRig> (count, rate, seconds);

    for (auto _ : state)
    {
        if (intoEmptySlot)
        {
            state.PauseTiming();
            rig.slot.deleteRecursively();
            state.ResumeTiming();
        }

        const auto r =
            ReelFiles::writeReelFiles (rig.library, "Bench", rig.tracks, rig.engine.parameters, 0.0,
                                       0.0, rate, nullptr, nullptr, 2);
        benchmark::DoNotOptimize (r.wasOk());
    }

    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
}

// Loading that slot back at the reel's own rate, over the reel the engine
// already holds: the same one (tapes of the same length, refilled in place),
// or in turn a reel a tenth shorter (every tape replaced):
// tracks/rate/recorded seconds/alternate.
// Goals: at most twice the time of BM_CopyReelSlotWithCp on the same reel, and
// a peak of at most 1.15x the tapes (peak_x_tapes: the process's peak resident
// size during a load, less what it held beside the tapes before it, over the
// larger of the tapes before and after).
void BM_ReadReelSlot (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);
    const auto alternate = state.range (3) != 0;

    auto& rig = caseRig<ReadRig> (count, rate, seconds, alternate);
    auto& loaded = rig.loaded;
    double worstRatio = 0.0;
    juce::int64 worstBytes = 0;
    int n = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // The tapes are all resident once the background pass has mapped them.
        TapePages::waitUntilTouched();
        const auto before = tapeBytes (loaded);
#if defined(__GLIBC__)
        malloc_trim (0); // freed heap pages would otherwise hide part of the peak
#endif
        const auto rest = PeakMemory::statusBytes ("VmRSS:") - before;
        PeakMemory::reset();
        state.ResumeTiming();

        const auto r =
            ReelFiles::readReelFiles (rig.library, alternate && (n++ % 2) ? "Other" : "Bench",
                                      loaded, rig.engine.parameters, rate, 2, rig.results);
        benchmark::DoNotOptimize (r.wasOk());

        state.PauseTiming();
        const auto peak = PeakMemory::statusBytes ("VmHWM:") - rest;
        worstBytes = juce::jmax (worstBytes, peak);
        worstRatio = juce::jmax (worstRatio,
                                 (double) peak / (double) juce::jmax (before, tapeBytes (loaded)));
        state.ResumeTiming();
    }

    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_bytes"] = (double) worstBytes;
    state.counters["peak_x_tapes"] = worstRatio;
}

// The baseline for the two above: copying the same reel folder with cp, in the
// same run, and cp followed by sync of every copied file (a save makes each
// file durable before it replaces the old one): tracks/rate/seconds/synced.
// Goal: a save and a load each take at most twice as long as this.
void BM_CopyReelSlotWithCp (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);
    const auto synced = state.range (3) != 0;

    auto& rig = caseRig<CopyRig> (count, rate, seconds);
    const auto& copy = rig.copy;

    for (auto _ : state)
    {
        state.PauseTiming();
        copy.deleteRecursively();
        state.ResumeTiming();

        juce::ChildProcess cp;
        cp.start (
            juce::StringArray{ "cp", "-r", rig.slot.getFullPathName(), copy.getFullPathName() });
        cp.waitForProcessToFinish (600000);

        if (synced)
        {
            juce::StringArray command{ "sync" };

            for (const auto& f : copy.findChildFiles (juce::File::findFiles, true))
                command.add (f.getFullPathName());

            juce::ChildProcess sync;
            sync.start (command);
            sync.waitForProcessToFinish (600000);
        }
    }

    copy.deleteRecursively();
    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_CopyReelSlotWithCp)
    ->Args ({ 8, 48000, 60, 0 })
    ->Args ({ 8, 44100, 600, 0 })
    ->Args ({ 8, 44100, 600, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_WriteReelSlot)
    ->Args ({ 8, 48000, 60, 0 })
    ->Args ({ 8, 44100, 600, 0 })
    ->Args ({ 8, 44100, 600, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_ReadReelSlot)
    ->Args ({ 8, 48000, 60, 0 })
    ->Args ({ 8, 44100, 600, 0 })
    ->Args ({ 8, 44100, 600, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
