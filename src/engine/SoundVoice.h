#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/** A one-shot player of a short sound (a transport key's click or thunk, a
    button click of the editor) into the master pair.

    Either thread may start it while the audio thread plays it: a start only
    leaves a request (sound, gain, then a new serial, in that order), and the
    audio thread adopts the newest request at its next block, so the read
    position has one writer and a half-set voice is never heard. */
class SoundVoice
{
public:
    /** Plays `sound` from its start at `gain`, replacing whatever plays. A sound
        with no samples is not played. The buffer must outlive the voice.
        Any thread; lock- and allocation-free. */
    void start (const juce::AudioBuffer<float>& sound, float gain) noexcept;

    /** Adds the next `numSamples` of the sound times the gain into channels 0 and
        1 of `master` from its start (a mono sound feeds both). Audio thread. */
    void addTo (juce::AudioBuffer<float>& master, int numSamples) noexcept;

    /** Whether a sound was playing after the last block. Any thread. */
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

    /** The latest start's sound and gain and the number of starts so far. Any thread. */
    const juce::AudioBuffer<float>* getLastSound() const noexcept { return requestedSound.load(); }
    float getLastGain() const noexcept { return requestedGain.load(); }
    std::uint32_t getStartCount() const noexcept { return startSerial.load(); }

private:
    std::atomic<const juce::AudioBuffer<float>*> requestedSound{ nullptr };
    std::atomic<float> requestedGain{ 0.0f };
    std::atomic<std::uint32_t> startSerial{ 0 };
    std::atomic<bool> playing{ false };

    // Owned by the audio thread.
    std::uint32_t adoptedSerial = 0;
    const juce::AudioBuffer<float>* sound = nullptr;
    float gain = 0.0f;
    int position = 0;

    static_assert (std::atomic<float>::is_always_lock_free, "voices start from the audio thread");
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free, "voices start lock-free");
};
