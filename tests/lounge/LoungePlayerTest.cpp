/*
 * Drives the tape player as an audio host would, one block at a time, and checks levels, rates,
 * tape ends, skips, allocations and waiting. Most tests use a stub engine that supplies a rate and
 * block size, and write their tapes in code at a steady level, so a correct block has one known
 * value per channel. Three threads matter: the test's own thread makes the transport calls and
 * runs the blocks, a read-ahead thread decodes, and tape ends are announced through the message
 * loop. Hence the short sleeps between blocks and the explicit dispatching. The last test puts the
 * player on the real engine.
 */
#include "lounge/LoungePlayer.h"
#include "LoungeTapes.h"
#include "support/AllocationGuard.h"
#include "support/EngineFixture.h"
#include "support/QuietProcessor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** Stands in for the engine: only its rate and block size are read. */
class RateSource : public QuietProcessor<juce::AudioProcessor>
{
public:
    const juce::String getName() const override { return "rate source"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }
    // Changes the details without any call to the player, which has to notice a new rate in its
    // next block.
    void set (double rate, int block) { setRateAndBufferSizeDetails (rate, block); }
};

/** A reader whose every read waits at a gate, as a slow decode would. */
class GatedReader : public juce::AudioFormatReader
{
public:
    GatedReader (juce::WaitableEvent& g, juce::WaitableEvent& e)
        : juce::AudioFormatReader (nullptr, "gated"), gate (g), entered (e)
    {
        sampleRate = 48000.0;
        numChannels = 2;
        lengthInSamples = 480000;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int offset, juce::int64,
                      int numSamples) override
    {
        // Signalled before the wait, so that a test can tell that a decode has begun and is now
        // held.
        entered.signal();
        // Ends by itself after ten seconds, so a gate that is never opened delays the read-ahead
        // thread but does not hang it.
        gate.wait (10000);
        // Silence is all zero bits for both int and float, so the int pointers of this float
        // reader can be cleared as they are. A null channel is one the caller does not want.
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::zeromem (destChannels[ch] + offset, sizeof (int) * (size_t) numSamples);
        return true;
    }

private:
    juce::WaitableEvent& gate;
    juce::WaitableEvent& entered;
};

class LoungePlayerTest : public ::testing::Test
{
protected:
    LoungePlayerTest() { LoungeTapes::registerFormats (formats); }

    /** Starts a tape made in code at `rate` on an engine running `block`
        sample blocks, and runs blocks until it sounds into `out`. */
    void startPlaying (const char* name, bool ogg, double seconds, double rate, int block,
                       juce::AudioBuffer<float>& out)
    {
        engine.set (48000.0, block);
        ASSERT_TRUE (
            player.playFile (LoungeTapes::write (root / name, ogg, seconds, rate, 2), formats));
        out.setSize (2, block);
        ASSERT_TRUE (runUntilSound (out));
    }

