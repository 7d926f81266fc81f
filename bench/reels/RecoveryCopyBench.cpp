#include "engine/BrevoxaAudioProcessor.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
/** Bytes this process has handed to write calls so far (/proc/self/io "wchar"). */
juce::int64 bytesWritten()
{
    std::ifstream io ("/proc/self/io");
    std::string line;

    while (std::getline (io, line))
        if (line.rfind ("wchar:", 0) == 0)
            return std::stoll (line.substr (6));

    return 0;
}

/** An engine holding a reel recorded to its end on every track, named and
    with its recovery copy written once. */
struct RecoveryRig
{
    RecoveryRig (int count, double rate, double seconds)
        : engine ({ benchFolder ("tamberlo-bench-appdata"), library }, EngineStartup{})
    {
        engine.createTapeTracks (count);

        for (int t = 0; t < count; ++t)
        {
            auto& track = *engine.getTapeTrack (t);
            track.prepare (rate, seconds);
            auto& tape = track.getTapeBuffer();
            juce::FloatVectorOperations::fill (tape.getWritePointer (0), 0.01f * (float) (t + 1),
                                               tape.getNumSamples());
            track.setRecordedExtent (tape.getNumSamples());
            track.setDirty (true);
        }

        engine.setPlayConfigDetails (0, 2, rate, 512);
        engine.prepareToPlay (rate, 512);
        engine.setCurrentReelName ("Bench");
        engine.saveReel (BrevoxaAudioProcessor::recoverySlot);
    }

    ~RecoveryRig() { library.deleteRecursively(); }

    const juce::File library = benchFolder ("tamberlo-bench-recovery");
    BrevoxaAudioProcessor engine;
};
} // namespace

// The auto-saver's recovery copy, written every minute while a reel has
// unsaved changes: of a reel whose audio and lanes are unchanged since the
// last copy (changed 0), or with every track changed (changed 1):
// tracks/recorded seconds/rate/changed.
// Goal: the unchanged copy rewrites no track or automation file: under 5 MB
// written (bytes_written) and under 5% of the time of the copy with every
// track changed, in the same run.
void BM_RecoveryCopy (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto seconds = (double) state.range (1);
    const auto rate = (double) state.range (2);
    const auto changed = state.range (3) != 0;

    auto& rig = caseRig<RecoveryRig> (count, rate, seconds);
    juce::int64 bytes = 0;

    for (auto _ : state)
    {
        if (changed)
        {
            state.PauseTiming();

            for (int t = 0; t < count; ++t)
                rig.engine.getTapeTrack (t)->noteChanged();

            state.ResumeTiming();
        }

        const auto before = bytesWritten();
        const auto r = rig.engine.saveReel (BrevoxaAudioProcessor::recoverySlot);
        bytes += bytesWritten() - before;
        benchmark::DoNotOptimize (r.wasOk());
    }

    state.counters["bytes_written"] =
        benchmark::Counter ((double) bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_RecoveryCopy)
    ->Args ({ 8, 600, 44100, 0 })
    ->Args ({ 8, 600, 44100, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
