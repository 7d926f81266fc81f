/*
 * Runs the engine's live bounce, which records its output to a WAV file while audio plays. A test
 * prepares the engine, starts a bounce, pushes input through it and ends it, then reads the file
 * back or checks the figures the end reports. Three things end a bounce here: a stop, another
 * start, or the engine's destruction. The remaining cases cover blocks that meet a held lock or
 * race a stop, a start that fails, and the query for armed tracks.
 */
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace
{
class LiveBounce : public EngineFixture
{
protected:
    /** A second of steady input through the engine, paced like a device so
        that the writer's thread keeps up. */
    void play (int seconds = 1)
    {
        // Ten chunks make a second: at 48 kHz each is 4800 samples, so one call feeds 48000, the
        // length the tests expect in the file. The sleeps add up to about 200 ms, so a second of
        // audio still takes less than a second to run.
        for (int chunk = 0; chunk < 10 * seconds; ++chunk)
        {
            run ((int) shape.sampleRate / 10, [] (int ch, int) { return ch == 0 ? 0.5f : 0.0f; });
            juce::Thread::sleep (20);
        }
    }

    // Gives an empty buffer when the file can't be read as WAV, so a caller's check of the length
    // fails instead of a null reader being used.
    static juce::AudioBuffer<float> readBack (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true has the stream deleted if no reader can
        // be made, so neither outcome leaks it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (file), true));
        juce::AudioBuffer<float> audio;

        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }

        return audio;
    }
};
} // namespace

TEST_F (LiveBounce, ASecondStartFinishesTheFirstFile)
{
    prepare();
    const auto first = root / "first.wav", second = root / "second.wav";
    ASSERT_TRUE (first.replaceWithText ("an earlier bounce"));
    ASSERT_TRUE (engine->startLiveBounce (first).result.wasOk());
    play();
    EXPECT_EQ (first.loadFileAsString(), "an earlier bounce") << "replaced only when whole";

    // No stop comes first: this start has to finish the running bounce itself and hand back its
    // end in the ended field.
    const auto started = engine->startLiveBounce (second);
    ASSERT_TRUE (started.result.wasOk());
    EXPECT_TRUE (started.ended.wasRunning) << "the first one's end is told, as a stop tells it";
    EXPECT_EQ (started.ended.file, first);
    EXPECT_TRUE (started.ended.result.wasOk());
    EXPECT_EQ (readBack (first).getNumSamples(), 48000);
    play();
    const auto end = engine->stopLiveBounce();

    EXPECT_TRUE (end.wasRunning);
    EXPECT_TRUE (end.result.wasOk());
    EXPECT_EQ (end.droppedSamples, 0);
    EXPECT_EQ (readBack (second).getNumSamples(), 48000);
    EXPECT_FALSE (engine->stopLiveBounce().wasRunning) << "nothing runs";
}

TEST_F (LiveBounce, AMonoOutputFillsBothChannels)
{
    prepare (DeviceShape{ 48000.0, 256, 2, 1 });
    const auto file = root / "mono.wav";
    ASSERT_TRUE (engine->startLiveBounce (file).result.wasOk());
    play();
    engine->stopLiveBounce();

    const auto audio = readBack (file);
    // Asserted, not expected, because the loop below reads channel 1 up to the last sample and
    // must not run on an empty buffer.
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 48000);
    // Two silent channels would also match, so a sample near the end must carry signal before the
    // comparison means anything.
    EXPECT_GT (std::abs (audio.getSample (0, 47000)), 0.1f);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << i;
}

