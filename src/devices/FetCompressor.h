#pragma once

#include "devices/LinkedGainLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Built-in insert effect type 7, "KVL Tovrik": a FET-style compressor with a
    fixed threshold of -24 dB. The input gain decides how hard the signal is
    driven into it, the output gain restores the level, and attack, release and
    the ratio switch shape the reduction.

    All channels share one detector, fed by the mean magnitude of every channel
    after the input gain, and get the same gain, so a master insert with more
    than two channels is compressed as one linked signal. */
class FetCompressor
{
public:
    static constexpr float thresholdDb = -24.0f;
    /** Ratio switch positions 0..4: "4:1", "8:1", "12:1", "20:1", "ALL".
        Stored in reels as the index: never reorder. */
    static constexpr std::array<float, 5> ratios{ 4.0f, 8.0f, 12.0f, 20.0f, 100.0f };
    static constexpr float minimumAttackMs = 0.02f;
    static constexpr float minimumReleaseMs = 10.0f;
    /** Times beyond a minute are held there: slower than that is no compressor. */
    static constexpr float maximumTimeMs = 60000.0f;
    /** The knobs reach +24 dB; higher stored values are held there. */
    static constexpr float maximumGainDb = 24.0f;
    /** Input and output changes glide over this time so that a turned knob does not click. */
    static constexpr double gainRampSeconds = 0.02;

    FetCompressor();

    /** Stores the rate, turns the times into coefficients at it and clears the
        reduction and the meter. Allocates nothing, so any block length works.
        Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the reduction and the meter; the next gains apply at once.
        Message thread, audio stopped. */
    void reset() noexcept;

    /** input and output in dB (-24..24; at or below -100 dB silence), attack
        0.02..0.8 ms (never faster than 0.02), release 50..1100 ms (never faster
        than 10), ratio index 0..4. Out-of-range values are clamped; NaN gains
        read as 0 dB and NaN times as the fastest. Cheap and safe to call before
        every block: coefficients are only recomputed when a time changes.
        Audio thread. */
    void setParameters (float inputDb, float outputDb, float attackMs, float releaseMs,
                        int ratioIndex) noexcept;

    /** Compresses every channel in place. Non-finite input samples become
        silence. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The mean gain reduction of the last block, in dB (0 or more). Any thread. */
    float getGainReductionDb() const noexcept { return loop.getGainReductionDb(); }

private:
    struct Ballistics;

    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    LinkedGainLoop loop;
    float ratio = ratios[0];
    float attackMs = 0.8f, releaseMs = 500.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain{ 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain{ 1.0f };
    bool jumpToParameters = true;
};
