#include "devices/FetCompressor.h"
#include "devices/LineAmp.h"
#include "devices/OptoCompressor.h"

#include <benchmark/benchmark.h>

namespace
{
void reportRealtime (benchmark::State& state, int blockSize, double sampleRate)
{
    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Loud seeded stereo noise, copied into the work buffer before every block so
// that each block sees the same level; the copy is part of the timed work.
struct Rig
{
    Rig (int blockSize) : source (2, blockSize), work (2, blockSize)
    {
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    }

    juce::AudioBuffer<float>& next()
    {
        for (int c = 0; c < 2; ++c)
            work.copyFrom (c, 0, source, c, 0, source.getNumSamples());
        return work;
    }

    juce::AudioBuffer<float> source, work;
};

// Goal: at least 100x real time on one core in limit mode at full reduction
// and full gain, so that the detector is reducing on every sample.
void BM_OptoCompressor (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    OptoCompressor opto;
    opto.prepare (sampleRate, blockSize);
    Rig rig (blockSize);

    for (auto _ : state)
    {
        opto.setParameters (100.0f, 100.0f, true);
        auto& buffer = rig.next();
        opto.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state, blockSize, sampleRate);
}
BENCHMARK (BM_OptoCompressor)->Args ({ 48000, 256 })->UseRealTime();

// Goal: at least 100x real time on one core at ratio "ALL" with +24 dB in,
// the fastest attack and a gliding output gain.
void BM_FetCompressor (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    FetCompressor fet;
    fet.prepare (sampleRate, blockSize);
    Rig rig (blockSize);
    auto flip = false;

    for (auto _ : state)
    {
        fet.setParameters (24.0f, (flip = ! flip) ? -6.0f : 6.0f, 0.02f, 50.0f, 4);
        auto& buffer = rig.next();
        fet.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state, blockSize, sampleRate);
}
BENCHMARK (BM_FetCompressor)->Args ({ 48000, 256 })->UseRealTime();

// Goal: at least 100x real time on one core with the gain gliding every block.
void BM_LineAmp (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    LineAmp amp;
    amp.prepare (sampleRate, blockSize);
    Rig rig (blockSize);
    auto flip = false;

    for (auto _ : state)
    {
        amp.setGainDecibels ((flip = ! flip) ? -6.0f : 6.0f);
        auto& buffer = rig.next();
        amp.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state, blockSize, sampleRate);
}
BENCHMARK (BM_LineAmp)->Args ({ 48000, 256 })->UseRealTime();
} // namespace
