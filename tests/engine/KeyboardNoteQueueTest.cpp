/*
 * Feeds MIDI messages into the queue and takes them out a block at a time, checking order, limits
 * and what happens when the queue is full. Ordinary messages are refused once only the room kept
 * for endings is left; messages that end sound may use that room too. When even that is gone, a
 * note-off is still accepted but comes out as pedal up and all notes off on its channel. The
 * helpers fill and empty the queue, and the last test compares the end of what came out with an
 * expected tail.
 */
#include "engine/KeyboardNoteQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
std::vector<int> notesOf (const juce::MidiBuffer& block)
{
    std::vector<int> notes;

    for (const auto meta : block)
    {
        // Queued messages carry no time within the block, so each must stand at its first sample.
        EXPECT_EQ (meta.samplePosition, 0);
        notes.push_back (meta.getMessage().getNoteNumber());
    }

    return notes;
}

/** Every message the queue holds, block by block until it is empty. */
std::vector<juce::MidiMessage> drain (KeyboardNoteQueue& queue)
{
    std::vector<juce::MidiMessage> messages;
    juce::MidiBuffer block;
    block.ensureSize (32768);

    // The limit on blocks ends the loop even if the queue never reports itself empty.
    for (int b = 0; b < 20; ++b)
    {
        block.clear();
        queue.removeNextBlockOfMessages (block);

        if (block.isEmpty())
            break;

        // The 32 beyond the normal share leaves room for pedal up and all notes off on each of the
        // 16 MIDI channels.
        EXPECT_LE (block.getNumEvents(), KeyboardNoteQueue::maxMessagesPerBlock + 32);

        for (const auto meta : block)
            messages.push_back (meta.getMessage());
    }

    return messages;
}

/** Queues note-ons on channel 1 until one is refused; how many went in. */
int fillWithNoteOns (KeyboardNoteQueue& queue)
{
    int accepted = 0;

    // The bound stops the loop if the queue never refuses; the result would then be capacity + 1,
    // which no correct fill can reach.
    while (accepted <= KeyboardNoteQueue::capacity
           && queue.addMessageToQueue (juce::MidiMessage::noteOn (1, accepted % 128, 0.5f)))
        ++accepted;

    return accepted;
}
} // namespace

TEST (KeyboardNoteQueue, TakesShortMessagesInOrderAndRefusesLongOnes)
{
    KeyboardNoteQueue queue;
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, 0.8f)));
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::programChange (1, 3)));
    EXPECT_TRUE (queue.addMessageToQueue (juce::MidiMessage::noteOff (1, 60, 0.0f)));

    // With its start and end bytes this message is six bytes long, while the short messages above
    // have at most three.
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

    // Cleared first, so that isEmpty speaks only for what the second call adds.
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

    EXPECT_EQ (accepted, KeyboardNoteQueue::capacity - KeyboardNoteQueue::roomForEndings)
        << "the rest is kept for note-offs";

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
        // The accepted notes were numbered i % 128 from 0, so after 130 taken messages the next
        // block must begin with note 2.
        EXPECT_EQ (notes.front(), taken % 128) << "in the order queued";
        taken += (int) notes.size();
    }

    EXPECT_EQ (taken, accepted);
}

