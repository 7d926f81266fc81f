#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Built-in insert effect type 4, "KVL Line Amp": a plain gain stage of
    -24..+24 dB. It starts at unity gain. */
class LineAmp
{
public:
    /** The knob reaches +24 dB; higher stored values are held there. */
    static constexpr float maximumGainDb = 24.0f;
    /** Gain changes glide over this time in process() so that a turned knob does not click. */
    static constexpr double gainRampSeconds = 0.02;

    LineAmp();

    /** Sets the rate the gain glide is timed at (44.1 kHz until called); the
        next gain applies at once. Allocates nothing. Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Ends any glide; the next gain applies at once. Message thread, audio stopped. */
    void reset() noexcept;

    /** gain = 10^(dB / 20), exactly 0 at or below -100 dB; NaN reads as 0 dB.
        Cheap and safe to call before every block. Audio thread. */
    void setGainDecibels (float decibels) noexcept;

    /** The linear gain factor last set. Any thread that also sets it. */
    float getGain() const noexcept { return gain.getTargetValue(); }

    /** Multiplies every channel by the gain, gliding to a changed gain.
        Non-finite input samples become silence. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain{ 1.0f };
    bool jumpToGain = true;
};
