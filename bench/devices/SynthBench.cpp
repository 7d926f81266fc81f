#include "devices/MonoSynth.h"
#include "devices/PolySynth.h"

#include <benchmark/benchmark.h>

namespace
{
template <typename Synth>
void renderHeldNotes (benchmark::State& state, Synth& synth, int numNotes)
{
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    synth.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer notes;
    for (int i = 0; i < numNotes; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);

    buffer.clear();
    synth.processBlock (buffer, notes);
    const juce::MidiBuffer none;

    for (auto _ : state)
    {
        buffer.clear();
        synth.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: at least 50x real time on one core with the note held, LFO to pitch
// and noise in the mix.
void BM_MonoSynth (benchmark::State& state)
{
    MonoSynth synth;
    synth.settings.noiseLevel = 0.2f;
    synth.settings.lfoAmount = 0.3f;
    renderHeldNotes (state, synth, (int) state.range (0));
}

// Goal: at least 50x real time on one core with all ten voices sounding,
// poly-mod, sync, pulse-width LFO and noise in use. The fourth argument
// allows the AVX2 variant (1) or keeps to plain x86-64 vectors (0).
void BM_PolySynth (benchmark::State& state)
{
    PolySynth synth;
    synth.allowWideVectors (state.range (3) != 0);
    auto& s = synth.settings;
    s.noiseLevel = 0.2f;
    s.polyModOsc2ToOsc1 = 3.0f;
    s.polyModFilterEnvToOsc1 = 5.0f;
    s.polyModOsc2ToCutoff = 0.3f;
    s.polyModOsc2ToPulseWidth = 0.5f;
    s.osc1Wave = 1;
    s.sync = true;
    s.lfoAmount = 0.5f;
    s.lfoTarget = 2;
    renderHeldNotes (state, synth, (int) state.range (0));
}
} // namespace

BENCHMARK (BM_MonoSynth)->Args ({ 1, 48000, 256 })->UseRealTime();
BENCHMARK (BM_PolySynth)
    ->Args ({ 10, 48000, 256, 1 })
    ->Args ({ 10, 48000, 256, 0 })
    ->Args ({ 1, 48000, 256, 1 })
    ->UseRealTime();
