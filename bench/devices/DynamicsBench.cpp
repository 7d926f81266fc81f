#include "devices/FetCompressor.h"
#include "devices/LineAmp.h"
#include "devices/OptoCompressor.h"
#include "support/CaseRig.h"
#include "support/RealtimeCounter.h"

#include <benchmark/benchmark.h>

// A scope of the file's own: its device rig meets other benchmark files' in a
// unity build.
namespace DynamicsBenches
{

namespace
{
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

/** A device prepared at the case's rate and block size, with its noise. */
template <typename Device>
struct DeviceRig
{
    DeviceRig (double sampleRate, int blockSize) : noise (blockSize)
    {
        device.prepare (sampleRate, blockSize);
    }

    Device device;
    Rig noise;
};

// Goal: at least 100x real time on one core in limit mode at full reduction
// and full gain, so that the detector is reducing on every sample.
void BM_OptoCompressor (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    auto& rig = caseRig<DeviceRig<OptoCompressor>> (sampleRate, blockSize);

    for (auto _ : state)
    {
        rig.device.setParameters (100.0f, 100.0f, true);
        auto& buffer = rig.noise.next();
        rig.device.process (buffer);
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
    auto& rig = caseRig<DeviceRig<FetCompressor>> (sampleRate, blockSize);
    auto flip = false;

    for (auto _ : state)
    {
        rig.device.setParameters (24.0f, (flip = ! flip) ? -6.0f : 6.0f, 0.02f, 50.0f, 4);
        auto& buffer = rig.noise.next();
        rig.device.process (buffer);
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
    auto& rig = caseRig<DeviceRig<LineAmp>> (sampleRate, blockSize);
    auto flip = false;

    for (auto _ : state)
    {
        rig.device.setGainDecibels ((flip = ! flip) ? -6.0f : 6.0f);
        auto& buffer = rig.noise.next();
        rig.device.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state, blockSize, sampleRate);
}
BENCHMARK (BM_LineAmp)->Args ({ 48000, 256 })->UseRealTime();
} // namespace
} // namespace DynamicsBenches
