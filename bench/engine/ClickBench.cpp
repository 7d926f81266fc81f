#include "engine/BrevoxaAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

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

// Rendering the click for the whole tape stalls the message thread (a tempo or
// subdivision change). Goal: an hour of tape in under a second.
void BM_RenderClickTrack (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    const auto rate = (double) state.range (1);

    juce::ScopedJuceInitialiser_GUI juce;
    ClickRig rig (1, seconds, rate, 256);
    rig.engine.setClickEnabled (true, 120.0, 4, 4, 2);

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

    juce::ScopedJuceInitialiser_GUI juce;
    ClickRig rig (tracks, 120.0, rate, blockSize);
    rig.engine.parameters.getParameter ("MIDI_CLOCK")->setValueNotifyingHost (1.0f);

    if (clickOn)
        rig.engine.setClickEnabled (true, 120.0, 4, 4, 2);

    rig.engine.setTransportState (BrevoxaAudioProcessor::playing);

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
