#pragma once

#include <atomic>
#include <cstdint>

/** What the callback reads from incoming MIDI before the instruments hear it:
    remote commands and the keys of bindable events. Plain functions and one
    queue; lock- and allocation-free. */
namespace MidiIntake
{
/** The remote commands that arrived as command messages (F0 7D 'K' 'V' 'L'
    command value ...), one word each: value x 256 + command. One queue for the
    whole process, so that every engine and the editor share it.

    One writer (the callback) and one reader (drainRemoteCommands on the
    message thread): the write index is stored only by the writer, the read
    index only by the reader. It holds at most 255 words. */
class RemoteCommandQueue
{
public:
    static constexpr int size = 256;

    /** Appends a word; false (dropped) when 255 are waiting. Audio thread. */
    bool push (std::uint16_t word) noexcept;
    /** Takes the oldest word; false when none waits. Message thread. */
    bool pop (std::uint16_t& word) noexcept;
    /** Words waiting. Any thread. */
    int getNumWaiting() const noexcept;

    /** The process's queue. Any thread. */
    static RemoteCommandQueue& instance() noexcept;

private:
    std::uint16_t words[size]{};
    std::atomic<int> readIndex{ 0 }, writeIndex{ 0 };

    static_assert (std::atomic<int>::is_always_lock_free, "the callback writes lock-free");
};

/** True when the event is a command message (at least 6 bytes: F0 7D 'K' 'V'
    'L' command); `word` then holds value x 256 + command, the value 0 when the
    event is shorter than 8 bytes. Any thread. */
bool readCommandMessage (const std::uint8_t* data, int numBytes, std::uint16_t& word) noexcept;

/** The bindable part of an event. */
struct EventKey
{
    int key = -1;    // controller 0-127, 128 + note, 256 pitch wheel; -1 none
    int channel = 0; // 1-16
    int value = 0;   // 0-127
};

/** A controller's number and value; a note-on or note-off's 128 + note with 127
    for a note-on with velocity above 0, else 0; the pitch wheel's 256 with the
    top seven bits of its position. Anything else has no key. Any thread. */
EventKey readEventKey (const std::uint8_t* data, int numBytes) noexcept;
} // namespace MidiIntake
