#include "support/AllocationGuard.h"

#include "engine/RenderFileWriter.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
/** The 24-bit WAV file a writer renders into; every frame of a stream is a
    multiple of 2^-20, so it reads back exactly. */
struct TempWav
{
    TempFolder folder;
    juce::File file = folder / "bounce.wav";

    std::unique_ptr<RenderFile> open() const
    {
        juce::WavAudioFormat wav;
        return std::make_unique<RenderFile> (wav, file, 48000.0, 512);
    }

    juce::AudioBuffer<float> readBack() const
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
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
    bool pushTo (RenderFileWriter& writer, int start, int n) const noexcept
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

TEST (RenderFileWriter, AFullFifoRefusesTheWholeBlockAndFinishWritesWhatItHolds)
{
    // The drain waits an hour, so only finish empties the FIFO.
    constexpr int fifoFrames = 1000, block = 300;
    TempWav wav;
    const Stream stream (2000);
    std::vector<int> expected;

    {
        RenderFileWriter writer (wav.open(), fifoFrames, 3600 * 1000);
        AllocationGuard guard;

        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE (stream.pushTo (writer, b * block, block)) << "block " << b;

        EXPECT_FALSE (stream.pushTo (writer, 3 * block, block)) << "100 frames free";
        EXPECT_TRUE (stream.pushTo (writer, 4 * block, fifoFrames - 3 * block)) << "fits exactly";
        EXPECT_FALSE (stream.pushTo (writer, 5 * block, 1)) << "full";
        EXPECT_EQ (guard.count(), 0u) << "the audio thread's side allocates nothing";

        EXPECT_TRUE (writer.finish().wasOk());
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

class RenderFileWriterPush : public ::testing::TestWithParam<PushCase>
{
};
} // namespace

TEST_P (RenderFileWriterPush, ItsThreadDrainsWhileBlocksArriveAndKeepsEveryFrameInOrder)
{
    // A FIFO of a few blocks wraps many times; a refused block is offered
    // again once the writer's thread has made room, so every frame must
    // arrive. The producer stands for the audio thread: none of its pushes
    // may allocate, whatever the block size the device hands over.
    const auto& c = GetParam();
    constexpr int frames = 200000;
    TempWav wav;
    const Stream stream (frames);
    juce::Random sizes (20261215);
    std::size_t allocations = 0;

    {
        RenderFileWriter writer (wav.open(), juce::jmax (4096, c.blockFrames * 5 / 2), 1);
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

INSTANTIATE_TEST_SUITE_P (BlockSizes, RenderFileWriterPush,
                          ::testing::Values (PushCase{ "one", 1 }, PushCase{ "b64", 64 },
                                             PushCase{ "b511", 511 }, PushCase{ "b2048", 2048 },
                                             PushCase{ "b4096", 4096 }, PushCase{ "b8192", 8192 },
                                             PushCase{ "random", 0 }),
                          [] (const ::testing::TestParamInfo<PushCase>& row)
                          { return std::string (row.param.name); });

TEST (RenderFileWriter, AFullDiskIsToldByFinish)
{
    TempWav wav;
    ASSERT_TRUE (wav.file.replaceWithText ("an earlier bounce"));
    const Stream frames (48000);
    juce::Result finished = juce::Result::ok(), again = juce::Result::ok();

    {
        // A second of 24-bit stereo is 288000 bytes: the disk is full long before.
        const FileSizeLimit fullDisk (65536);
        RenderFileWriter writer (wav.open(), 1 << 16, 3600 * 1000);

        for (int b = 0; b < 10; ++b)
            ASSERT_TRUE (frames.pushTo (writer, b * 4800, 4800));

        finished = writer.finish();
        again = writer.finish();
    }

    EXPECT_TRUE (finished.failed());
    EXPECT_TRUE (finished.getErrorMessage().contains (wav.file.getFullPathName()))
        << finished.getErrorMessage();
    EXPECT_EQ (again.getErrorMessage(), finished.getErrorMessage())
        << "asked again, the same answer";
    EXPECT_EQ (wav.file.loadFileAsString(), "an earlier bounce") << "a short file replaces nothing";
}

TEST (RenderFileWriter, AnOfflineProducerWaitsForRoomAndKeepsEveryFrameInOrder)
{
    // Blocks longer than the FIFO and a FIFO full most of the time: hand()
    // waits for the writer's thread instead of losing a block.
    constexpr int frames = 60000, fifoFrames = 1000;
    TempWav wav;
    const Stream stream (frames);

    {
        RenderFileWriter writer (wav.open(), fifoFrames, 1);

        for (int start = 0; start < frames; start += 2500)
            ASSERT_TRUE (writer.hand (stream.left.data() + start, stream.right.data() + start,
                                      juce::jmin (2500, frames - start)));

        ASSERT_TRUE (writer.finish().wasOk());
    }

    std::vector<int> expected;
    for (int i = 0; i < frames; ++i)
        expected.push_back (i);

    expectFrames (wav.readBack(), expected);
}

TEST (RenderFileWriter, AFailedWriteStopsTheOfflineProducerAndADroppedFileReplacesNothing)
{
    TempWav wav;
    const Stream frames (48000);

    {
        // The render hears of a full disk while it runs, and finish says why.
        ASSERT_TRUE (wav.file.replaceWithText ("an earlier mix"));
        const FileSizeLimit fullDisk (65536);
        RenderFileWriter writer (wav.open(), 4800, 1);
        auto stoppedAt = -1;

        for (int b = 0; b < 10 && stoppedAt < 0; ++b)
            if (! writer.hand (frames.left.data() + b * 4800, frames.right.data() + b * 4800, 4800))
                stoppedAt = b;

        EXPECT_GE (stoppedAt, 0) << "a second of audio cannot fit in 64 kB";
        const auto finished = writer.finish();
        EXPECT_TRUE (finished.failed());
        EXPECT_TRUE (finished.getErrorMessage().contains (wav.file.getFullPathName()))
            << finished.getErrorMessage();
    }

    EXPECT_EQ (wav.file.loadFileAsString(), "an earlier mix");

    {
        // A render that fails for another reason drops its file whole.
        RenderFileWriter writer (wav.open(), 4800, 1);
        ASSERT_TRUE (writer.hand (frames.left.data(), frames.right.data(), 4800));
        writer.drop();
    }

    EXPECT_EQ (wav.file.loadFileAsString(), "an earlier mix");
    EXPECT_EQ (wav.folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "no temporary file is left";
}
