/*
 * Runs the engine block by block and checks the MIDI it sends: the system exclusive position
 * announcements, and the clock with its stop, song position, start and continue messages. play
 * collects the events and records the tape counter after each block, so a test can look up where
 * the tape stood when an event went out. Block numbers run on across calls of play until
 * setUpEngine resets them. A test that creates a new engine for each case must therefore call
 * setUpEngine again before it plays.
 */
#include "support/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr juce::uint8 clockByte = 0xf8, startByte = 0xfa, continueByte = 0xfb, stopByte = 0xfc,
                      songPositionByte = 0xf2;

struct Event
{
    juce::int64 sample = 0; // from the start of the run
    int blockPosition = 0;
    // Counted from the last setUpEngine, not from the start of the run, so that it can index
    // blockCounters.
    int block = 0;
    std::vector<juce::uint8> bytes;
};

bool isClockMessage (const Event& e)
{
    // The position announcements are the events that begin with 0xf0, so whatever else the engine
    // sends counts as clock traffic.
    return ! e.bytes.empty() && e.bytes[0] != 0xf0;
}
} // namespace

class MidiClockOutTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpEngine();
    }

    /** One short track and a steady tape, so that the clock sees play speed. */
    void setUpEngine()
    {
        set ("TAPE_LENGTH", 0.0f);
        set ("WOW", 0.0f);
        set ("FLUTTER", 0.0f);
        engine->createTapeTracks (1);
        prepare ({ 22050.0, 512, 2, 2 });
        // Both are reset together, because an event's block number is used as an index into
        // blockCounters.
        blockCounters.clear();
        blocks = 0;
    }

    void set (const juce::String& id, float plainValue) { setParameter (*engine, id, plainValue); }

    /** Runs blocks for `seconds` and returns every MIDI event the engine sent. */
    std::vector<Event> play (double seconds)
    {
        std::vector<Event> events;
        juce::AudioBuffer<float> buffer (2, shape.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        // Rounded up to whole blocks of 512 samples at 22050 Hz: 0.01 s runs one block, 0.05 s
        // three and 1 s forty-four, or about 1.02 s.
        const auto numBlocks = (int) std::ceil (seconds * shape.sampleRate / shape.blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            midi.clear();
            processBlock (buffer, midi);

            // The bytes are copied because the buffer they lie in is cleared for the next block.
            for (const auto meta : midi)
                events.push_back (
                    { (juce::int64) blocks * shape.blockSize + meta.samplePosition,
                      meta.samplePosition, blocks,
                      std::vector<juce::uint8> (meta.data, meta.data + meta.numBytes) });

            // Read after the block has run and before blocks goes up, so entry n is the counter at
            // the end of block n.
            blockCounters.push_back (engine->getCounterSeconds());
            ++blocks;
        }

        return events;
    }

    static std::vector<Event> clockOnly (const std::vector<Event>& events)
    {
        std::vector<Event> result;

        for (const auto& e : events)
            if (isClockMessage (e))
                result.push_back (e);

        return result;
    }

    // Reads the first byte of each event, so no event may be empty.
    static int count (const std::vector<Event>& events, juce::uint8 status)
    {
        int n = 0;

        for (const auto& e : events)
            n += e.bytes[0] == status ? 1 : 0;

        return n;
    }

    /** Runs until the clock has started and the tape is at play speed. */
    void rollUntilSteady()
    {
        // What is sent during these four seconds, the starting messages included, is thrown away;
        // tests see only what follows.
        set ("MIDI_CLOCK", 1.0f);
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        play (4.0);
    }

    void moveTapeTo (double seconds) { engine->getTapeTrack (0)->setPositionSeconds (seconds); }

    std::vector<double> blockCounters; // counter after each block
    int blocks = 0;
};

