#include "KeyboardNoteQueue.h"

bool KeyboardNoteQueue::addMessageToQueue (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size <= 0 || size > 3)
        return false;

    const juce::SpinLock::ScopedLockType writing (writerLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;

    auto& entry = entries[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    std::copy_n (message.getRawData(), size, entry.bytes.begin());
    entry.size = size;
    return true;
}

void KeyboardNoteQueue::removeNextBlockOfMessages (juce::MidiBuffer& destination) noexcept
{
    const auto scope = fifo.read (juce::jmin (fifo.getNumReady(), maxMessagesPerBlock));

    scope.forEach (
        [&] (int index)
        {
            const auto& entry = entries[(size_t) index];
            destination.addEvent (entry.bytes.data(), entry.size, 0);
        });
}