    /** Runs blocks (giving the read-ahead thread time between them) until
        one carries sound; false when none does. */
    bool runUntilSound (juce::AudioBuffer<float>& out)
    {
        // At least one second in all: 500 rounds with a 2 ms sleep after each silent one.
        for (int i = 0; i < 500; ++i)
        {
            out.clear();
            player.addPlaybackToBuffer (out);
            // Looks at the end of the block, since the tape may start partway through it; sound in
            // the last sample means that it has started.
            if (out.getSample (0, out.getNumSamples() - 1) != 0.0f)
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    juce::AudioFormatManager formats;
    TempFolder root;
    RateSource engine;
    // A gated reader's events outlive the player that reads through them.
    juce::WaitableEvent gate{ true }, entered;
    // Declared last and so destroyed first, while the engine it refers to and the folder with its
    // tapes still exist.
    LoungePlayer player{ engine };
};

double msSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST_F (LoungePlayerTest, AddsTheTapeAtEightTenthsIntoMatchingChannels)
{
    struct Case
    {
        const char* name;
        int tapeChannels, outputChannels;
        std::vector<float> expected; // per output channel
    };

    // The expected values are 0.8 of the tape's level, so 0.1 and 0.2 stand for 0.125 on the left
    // and 0.25 on the right. Outputs beyond the tape's channels stay silent, while a mono tape
    // goes to both sides of a pair.
    const Case cases[] = {
        { "stereo on stereo", 2, 2, { 0.1f, 0.2f } },
        { "stereo on four outputs", 2, 4, { 0.1f, 0.2f, 0.0f, 0.0f } },
        { "mono feeds both", 1, 2, { 0.1f, 0.1f } },
    };

    engine.set (48000.0, 512);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = LoungeTapes::write (root / (juce::String (c.name) + ".wav"), false, 4.0,
                                              48000.0, c.tapeChannels);
        ASSERT_TRUE (player.playFile (file, formats));
        juce::AudioBuffer<float> out (c.outputChannels, 512);
        ASSERT_TRUE (runUntilSound (out));
        // A block later every sample of it is tape.
        out.clear();
        player.addPlaybackToBuffer (out);

        for (int ch = 0; ch < c.outputChannels; ++ch)
        {
            // With the lowest and the highest sample both at the expected level, no sample between
            // them can be a gap or part of a fade.
            const auto range = out.findMinMax (ch, 0, out.getNumSamples());
            EXPECT_NEAR (range.getStart(), c.expected[(size_t) ch], 1.0e-5f) << ch;
            EXPECT_NEAR (range.getEnd(), c.expected[(size_t) ch], 1.0e-5f) << ch;
        }
    }
}

TEST_F (LoungePlayerTest, PreparesForANewRateOnly)
{
    struct Step
    {
        double rate;
        int block;
        double preparedRate;
    };

    // The steps run in order on one player, so each starts from the rate the last one left. Half a
    // hertz more, 44100.5, keeps 44100, and a rate of 0 keeps the 48000 before it.
    const Step steps[] = {
        { 44100.0, 512, 44100.0 },  { 44100.5, 512, 44100.0 }, { 48000.0, 512, 48000.0 },
        { 48000.0, 4096, 48000.0 }, { 48000.0, 256, 48000.0 }, { 0.0, 256, 48000.0 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.rate) + " Hz, " + juce::String (s.block));
        engine.set (s.rate, s.block);
        juce::AudioBuffer<float> out (2, s.block);
        player.addPlaybackToBuffer (out);
        EXPECT_EQ (player.getPreparedSampleRate(), s.preparedRate);
        // Sizes change off the audio thread only.
        EXPECT_EQ (player.getPreparedBlockSize(), LoungePlayer::minPreparedBlock);
    }

    // Called directly, prepare does change the size, but not below the minimum: 512 is raised to
    // it, while 4096 is above it and is taken as given.
    player.prepare (512);
    EXPECT_EQ (player.getPreparedBlockSize(), LoungePlayer::minPreparedBlock);
    player.prepare (4096);
    EXPECT_EQ (player.getPreparedBlockSize(), 4096);
}

TEST_F (LoungePlayerTest, AddsABlockLargerThanPreparedWhole)
{
    // The whole tape fits the read-ahead ring, so a block finds all it needs.
    engine.set (48000.0, 512);
    ASSERT_TRUE (
        player.playFile (LoungeTapes::write (root / "large.wav", false, 2.0, 48000.0, 2), formats));
    juce::AudioBuffer<float> out (2, 512);
    ASSERT_TRUE (runUntilSound (out));

    // The sizes go up and then down, so 5000 also shows a block smaller than the one before it,
    // and one that is no power of two.
    for (const int block : { 4096, 8192, 5000 })
    {
        SCOPED_TRACE (block);
        out.setSize (2, block);
        bool whole = false;

        for (int i = 0; i < 200 && ! whole; ++i)
        {
            out.clear();
            player.addPlaybackToBuffer (out);
            // A block that ran short of data still holds zeros, so its minimum is 0 instead of 0.2
            // and the loop tries the next one. Channel 1 carries the 0.2 side of the tape.
            const auto range = out.findMinMax (1, 0, block);
            whole = std::abs (range.getStart() - 0.2f) < 1.0e-5f
                    && std::abs (range.getEnd() - 0.2f) < 1.0e-5f;
            juce::Thread::sleep (2);
        }

        EXPECT_TRUE (whole);
    }
}

