#include "engine/BrevoxaAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

// The whole engine callback on a stereo device.
void BM_EngineBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;

    juce::ScopedJuceInitialiser_GUI juce;
    BrevoxaAudioProcessor engine (
        { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") });
    engine.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    engine.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        engine.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_EngineBlock)->Arg (64)->Arg (256)->Arg (1024)->UseRealTime();