TEST_F (MidiClockOutTest, PositionMessageCarriesSignMinutesAndSeconds)
{
    struct Case
    {
        const char* name;
        double counterSeconds;
        int sign, minutes, seconds;
    };

    // The tape stands at 0; the zero mark puts the counter where each case wants it.
    for (const auto& c : { Case{ "just before the zero mark", -0.3, 1, 0, 1 },
                           Case{ "at the zero mark", 0.0, 0, 0, 0 },
                           Case{ "last quarter of a minute", 59.9, 0, 0, 59 },
                           Case{ "minutes and seconds", 125.5, 0, 2, 5 },
                           Case{ "a minute before the zero mark", -61.2, 1, 1, 2 },
                           Case{ "minutes masked to seven bits", 150.0 * 60.0, 0, 150 & 0x7f, 0 } })
    {
        SCOPED_TRACE (c.name);
        // With the tape at 0, an offset of 0.3 makes the counter read -0.3. The message carries
        // the whole second below: -0.3 becomes -1, sent as sign 1 and one second, and -61.2
        // becomes -62, sent as sign 1, one minute and two seconds.
        engine->setZeroOffset (-c.counterSeconds);
        const auto events = play (0.05);

        // Three blocks run but one event is expected: the new position is announced in the first,
        // and the standing tape gives no reason for another.
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].blockPosition, 0);
        const std::vector<juce::uint8> expected{ 0xf0,
                                                 0x7d,
                                                 'K',
                                                 'V',
                                                 'L',
                                                 0x7f,
                                                 (juce::uint8) c.sign,
                                                 (juce::uint8) c.minutes,
                                                 (juce::uint8) c.seconds,
                                                 0xf7 };
        EXPECT_EQ (events[0].bytes, expected);
    }
}

TEST_F (MidiClockOutTest, AnnouncesEveryQuarterSecondOnceWhateverTheClock)
{
    for (const auto clockOn : { false, true })
    {
        SCOPED_TRACE (clockOn ? "clock on" : "clock off");
        // A new engine has announced nothing yet, so the single announcement expected below does
        // not depend on the previous case.
        createEngine();
        setUpEngine();
        set ("MIDI_CLOCK", clockOn ? 1.0f : 0.0f);
        set ("TIME", 0.0f);

        // Standing still: one announcement, then nothing.
        EXPECT_EQ (play (0.5).size(), 1u);

        engine->setTransportState (BrevoxaAudioProcessor::playing);
        play (4.0);
        const auto before = engine->getCounterSeconds();
        const auto events = play (1.0);
        const auto after = engine->getCounterSeconds();

        std::vector<Event> positions;

        for (const auto& e : events)
            if (! isClockMessage (e))
                positions.push_back (e);

        // A second of tape at play speed (and the rest of the last block) enters
        // four quarter seconds, or five.
        EXPECT_EQ ((int) positions.size(),
                   (int) std::floor (4.0 * after) - (int) std::floor (4.0 * before));
        // The 44 blocks cover about 1.02 s. From 3.90 to 4.92 the quarter count goes from 15 to
        // 19, which is four; from 3.99 to 5.01 it goes from 15 to 20, which is five.
        EXPECT_GE (positions.size(), 4u);
        EXPECT_LE (positions.size(), 5u);

        if (! clockOn)
        {
            EXPECT_TRUE (clockOnly (events).empty());
        }

        for (const auto& e : positions)
        {
            ASSERT_EQ (e.bytes.size(), 10u);
            // The announcement stands at the block's first sample but carries the position reached
            // at the block's end, which is the value recorded here.
            const auto counter = blockCounters[(size_t) e.block];
            const auto whole = (int) std::floor (counter);
            // Bytes 7 and 8 hold minutes and seconds. The sign in byte 6 can be left out, as the
            // tape only plays forward from 0 here.
            EXPECT_EQ (e.bytes[7] * 60 + e.bytes[8], whole) << "block " << e.block;
            EXPECT_EQ (e.blockPosition, 0);
        }
    }
}

