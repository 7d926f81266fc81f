#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"
#include "support/PeakMemory.h"
#include "support/RealtimeCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int renderBlock = 512;

/** A reel of `tracks` tracks of `seconds` (plus the pre-roll's room) of tones
    at `rate`, every track on TAPE and sending into the built-in reverb and
    echo, on a stereo device prepared for blocks of `blockSize`. */
struct MixRig
{
    MixRig (int tracks, double seconds, double rate, int blockSize)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") })
    {
        set ("DISABLE_SFX", 1.0f);
        set ("AUX1_RETURN", 0.8f);
        set ("AUX2_RETURN", 0.8f);
        engine.createTapeTracks (tracks);

        for (int t = 0; t < tracks; ++t)
        {
            const auto n = juce::String (t + 1);
            set ("MON_" + n, 1.0f);
            set ("PAN_" + n, (float) (t % 3) * 0.5f - 0.5f);
            set ("AUX1_" + n, 0.3f);
            set ("AUX2_" + n, 0.2f);

            auto& track = *engine.getTapeTrack (t);
            track.prepare (rate, seconds + 2.0);
            auto* tape = track.getTapeBuffer().getWritePointer (0);
            const auto step = juce::MathConstants<double>::twoPi * (220.0 + 110.0 * t) / rate;

            for (int i = 0; i < track.getTapeBuffer().getNumSamples(); ++i)
                tape[i] = 0.2f * (float) std::sin (step * i);

            tapeBytes += (juce::int64) track.getTapeBuffer().getNumSamples() * 4;
        }

        engine.setPlayConfigDetails (2, 2, rate, blockSize);
        engine.prepareToPlay (rate, blockSize);
        // The tapes' pages are mapped before anything is timed: the pass that
        // maps them would otherwise share the core with the first case run.
        TapePages::waitUntilTouched();
    }

    void set (const juce::String& id, float value)
    {
        auto* p = engine.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    BrevoxaAudioProcessor engine;
    juce::int64 tapeBytes = 0;
};

juce::File mixScratch (const juce::String& name)
{
    const auto folder = benchFolder ("tamberlo-bench-mixdown");
    folder.createDirectory();
    return folder.getChildFile (name);
}
} // namespace