TEST_F (LoungePlayerTest, ATapesEndStopsItAtTheStartWithinTwoBlocks)
{
    struct Case
    {
        const char* name;
        double tapeRate, seconds, engineRate;
    };

    const Case cases[] = {
        { "48 kHz tape into 44.1 kHz", 48000.0, 0.5, 44100.0 },
        // Its last frames are fewer than one output sample takes.
        { "192 kHz tape of 19,200 frames into 44.1 kHz", 192000.0, 0.1, 44100.0 },
        { "44.1 kHz tape into 192 kHz", 44100.0, 0.1, 192000.0 },
        { "same rate", 48000.0, 0.1, 48000.0 },
    };

    int ended = 0;
    player.onTapeEnded = [&ended] { ++ended; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.set (c.engineRate, 512);
        ASSERT_TRUE (player.playFile (
            LoungeTapes::write (root / "end.wav", false, c.seconds, c.tapeRate, 2), formats));
        // Cleared after the new tape is in place, so that the count of the round before does not
        // carry over.
        ended = 0;

        juce::AudioBuffer<float> out (2, 512);
        ASSERT_TRUE (runUntilSound (out));

        int lastSound = 0, block = 0;
        // Runs until the player stops itself; the limit of 2000 blocks keeps a tape that never
        // ends from hanging the test.
        for (; block < 2000 && player.isPlaying(); ++block)
        {
            out.clear();
            player.addPlaybackToBuffer (out);
            if (out.getMagnitude (0, 512) > 0.0f)
                lastSound = block;
            juce::Thread::sleep (1);
        }

        EXPECT_FALSE (player.isPlaying());
        // The loop leaves with block one past the block that stopped the player. If block 10 is
        // the last with sound and block 11 finds the end, block is 12 here, and 12 - 10 = 2 still
        // passes.
        EXPECT_LE (block - lastSound, 2);
        EXPECT_EQ (ended, 0); // the keys change only by the posted message
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (ended, 1);
        EXPECT_EQ (player.getPositionSeconds(), 0.0);

        // No new playFile is needed after an end: the tape is still loaded and plays again from
        // its start.
        player.play();
        ASSERT_TRUE (runUntilSound (out));
        EXPECT_LT (player.getPositionSeconds(), 0.05);
        EXPECT_TRUE (player.isPlaying());
    }
}

TEST_F (LoungePlayerTest, AnEndedTapeDoesNotEndTheNextOne)
{
    engine.set (48000.0, 512);
    int ended = 0;
    player.onTapeEnded = [&ended] { ++ended; };
    ASSERT_TRUE (
        player.playFile (LoungeTapes::write (root / "a.wav", false, 0.1, 48000.0, 2), formats));

    juce::AudioBuffer<float> out (2, 512);
    // Nothing dispatches messages in this loop, so the first tape's end is still unannounced when
    // it finishes.
    for (int block = 0; block < 2000 && player.isPlaying(); ++block)
    {
        player.addPlaybackToBuffer (out);
        juce::Thread::sleep (1);
    }
    ASSERT_FALSE (player.isPlaying());

    // The first tape's end is on its way to the message thread when the
    // next tape starts; it must not stop or announce the new one.
    juce::Thread::sleep (50);
    ASSERT_TRUE (
        player.playFile (LoungeTapes::write (root / "b.wav", false, 5.0, 48000.0, 2), formats));
    // Only now can the old notice arrive. The count has to stay 0 and the new tape has to go on
    // playing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (ended, 0);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (runUntilSound (out));
}

