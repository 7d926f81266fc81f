#pragma once

#include "devices/SynthBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define TAMBERLO_POLY_AVX2 1
#else
#define TAMBERLO_POLY_AVX2 0
#endif

/** One voice of the poly synthesizer: a key, two oscillators, two envelopes
    and its own ladder filter. */
struct PolySynthVoice
{
    /** Free voices take new notes; a voice is busy until its amplitude
        envelope has finished, whatever its note says. */
    bool isFree() const noexcept { return note < 0 && ! ampEnvelope.isActive(); }

    int note = -1; // -1 when the voice holds no key
    bool keyDown = false;
    float currentFrequency = 0.0f, targetFrequency = 0.0f;
    float velocity = 0.0f;
    float osc1Phase = 0.0f, osc2Phase = 0.0f, previousOsc2Phase = 0.0f;
    juce::ADSR ampEnvelope, filterEnvelope;
    SynthBlocks::LadderFilter ladder;
    float smoothedCutoff = 1000.0f;
};

/** Built-in instrument type 3: a ten-voice two-oscillator subtractive
    synthesizer with poly-mod (osc 2 and the filter envelope bend osc 1's pitch,
    osc 2 moves the cutoff and osc 1's pulse width), hard sync and an osc 2 that
    can leave the keyboard. One LFO and one noise generator serve all voices.

    The slot, the panel, learned controllers and the rack state write
    `settings` directly; each is a relaxed atomic that the render reads once
    per block. Values are stored unchecked and made safe where the render
    reads them. */
class PolySynth
{
public:
    static constexpr int numVoices = 10;

    /** The user's settings, the shared ones first. Defaults are the
        construction defaults. */
    struct Settings : SynthBlocks::SubtractiveSettings
    {
        SynthBlocks::Setting<float> volume{ 1.0f };    // 0..2
        SynthBlocks::Setting<float> tuneCents{ 0.0f }; // -100..100, spans an octave each way
        SynthBlocks::Setting<float> glideMs{ 0.0f };   // 0..1000
        SynthBlocks::Setting<float> velocitySensitivity{ 0.5f };
        SynthBlocks::Setting<float> polyModFilterEnvToOsc1{ 0.0f };  // semitones
        SynthBlocks::Setting<float> polyModOsc2ToOsc1{ 0.0f };       // semitones
        SynthBlocks::Setting<float> polyModOsc2ToCutoff{ 0.0f };     // x 5000 Hz
        SynthBlocks::Setting<float> polyModOsc2ToPulseWidth{ 0.0f }; // x 0.4
        SynthBlocks::Setting<int> osc1Octave{ 0 }, osc2Octave{ 0 };
        SynthBlocks::Setting<int> osc1Wave{ 0 },
            osc2Wave{ 1 }; // 0 saw, 1 pulse, 2 triangle, other sine
        SynthBlocks::Setting<float> osc1PulseWidth{ 0.5f }, osc2PulseWidth{ 0.5f };
        SynthBlocks::Setting<float> osc2FineCents{ 0.0f };
        SynthBlocks::Setting<float> osc1Level{ 1.0f }, osc2Level{ 1.0f }, noiseLevel{ 0.0f };
        SynthBlocks::Setting<bool> sync{ false };
        SynthBlocks::Setting<bool> osc2LowFrequency{ false };
        SynthBlocks::Setting<bool> osc2KeyTracking{ true };
        SynthBlocks::Setting<float> filterKeyTracking{ 0.5f };
        SynthBlocks::Setting<int> lfoWave{ 0 }; // 0 triangle, 1 saw, 2 square, 3 sine
    };

    /** lfoTarget: 0 pitch, 1 cutoff, 2 pulse width. */
    static constexpr int lfoTargetPitch = 0;
    static constexpr int lfoTargetCutoff = 1;
    static constexpr int lfoTargetPulseWidth = 2;

