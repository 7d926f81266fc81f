#include "engine/BrevoxaAudioProcessor.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
/** A reel of `tracks` silent tracks of `seconds`, prepared on a stereo device. */
struct ClickRig
{
    ClickRig (int tracks, double seconds, double rate, int blockSize)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") }),
          buffer (2, blockSize)
    {
        auto* sfx = engine.parameters.getParameter ("DISABLE_SFX");
        sfx->setValueNotifyingHost (1.0f);
        engine.createTapeTracks (tracks);

        for (int t = 0; t < tracks; ++t)
            engine.getTapeTrack (t)->prepare (rate, seconds);

        engine.setPlayConfigDetails (2, 2, rate, blockSize);
        engine.prepareToPlay (rate, blockSize);
        midi.ensureSize (4096);
    }

    BrevoxaAudioProcessor engine;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** One track of `seconds` with the click on at 120 BPM in 4/4, sixteenths. */
struct RenderClickRig : ClickRig
{
    RenderClickRig (double seconds, double rate) : ClickRig (1, seconds, rate, 256)
    {
        engine.setClickEnabled (true, 120.0, 4, 4, 2);
    }
};

/** Two minutes of reel, rolling with MIDI clock out, the click on or off. */
struct PlayClickRig : ClickRig
{
    PlayClickRig (int tracks, double rate, int blockSize, bool withClick)
        : ClickRig (tracks, 120.0, rate, blockSize), clickOn (withClick)
    {
        engine.parameters.getParameter ("MIDI_CLOCK")->setValueNotifyingHost (1.0f);

        if (clickOn)
            engine.setClickEnabled (true, 120.0, 4, 4, 2);

        engine.setTransportState (BrevoxaAudioProcessor::playing);
    }

    /** The tapes back at their start, the click track with them (turning the
        click on again places it with track 1), so that each trial plays the
        same stretch of the reel however many trials ran before. */
    void startFromTop()
    {
        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
            engine.getTapeTrack (t)->setPositionSeconds (0.0);

        if (clickOn)
            engine.setClickEnabled (true, 120.0, 4, 4, 2);
    }

    const bool clickOn;
};

// Rendering the click for the whole tape stalls the message thread (a tempo or
// subdivision change). Goal: an hour of tape in under a second.
void BM_RenderClickTrack (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    const auto rate = (double) state.range (1);

    auto& rig = caseRig<RenderClickRig> (seconds, rate);

    for (auto _ : state)
    {
        rig.engine.renderClickTrack (120.0, 4, 4, 2);
        benchmark::DoNotOptimize (rig.engine.getClickTrack());
    }

    state.counters["x_realtime"] =
        benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The callback with the click on, rolling, with MIDI clock; against the same
// reel with the click off. Goal: the click costs no more than one more track.
void BM_PlayWithClick (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto clickOn = state.range (3) != 0;

    auto& rig = caseRig<PlayClickRig> (tracks, rate, blockSize, clickOn);
    rig.startFromTop();

    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.midi.clear();
        rig.engine.processBlock (rig.buffer, rig.midi);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_RenderClickTrack)
    ->Args ({ 3600, 48000 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (BM_PlayWithClick)
    ->Args ({ 8, 48000, 256, 0 })
    ->Args ({ 8, 48000, 256, 1 })
    ->Args ({ 9, 48000, 256, 0 })
    ->UseRealTime();