// Goal: at least BM_LiveSameReel's x_realtime, and at least 60x real time (600 s
// of 8 tracks in 10 s); peak memory within the reel's tapes plus 64 MB
// (peak_over_tapes under 64 MB). Run the pair in one go, on the whole
// machine as a user's render runs (the file is written on a thread beside it):
// tamberlo_bench --benchmark_filter='OfflineMixdown|LiveSameReel'
void BM_OfflineMixdown (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto seconds = (double) state.range (1), rate = (double) state.range (2);
    auto& rig = caseRig<MixRig> (tracks, seconds, rate, renderBlock);
    const auto file = mixScratch ("mix.wav");
    const auto before = PeakMemory::statusBytes ("VmRSS:");
    PeakMemory::reset();

    for (auto _ : state)
    {
        const auto result = rig.engine.renderOfflineMixdown (file, 0.0, seconds, {}, {}, false);

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    reportRealtimeSeconds (state, seconds);
    state.counters["peak_over_tapes"] =
        benchmark::Counter ((double) (PeakMemory::statusBytes ("VmHWM:") - before),
                            benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    file.deleteFile();
}
BENCHMARK (BM_OfflineMixdown)
    ->Args ({ 8, 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);

// Baseline: the callback over the same reel and stretch, at speed, in blocks of 512.
void BM_LiveSameReel (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto seconds = (double) state.range (1), rate = (double) state.range (2);
    auto& rig = caseRig<MixRig> (tracks, seconds, rate, renderBlock);
    juce::AudioBuffer<float> buffer (2, renderBlock);
    juce::MidiBuffer midi;
    const auto blocks = (int) (seconds * rate / renderBlock);

    for (auto _ : state)
    {
        rig.engine.placeTapeAt (0.0);
        rig.engine.setTransportState (BrevoxaAudioProcessor::playing);

        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            rig.engine.processBlock (buffer, midi);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        rig.engine.setTransportState (BrevoxaAudioProcessor::stopped);
    }

    reportRealtimeSeconds (state, seconds);
}
BENCHMARK (BM_LiveSameReel)
    ->Args ({ 8, 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);

// Goal: within BM_OfflineMixdown's time plus 3x BM_WriteSameBytes (the stems'
// 24-bit files through a plain buffered stream). Run the three in one go.
void BM_StemExport (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto seconds = (double) state.range (1), rate = (double) state.range (2);
    auto& rig = caseRig<MixRig> (tracks, seconds, rate, renderBlock);
    const auto folder = mixScratch ("stems");
    juce::Array<int> list;

    for (int t = 0; t < tracks; ++t)
        list.add (t);

    for (auto _ : state)
    {
        const auto result = rig.engine.renderStems (folder, 0.0, seconds, {}, list, true, true);

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    reportRealtimeSeconds (state, seconds);
    folder.deleteRecursively();
}
BENCHMARK (BM_StemExport)
    ->Args ({ 8, 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);

// Baseline: files of the stems' sizes (a stereo 24-bit file per track and per
// return) written through a plain buffered stream, in the render's blocks, and
// synced to the disk as the render's are.
void BM_WriteSameBytes (benchmark::State& state)
{
    const auto files = (int) state.range (0) + 2;
    const auto seconds = (double) state.range (1), rate = (double) state.range (2);
    const auto blockBytes = renderBlock * 2 * 3;
    const auto blocks = (juce::int64) (seconds * rate) / renderBlock;
    juce::HeapBlock<char> block ((size_t) blockBytes, true);

    for (auto _ : state)
    {
        for (int f = 0; f < files; ++f)
        {
            const auto file = mixScratch ("plain" + juce::String (f) + ".raw");
            file.deleteFile();
            juce::FileOutputStream out (file, 16384);

            for (juce::int64 b = 0; b < blocks; ++b)
                out.write (block.get(), (size_t) blockBytes);

            // On the disk before it counts as written, as a render's file is
            // before it replaces the old one.
            out.flush();
        }
    }

    for (int f = 0; f < files; ++f)
        mixScratch ("plain" + juce::String (f) + ".raw").deleteFile();

    reportRealtimeSeconds (state, seconds);
}
BENCHMARK (BM_WriteSameBytes)
    ->Args ({ 8, 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);

// The engine's callback on a stereo device without a reel, without (0) and with
// (1) a live bounce running. Goal: with within 1.05x of without; run both in one go.
void BM_EngineBlockWithBounce (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto bouncing = state.range (1) != 0;
    constexpr double rate = 48000.0;
    auto& rig = caseRig<MixRig> (0, 1.0, rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto file = mixScratch ("live.wav");

    if (bouncing)
        rig.engine.startLiveBounce (file);

    for (auto _ : state)
    {
        rig.engine.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    rig.engine.stopLiveBounce();
    file.deleteFile();
    reportRealtime (state, blockSize, rate);
}
BENCHMARK (BM_EngineBlockWithBounce)->Args ({ 256, 0 })->Args ({ 256, 1 })->UseRealTime();

// Goal: `seconds` of 128-sample blocks pushed at 4x real time drop nothing
// (dropped_samples 0).
void BM_LiveBounceAtFourTimesRealTime (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    auto& rig = caseRig<MixRig> (2, 10.0, rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto file = mixScratch ("paced.wav");
    const auto blocks = (juce::int64) (seconds * rate / blockSize);
    const auto blockMs = blockSize / rate * 1000.0 / 4.0;
    juce::int64 dropped = 0;

    for (auto _ : state)
    {
        rig.engine.startLiveBounce (file);
        auto due = juce::Time::getMillisecondCounterHiRes();

        for (juce::int64 b = 0; b < blocks; ++b)
        {
            rig.engine.processBlock (buffer, midi);
            due += blockMs;

            while (juce::Time::getMillisecondCounterHiRes() < due)
                juce::Thread::yield();
        }

        dropped += rig.engine.stopLiveBounce().droppedSamples;
    }

    file.deleteFile();
    state.counters["dropped_samples"] = (double) dropped;
    reportRealtimeSeconds (state, seconds);
}
BENCHMARK (BM_LiveBounceAtFourTimesRealTime)
    ->Arg (600)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);
