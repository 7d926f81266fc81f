/*
 * Reads raw MIDI bytes as command words or bindable keys, and hands command words from one thread
 * to another through a ring of 256 slots. One slot stays empty, so equal indices can only mean
 * that nothing waits.
 */
#include "MidiIntake.h"

namespace MidiIntake
{
bool RemoteCommandQueue::push (std::uint16_t word) noexcept
{
    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto next = (write + 1) % size;

    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    words[write] = word;
    // Stored after the word with release order, so a reader that sees the new index also sees the
    // word.
    writeIndex.store (next, std::memory_order_release);
    return true;
}

bool RemoteCommandQueue::pop (std::uint16_t& word) noexcept
{
    const auto read = readIndex.load (std::memory_order_relaxed);

    if (read == writeIndex.load (std::memory_order_acquire))
        return false;

    word = words[read];
    readIndex.store ((read + 1) % size, std::memory_order_release);
    return true;
}

int RemoteCommandQueue::getNumWaiting() const noexcept
{
    // Adding size keeps the difference positive after a wrap: write 3 and read 250 give 9.
    return (writeIndex.load() - readIndex.load() + size) % size;
}

RemoteCommandQueue& RemoteCommandQueue::instance() noexcept
{
    static RemoteCommandQueue queue;
    return queue;
}

bool readCommandMessage (const std::uint8_t* data, int numBytes, std::uint16_t& word) noexcept
{
    // 0x7D is the manufacturer ID set aside for non-commercial use.
    if (numBytes < 6 || data[0] != 0xf0 || data[1] != 0x7d || data[2] != 'K' || data[3] != 'V'
        || data[4] != 'L')
        return false;

    const auto command = data[5];
    // In a seven-byte message data[6] is the closing F7, not a value, hence the minimum of 8.
    const auto value = numBytes >= 8 ? data[6] : 0;
    word = (std::uint16_t) (value * 256 + command);
    return true;
}

EventKey readEventKey (const std::uint8_t* data, int numBytes) noexcept
{
    EventKey e;

    if (numBytes < 3)
        return e;

    const auto status = data[0] & 0xf0;
    e.channel = (data[0] & 0x0f) + 1;

    switch (status)
    {
    case 0xb0:
        e.key = data[1] & 0x7f;
        e.value = data[2] & 0x7f;
        break;
    case 0x90:
        e.key = 128 + (data[1] & 0x7f);
        // Velocity is flattened to on or off; a note-on at velocity 0 counts as a release.
        e.value = (data[2] & 0x7f) > 0 ? 127 : 0;
        break;
    case 0x80:
        e.key = 128 + (data[1] & 0x7f);
        e.value = 0;
        break;
    case 0xe0:
        // The 14-bit position shifted right by 7 is its most significant byte.
        e.key = 256;
        e.value = data[2] & 0x7f;
        break;
    default:
        break;
    }

    return e;
}
} // namespace MidiIntake