TEST_F (MidiClockOutTest, SendsTwoBeatsOfPulsesPerSecondAt120BpmForEveryResolution)
{
    struct Case
    {
        const char* name;
        int choice;
        int pulsesPerQuarter;
    };

    for (const auto& c : { Case{ "24 PPQN", 0, 24 }, Case{ "48 PPQN", 1, 48 },
                           Case{ "96 PPQN", 2, 96 }, Case{ "12 PPQN", 3, 12 } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setUpEngine();
        // Set before the clock is switched on, so the resolution does not change while pulses are
        // running.
        set ("MIDI_PPQN", (float) c.choice);
        rollUntilSteady();

        const auto firstBlock = blocks;
        const auto events = clockOnly (play (10.0));
        // Uses the time really run, not the 10 s asked for: 431 blocks are about 10.008 s, which
        // at 24 pulses per quarter gives about 480.4 pulses.
        const auto seconds = (blocks - firstBlock) * shape.blockSize / shape.sampleRate;

        // 120 BPM is two beats a second, give or take the pulse that straddles the start.
        EXPECT_NEAR (count (events, clockByte), seconds * 2.0 * c.pulsesPerQuarter, 1.0);
        EXPECT_EQ (count (events, stopByte), 0);
        EXPECT_EQ (count (events, continueByte), 0);
        // Rules out any other clock message, such as a song position, which the two counts above
        // would not show.
        EXPECT_EQ ((int) events.size(), count (events, clockByte));

        // Spread over each block: the first at its start, then evenly.
        for (size_t i = 1; i < events.size(); ++i)
        {
            // Positions start again from 0 in each block, so only pulses of the same block can be
            // compared.
            if (events[i].block == events[i - 1].block)
            {
                ASSERT_GT (events[i].blockPosition, events[i - 1].blockPosition);
            }
        }
    }
}

TEST_F (MidiClockOutTest, StartsWithStopSongPositionZeroAndStartOnceTheHeadGapHasPassed)
{
    set ("MIDI_CLOCK", 1.0f);
    // TIME is in milliseconds and gives the 0.2 s head gap that the bound below starts from.
    set ("TIME", 200.0f);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    const auto events = clockOnly (play (3.0));

    ASSERT_GE (events.size(), 4u);
    EXPECT_EQ (events[0].bytes, std::vector<juce::uint8>{ stopByte });
    EXPECT_EQ (events[1].bytes, (std::vector<juce::uint8>{ songPositionByte, 0, 0 }));
    EXPECT_EQ (events[2].bytes, std::vector<juce::uint8>{ startByte });
    // The three messages take samples 0, 1 and 2 of one block, which fixes their order for the
    // receiver.
    EXPECT_EQ (events[0].blockPosition, 0);
    EXPECT_EQ (events[1].blockPosition, 1);
    EXPECT_EQ (events[2].blockPosition, 2);
    EXPECT_EQ (events[1].block, events[0].block);
    EXPECT_EQ (events[2].block, events[0].block);

    // The clock runs ahead of a tape still coming up to speed by at most 0.1 s,
    // so nothing goes out before the play head is within that of the zero mark.
    const auto blockSeconds = shape.blockSize / shape.sampleRate;
    // A block lasts about 0.023 s, so the counter must have reached at least about 0.077 s.
    EXPECT_GE (blockCounters[(size_t) events[0].block], 0.2 - 0.1 - blockSeconds);

    for (size_t i = 3; i < events.size(); ++i)
        ASSERT_EQ (events[i].bytes, std::vector<juce::uint8>{ clockByte }) << i;
}

TEST_F (MidiClockOutTest, StartingLaterContinuesFromTheTapesSixteenthNote)
{
    set ("MIDI_CLOCK", 1.0f);
    set ("TIME", 200.0f);
    // Moved before the transport starts, so the clock's first messages already have to describe a
    // place in the middle of the tape.
    moveTapeTo (10.2);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    const auto events = clockOnly (play (0.1));

    // 10.2 s less the 0.2 s head gap is 20 beats at 120 BPM: sixteenth 80.
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events[0].bytes, std::vector<juce::uint8>{ stopByte });
    // 20 beats of four sixteenths make 80. The position is sent as two seven-bit halves, low half
    // first, so 80 fits in the first and the second is 0.
    EXPECT_EQ (events[1].bytes, (std::vector<juce::uint8>{ songPositionByte, 80, 0 }));
    EXPECT_EQ (events[2].bytes, std::vector<juce::uint8>{ continueByte });
    EXPECT_EQ (events[0].block, 0);
}

TEST_F (MidiClockOutTest, AJumpOfTheTapeResynchronisesWithStopPositionAndContinue)
{
    struct Case
    {
        const char* name;
        double jumpSeconds;
    };

    for (const auto& c : { Case{ "forward", 60.0 }, Case{ "backward", -3.0 } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setUpEngine();
        set ("TIME", 0.0f);
        // Starting 10 s in keeps the target of the backward jump well after the zero mark.
        moveTapeTo (10.0);
        rollUntilSteady();

        // No zero offset is set on this engine, so a counter reading can serve directly as a tape
        // position.
        const auto target = engine->getCounterSeconds() + c.jumpSeconds;
        moveTapeTo (target);
        const auto events = clockOnly (play (0.5));

        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events[0].bytes, std::vector<juce::uint8>{ stopByte });
        // Two beats a second and four sixteenths a beat: a target of 71.3 s gives 570, sent as 58
        // and 4, since 58 + 128 x 4 = 570. The check allows one sixteenth either way.
        const auto sixteenths = (int) (target * 2.0 * 4.0);
        ASSERT_EQ (events[1].bytes.size(), 3u);
        EXPECT_NEAR (events[1].bytes[1] + 128 * events[1].bytes[2], sixteenths, 1);
        EXPECT_EQ (events[2].bytes, std::vector<juce::uint8>{ continueByte });
        EXPECT_EQ (count (events, stopByte), 1);

        for (size_t i = 3; i < events.size(); ++i)
            ASSERT_EQ (events[i].bytes, std::vector<juce::uint8>{ clockByte }) << i;
    }
}

