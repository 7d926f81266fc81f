#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** One voice of the stage keyboard: plain data, owned by StageKeyboard. */
struct StageKeyboardVoice
{
    enum State
    {
        idle = 0,
        held = 1,
        releasing = 2
    };

    int note = -1; // -1 when never used
    bool keyDown = false;
    float frequency = 0.0f; // Hz, without bend
    float velocity = 0.0f;  // 0..1
    float age = 0.0f;       // seconds since note-on
    float releaseTime = 0.0f;
    int state = idle;
    std::array<float, 5> phases{}; // radians
    float noiseMemory = 0.0f;      // the tack piano's smoothed noise, kept across notes
};

/** Electric keyboard models with 24 voices, each model a small additive or
    phase-modulation recipe, followed by a two-band tone control, drive and
    tremolo. Settings are atomics written by the message thread and read once
    per block by the render. */
class StageKeyboard
{
public:
    /** Stored in presets and rack state as "model": never renumber. */
    enum Model
    {
        tinePiano = 0,
        reedPiano = 1,
        tackPiano = 2,
        fmPiano = 3,
        tonewheel = 4,
        transistor = 5
    };

    static constexpr int numVoices = 24;

    StageKeyboard();

    std::atomic<int> model{ tinePiano };
    std::atomic<float> volume{ 1.0f };        // 0..2
    std::atomic<float> drive{ 0.0f };         // 0..1
    std::atomic<float> bass{ 0.0f };          // -1..1, +-12 dB
    std::atomic<float> treble{ 0.0f };        // -1..1, +-12 dB
    std::atomic<float> tremoloRateHz{ 4.0f }; // 0.1..15
    std::atomic<float> tremoloDepth{ 0.0f };  // 0..1

    /** Message thread, with the audio thread stopped. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Every voice free and unused, tremolo and tone states cleared. Message
        thread, with the audio thread stopped. */
    void reset() noexcept;

    /** Reads the block's MIDI, then adds the rendered block to channels 0 and 1.
        Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;

    /** Writes the settings as preset or rack attributes. Message thread. */
    void writeState (juce::XmlElement& element) const;

    /** Reads them back; a missing attribute gives the construction default.
        Message thread. */
    void readState (const juce::XmlElement& element);

    /** The voices, for tests and the panel's display. Audio thread owns them. */
    const std::array<StageKeyboardVoice, numVoices>& getVoices() const noexcept { return voices; }

    //==========================================================================
    // The instrument side of SynthBlocks::readMidi. Audio thread.
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void setModWheel (float value) noexcept { modWheel = value; }
    void setPitchBend (float semitones) noexcept { bendSemitones = semitones; }
    void setSustain (bool on) noexcept;
    void allNotesOff() noexcept;

private:
    double sampleRate = 44100.0;
    float bendSemitones = 0.0f, modWheel = 0.0f;
    bool sustain = false;
    float tremoloPhase = 0.0f, toneLow = 0.0f, toneHighSplit = 0.0f;
    juce::Random noise;
    std::array<StageKeyboardVoice, numVoices> voices;

    // Voices are summed here sub-block by sub-block; decays are re-anchored to
    // the exact exponential at the start of each sub-block.
    static constexpr int subBlockSize = 256;
    std::array<float, subBlockSize> voiceSum{};
};
