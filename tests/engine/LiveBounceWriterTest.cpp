#include "support/AllocationGuard.h"

#include "engine/LiveBounceWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
/** A 32-bit float WAV in memory, so every frame reads back exactly. */
struct MemoryWav
{
    juce::MemoryBlock data;

    std::unique_ptr<juce::AudioFormatWriter> makeWriter()
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 32, {}, 0));

        if (writer != nullptr)
            stream.release();

        return writer;
    }

    juce::AudioBuffer<float> readBack() const
    {
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            new juce::MemoryInputStream (data, false), true));
        juce::AudioBuffer<float> audio;

        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }

        return audio;
    }
};

/** Frame i of a stream: +i and -i, scaled to stay exact and inside full scale. */
float frameValue (int i) noexcept
{
    return (float) i / (float) (1 << 20);
}

struct Stream
{
    std::vector<float> left, right;

    explicit Stream (int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            left.push_back (frameValue (i));
            right.push_back (-frameValue (i));
        }
    }

    /** Frames [start, start + n) of the stream. */
    bool pushTo (LiveBounceWriter& writer, int start, int n) const noexcept
    {
        return writer.push (left.data() + start, right.data() + start, n);
    }
};

/** The file holds exactly `expected` frames of the stream, in order. */
void expectFrames (const juce::AudioBuffer<float>& audio, const std::vector<int>& expected)
{
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), (int) expected.size());

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        ASSERT_EQ (audio.getSample (0, i), frameValue (expected[(size_t) i])) << "frame " << i;
        ASSERT_EQ (audio.getSample (1, i), -frameValue (expected[(size_t) i])) << "frame " << i;
    }
}
} // namespace

TEST (LiveBounceWriter, AFullFifoRefusesTheWholeBlockAndFinishWritesWhatItHolds)
{
    // The drain waits an hour, so only finish empties the FIFO.
    constexpr int fifoFrames = 1000, block = 300;
    MemoryWav wav;
    const Stream stream (2000);
    std::vector<int> expected;

    {
        LiveBounceWriter writer (wav.makeWriter(), fifoFrames, 3600 * 1000);
        AllocationGuard guard;

        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE (stream.pushTo (writer, b * block, block)) << "block " << b;

        EXPECT_FALSE (stream.pushTo (writer, 3 * block, block)) << "100 frames free";
        EXPECT_TRUE (stream.pushTo (writer, 4 * block, fifoFrames - 3 * block)) << "fits exactly";
        EXPECT_FALSE (stream.pushTo (writer, 5 * block, 1)) << "full";
        EXPECT_EQ (guard.count(), 0u) << "the audio thread's side allocates nothing";

        EXPECT_TRUE (writer.finish());
    }

    for (int i = 0; i < 3 * block; ++i)
        expected.push_back (i);
    for (int i = 4 * block; i < 4 * block + fifoFrames - 3 * block; ++i)
        expected.push_back (i);

    expectFrames (wav.readBack(), expected);
}

namespace
{
/** Blocks the callback pushes: a fixed size, or seeded random sizes of 1-512 (0). */
struct PushCase
{
    const char* name;
    int blockFrames;
};

void PrintTo (const PushCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveBounceWriterPush : public ::testing::TestWithParam<PushCase>
{
};
} // namespace

TEST_P (LiveBounceWriterPush, ItsThreadDrainsWhileBlocksArriveAndKeepsEveryFrameInOrder)
{
    // A FIFO of a few blocks wraps many times; a refused block is offered
    // again once the writer's thread has made room, so every frame must
    // arrive. The producer stands for the audio thread: none of its pushes
    // may allocate, whatever the block size the device hands over.
    const auto& c = GetParam();
    constexpr int frames = 200000;
    MemoryWav wav;
    const Stream stream (frames);
    juce::Random sizes (20261215);
    std::size_t allocations = 0;

    {
        LiveBounceWriter writer (wav.makeWriter(), juce::jmax (4096, c.blockFrames * 5 / 2), 1);
        std::thread producer (
            [&]
            {
                AllocationGuard guard;

                for (int start = 0; start < frames;)
                {
                    const auto size = c.blockFrames > 0 ? c.blockFrames : 1 + sizes.nextInt (512);
                    const auto n = juce::jmin (size, frames - start);

                    while (! stream.pushTo (writer, start, n))
                        std::this_thread::yield();

                    start += n;
                }

                allocations = guard.count();
            });
        producer.join();
        // Destroying the writer finishes the file.
    }

    EXPECT_EQ (allocations, 0u) << "the audio thread's side allocated";

    std::vector<int> expected;
    for (int i = 0; i < frames; ++i)
        expected.push_back (i);

    expectFrames (wav.readBack(), expected);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, LiveBounceWriterPush,
                          ::testing::Values (PushCase{ "one", 1 }, PushCase{ "b64", 64 },
                                             PushCase{ "b511", 511 }, PushCase{ "b2048", 2048 },
                                             PushCase{ "b4096", 4096 }, PushCase{ "b8192", 8192 },
                                             PushCase{ "random", 0 }),
                          [] (const ::testing::TestParamInfo<PushCase>& row)
                          { return std::string (row.param.name); });

TEST (LiveBounceWriter, AFullDiskIsToldByFinish)
{
    // A device that refuses every write with "no space left".
    const juce::File full ("/dev/full");

    if (! full.exists())
        GTEST_SKIP() << "no /dev/full here";

    auto stream = std::make_unique<juce::FileOutputStream> (full, 16384);
    ASSERT_TRUE (stream->openedOk());
    auto* file = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> wav (
        juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
    ASSERT_NE (wav, nullptr);
    stream.release();

    LiveBounceWriter writer (std::move (wav), 1 << 16, 3600 * 1000, file);
    const Stream frames (48000);

    for (int b = 0; b < 10; ++b)
        ASSERT_TRUE (frames.pushTo (writer, b * 4800, 4800));

    EXPECT_FALSE (writer.finish());
    EXPECT_FALSE (writer.finish()) << "asked again, the same answer";
}
