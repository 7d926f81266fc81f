#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Built-in effect type 6: one effect with seven modes, six of them driven by
    a sine LFO (free or tempo-synced) and one a soft-clipping distortion.
    P1 is the amount (depth, or drive for Distortion); P2 the LFO speed, or the
    wet mix for Distortion. */
class MultiModulator
{
public:
    /** Modes. The numbers are the insert slot's stored `mfxType`: never renumber. */
    enum Mode
    {
        phaser = 0,
        flanger = 1,
        chorus = 2,
        adt = 3,
        distortion = 4,
        vibrato = 5,
        tremolo = 6
    };

    MultiModulator();

    /** Stores the rate (made safe: 1 kHz to 1 MHz) and grows both delay lines
        to one second plus 2000 samples (they never shrink and keep what they
        hold); restarts the LFO, the write position and the phaser.
        Message thread, audio stopped: allocates. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the delay lines, the phaser, the LFO and the ADT drift.
        Message thread, audio stopped. */
    void reset() noexcept;

    /** Takes the slot's values: P1 and P2 are limited to [0, 1], the tempo to
        [0, 1000] BPM, non-finite values count as 0. A mode outside 0 to 6
        passes the signal. Synced, P2 picks 1/4, 1/2, 1, 2, 4 or 8 cycles per
        beat; free, it spans 0.1 to 15 Hz. Distortion keeps the LFO rate.
        Cheap and allocation-free. Audio thread, before process. */
    void setParameters (int mode, float p1, float p2, bool sync, double tempoBpm) noexcept;

    /** Processes channel 0 (and 1) in place; a mono buffer feeds its one channel
        to both sides and keeps the left result. Channels beyond 2 pass
        unchanged. Before the first prepare the buffer passes unchanged.
        Non-finite input samples are taken as silence. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Reseeds the ADT's random walk, for repeatable renders. Message thread. */
    void setNoiseSeed (juce::int64 seed) noexcept { noise.setSeed (seed); }

    /** Any thread on a modulator that is not being set at the same time. */
    float getLfoRateHz() const noexcept { return lfoRateHz; }
    int getMode() const noexcept { return mode; }

private:
    float readLine (const std::vector<float>& line, float delaySeconds) const noexcept;

    juce::Random noise;
    std::vector<float> lineL, lineR;
    int writePosition = 0;
    double sampleRate = 44100.0;
    float lfoRateHz = 1.0f;
    float amount = 0.5f;
    float depthOrMix = 0.5f; // depth for the LFO modes, wet mix for Distortion
    float drive = 1.0f;
    double lfoPhase = 0.0; // radians; double so that a synced LFO keeps to the beat
    float drift = 0.0f;    // the ADT's random walk
    int mode = phaser;
    std::array<std::array<float, 4>, 2> phaserStates{};
};
