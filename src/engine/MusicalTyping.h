#pragma once

#include "KeyboardNoteQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** The computer keyboard played as an instrument: the typing octave and
    velocity shared by the editor's keys and the musical typing window, the
    window's switches, and the keyboard state whose notes (MIDI channel 1)
    reach the instruments through the rack's keyboard note queue.

    The values are atomics that the GUI writes and any thread may read. The
    keyboard state is the framework's (its own lock); every note on or off it
    takes goes into the queue at once, and the callback takes it with the
    next block. */
class MusicalTyping : private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int minOctave = 0, maxOctave = 8, defaultOctave = 4;
    static constexpr float minVelocity = 0.1f, maxVelocity = 1.0f, defaultVelocity = 0.8f;
    static constexpr int midiChannel = 1;

    /** Feeds `notes` (the rack's keyboard queue) from now on. Message thread. */
    explicit MusicalTyping (KeyboardNoteQueue& notes);
    ~MusicalTyping() override;

    /** The note of a key at `octave`: 12 x octave + 12 plus the key's place in
        the layout a w s e d f t g y h u j k o l p ; ' (either case of a
        letter; ':' with ';' and '"' with '\''), or -1 for any other key.
        Any thread. */
    static int noteForKey (int keyCode, int octave) noexcept;

    /** Z lowers and X raises the octave (either case): -1, 1, or 0 for another key. */
    static int octaveStepForKey (int keyCode) noexcept;
    /** C lowers and V raises the velocity (either case): -0.1, 0.1, or 0 for another key. */
    static float velocityStepForKey (int keyCode) noexcept;

    /** Every key of the layout, both cases, in layout order. */
    static constexpr const char* layoutKeys = "aAwWsSeEdDfFtTgGyYhHuUjJkKoOlLpP;:\"'";

    /** The octave one step down or up, kept within 0-8; returns the new one.
        Any thread (an atomic exchange). */
    int stepOctave (int delta) noexcept;
    /** The velocity 0.1 down or up, kept within 0.1-1.0; returns the new one. */
    float stepVelocity (float delta) noexcept;

    /** The framework's keyboard state on channel 1: note on and off here
        reach the instruments. Message thread (the on-screen keyboard, keys). */
    juce::MidiKeyboardState keyboardState;

    std::atomic<int> octave{ defaultOctave };
    std::atomic<float> velocity{ defaultVelocity };
    /** The editor plays typed notes while this is on ("Global QWERTY"). */
    std::atomic<bool> globalQwerty{ false };
    /** The musical typing window is open (plug-in windows play notes then). */
    std::atomic<bool> windowOpen{ false };

    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<float>::is_always_lock_free
                       && std::atomic<bool>::is_always_lock_free,
                   "the callback may read the typing values");

private:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void queue (const juce::MidiMessage& message);

    KeyboardNoteQueue& notes;

    JUCE_DECLARE_NON_COPYABLE (MusicalTyping)
};
