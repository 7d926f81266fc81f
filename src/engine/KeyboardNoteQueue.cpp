/*
 * Passes short MIDI messages from writers, which take turns under a spin lock, to one reader that
 * empties them into a block's buffer. A message normally takes one slot of the ring. An ending
 * that finds no slot shrinks to a channel bit in an atomic word, stamped with the number of
 * messages queued so far. The reader compares that stamp with its own count of messages taken,
 * which puts the substitute endings in their proper place.
 */
#include "KeyboardNoteQueue.h"

bool KeyboardNoteQueue::endsSound (const juce::uint8* bytes, int size) noexcept
{
    if (size < 3)
        return false;

    const auto kind = bytes[0] & 0xf0;

    if (kind == 0x80 || (kind == 0x90 && bytes[2] == 0))
        return true;

    // Controllers: sustain pedal below half way, all sound off, all notes off.
    return kind == 0xb0
           && ((bytes[1] == 64 && bytes[2] < 64) || bytes[1] == 120 || bytes[1] == 123);
}

bool KeyboardNoteQueue::addMessageToQueue (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size <= 0 || size > 3)
        return false;

    const auto* bytes = message.getRawData();
    const auto ending = endsSound (bytes, size);

    const juce::SpinLock::ScopedLockType writing (writerLock);

    // Other messages stop at 2048 - 256 = 1792 waiting; endings go on until the ring is full.
    if (! ending && fifo.getNumReady() >= capacity - roomForEndings)
        return false;

    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 != 1)
    {
        if (! ending)
            return false;

        addLostEnding (bytes[0] & 0x0f);
        return true;
    }

    auto& entry = entries[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    std::copy_n (bytes, size, entry.bytes.begin());
    entry.size = size;
    ++queuedCount;
    return true;
}

void KeyboardNoteQueue::addLostEnding (int channel) noexcept
{
    // Under the writers' lock: the reader may only clear the value meanwhile.
    auto held = lostEndings.load();
    std::uint64_t next;

    do
    {
        // The new count replaces the old one while earlier channel bits stay: channel 2 after 5
        // messages adds bit 4 below 5 << 16. A failed exchange reloads held, so channels just
        // played are not set again.
        next = (queuedCount << channelBits) | (held & ((1u << channelBits) - 1)) | (1u << channel);
    } while (! lostEndings.compare_exchange_weak (held, next));
}

void KeyboardNoteQueue::addLostEndingsDueAt (std::uint64_t position,
                                             juce::MidiBuffer& destination) noexcept
{
    auto held = lostEndings.load();

    // A later ending moves the place on: those before it are played there too.
    while (held != 0 && (held >> channelBits) <= position)
    {
        // Failure means a writer added an ending meanwhile; the loop then tests the new position
        // before playing anything.
        if (lostEndings.compare_exchange_weak (held, 0))
        {
            for (int channel = 0; channel < channelBits; ++channel)
            {
                if ((held & (1u << channel)) == 0)
                    continue;

                const juce::uint8 pedalUp[] = { (juce::uint8) (0xb0 | channel), 64, 0 };
                const juce::uint8 allNotesOff[] = { (juce::uint8) (0xb0 | channel), 123, 0 };
                destination.addEvent (pedalUp, 3, 0);
                destination.addEvent (allNotesOff, 3, 0);
            }

            return;
        }
    }
}

void KeyboardNoteQueue::removeNextBlockOfMessages (juce::MidiBuffer& destination) noexcept
{
    const auto scope = fifo.read (juce::jmin (fifo.getNumReady(), maxMessagesPerBlock));

    scope.forEach (
        [&] (int index)
        {
            addLostEndingsDueAt (takenCount, destination);
            const auto& entry = entries[(size_t) index];
            destination.addEvent (entry.bytes.data(), entry.size, 0);
            ++takenCount;
        });

    // Catches endings due right after the last message taken, also when the ring was empty.
    addLostEndingsDueAt (takenCount, destination);
}
