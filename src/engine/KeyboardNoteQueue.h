#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/** The notes of the computer keyboard, the on-screen keys and the pads on
    their way to the callback. The framework's collector places messages by
    the wall-clock time between callbacks and drops those older than 32
    blocks: a key let go while the callback stood still (a device change, a
    reel loading) lost its note-off and left the note sounding. Here nothing
    queued is dropped: the next block takes every message, in order, at its
    first sample.

    Messages of up to three bytes (notes, controllers, pitch bend); anything
    longer is refused. A message that ends sound (a note-off, a sustain pedal
    let go, all notes or all sound off) is never lost: the last
    `roomForEndings` places take nothing else, and one that finds even those
    full is played as the pedal let go and all notes off on its channel, right
    after the messages queued before it. Any other message beyond
    `capacity - roomForEndings` waiting is refused: a note that does not start
    is better than one that never stops. */
class KeyboardNoteQueue
{
public:
    static constexpr int capacity = 2048;
    /** Places kept for the messages that end sound. */
    static constexpr int roomForEndings = 256;
    /** At most this many go into one block, so the block's buffer never grows;
        the rest wait for the next. A block may carry two more messages for
        each channel whose ending did not fit. */
    static constexpr int maxMessagesPerBlock = 512;

    /** Queues one message for the next block; false when it is refused (longer
        than three bytes, or one that ends no sound beyond the room for it).
        Any thread but the audio thread. */
    bool addMessageToQueue (const juce::MidiMessage& message);

    /** Moves the queued messages (up to `maxMessagesPerBlock`) into
        `destination` at sample 0, in the order they were queued, with the
        endings that did not fit in their place. Audio thread (the one
        reader); allocates nothing when `destination` has room. */
    void removeNextBlockOfMessages (juce::MidiBuffer& destination) noexcept;

    /** Whether the message ends sound: a note-off (or a note-on at velocity
        0), the sustain pedal let go, all sound off or all notes off. */
    static bool endsSound (const juce::uint8* bytes, int size) noexcept;

private:
    struct Entry
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
    };

    /** The endings that found the queue full: the channels (bits 0-15) and,
        above them, how many messages were queued before the last of them.
        Zero when none waits. */
    static constexpr int channelBits = 16;
    std::atomic<std::uint64_t> lostEndings{ 0 };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the callback reads it");

    void addLostEnding (int channel) noexcept;
    /** Adds the endings that did not fit once `position` messages have been
        taken in all. */
    void addLostEndingsDueAt (std::uint64_t position, juce::MidiBuffer& destination) noexcept;

    juce::AbstractFifo fifo{ capacity };
    std::array<Entry, capacity> entries;
    /** Writers take turns; the reader never waits for it. */
    juce::SpinLock writerLock;
    /** Messages ever queued (writers, under the lock) and taken (the reader). */
    std::uint64_t queuedCount = 0, takenCount = 0;
};
