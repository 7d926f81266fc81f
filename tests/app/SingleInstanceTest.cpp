#include "app/SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A first instance listening in a temporary folder, and later starts run on
    their own thread while this (the message) thread delivers the first one's
    messages, as two processes would. */
struct Instances
{
    TempFolder place;
    juce::File folder = place.get();
    juce::StringArray received;
    std::unique_ptr<SingleInstance> first;

    Instances()
    {
        first = std::make_unique<SingleInstance> (folder, [this] (const juce::String& line)
                                                  { received.add (line); });
        EXPECT_EQ (first->start ("first"), SingleInstance::Role::first);
    }

    SingleInstance::Role startAnother (const juce::String& commandLine)
    {
        auto role = SingleInstance::Role::first;
        std::atomic<bool> done{ false };
        std::thread later (
            [&]
            {
                role = SingleInstance (folder, {}).start (commandLine);
                done = true;
            });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        later.join();
        // The hand-over's callback may come just after the answer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return role;
    }

    juce::File pipeFile (const char* end) const
    {
        return folder.getChildFile (juce::String ("instance") + end);
    }
};

void writeAll (const juce::File& fifo, const void* data, size_t size)
{
    const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE (fd, 0) << fifo.getFullPathName();
    EXPECT_EQ (::write (fd, data, size), (ssize_t) size);
    ::close (fd);
}
} // namespace

TEST (SingleInstance, StartsInARowAreEachHandedOver)
{
    Instances instances;

    for (int i = 0; i < 12; ++i)
        ASSERT_EQ (instances.startAnother ("reel " + juce::String (i)),
                   SingleInstance::Role::handedOver)
            << "start " << i;

    ASSERT_EQ (instances.received.size(), 12);
    EXPECT_EQ (instances.received[11], "reel 11");
}

// A start that ended in a hurry can leave a byte in the answer pipe (the
// framework's pipe writes one to wake its own reader as it closes); the next
// start must still read its answer.
TEST (SingleInstance, AByteLeftInTheAnswerPipeDoesNotCostTheNextStart)
{
    Instances instances;
    ASSERT_EQ (instances.startAnother ("one"), SingleInstance::Role::handedOver);

    // Held open, as a slow listener or another start would, so the byte stays.
    const auto holder =
        ::open (instances.pipeFile ("_out").getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
    ASSERT_GE (holder, 0);
    const char stale = 0;
    ASSERT_EQ (::write (holder, &stale, 1), 1);

    EXPECT_EQ (instances.startAnother ("two"), SingleInstance::Role::handedOver);
    ::close (holder);
    EXPECT_EQ (instances.received, juce::StringArray ({ "one", "two" }));
}

// A start that gave up (its five seconds passed while the app was busy) is
// gone when the answer is due: the running app must not wait for a reader
// of its answer that never comes.
TEST (SingleInstance, AStartThatLeftBeforeItsAnswerDoesNotHoldTheRunningApp)
{
    Instances instances;
    const juce::String text ("open:gone");
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x54424c31),
                                     juce::ByteOrder::swapIfBigEndian (
                                         (juce::uint32) text.getNumBytesAsUTF8()) };
    juce::MemoryBlock message (header, sizeof (header));
    message.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    writeAll (instances.pipeFile ("_in"), message.getData(), message.getSize());

    for (int i = 0; i < 200 && instances.received.isEmpty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (instances.received, juce::StringArray ({ "gone" }));
    EXPECT_EQ (instances.startAnother ("next"), SingleInstance::Role::handedOver);
    EXPECT_EQ (instances.received.size(), 2);
}