TEST_F (LoungePlayerTest, SkipsByFiveSecondsWithinTheTape)
{
    juce::AudioBuffer<float> out;
    startPlaying ("skip.wav", false, 20.0, 48000.0, 2048, out);

    // The position moves only as blocks are taken. One block of 2048 samples at 48 kHz is about 43
    // ms, so 3 seconds take some 71 blocks, and the position lands well short of 4.
    for (int i = 0; i < 5000 && player.getPositionSeconds() < 3.0; ++i)
    {
        player.addPlaybackToBuffer (out);
        juce::Thread::sleep (1);
    }
    ASSERT_GE (player.getPositionSeconds(), 3.0);
    ASSERT_LT (player.getPositionSeconds(), 4.0);

    // From just over 3 seconds, 5 back would be negative, so the skip stops at 0; the skip forward
    // then lands on 5 exactly. No block runs between these calls, which is why the positions can
    // be compared without a tolerance.
    player.skipBack();
    EXPECT_EQ (player.getPositionSeconds(), 0.0);
    player.skipForward();
    EXPECT_EQ (player.getPositionSeconds(), 5.0);
    player.returnToStart();
    EXPECT_EQ (player.getPositionSeconds(), 0.0);
    EXPECT_TRUE (player.isPlaying());

    player.stop();
    EXPECT_FALSE (player.isPlaying());
    player.play();
    EXPECT_TRUE (player.isPlaying());
}

TEST_F (LoungePlayerTest, NothingPlaysWithoutAReadableTape)
{
    (root / "noise.ogg").replaceWithText ("not a tape");
    // A file that no registered format can read leaves the player without a tape, so the play call
    // after it has no effect and the length is 0.
    EXPECT_FALSE (player.playFile (root / "noise.ogg", formats));
    player.play();
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getTapeLengthSeconds(), 0.0);
}

namespace
{
/** A tape's rate against the engine's, from 44.1 kHz into 192 kHz (0.23) to
    192 kHz into 44.1 kHz (4.35). */
struct SweepRates
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; hence 0_23 for a ratio of 0.23.
    const char* name;
    double tapeRate, engineRate;
    bool ogg;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, a
// failure would show the struct as raw bytes.
void PrintTo (const SweepRates& rates, std::ostream* out)
{
    *out << rates.name;
}

const SweepRates sweepRates[] = {
    { "0_23", 44100.0, 192000.0, false }, { "0_92_ogg", 44100.0, 48000.0, true },
    { "1", 48000.0, 48000.0, false },     { "1_09", 48000.0, 44100.0, false },
    { "4_35", 192000.0, 44100.0, false },
};

/** One block size and one rate ratio; the player is prepared for 2048, so
    the larger blocks come as a host may hand them. */
class LoungePlayerSweep : public LoungePlayerTest,
                          public testing::WithParamInterface<std::tuple<int, SweepRates>>
{
};
} // namespace

TEST_P (LoungePlayerSweep, AddsWithoutAllocating)
{
    const auto [block, rates] = GetParam();
    engine.set (rates.engineRate, block);
    ASSERT_TRUE (player.playFile (
        LoungeTapes::write (root / "sweep.tape", rates.ogg, 4.0, rates.tapeRate, 2), formats));
    juce::AudioBuffer<float> out (2, block);
    // About 32768 samples of sound, but at least 16 blocks. Blocks of 64 give 512 of them; blocks
    // of 8192 would give 4 and are raised to 16, which is 131,072 samples or about 3 seconds at
    // 44.1 kHz, still inside the 4 second tape.
    const auto blocksOfSound = juce::jmax (16, 32768 / block);
    int sounding = 0;

    // Guarded from the first block on: the first large one is the one that
    // would make room.
    for (int i = 0; i < blocksOfSound + 20000 && sounding < blocksOfSound; ++i)
    {
        out.clear();
        {
            // The scope holds the callback and the check alone, so that the test's own work and
            // the sleep are not counted.
            AllocationGuard guard;
            player.addPlaybackToBuffer (out);
            ASSERT_EQ (guard.count(), 0u) << "block " << i;
        }

        // After the first sound each block counts, silent or not, so a gap while the read-ahead
        // catches up does not lengthen the run.
        if (sounding > 0 || out.getMagnitude (0, 0, block) > 0.0f)
            ++sounding;

        // Time for the read-ahead thread, so that whole blocks come too.
        if (block >= 512 || i % 64 == 0)
            juce::Thread::sleep (1);
    }

    EXPECT_EQ (sounding, blocksOfSound);
}