// A note-off that is lost leaves its note sounding for good: a full queue
// still takes the messages that end sound, and one that finds even their room
// full is played as the pedal let go and all notes off on its channel, after
// what was queued before it and before what came after.
TEST (KeyboardNoteQueue, AMessageThatEndsSoundIsNeverLost)
{
    using Message = juce::MidiMessage;

    struct Case
    {
        const char* name;
        /** Queues the case's messages (`read` takes a block between them);
            returns how many of the messages it queued are expected back. */
        std::function<int (KeyboardNoteQueue&, const std::function<void()>& read)> play;
        // The last messages expected out, in order; what came before them is checked only by
        // number.
        std::vector<Message> tail;
    };

    const Case cases[] = {
        { "a note-off after a queue full of note-ons",
          [] (KeyboardNoteQueue& queue, const std::function<void()>&)
          {
              // Filling stops at the first refused note-on, which leaves just the room kept for
              // endings.
              const auto on = fillWithNoteOns (queue);
              EXPECT_TRUE (queue.addMessageToQueue (Message::noteOff (1, 60)));
              EXPECT_TRUE (queue.addMessageToQueue (Message::noteOn (1, 60, 0.0f)))
                  << "a note-on at velocity 0 is a note-off";
              EXPECT_FALSE (queue.addMessageToQueue (Message::noteOn (1, 61, 0.5f)));
              return on + 2;
          },
          { Message::noteOff (1, 60), Message::noteOn (1, 60, (juce::uint8) 0) } },
        { "the pedal and all notes off after a queue full of note-ons",
          [] (KeyboardNoteQueue& queue, const std::function<void()>&)
          {
              const auto on = fillWithNoteOns (queue);
              EXPECT_TRUE (queue.addMessageToQueue (Message::controllerEvent (1, 64, 0)));
              EXPECT_TRUE (queue.addMessageToQueue (Message::allNotesOff (1)));
              EXPECT_TRUE (queue.addMessageToQueue (Message::allSoundOff (1)));
              // Controller 64 at 127 presses the pedal, so it ends nothing and gets none of the
              // kept room, unlike the same controller at 0 above.
              EXPECT_FALSE (queue.addMessageToQueue (Message::controllerEvent (1, 64, 127)));
              return on + 3;
          },
          { Message::controllerEvent (1, 64, 0), Message::allNotesOff (1),
            Message::allSoundOff (1) } },
        { "a note-off beyond a queue full of note-offs",
          [] (KeyboardNoteQueue& queue, const std::function<void()>& read)
          {
              int off = 0;

              // Note-offs may use the kept room as well, so capacity - 1 of them go in before the
              // queue is full.
              for (; off < KeyboardNoteQueue::capacity - 1; ++off)
                  EXPECT_TRUE (queue.addMessageToQueue (Message::noteOff (2, off % 128)));

              // This and the next note-off find no room. They are accepted all the same, but come
              // out as two controller messages each, on channels 3 and 5.
              EXPECT_TRUE (queue.addMessageToQueue (Message::noteOff (3, 50)));
              EXPECT_TRUE (queue.addMessageToQueue (Message::noteOff (5, 51)));
              // Taking a block makes room for the note-on that follows. It must still come out
              // after the endings for channels 3 and 5, which were due before it.
              read();
              EXPECT_TRUE (queue.addMessageToQueue (Message::noteOn (1, 70, 0.5f)));
              // Counts the queued note-offs and the final note-on; the four controller messages
              // that replace the other two are left out of the count below.
              return off + 1;
          },
          { Message::noteOff (2, (KeyboardNoteQueue::capacity - 2) % 128),
            Message::controllerEvent (3, 64, 0), Message::allNotesOff (3),
            Message::controllerEvent (5, 64, 0), Message::allNotesOff (5),
            Message::noteOn (1, 70, 0.5f) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardNoteQueue queue;
        std::vector<Message> taken;
        const auto read = [&]
        {
            juce::MidiBuffer block;
            block.ensureSize (32768);
            queue.removeNextBlockOfMessages (block);

            for (const auto meta : block)
                taken.push_back (meta.getMessage());
        };

        const auto expected = c.play (queue, read);

        for (const auto& m : drain (queue))
            taken.push_back (m);

        // Controllers outside channel 1 are the ones the queue put in place of note-offs. Those on
        // channel 1 were queued by the second case itself, so they stay in the count.
        const auto endings = (int) std::count_if (
            taken.begin(), taken.end(),
            [] (const Message& m) { return m.isController() && m.getChannel() != 1; });
        EXPECT_EQ ((int) taken.size() - endings, expected);
        ASSERT_GE (taken.size(), c.tail.size());

        // Lines the tail up with the end of the output. In the last case capacity + 4 messages
        // come out and the tail has six, so the comparison starts at index capacity - 2, the last
        // note-off that was queued as such.
        for (size_t i = 0; i < c.tail.size(); ++i)
            EXPECT_EQ (taken[taken.size() - c.tail.size() + i].getDescription(),
                       c.tail[i].getDescription())
                << "message " << i << " of the tail";
    }
}
