#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The notes of the computer keyboard, the on-screen keys and the pads on
    their way to the callback. The framework's collector places messages by
    the wall-clock time between callbacks and drops those older than 32
    blocks: a key let go while the callback stood still (a device change, a
    reel loading) lost its note-off and left the note sounding. Here nothing
    queued is dropped: the next block takes every message, in order, at its
    first sample.

    Messages of up to three bytes (notes, controllers, pitch bend); anything
    longer, or a message beyond a full queue, is refused. */
class KeyboardNoteQueue
{
public:
    static constexpr int capacity = 2048;
    /** At most this many go into one block, so the block's buffer never grows;
        the rest wait for the next. */
    static constexpr int maxMessagesPerBlock = 512;

    /** Queues one message for the next block; false when it is longer than
        three bytes or the queue is full. Any thread but the audio thread. */
    bool addMessageToQueue (const juce::MidiMessage& message);

    /** Moves the queued messages (up to `maxMessagesPerBlock`) into
        `destination` at sample 0, in the order they were queued. Audio thread
        (the one reader). */
    void removeNextBlockOfMessages (juce::MidiBuffer& destination) noexcept;

private:
    struct Entry
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
    };

    juce::AbstractFifo fifo{ capacity };
    std::array<Entry, capacity> entries;
    /** Writers take turns; the reader never waits for it. */
    juce::SpinLock writerLock;
};