    /** The osc 2 mode control: 0 normal, 1 low frequency, 2 keyboard off,
        3 low frequency and keyboard off. Any thread, between blocks. */
    void setOsc2Mode (int mode) noexcept;

    PolySynth();

    /** Stores the rate in the synth and every voice's envelopes, lifts the
        sustain pedal and frees every voice: note -1, key up, envelopes idle,
        filter cleared. Message thread, audio stopped. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Silences everything: prepared state plus envelopes, phases, glide and LFO.
        Message thread, audio stopped. */
    void reset() noexcept;

    /** Reads the block's MIDI, then adds the rendered block to channel 0 (and 1)
        of a buffer the engine has cleared. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** Writes the settings as attributes of a rack or preset element. Message thread. */
    void writeState (juce::XmlElement& element) const;

    enum class StateSource
    {
        preset,
        rack,
        panelPreset
    };

    /** Reads settings from the attributes, a missing one giving its default;
        the rack's reader and the panel's preset reader differ in one: a
        missing "osc2Wave" is 0 (saw), not 1. Message thread. */
    void readState (const juce::XmlElement& element, StateSource source);

    /** MIDI handlers, called by the block's MIDI reading. Audio thread. */
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void setSustain (bool isDown) noexcept;
    void setPitchBend (float semitones) noexcept { bendSemitones = semitones; }
    void setModWheel (float amount) noexcept { modWheel = amount; }
    void allNotesOff() noexcept;

    /** Whether the render may use its AVX2 variant where the CPU has it (the
        default). Tests and benchmarks turn it off to reach the plain x86-64
        variant. Message thread, between blocks. */
    void allowWideVectors (bool allowed) noexcept;

    /** A voice, for inspection. Message thread or tests, between blocks. */
    const PolySynthVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }

    Settings settings;

private:
    // The render runs the voices side by side, one lane each, so that the
    // per-voice arithmetic becomes vector code; lanes beyond the voices idle.
    static constexpr int numLanes = 12;
    using LaneArray = std::array<float, numLanes>;

    struct Lanes
    {
        alignas (16) LaneArray ampLevel{}, filterLevel{}, noise{};
        alignas (16) LaneArray currentFrequency{}, targetFrequency{}, velocity{}, keyOffset{},
            osc1Phase{}, osc2Phase{}, previousOsc2Phase{}, smoothedCutoff{};
        alignas (16) LaneArray s1{}, s2{}, s3{}, s4{};
        alignas (16) LaneArray output{};
    };

    struct BlockValues;
    template <typename T>
    struct LaneConstants;
    template <typename T>
    struct LaneSample;

    template <typename T, int osc1Wave, int osc2Wave>
    static void renderLanes (Lanes& lanes, size_t firstLane, const LaneConstants<T>& block,
                             const LaneSample<T>& sample) noexcept;

    void renderBlock (juce::AudioBuffer<float>& buffer, const BlockValues& block,
                      int waves) noexcept;
#if TAMBERLO_POLY_AVX2
    void renderBlockAvx2 (juce::AudioBuffer<float>& buffer, const BlockValues& block,
                          int waves) noexcept;
    bool hasAvx2 = false, useAvx2 = false;
#endif
    template <int osc1Wave, int osc2Wave>
    void renderSamples (juce::AudioBuffer<float>& buffer, const BlockValues& block) noexcept;
    void loadLanes() noexcept;
    void storeLanes() noexcept;
    void storeLane (size_t voiceIndex) noexcept;

    static void releaseVoice (PolySynthVoice& voice) noexcept;

    std::array<PolySynthVoice, numVoices> voices;
    Lanes lanes;
    std::array<bool, numVoices> laneLive{}; // the lane holds the voice's state
    bool sustainDown = false;
    float bendSemitones = 0.0f;
    float modWheel = 0.0f;
    juce::Random noise;
    double sampleRate = 44100.0;
    float lfoPhase = 0.0f;
};
