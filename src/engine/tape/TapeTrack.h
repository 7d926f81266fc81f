#pragma once

#include "ElasticWriteKernel.h"
#include "TapeBiquad.h"
#include "TapeChannel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One track of the reel: the whole tape as a mono buffer in memory, the record
    head's position, the play head trailing it by the head gap, the strip EQ
    (before or after the tape), input monitoring, the loop and the track's
    TapeChannel. The audio callback calls processSample once per sample, which
    records and plays in one go. */
class TapeTrack
{
public:
    /** The shortest tape a track ever gets, in samples. */
    static constexpr int minimumTapeSamples = 1024;

    /** Limits of processSample's arguments: the transport never runs the tape
        faster, no head gap is longer, and an input beyond 60 dB over full scale
        is a fault upstream. */
    static constexpr double maximumSpeed = 100.0;
    static constexpr float maximumHeadGapMs = 60000.0f;
    static constexpr float maximumInput = 1000.0f;

    /** Message thread. */
    TapeTrack();

    /** Sizes the tape for `seconds` at the rate (the audio stays when the length
        does not change, otherwise the tape is new and silent), prepares the
        channel, resets the ramps and the EQ and disarms the track. Allocates:
        message thread, or with processing stopped. */
    void prepare (double sampleRate, double seconds);

    /** One sample: records `in` when asked and returns what the track plays.
        readOffset is the flutter offset of the play head in samples, speed the
        tape speed in samples per sample, recordOffset the record latency in
        samples. Audio thread. */
    float processSample (float in, double readOffset, double speed, float headGapMs,
                         bool recordEnable, int monitorMode, int recordOffset, bool tapeOnly,
                         bool elastic, bool eqPreTape, bool soundOnSound, bool punchDuck) noexcept;

    /** Any thread. */
    void setArmed (bool shouldBeArmed) noexcept
    {
        armed.store (shouldBeArmed, std::memory_order_relaxed);
    }
    bool isArmed() const noexcept { return armed.load (std::memory_order_relaxed); }

    /** New ramp targets. Audio thread, once per block. */
    void setOutputGain (float gain) noexcept;
    void setDrive (float newDrive) noexcept;

    /** Input trim and the two aux send levels. Audio thread, once per block. */
    void setGains (float input, float aux1, float aux2) noexcept;

    /** High shelf at 10 kHz, mid peak, low shelf at 100 Hz (gains as factors);
        redesigned only when a value changes. Audio thread, once per block. */
    void setStripEq (double sampleRate, float highGain, float midGain, float midHz,
                     float lowGain) noexcept;

    /** Length of the record fade: 0.05 s, or the punch crossfade under auto-punch.
        Audio thread, once per block. */
    void setRecordRamp (bool autoPunch, bool crossfade, float crossfadeMs) noexcept;

    /** Audio thread, once per block. */
    void setLoop (double startSeconds, double endSeconds, bool active) noexcept;

    /** Record-head position. Audio thread (the transport). */
    double getPositionSeconds() const noexcept { return position / sampleRate; }
    void setPositionSeconds (double seconds) noexcept;
    double getPositionSamples() const noexcept { return position; }

    /** Audio thread. */
    float getLastOutput() const noexcept { return lastOutput; }
    float getMeter() const noexcept { return meter; }
    float getAux1Out() const noexcept { return aux1Out; }
    float getAux2Out() const noexcept { return aux2Out; }

    TapeChannel& getChannel() noexcept { return channel; }
    const TapeChannel& getChannel() const noexcept { return channel; }

    /** The tape itself. Its size changes only in prepare. */
    juce::AudioBuffer<float>& getTapeBuffer() noexcept { return tape; }
    const juce::AudioBuffer<float>& getTapeBuffer() const noexcept { return tape; }

    double getSampleRate() const noexcept { return sampleRate; }

    /** Set by recording; the reel code sets and clears it too. Any thread. */
    bool isDirty() const noexcept { return dirty.load(); }
    void setDirty (bool isNowDirty) noexcept { dirty.exchange (isNowDirty); }

    /** Highest sample index ever written by recording. Any thread. */
    int getRecordedExtent() const noexcept
    {
        return recordedExtent.load (std::memory_order_relaxed);
    }
    void setRecordedExtent (int extent) noexcept;

    /** Exchanges the tape (buffer and recorded extent) with another track's, for a
        track swap; the extent travels so that the moved audio is still played and
        saved in full. Message thread, with processing suspended. */
    void swapTapeWith (TapeTrack& other) noexcept;

private:
    // The bank runs this class's per-sample step on many tracks at once and works on its state.
    friend class TapeTrackBank;

    void writeElastic (juce::int64 n, double writePoint, double speed, float gain, float signal,
                       bool soundOnSound) noexcept;
    float applyEq (float x) noexcept { return eqLow.process (eqMid.process (eqHigh.process (x))); }

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    std::atomic<bool> dirty{ false };
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> tape;
    TapeChannel channel;
    float meter = 0.0f;
    std::atomic<bool> armed{ true };
    double position = 0.0;
    double loopStart = 0.0, loopEnd = 0.0;
    bool loopActive = false;
    float lastOutput = 0.0f;
    float fadeFrom = 0.0f;
    bool fadeActive = false;
    int fadeCount = 0, fadeLength = 200;
    Ramp headGapMs, outputGain, drive, monitorBlend, recordGain;
    float recordRampSeconds = 0.05f;
    std::atomic<int> recordedExtent{ 0 };
    TapeBiquad eqHigh, eqMid, eqLow;
    float inputGain = 1.0f, aux1Send = 0.0f, aux2Send = 0.0f;
    float eqCache[4]{ -1.0f, -1.0f, -1.0f, -1.0f };
    float aux1Out = 0.0f, aux2Out = 0.0f;

    // The elastic taps for the last fractional write point; constant while the
    // tape runs at a steady speed.
    double tapFrac = 2.0;
    float tapWeights[ElasticWriteKernel::numTaps]{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeTrack)
};
