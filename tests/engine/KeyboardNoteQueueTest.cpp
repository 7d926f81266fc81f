#include "engine/KeyboardNoteQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> notesOf (const juce::MidiBuffer& block)
{
    std::vector<int> notes;

    for (const auto meta : block)
    {
        EXPECT_EQ (meta.samplePosition, 0);
        notes.push_back (meta.getMessage().getNoteNumber());
    }

    return notes;
}
} // namespace

TEST (KeyboardNoteQueue, TakesShortMessagesInOrderAndRefusesLongOnes)
{
    KeyboardNoteQueue queue;
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, 0.8f)));
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::programChange (1, 3)));
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::noteOff (1, 60, 0.0f)));

    const juce::uint8 sysex[] = { 0x7d, 1, 2, 3 };
    EXPECT_FALSE (queue.addMessageToQueue (juce::MidiMessage::createSysExMessage (sysex, 4)));

    juce::MidiBuffer block;
    queue.removeNextBlockOfMessages (block);
    ASSERT_EQ (block.getNumEvents(), 3);
    std::vector<juce::MidiMessage> messages;
    for (const auto meta : block)
        messages.push_back (meta.getMessage());
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_TRUE (messages[1].isProgramChange());
    EXPECT_TRUE (messages[2].isNoteOff());

    block.clear();
    queue.removeNextBlockOfMessages (block);
    EXPECT_TRUE (block.isEmpty());
}

// Nothing queued is lost: a block takes at most its share, the next blocks the
// rest; only a message beyond a full queue is refused, and said to be.
TEST (KeyboardNoteQueue, AFullQueueRefusesAndBlocksTakeTheRestInTurn)
{
    KeyboardNoteQueue queue;
    int accepted = 0;

    for (int i = 0; i < KeyboardNoteQueue::capacity + 10; ++i)
        accepted += queue.addMessageToQueue (juce::MidiMessage::noteOn (1, i % 128, 0.5f)) ? 1 : 0;

    EXPECT_GE (accepted, KeyboardNoteQueue::capacity - 1);
    EXPECT_LT (accepted, KeyboardNoteQueue::capacity + 10);

    juce::MidiBuffer block;
    block.ensureSize (32768);
    int taken = 0;

    for (int b = 0; b < 10 && taken < accepted; ++b)
    {
        block.clear();
        queue.removeNextBlockOfMessages (block);
        const auto notes = notesOf (block);
        ASSERT_LE ((int) notes.size(), KeyboardNoteQueue::maxMessagesPerBlock);
        ASSERT_FALSE (notes.empty());
        EXPECT_EQ (notes.front(), taken % 128) << "in the order queued";
        taken += (int) notes.size();
    }

    EXPECT_EQ (taken, accepted);
}
