#pragma once

#include "devices/SynthBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Built-in instrument type 1: a one-voice subtractive synthesizer with two
    oscillators and noise, a resonant ladder low-pass, filter and amplitude
    envelopes, an LFO to pitch or cutoff and legato glide over a stack of held
    notes (last-note priority).

    The slot, the panel, learned controllers and the rack state write
    `settings` directly; each is a relaxed atomic that the render reads once
    per block. Values are stored unchecked and made safe where the render
    reads them. */
class MonoSynth
{
public:
    /** The user's settings, the shared ones first. Defaults are the
        construction defaults. Any thread. */
    struct Settings : SynthBlocks::SubtractiveSettings
    {
        SynthBlocks::Setting<int> octave{ 0 };         // -3..3
        SynthBlocks::Setting<float> tuneCents{ 0.0f }; // -100..100
        SynthBlocks::Setting<int> osc1Wave{ 0 };       // 0 saw, 1 square, other triangle
        SynthBlocks::Setting<int> osc2Wave{ 1 };       // as osc 1
        SynthBlocks::Setting<float> osc2TuneSemitones{ -12.0f };
        SynthBlocks::Setting<float> osc1Level{ 1.0f };
        SynthBlocks::Setting<float> osc2Level{ 0.5f };
        SynthBlocks::Setting<float> noiseLevel{ 0.0f };
        SynthBlocks::Setting<float> glideMs{ 50.0f };
    };

    /** lfoTarget: 0 pitch, 1 cutoff. */
    static constexpr int lfoTargetPitch = 0;
    static constexpr int lfoTargetCutoff = 1;
    static constexpr int maxStackedNotes = 16;

    MonoSynth();

    /** Stores the rate in the synth and its envelopes and clears the note stack,
        the velocity and amplitude smoothing, the sustain pedal and the filter.
        A sounding gate, the envelopes, the phases and the frequencies carry on.
        Message thread, audio stopped. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Silences everything: prepared state plus gate, envelopes, phases and
        frequencies. Message thread, audio stopped. */
    void reset() noexcept;

    /** Reads the block's MIDI, then adds the rendered block to channel 0 (and 1)
        of a buffer the engine has cleared. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** Writes the settings as attributes of a rack or preset element. Message thread. */
    void writeState (juce::XmlElement& element) const;

    /** Reads settings from the attributes, a missing one giving its default;
        understands the older "synthWave" and "synthDecay". Message thread. */
    void readState (const juce::XmlElement& element);

    /** MIDI handlers, called by the block's MIDI reading. Audio thread. */
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void setSustain (bool isDown) noexcept;
    void setPitchBend (float semitones) noexcept { bendSemitones = semitones; }
    void setModWheel (float amount) noexcept { modWheel = amount; }
    void allNotesOff() noexcept;

    /** True until both envelopes are idle. Any thread (approximate). */
    bool isSounding() const noexcept { return ampEnvelope.isActive() || filterEnvelope.isActive(); }

    Settings settings;

private:
    void releaseGate() noexcept;
    float pitchFactor (float bend) const noexcept;

    bool sustainDown = false;
    float smoothedAmplitude = 0.0f;
    float bendSemitones = 0.0f;
    float modWheel = 0.0f;
    juce::Random noise;
    double sampleRate = 44100.0;
    juce::ADSR ampEnvelope, filterEnvelope;
    float targetFrequency = 0.0f;
    float currentFrequency = 0.0f;
    float targetVelocity = 0.0f, smoothedVelocity = 0.0f;
    float smoothedCutoff = 0.0f;
    float osc1Phase = 0.0f, osc2Phase = 0.0f;
    float lfoPhase = 0.0f;
    bool gate = false;
    SynthBlocks::LadderFilter ladder;
    std::array<int, maxStackedNotes> noteStack{};
    int stackCount = 0;
};
