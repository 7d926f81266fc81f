#pragma once

#include "devices/SpringReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Built-in effect type 1 and the engine's aux 1 return: a reverb of four
    types. Spring is the SpringReverb kernel; Plate, Hall and Dream run the
    framework's reverb with their own room and damping bases. The wet signal
    is panned with equal power and mixed with the dry one through a 50 ms glide.

    Channels 0 and 1 are processed (a mono buffer gets the left wet signal);
    further channels pass untouched. Input samples that are not finite become
    0 and magnitudes are limited to inputLimit, so no state is ever poisoned. */
class AnalogReverb
{
public:
    /** The reverb types; stored in reels (as the type minus 1): never renumber. */
    enum Type
    {
        spring = 1,
        plate = 2,
        hall = 3,
        dream = 4
    };

    static constexpr int defaultScratchSamples = 4096;
    static constexpr float inputLimit = 1.0e6f;

    AnalogReverb();

    /** Sizes everything for the rate and blocks of up to maximumBlockSize
        samples and clears the state; the mix jumps to its target. A rate that
        is not above 0 leaves the reverb passing audio through unchanged.
        Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears every reverb memory; the mix jumps to its target. Message thread,
        audio stopped. */
    void reset() noexcept;

    /** type 1..4 (any other is Spring), decay, damping and mix 0..1, pan -1..1.
        Values are clamped; NaN keeps the previous value. Cheap and free of
        allocation: called before every block. Audio thread. */
    void setParameters (int type, float decay, float damping, float mix, float pan) noexcept;

    /** Processes channels 0 and 1 of the buffer in place; any block length.
        Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** What the last setParameters made of its values. Audio thread, or any
        thread while audio is stopped. */
    int getType() const noexcept { return type; }
    float getLeftGain() const noexcept { return leftGain; }
    float getRightGain() const noexcept { return rightGain; }
    const juce::Reverb::Parameters& getFrameworkParameters() const noexcept
    {
        return frameworkParameters;
    }
    const SpringReverb& getSpring() const noexcept { return springKernel; }

private:
    static void limitInput (float* samples, int numSamples, bool isClear) noexcept;

    juce::Reverb reverb;
    juce::Reverb::Parameters frameworkParameters;
    SpringReverb springKernel;
    juce::AudioBuffer<float> scratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;

    double sampleRate = 44100.0;
    bool prepared = false;

    // The framework reverb holds only zeros until it hears something, and its
    // parameter glides are at rest once this many samples have run through it.
    bool frameworkSilent = true;
    int frameworkGlideSamples = 0;

    int type = plate;
    float decay = 0.5f, damping = 0.5f, pan = 0.0f;
    float leftGain = 1.0f, rightGain = 1.0f;
};
