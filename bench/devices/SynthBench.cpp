#include "devices/MonoSynth.h"
#include "devices/PolySynth.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
/** Prepares `synth` and holds `numNotes` notes through its first block. */
template <typename Synth>
void holdNotes (Synth& synth, juce::AudioBuffer<float>& buffer, int numNotes, double sampleRate,
                int blockSize)
{
    synth.prepare (sampleRate, blockSize);

    juce::MidiBuffer notes;
    for (int i = 0; i < numNotes; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * i, (juce::uint8) 100), 0);

    buffer.clear();
    synth.processBlock (buffer, notes);
}

struct MonoSynthRig
{
    MonoSynthRig (int numNotes, double sampleRate, int blockSize) : buffer (2, blockSize)
    {
        synth.settings.noiseLevel = 0.2f;
        synth.settings.lfoAmount = 0.3f;
        holdNotes (synth, buffer, numNotes, sampleRate, blockSize);
    }

    MonoSynth synth;
    juce::AudioBuffer<float> buffer;
};

struct PolySynthRig
{
    PolySynthRig (int numNotes, double sampleRate, int blockSize, bool wideVectors)
        : buffer (2, blockSize)
    {
        synth.allowWideVectors (wideVectors);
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
        holdNotes (synth, buffer, numNotes, sampleRate, blockSize);
    }

    PolySynth synth;
    juce::AudioBuffer<float> buffer;
};

template <typename Rig>
void renderHeldNotes (benchmark::State& state, Rig& rig)
{
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    const juce::MidiBuffer none;

    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.synth.processBlock (rig.buffer, none);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: at least 50x real time on one core with the note held, LFO to pitch
// and noise in the mix.
void BM_MonoSynth (benchmark::State& state)
{
    renderHeldNotes (state, caseRig<MonoSynthRig> ((int) state.range (0), (double) state.range (1),
                                                   (int) state.range (2)));
}

// Goal: at least 50x real time on one core with all ten voices sounding,
// poly-mod, sync, pulse-width LFO and noise in use. The fourth argument
// allows the AVX2 variant (1) or keeps to plain x86-64 vectors (0).
void BM_PolySynth (benchmark::State& state)
{
    renderHeldNotes (state, caseRig<PolySynthRig> ((int) state.range (0), (double) state.range (1),
                                                   (int) state.range (2), state.range (3) != 0));
}
} // namespace

BENCHMARK (BM_MonoSynth)->Args ({ 1, 48000, 256 })->UseRealTime();
BENCHMARK (BM_PolySynth)
    ->Args ({ 10, 48000, 256, 1 })
    ->Args ({ 10, 48000, 256, 0 })
    ->Args ({ 1, 48000, 256, 1 })
    ->UseRealTime();