// Six block sizes by five rates make 30 tests, with names such as block_511_ratio_0_92_ogg.
INSTANTIATE_TEST_SUITE_P (BlocksAndRates, LoungePlayerSweep,
                          testing::Combine (testing::Values (1, 64, 511, 2048, 4096, 8192),
                                            testing::ValuesIn (sweepRates)),
                          [] (const testing::TestParamInfo<LoungePlayerSweep::ParamType>& shape)
                          {
                              return "block_" + std::to_string (std::get<0> (shape.param))
                                     + "_ratio_" + std::get<1> (shape.param).name;
                          });

TEST_F (LoungePlayerTest, TransportCallsNeverWait)
{
    engine.set (48000.0, 512);
    const auto file = LoungeTapes::write (root / "t.wav", false, 2.0, 48000.0, 2);

    // No callback runs: the message thread's calls return all the same. A stop
    // that polled for the callback, as the framework's transport does, would
    // take its full second.
    constexpr double pollingStop = 1000.0;

    // Each round ends with the tape playing, so from the second round on playFile has to replace a
    // tape that has not been stopped.
    for (int i = 0; i < 3; ++i)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (player.playFile (file, formats));
        EXPECT_LT (msSince (start), pollingStop / 2);
        start = juce::Time::getMillisecondCounterHiRes();
        player.stop();
        EXPECT_LT (msSince (start), pollingStop / 2);
        start = juce::Time::getMillisecondCounterHiRes();
        player.play();
        EXPECT_LT (msSince (start), pollingStop / 2);
    }

    // A callback while the read-ahead thread is held inside a decode: one that
    // waited for the decode would never finish before the gate opens.
    ASSERT_TRUE (player.playReader (std::make_unique<GatedReader> (gate, entered)));
    // Makes sure that the read-ahead thread is inside readSamples before the callback starts;
    // otherwise the callback might run with no decode to wait for.
    ASSERT_TRUE (entered.wait (5000));
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    juce::WaitableEvent added;
    std::thread callback (
        [&]
        {
            player.addPlaybackToBuffer (out);
            added.signal();
        });
    // Five seconds is less than the ten after which the gate gives up, so a callback stuck behind
    // the decode is seen as not returned.
    const auto returned = added.wait (5000);
    // Opened before the join, so that even a callback that did wait can finish. The event is a
    // manual-reset one and stays open for the reads that follow.
    gate.signal();
    callback.join();
    EXPECT_TRUE (returned);
    // No decode has finished by the time a prompt callback returns, so it has nothing to add and
    // the buffer stays silent.
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}

//==============================================================================
class LoungePlayerOnTheEngine : public EngineFixture
{
};

TEST_F (LoungePlayerOnTheEngine, TheTapeIsBouncedButNotMetered)
{
    prepare();
    juce::AudioFormatManager formats;
    LoungeTapes::registerFormats (formats);
    LoungePlayer player (*engine);
    ASSERT_TRUE (
        player.playFile (LoungeTapes::write (root / "room.wav", false, 3.0, 48000.0, 2), formats));
    // The console is handed a plain pointer to a local, so it is cleared again below, before the
    // player goes out of scope.
    engine->getConsole().setListeningRoom (&player);

    const auto bounce = root / "bounce.wav";
    ASSERT_TRUE (engine->startLiveBounce (bounce));
    float loudest = 0.0f, metered = 0.0f;

    for (int i = 0; i < 400; ++i)
    {
        const auto out = run (shape.blockSize);
        loudest = juce::jmax (loudest, out.getMagnitude (0, out.getNumSamples()));
        // Nothing but the tape sounds here, so a master peak above zero would mean that the tape
        // had passed through the meters.
        metered = juce::jmax (metered, engine->getMasterPeakLeft(), engine->getMasterPeakRight());
        juce::Thread::sleep (1);
    }

    engine->getConsole().setListeningRoom (nullptr);
    // The bounce is ended before its file is opened, since the reader needs the finished length.
    engine->stopLiveBounce();

    EXPECT_NEAR (loudest, 0.2f, 1.0e-3f);
    EXPECT_LT (metered, 1.0e-6f);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (bounce));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> recorded (2, (int) reader->lengthInSamples);
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
    // Channel 1 is the tape's louder side: the bounce holds it at 0.2, the same level as the live
    // output.
    EXPECT_NEAR (recorded.getMagnitude (1, 0, recorded.getNumSamples()), 0.2f, 1.0e-3f);
}
