#include "devices/FiveBandEqualizer.h"
#include "devices/MultiModulator.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

// A scope of the file's own: its device rig meets other benchmark files' in a
// unity build.
namespace EqModulatorBenches
{

namespace
{
juce::AudioBuffer<float> makeNoise (int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    return buffer;
}

// A fresh input block each time, so that effects that add never run away on
// their own output (the copy is a small part of the time).
void refill (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& input)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, 0, input, ch, 0, buffer.getNumSamples());
}

/** A device prepared at the case's rate and block size, its input noise and
    the block it works on. */
template <typename Device>
struct DeviceRig
{
    DeviceRig (double sampleRate, int blockSize)
        : input (makeNoise (blockSize)), buffer (2, blockSize)
    {
        device.prepare (sampleRate, blockSize);
    }

    Device device;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
};

// Goal: at least 100x real time on one core with all five bands boosting or
// cutting. The third argument 1 changes every band's gain before every block,
// so each block remakes all the coefficients (a knob swept on every band).
void BM_FiveBandEqualizer (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto changeEveryBlock = state.range (2) != 0;

    auto& rig = caseRig<DeviceRig<FiveBandEqualizer>> (sampleRate, blockSize);
    const float frequencies[] = { 80.0f, 300.0f, 1200.0f, 5000.0f, 10000.0f };
    float gains[] = { 6.0f, -4.0f, 3.0f, -8.0f, 5.0f };
    const float qs[] = { 0.7f, 2.0f, 0.8f, 4.0f, 0.7f };
    auto step = 0.01f;

    for (auto _ : state)
    {
        if (changeEveryBlock)
        {
            for (auto& g : gains)
                g += step;
            step = -step;
        }
        refill (rig.buffer, rig.input);
        rig.device.setParameters (frequencies, gains, qs);
        rig.device.process (rig.buffer);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: at least 100x real time on one core in every mode at full amount, the
// LFO at its fastest.
void BM_MultiModulator (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    auto& rig = caseRig<DeviceRig<MultiModulator>> (sampleRate, blockSize);

    for (auto _ : state)
    {
        refill (rig.buffer, rig.input);
        rig.device.setParameters (mode, 1.0f, 1.0f, false, 120.0);
        rig.device.process (rig.buffer);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_FiveBandEqualizer)->Args ({ 48000, 256, 0 })->Args ({ 48000, 256, 1 })->UseRealTime();
BENCHMARK (BM_MultiModulator)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 48000 }, { 256 } })
    ->UseRealTime();
} // namespace EqModulatorBenches
