#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Built-in effect type 2 and the engine's aux 2 return: a two-channel tape
    delay of up to three seconds. Worn and old tape add wow and lose treble on
    every pass; tanh in the feedback path keeps the loop bounded even above
    unity feedback. The time may follow the tempo in note lengths.

    Channels 0 and 1 are processed (a mono buffer uses the left delay line);
    further channels pass untouched. Input samples that are not finite become
    0 and magnitudes are limited to inputLimit, so nothing poisons the state. */
class TapeEcho
{
public:
    /** Tape ages; stored in reels (as the age minus 1): never renumber. */
    enum Age
    {
        clean = 1,
        worn = 2,
        old = 3
    };

    static constexpr double maximumTimeMs = 3000.0;
    static constexpr float maximumFeedback = 1.2f;
    static constexpr float maximumDriveGain = 16.0f; // a little above +24 dB
    static constexpr float inputLimit = 1.0e6f;

    /** Sizes the delay buffer for three seconds at the rate (reallocating
        only when that size changes), clears it and the tape's state; the delay
        time jumps to its target. A rate that is not above 0 leaves the echo
        passing audio through. Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the delay buffer, tone memories and wow clock; the delay time
        jumps to its target. Message thread, audio stopped. */
    void reset() noexcept;

    /** timeMs (the control travels 50..1000; with sync on and a tempo above 0
        it picks a note length from 2 beats down to 1/4 beat), feedback 0..1.2,
        age 1..3, mix 0..1, pan -1..1, driveGain linear (0 silences the input).
        Values are clamped to those ranges and to 0..3000 ms; NaN keeps the
        previous value. Cheap and free of allocation: called before every block.
        Audio thread. */
    void setParameters (float timeMs, float feedback, int age, float mix, float pan, bool sync,
                        double tempoBpm, float driveGain) noexcept;

    /** Processes channels 0 and 1 of the buffer in place; any block length.
        Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The delay time the glide is heading for, after sync. Any thread (approximate). */
    float getTargetTimeMs() const noexcept { return delayMs.getTargetValue(); }
    /** The balance gains of the last setParameters. Audio thread, or any
        thread while audio is stopped. */
    float getLeftGain() const noexcept { return leftGain; }
    float getRightGain() const noexcept { return rightGain; }

private:
    void skipSilence (const std::array<float*, 2>& io, const std::array<float, 2>& held, float wet,
                      float dry, const std::array<float, 2>& gains, int numSamples, bool isClear,
                      double clockStep) noexcept;

    juce::AudioBuffer<float> delayBuffer;
    int writePosition = 0;
    double sampleRate = 44100.0;
    float feedback = 0.4f, mix = 0.5f, pan = 0.0f, driveGain = 1.0f;
    float leftGain = 1.0f, rightGain = 1.0f;
    int age = clean;
    double wowClockSeconds = 0.0;
    std::array<float, 2> toneState{};
    int quietWrites = 0; // zeros written in a row; the line is all zeros from its length on
    float unsyncedTimeMs = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delayMs;
};
