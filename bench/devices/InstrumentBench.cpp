#include "devices/RhythmMachine.h"
#include "devices/StageKeyboard.h"
#include "devices/TannerinSynth.h"
#include "support/CaseRig.h"
#include "support/RealtimeCounter.h"

#include <benchmark/benchmark.h>

namespace
{
/** The synth prepared with the gate open, both oscillators, vibrato and the
    filter envelope. */
struct TannerinRig
{
    TannerinRig (double sampleRate, int blockSize) : buffer (2, blockSize)
    {
        synth.prepare (sampleRate, blockSize);
        synth.osc1Wave = 1;
        synth.osc2Wave = 2;
        synth.lfoAmount = 0.5f;
        synth.filterEnvAmountHz = 3000.0f;
        synth.resonance = 0.7f;
        synth.gateOn();
    }

    TannerinSynth synth;
    juce::AudioBuffer<float> buffer;
};

// Goal: at least 50x real time on one core with the gate open, both
// oscillators, vibrato and the filter envelope running.
void BM_TannerinSynth (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    auto& rig = caseRig<TannerinRig> (sampleRate, blockSize);

    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.synth.processBlock (rig.buffer, {});
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    reportRealtime (state, blockSize, sampleRate);
}

/** The keyboard prepared as `model` with every voice held. */
struct StageKeyboardRig
{
    StageKeyboardRig (int model, double sampleRate, int blockSize) : buffer (2, blockSize)
    {
        keyboard.prepare (sampleRate, blockSize);
        keyboard.model = model;
        keyboard.tremoloDepth = 0.5f;
        keyboard.bass = 0.3f;
        keyboard.treble = -0.2f;

        juce::MidiBuffer chord;
        for (int i = 0; i < StageKeyboard::numVoices; ++i)
            chord.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), 0);

        keyboard.processBlock (buffer, chord);
    }

    StageKeyboard keyboard;
    juce::AudioBuffer<float> buffer;
};

// Goal: at least 50x real time on one core for every model with all 24 voices
// held.
void BM_StageKeyboard (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    auto& rig = caseRig<StageKeyboardRig> (model, sampleRate, blockSize);

    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.keyboard.processBlock (rig.buffer, {});
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    auto busy = 0;
    for (const auto& voice : rig.keyboard.getVoices())
        busy += voice.state != StageKeyboardVoice::idle ? 1 : 0;
    state.counters["voices"] = busy;
    reportRealtime (state, blockSize, sampleRate);
}

/** The machine at 240 BPM with every pad on every step: the synthesized
    voices, or ten pad samples of two seconds of noise (longer than a step, so
    every pad keeps playing). */
struct RhythmRig
{
    RhythmRig (bool useSamples, double sampleRate, int blockSize) : buffer (2, blockSize)
    {
        machine.prepare (sampleRate, blockSize);
        machine.tempoBpm = 240.0f;
        machine.playing = true;

        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tamberlo-bench-pad.wav");
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        if (useSamples)
            loaded = writeNoise (file, sampleRate);

        for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        {
            machine.setRow (pad, 0xffff);
            machine.padLength[(size_t) pad] = useSamples ? 0.5f : 1.0f;
            machine.padTune[(size_t) pad] = useSamples ? 0.3f * (float) pad : 0.0f;
            if (useSamples)
                loaded =
                    machine.loadPadSample (pad, file.getFullPathName(), formats).wasOk() && loaded;
        }

        file.deleteFile();

        for (auto note : { 36, 37, 38, 40, 41, 42, 46, 50, 56, 75 })
            allPads.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    }

    static bool writeNoise (const juce::File& file, double sampleRate)
    {
        juce::AudioBuffer<float> audio (1, (int) sampleRate * 2);
        juce::Random random (3);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, random.nextFloat() - 0.5f);

        file.deleteFile();
        juce::WavAudioFormat wav;
        auto* stream = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, sampleRate, 1, 16, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            return false;
        }

        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    RhythmMachine machine;
    juce::MidiBuffer allPads;
    juce::AudioBuffer<float> buffer;
    bool loaded = true;
};

// Goal: at least 50x real time on one core with all ten pads sounding: each
// struck by MIDI every block and by the sequencer on every sixteenth at
// 240 BPM; argument 0 plays the synthesized voices, 1 ten pad samples.
void BM_RhythmMachine (benchmark::State& state)
{
    const auto useSamples = state.range (0) != 0;
    const auto sampleRate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    auto& rig = caseRig<RhythmRig> (useSamples, sampleRate, blockSize);

    if (! rig.loaded)
    {
        state.SkipWithError ("cannot write or load the pad sample");
        return;
    }

    for (auto _ : state)
    {
        rig.buffer.clear();
        rig.machine.processBlock (rig.buffer, rig.allPads, 120.0, true, 0.0);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    reportRealtime (state, blockSize, sampleRate);
}
} // namespace

BENCHMARK (BM_TannerinSynth)->Args ({ 48000, 256 })->UseRealTime();
BENCHMARK (BM_StageKeyboard)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 48000 }, { 256 } })
    ->UseRealTime();
BENCHMARK (BM_RhythmMachine)->ArgsProduct ({ { 0, 1 }, { 48000 }, { 256 } })->UseRealTime();
