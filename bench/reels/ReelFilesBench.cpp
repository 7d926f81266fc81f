#include "engine/BrevoxaAudioProcessor.h"
#include "reels/ReelFiles.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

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

// Stores a reel of recorded tracks into slot 2 of "Bench", for the reads and copies.
void writeBenchReel (const juce::File& library, BrevoxaAudioProcessor& engine, int count,
                     double rate, double seconds)
{
    const auto tracks = recordedTracks (count, rate, seconds);
    ReelFiles::writeReelFiles (library, "Bench", tracks, engine.parameters, 0.0, 0.0, rate, nullptr,
                               nullptr, 2);
}

// A user state save (every track rewritten): tracks/rate/recorded seconds.
// Goal: over 100 track-seconds of audio written per wall second, so a full
// 24-track save of a 10-minute reel stays under about two and a half minutes.
void BM_WriteReelSlot (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto library = benchFolder ("tamberlo-bench-reels");
    BrevoxaAudioProcessor engine ({ benchFolder ("tamberlo-bench-appdata"), library });
    const auto tracks = recordedTracks (count, rate, seconds);

    for (auto _ : state)
    {
        const auto r = ReelFiles::writeReelFiles (library, "Bench", tracks, engine.parameters, 0.0,
                                                  0.0, rate, nullptr, nullptr, 2);
        benchmark::DoNotOptimize (r.wasOk());
    }

    library.deleteRecursively();
    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
}

// Loading that slot back at the reel's own rate.
// Goal: over 100 track-seconds per wall second.
void BM_ReadReelSlot (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto library = benchFolder ("tamberlo-bench-reels");
    BrevoxaAudioProcessor engine ({ benchFolder ("tamberlo-bench-appdata"), library });
    writeBenchReel (library, engine, count, rate, seconds);

    ReelFiles::TrackList loaded;
    ReelFiles::ReadResults results;

    for (auto _ : state)
    {
        const auto r = ReelFiles::readReelFiles (library, "Bench", loaded, engine.parameters, rate,
                                                 2, results);
        benchmark::DoNotOptimize (r.wasOk());
    }

    library.deleteRecursively();
    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline for the two above: copying the same reel folder with cp, in the
// same run. Goal: a save and a load each take at most twice as long as this.
void BM_CopyReelSlotWithCp (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto seconds = (double) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    const auto library = benchFolder ("tamberlo-bench-reels");
    const auto copy = benchFolder ("tamberlo-bench-reels-copy");
    BrevoxaAudioProcessor engine ({ benchFolder ("tamberlo-bench-appdata"), library });
    writeBenchReel (library, engine, count, rate, seconds);

    juce::File slot;
    ReelFiles::slotFolder (library, "Bench", 2, slot);

    for (auto _ : state)
    {
        state.PauseTiming();
        copy.deleteRecursively();
        state.ResumeTiming();

        juce::ChildProcess cp;
        cp.start (juce::StringArray{ "cp", "-r", slot.getFullPathName(), copy.getFullPathName() });
        cp.waitForProcessToFinish (600000);
    }

    copy.deleteRecursively();
    library.deleteRecursively();
    state.counters["x_realtime"] =
        benchmark::Counter (count * (seconds + 1.0), benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_CopyReelSlotWithCp)
    ->Args ({ 8, 48000, 60 })
    ->Args ({ 8, 44100, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_WriteReelSlot)
    ->Args ({ 8, 48000, 60 })
    ->Args ({ 8, 44100, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_ReadReelSlot)
    ->Args ({ 8, 48000, 60 })
    ->Args ({ 8, 44100, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