TEST_F (MidiClockOutTest, StoppingSendsExactlyOneStop)
{
    struct Case
    {
        const char* name;
        bool switchClockOff;
    };

    for (const auto& c : { Case{ "transport stops", false }, Case{ "clock switched off", true } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setUpEngine();
        rollUntilSteady();

        if (c.switchClockOff)
            set ("MIDI_CLOCK", 0.0f);
        else
            engine->setTransportState (BrevoxaAudioProcessor::stopped);

        // Taken after the change and before the next block runs, so the stop must go out in the
        // very first block that can see the change.
        const auto firstBlock = blocks;
        const auto events = clockOnly (play (2.0));
        // A single event also means that no pulse follows the stop during the two seconds.
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].bytes, std::vector<juce::uint8>{ stopByte });
        EXPECT_EQ (events[0].block, firstBlock);
    }
}

TEST_F (MidiClockOutTest, AnOffsetChangeOfMoreThanHalfAMillisecondRestartsTheClock)
{
    struct Case
    {
        const char* name;
        float offsetMs;
        bool restarts;
    };

    for (const auto& c : { Case{ "10 ms", 10.0f, true }, Case{ "0.4 ms", 0.4f, false },
                           Case{ "-250 ms", -250.0f, true } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setUpEngine();
        set ("TIME", 0.0f);
        moveTapeTo (5.0);
        rollUntilSteady();

        // Changed while the clock runs steadily at the old offset, so any stop in the next half
        // second comes from this change.
        set ("MIDI_OFFSET", c.offsetMs);
        const auto firstBlock = blocks;
        const auto events = clockOnly (play (0.5));

        // Stop, song position and continue belong together: a restart sends one of each, and a
        // change below the limit sends none of them.
        EXPECT_EQ (count (events, stopByte), c.restarts ? 1 : 0);
        EXPECT_EQ (count (events, continueByte), c.restarts ? 1 : 0);
        EXPECT_EQ (count (events, songPositionByte), c.restarts ? 1 : 0);

        if (c.restarts)
        {
            ASSERT_GE (events.size(), 3u);
            EXPECT_EQ (events[0].bytes, std::vector<juce::uint8>{ stopByte });
            EXPECT_EQ (events[0].block, firstBlock);
        }
    }
}

TEST (MidiClockOut, PulsesPerQuarterFallBackTo24)
{
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (0), 24);
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (1), 48);
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (2), 96);
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (3), 12);
    // Choices outside 0 to 3, on either side, give the same 24 as choice 0.
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (-1), 24);
    EXPECT_EQ (MidiClockOut::clockPulsesPerQuarter (7), 24);
}

TEST_F (MidiClockOutTest, PunchModeTakesTheHeadGapOutOfTheClockAndPlayPutsItBack)
{
    set ("TIME", 200.0f);
    moveTapeTo (5.0);
    rollUntilSteady();

    // 0.2 s at 120 BPM and 24 PPQN is 9.6 pulses: caught up at once, within a
    // beat, so without a re-sync.
    set ("PUNCH_IN", 1.0f);
    const auto firstBlock = blocks;
    // This runs a single block of about 0.023 s. It holds the 9.6 pulses caught up and about 1.1
    // of its own, so at least nine must be there.
    auto events = clockOnly (play (0.01));
    EXPECT_EQ (count (events, stopByte), 0);
    EXPECT_GE (count (events, clockByte), 9);
    EXPECT_TRUE (std::all_of (events.begin(), events.end(),
                              [&] (const Event& e) { return e.block == firstBlock; }));

    // Back to the play head: the clock waits for the tape to catch up.
    set ("PUNCH_IN", 0.0f);
    // Seven blocks last about 0.163 s, which is less than the 0.2 s the clock has to wait, so not
    // one pulse may appear.
    events = clockOnly (play (0.15));
    EXPECT_TRUE (events.empty());
    events = clockOnly (play (1.0));
    EXPECT_EQ (count (events, stopByte), 0);
    // About 1.02 s would give 49 pulses; the remaining wait of nearly 0.04 s takes off about two,
    // which leaves around 47.
    EXPECT_NEAR (count (events, clockByte), 48, 4); // a second's pulses, less the rest of the wait
}
