#include "devices/AnalogReverb.h"
#include "devices/TapeEcho.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

// A scope of the file's own: its device rig meets other benchmark files' in a
// unity build.
namespace ReverbEchoBenches
{

namespace
{
/** A stereo block of seeded noise, refilled from a longer stretch so that
    every block differs. */
struct NoiseSource
{
    NoiseSource (int blockSize) : block (2, blockSize), source (2, blockSize * 64)
    {
        juce::Random random (1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, random.nextFloat() - 0.5f);
    }

    juce::AudioBuffer<float>& next() noexcept
    {
        const auto n = block.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, n);
        offset = (offset + n) % source.getNumSamples();
        return block;
    }

    juce::AudioBuffer<float> block, source;
    int offset = 0;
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
    NoiseSource noise;
};

// Goal: at least 100x real time on one core for every type at its heaviest
// (full decay, no damping, half mix), parameters set every block as the
// engine does. Args: type, rate, block size.
void BM_AnalogReverb (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    auto& rig = caseRig<DeviceRig<AnalogReverb>> (sampleRate, blockSize);

    for (auto _ : state)
    {
        auto& buffer = rig.noise.next();
        rig.device.setParameters (type, 1.0f, 0.0f, 0.5f, 0.2f);
        rig.device.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: at least 100x real time on one core with old tape (both wow terms and
// the tone loss), feedback above unity and tempo sync. Args: age, rate, block size.
void BM_TapeEcho (benchmark::State& state)
{
    const auto age = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    auto& rig = caseRig<DeviceRig<TapeEcho>> (sampleRate, blockSize);

    for (auto _ : state)
    {
        auto& buffer = rig.noise.next();
        rig.device.setParameters (400.0f, 1.2f, age, 0.5f, 0.2f, true, 120.0, 2.0f);
        rig.device.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_AnalogReverb)
    ->Args ({ AnalogReverb::spring, 48000, 256 })
    ->Args ({ AnalogReverb::plate, 48000, 256 })
    ->Args ({ AnalogReverb::hall, 48000, 256 })
    ->Args ({ AnalogReverb::dream, 48000, 256 })
    ->Args ({ AnalogReverb::spring, 96000, 256 })
    ->UseRealTime();
BENCHMARK (BM_TapeEcho)
    ->Args ({ TapeEcho::clean, 48000, 256 })
    ->Args ({ TapeEcho::old, 48000, 256 })
    ->UseRealTime();
} // namespace ReverbEchoBenches
