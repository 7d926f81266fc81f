#pragma once

#include "SynthBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** The slide instrument: one continuous, gliding pitch set by the slide control,
    and a gate opened by MIDI notes or the panel. Two oscillators feed a ladder
    filter; a delayed, fading-in LFO gives vibrato.

    Settings are atomics: the panel writes them on the message thread and the
    render reads each once per block, clamped to its range. */
class TannerinSynth
{
public:
    TannerinSynth();

    //==========================================================================
    // Settings (message thread writes, audio thread reads once per block).
    std::atomic<float> volume{ 1.0f };            // 0..1
    std::atomic<float> slidePitch{ 60.0f };       // note number, 36..84
    std::atomic<int> octave{ 1 };                 // -3..3
    std::atomic<int> osc1Wave{ 0 };               // 0 sine, 1 saw, 2 square
    std::atomic<int> osc2Wave{ 0 };               // as osc 1
    std::atomic<float> osc1Level{ 1.0f };         // 0..1
    std::atomic<float> osc2Level{ 0.3f };         // 0..1
    std::atomic<float> osc2Interval{ 12.0f };     // semitones, -24..24
    std::atomic<float> osc2FineCents{ 0.0f };     // -100..100
    std::atomic<bool> gateLatch{ false };         // MIDI and the pedal leave the gate alone
    std::atomic<int> filterMode{ 0 };             // 0 low-pass, 1 high-pass, 2 band-pass
    std::atomic<float> cutoffHz{ 2000.0f };       // 20..20000
    std::atomic<float> resonance{ 0.1f };         // 0..0.95
    std::atomic<float> filterEnvAmountHz{ 0.0f }; // 0..10000
    std::atomic<float> filterAttackMs{ 5.0f }, filterDecayMs{ 500.0f }, filterSustain{ 1.0f },
        filterReleaseMs{ 500.0f };
    std::atomic<float> ampAttackMs{ 407.0f }, ampDecayMs{ 500.0f }, ampSustain{ 1.0f },
        ampReleaseMs{ 1100.0f };
    std::atomic<float> lfoRateHz{ 6.0f };   // 1..20
    std::atomic<float> lfoAmount{ 0.0f };   // 0..2
    std::atomic<float> lfoDelayMs{ 0.0f };  // 0..2000
    std::atomic<float> lfoAttackMs{ 0.0f }; // 0..2000
    std::atomic<bool> lights{ true };       // the panel's touch strip only

    static constexpr float portamentoMs = 20.0f;

    //==========================================================================
    /** Message thread, with the audio thread stopped. Sizes everything and
        clears the performance state. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Message thread, with the audio thread stopped. Gate closed, envelopes
        idle, keys, ladder and phases cleared; current frequency 440 Hz. */
    void reset() noexcept;

    /** Reads the block's MIDI, then adds the rendered block to channels 0 and 1.
        Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** Opens the gate and restarts both envelopes and the LFO delay, at the
        start of the next block, so it is safe while the audio thread renders.
        Message thread. */
    void gateOn() noexcept;

    /** Releases both envelopes and closes the gate, at the next block. Message thread. */
    void gateOff() noexcept;

    /** Whether the gate is open (as of the last rendered block). Any thread. */
    bool isGateOpen() const noexcept { return gate.load (std::memory_order_relaxed); }

    /** Writes every setting as the attributes of a preset or rack element.
        Message thread. */
    void writeState (juce::XmlElement& element) const;

    /** Reads the attributes written by writeState; a missing attribute gives
        the construction default. Message thread. */
    void readState (const juce::XmlElement& element);

    //==========================================================================
    // The instrument side of SynthBlocks::readMidi. Audio thread.
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void setModWheel (float value) noexcept { modWheel = value; }
    void setPitchBend (float semitones) noexcept { bendSemitones = semitones; }
    void setSustain (bool on) noexcept;
    void allNotesOff() noexcept;

private:
    void openGate() noexcept;
    void closeGate() noexcept;
    void applyPanelEvents() noexcept;

    double sampleRate = 44100.0;

    bool sustain = false;
    float bendSemitones = 0.0f, modWheel = 0.0f;
    int heldKeys = 0;
    std::atomic<bool> gate{ false };
    int lfoCounter = 0;
    juce::ADSR ampEnvelope, filterEnvelope;
    float currentFrequency = 440.0f, smoothedCutoff = 2000.0f;
    float phase1 = 0.0f, phase2 = 0.0f, lfoPhase = 0.0f;
    SynthBlocks::LadderFilter ladder;

    // Gate presses from the panel: the wanted state and a count of presses,
    // so the render applies the latest one at its next block (a press never
    // gets lost while the device is stopped).
    std::atomic<bool> panelGateWanted{ false };
    std::atomic<std::uint32_t> panelPresses{ 0 };
    std::uint32_t panelPressesApplied = 0;
};
