#pragma once

#include "devices/LinkedGainLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Built-in insert effect type 3, "KVL Opto Comp": an optical-cell style
    compressor. Its reduction rises with a 10 ms attack and falls in two
    stages, fast (60 ms) while more than 3 dB remain and slow (1.5 s) below
    that, the way a light-dependent cell lets go.

    All channels share one detector, fed by the mean magnitude of every channel,
    and get the same gain, so a master insert with more than two channels is
    compressed as one linked signal. */
class OptoCompressor
{
public:
    static constexpr float attackSeconds = 0.01f;
    static constexpr float fastReleaseSeconds = 0.06f;
    static constexpr float slowReleaseSeconds = 1.5f;
    /** Below this much reduction the slow release takes over. */
    static constexpr float slowReleaseBelowDb = 3.0f;
    static constexpr float compressRatio = 3.0f;
    static constexpr float limitRatio = 20.0f;
    /** Make-up changes glide over this time so that a turned knob does not click. */
    static constexpr double makeUpRampSeconds = 0.02;

    OptoCompressor();

    /** Stores the rate and clears the reduction and the meter. Allocates nothing,
        so any block length works. Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the reduction and the meter; the next parameters apply at once.
        Message thread, audio stopped. */
    void reset() noexcept;

    /** gain 0..100 sets the make-up from -20 to +20 dB (50 is 0 dB); peak
        reduction 0..100 sets the threshold from 0 to -40 dB; limit picks 20:1
        over 3:1. Out-of-range values are clamped and NaN gives the default.
        Cheap and safe to call before every block. Audio thread. */
    void setParameters (float gain, float peakReduction, bool limit) noexcept;

    /** Compresses every channel in place. Non-finite input samples become
        silence. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The mean gain reduction of the last block, in dB (0 or more). Any thread. */
    float getGainReductionDb() const noexcept { return loop.getGainReductionDb(); }

private:
    struct Ballistics;

    double sampleRate = 44100.0;
    LinkedGainLoop loop;
    float thresholdDb = 0.0f;
    float ratio = compressRatio;
    float attackCoefficient = 0.0f, fastReleaseCoefficient = 0.0f, slowReleaseCoefficient = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeUpDb;
    bool jumpToParameters = true;
};
