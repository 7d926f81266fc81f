#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
/** A new engine prepared on a stereo device. */
struct BlockRig
{
    BlockRig (double sampleRate, int blockSize)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") }),
          buffer (2, blockSize)
    {
        engine.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        engine.prepareToPlay (sampleRate, blockSize);
    }

    BrevoxaAudioProcessor engine;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The whole engine callback on a stereo device.
void BM_EngineBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;
    auto& rig = caseRig<BlockRig> (sampleRate, blockSize);

    for (auto _ : state)
    {
        rig.engine.processBlock (rig.buffer, rig.midi);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

/** What the tracks of a TrackRig do. */
enum class Tracks
{
    play,
    record,
    stand // the tape stands over the tone, every input silent
};

/** For the rig's key (see caseRig). */
std::ostream& operator<< (std::ostream& out, Tracks what)
{
    return out << (int) what;
}

// A reel of `tracks` tracks on a stereo device, every track playing its tape
// through TAPE monitoring, recording its input, or standing still.
struct TrackRig
{
    TrackRig (int tracks, double rate, int blockSize, Tracks what)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") }),
          buffer (2, blockSize)
    {
        auto set = [this] (const juce::String& id, float value)
        {
            auto* p = engine.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };

        set ("TAPE_LENGTH", 0.0f);
        set ("DISABLE_SFX", 1.0f);
        engine.createTapeTracks (tracks);

        const auto record = what == Tracks::record;

        for (int t = 0; t < tracks; ++t)
        {
            set ("MON_" + juce::String (t + 1), record ? 0.0f : 1.0f);
            set ("PAN_" + juce::String (t + 1), (float) (t % 3) * 0.5f - 0.5f);
            engine.getConsole().inputSource[(size_t) t] = what == Tracks::stand ? -1 : t % 2;
        }

        engine.setPlayConfigDetails (2, 2, rate, blockSize);
        engine.prepareToPlay (rate, blockSize);

        // Two minutes of a tone on every tape, so that playback has work to do.
        for (int t = 0; t < tracks; ++t)
        {
            auto* track = engine.getTapeTrack (t);
            auto* tape = track->getTapeBuffer().getWritePointer (0);
            const auto n =
                juce::jmin (track->getTapeBuffer().getNumSamples(), (int) (rate * 120.0));

            for (int i = 0; i < n; ++i)
                tape[i] = 0.3f * std::sin (0.05f * (float) (i % 12566) + (float) t);

            track->setRecordedExtent (n - 1);

            if (record)
                track->setArmed (true);
        }

        if (what != Tracks::stand)
            engine.setTransportState (record ? BrevoxaAudioProcessor::recording
                                             : BrevoxaAudioProcessor::playing);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.push_back (0.25f * std::sin (0.03f * (float) i + (float) ch));
    }

    /** Every tape back at its start, as a new rig starts, so that each trial
        plays the same stretch of tone however many trials ran before. The
        engine's own loop wrap moves the tracks the same way. */
    void startFromTop()
    {
        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
            engine.getTapeTrack (t)->setPositionSeconds (0.0);
    }

    /** The heads stand a minute into the tone, where they have stood for ten
        seconds: the tape model's filters have rung out. */
    void standInTheTone()
    {
        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
            engine.getTapeTrack (t)->setPositionSeconds (60.0);

        input.assign (input.size(), 0.0f);
        const auto blocks = (int) (10.0 * engine.getSampleRate() / buffer.getNumSamples());

        for (int b = 0; b < blocks; ++b)
            processBlock();
    }

    void processBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + ch * buffer.getNumSamples(),
                             buffer.getNumSamples());

        midi.clear();
        engine.processBlock (buffer, midi);
    }

    BrevoxaAudioProcessor engine;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> input;
};

void runTracks (benchmark::State& state, Tracks what)
{
    const auto tracks = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    auto& rig = caseRig<TrackRig> (tracks, rate, blockSize, what);

    if (what == Tracks::stand)
        rig.standInTheTone();
    else
        rig.startFromTop();

    for (auto _ : state)
    {
        rig.processBlock();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: at least 40 times real time on one core while 24 tracks play.
void BM_EnginePlayTracks (benchmark::State& state)
{
    runTracks (state, Tracks::play);
}

// 24 tracks recording their inputs while monitoring them.
void BM_EngineRecordTracks (benchmark::State& state)
{
    runTracks (state, Tracks::record);
}

// The machine stopped over music, nothing at its inputs: the tape model stands.
// Goal: at least ten times the real-time factor of the same tracks playing.
void BM_EngineStoppedTracks (benchmark::State& state)
{
    runTracks (state, Tracks::stand);
}
juce::int64 residentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stoll (line.substr (6)) * 1024;

    return 0;
}

// A new engine's first preparation: eight tapes of the default ten minutes
// at 48 kHz on a stereo device, timed until prepareToPlay returns.
// Goals: under 50 ms, and under 100 MB more resident memory when it returns
// (added_bytes: the largest growth of the resident size over prepareToPlay,
// read before the background pass that then maps the tapes in may start;
// mapped_ms: the mean time that pass takes after it).
void BM_EngineFirstPrepare (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto appData = benchFolder ("tamberlo-bench-appdata");
    const auto library = benchFolder ("tamberlo-bench-library");
    juce::int64 added = 0;
    double mappedMs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto engine = std::make_unique<BrevoxaAudioProcessor> (EngineFolders{ appData, library },
                                                               EngineStartup{});
        engine->setPlayConfigDetails (2, 2, sampleRate, 512);
        auto hold = std::make_unique<TapePages::PassHold>();
        const auto before = residentBytes();
        state.ResumeTiming();

        engine->prepareToPlay (sampleRate, 512);

        state.PauseTiming();
        added = juce::jmax (added, residentBytes() - before);

        if (engine->getNumTapeTracks() != 8)
            state.SkipWithError ("the engine has no eight tracks");

        // The pass maps the tapes in; the next engine starts from a quiet machine.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        hold.reset();
        TapePages::waitUntilTouched();
        mappedMs += juce::Time::getMillisecondCounterHiRes() - start;
        engine.reset();
        state.ResumeTiming();
    }

    state.counters["added_bytes"] = (double) added;
    state.counters["mapped_ms"] =
        mappedMs / (double) std::max<benchmark::IterationCount> (1, state.iterations());
}
} // namespace

BENCHMARK (BM_EngineFirstPrepare)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_EngineBlock)->Arg (64)->Arg (256)->Arg (1024)->UseRealTime();
BENCHMARK (BM_EnginePlayTracks)
    ->Args ({ 1, 48000, 256 })
    ->Args ({ 8, 48000, 256 })
    ->Args ({ 24, 48000, 64 })
    ->Args ({ 24, 48000, 256 })
    ->Args ({ 24, 48000, 1024 })
    ->UseRealTime();
BENCHMARK (BM_EngineStoppedTracks)
    ->Args ({ 8, 48000, 256 })
    ->Args ({ 24, 48000, 256 })
    ->UseRealTime();
BENCHMARK (BM_EngineRecordTracks)
    ->Args ({ 24, 48000, 64 })
    ->Args ({ 24, 48000, 256 })
    ->Args ({ 24, 48000, 1024 })
    ->UseRealTime();
