#include "engine/tape/TapeTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

namespace
{
// The drive advanced one sample at a time, as the audio callback does, with wow,
// flutter, age and the lock all working. No goal yet: it runs once per sample
// for the whole machine, so its figure bounds the callback's.
void BM_TapeTransportTick (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int blockSize = 256;

    juce::ScopedNoDenormals noDenormals;
    TapeTransport transport;
    transport.prepare (sampleRate);
    transport.setTargetSpeed (1.0);

    TapeTransport::Controls controls;
    controls.age = 0.5f;
    controls.wowAmount = 0.5f;
    controls.flutterAmount = 0.4f;
    controls.brakeInput = 0.1f;
    controls.drift = 0.2f;
    controls.syncLock = true;

    double sum = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            transport.tick (controls);
            sum += transport.getSpeed() + transport.getFlutterOffset();
        }
        benchmark::DoNotOptimize (sum);
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_TapeTransportTick)->Arg (48000)->UseRealTime();