TEST_F (LiveBounce, ABlockMetByAHeldLockIsCountedAsDropped)
{
    prepare();

    // A stop tells the loss, and so does a new start that finishes the bounce.
    const std::pair<const char*, std::function<ConsoleMix::LiveBounceEnd()>> endings[] = {
        { "a stop", [this] { return engine->stopLiveBounce(); } },
        { "a new start",
          [this]
          {
              // The loss belongs to gap.wav, which this start finishes. The stop after it ends
              // next.wav, so that no bounce is left running.
              const auto ended = engine->startLiveBounce (root / "next.wav").ended;
              engine->stopLiveBounce();
              return ended;
          } },
    };

    for (const auto& [name, end] : endings)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (engine->startLiveBounce (root / "gap.wav").result.wasOk());

        {
            // Held by another thread, as a start or stop on the message thread would.
            juce::WaitableEvent taken, release;
            std::thread holder (
                [&]
                {
                    const auto held = engine->getConsole().holdBounceLock();
                    taken.signal();
                    release.wait();
                });
            taken.wait();
            // The lock is let go only after this returns, so a block that waited for it would hang
            // the test.
            run (shape.blockSize);
            release.signal();
            holder.join();
        }

        // This block finds the lock free, so the figure must stay at one block. The second ending
        // expects one block again, which shows that each start counts from zero.
        run (shape.blockSize);
        EXPECT_EQ (engine->getLiveBounceDroppedSamples(), shape.blockSize);
        EXPECT_EQ (end().droppedSamples, shape.blockSize);
    }
}

TEST_F (LiveBounce, ABlockThatMeetsItsStopIsNotCountedAsLost)
{
    // One-sample blocks of the bounce's write, back to back on a device
    // thread, while bounces start and stop: a block that finds its bounce
    // stopping was past its end, and none of it may land in the next
    // bounce's figure. The writer drains far faster than this fills.
    prepare();
    auto& console = engine->getConsole();
    std::atomic<bool> playing{ true };

    std::thread device (
        [&]
        {
            while (playing.load())
            {
                console.writeLiveBounce (1, 2);
                std::this_thread::yield();
            }
        });

    juce::int64 lost = 0;
    int bouncesThatLost = 0;

    for (int i = 0; i < 300; ++i)
    {
        ASSERT_TRUE (engine->startLiveBounce (root / "race.wav").result.wasOk());
        // Read straight after the start to catch a loss carried over from the bounce before. A
        // loss may be added twice, here and from the end, which is harmless as only a sum of zero
        // passes.
        lost += engine->getLiveBounceDroppedSamples();
        const auto end = engine->stopLiveBounce();
        ASSERT_TRUE (end.result.wasOk());
        lost += end.droppedSamples;
        bouncesThatLost += end.droppedSamples > 0 ? 1 : 0;
    }

    playing = false;
    device.join();

    EXPECT_EQ (lost, 0) << bouncesThatLost << " of 300 bounces told of a loss";
}

TEST_F (LiveBounce, AnUnwritablePathFailsAtTheStartAndLeavesTheEngineIdle)
{
    prepare();
    const auto blocker = root / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("a file"));

    // One path lacks its parent folder, the other has a plain file where a folder should be.
    for (const auto& file : { root / "missing/x.wav", blocker.getChildFile ("x.wav") })
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto started = engine->startLiveBounce (file);
        EXPECT_TRUE (started.result.failed());
        EXPECT_TRUE (started.result.getErrorMessage().contains (file.getFullPathName()));
        EXPECT_FALSE (engine->isLiveBouncing());
    }
}

TEST_F (LiveBounce, TheEnginesDestructorCompletesTheFile)
{
    prepare();
    const auto file = root / "last.wav";
    ASSERT_TRUE (engine->startLiveBounce (file).result.wasOk());
    play();
    // No stop was called, so the full second can be in the file only if destruction finishes the
    // bounce.
    destroyEngine();

    EXPECT_EQ (readBack (file).getNumSamples(), 48000);
}

TEST_F (LiveBounce, KnowsWhetherATrackIsArmed)
{
    prepareTracks (3, 2.0, DeviceShape{});
    EXPECT_FALSE (engine->isAnyTrackArmed());
    // Indices start at 0, so this arms the third track: a query that looked at the first alone
    // would fail.
    engine->getTapeTrack (2)->setArmed (true);
    EXPECT_TRUE (engine->isAnyTrackArmed());
}
