#include "support/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/** One MIDI event as the engine sent it, placed in the whole run. */
struct SentEvent
{
    juce::int64 sample = 0;
    std::vector<juce::uint8> bytes;
};

/** What an engine gave over a run: every output sample and every MIDI event. */
struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<SentEvent> midi;
};

/** An incoming event at a sample of the run. */
struct Incoming
{
    int sample;
    juce::MidiMessage message;
};
} // namespace

class BrevoxaAudioProcessorCallback : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        makeShortReel (2); // the tests look at the callback, not at the tape's length
    }

    static constexpr int outputs = 4;

    /** Gets an engine ready to roll with the MIDI clock on: input 1 on track 1
        to the master pair, a stage keyboard on track 2 to output 3; prepared
        for blocks of `blockSize` and seeded, so that two engines set up alike
        play alike. */
    static void setUpToRoll (BrevoxaAudioProcessor& target, int blockSize)
    {
        setParameter (target, "TAPE_LENGTH", 0.0f);
        setParameter (target, "DISABLE_SFX", 1.0f);
        setParameter (target, "MIDI_CLOCK", 1.0f);
        target.createTapeTracks (2);
        target.addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);
        target.getSlots().keyboardTargetSlot = -2; // no on-screen keyboard notes
        target.getConsole().inputSource[1] = ConsoleMix::firstInstrumentCode;
        target.getConsole().outputMap[1] = 1 << 2;
        target.setPlayConfigDetails (2, outputs, 48000.0, blockSize);
        target.prepareToPlay (48000.0, blockSize);
        target.seedRandomGenerators (20240611);
        target.setTransportState (Transport::playing);
    }

    /** Plays `target` in device blocks of the given lengths, one after the
        other, feeding a tone on input 1 and the incoming events at their
        samples of the run. */
    static Rendered play (BrevoxaAudioProcessor& target, const std::vector<int>& blockLengths,
                          const std::vector<Incoming>& incoming)
    {
        auto total = 0;
        for (auto length : blockLengths)
            total += length;

        Rendered result;
        result.audio.setSize (outputs, total);
        juce::AudioBuffer<float> block (outputs, total);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        auto start = 0;

        for (auto length : blockLengths)
        {
            block.setSize (outputs, length, false, false, true);
            block.clear();

            for (int i = 0; i < length; ++i)
                block.setSample (0, i, 0.3f * std::sin (0.01f * (float) (start + i)));

            midi.clear();

            for (const auto& event : incoming)
                if (event.sample >= start && event.sample < start + length)
                    midi.addEvent (event.message, event.sample - start);

            {
                AllocationGuard guard;
                target.processBlock (block, midi);
                EXPECT_EQ (guard.count(), 0u) << "the audio callback allocated";
            }

            for (int ch = 0; ch < outputs; ++ch)
                result.audio.copyFrom (ch, start, block, ch, 0, length);

            for (const auto meta : midi)
                result.midi.push_back (
                    { start + meta.samplePosition, { meta.data, meta.data + meta.numBytes } });

            start += length;
        }

        return result;
    }
};

TEST_F (BrevoxaAudioProcessorCallback, ABlockLongerThanPreparedPlaysAsThePreparedBlocksWould)
{
    constexpr int prepared = 256;

    struct Case
    {
        const char* name;
        std::vector<int> longBlock; // the prepared blocks that make up one long block
        bool withMidiInput;
    };

    const Case cases[] = {
        { "three prepared blocks", { prepared, prepared, prepared }, false },
        { "three prepared blocks, notes in each", { prepared, prepared, prepared }, true },
        { "two and a part", { prepared, prepared, 100 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        BrevoxaAudioProcessor inPreparedBlocks ({ root / "appdata2", root / "library2" },
                                                EngineStartup{});
        setUpToRoll (*engine, prepared);
        setUpToRoll (inPreparedBlocks, prepared);

        // A second of long blocks: the clock ticks and the position goes out
        // every quarter second.
        auto longLength = 0;
        for (auto length : c.longBlock)
            longLength += length;

        const auto longBlocks = 48000 / longLength + 1;
        std::vector<int> longs ((size_t) longBlocks, longLength), shorts;
        std::vector<Incoming> incoming;

        for (int b = 0; b < longBlocks; ++b)
        {
            shorts.insert (shorts.end(), c.longBlock.begin(), c.longBlock.end());

            if (c.withMidiInput)
            {
                // One event in each part of the long block, some on its parts' edges.
                const auto at = b * longLength;
                incoming.push_back ({ at + 3, juce::MidiMessage::noteOn (1, 60 + b % 12, 0.9f) });
                incoming.push_back ({ at + prepared, juce::MidiMessage::noteOff (1, 60 + b % 12) });
                incoming.push_back (
                    { at + prepared + 77, juce::MidiMessage::noteOn (1, 67, 0.5f) });
                incoming.push_back ({ at + longLength - 1, juce::MidiMessage::noteOff (1, 67) });
            }
        }

        const auto expected = play (inPreparedBlocks, shorts, incoming);
        const auto actual = play (*engine, longs, incoming);

        const auto length = expected.audio.getNumSamples();
        ASSERT_EQ (actual.audio.getNumSamples(), length);
        EXPECT_GT (expected.audio.getMagnitude (0, 0, length), 0.01f) << "the tone plays";

        if (c.withMidiInput)
        {
            EXPECT_GT (expected.audio.getMagnitude (2, 0, length), 0.001f) << "the notes play";
        }

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (actual.audio.getSample (ch, i), expected.audio.getSample (ch, i))
                    << "channel " << ch << ", sample " << i;

        const auto sent = [&expected] (juce::uint8 status)
        {
            return std::count_if (expected.midi.begin(), expected.midi.end(),
                                  [status] (const SentEvent& e) { return e.bytes[0] == status; });
        };
        EXPECT_GT (sent (0xf8), 20) << "clock pulses went out";
        EXPECT_GE (sent (0xf0), 3) << "the tape's position went out";
        ASSERT_EQ (actual.midi.size(), expected.midi.size());

        for (size_t i = 0; i < expected.midi.size(); ++i)
        {
            EXPECT_EQ (actual.midi[i].sample, expected.midi[i].sample) << "event " << i;
            EXPECT_EQ (actual.midi[i].bytes, expected.midi[i].bytes) << "event " << i;
        }

        inPreparedBlocks.releaseResources();
    }
}

TEST_F (BrevoxaAudioProcessorCallback, IsSilentAndPassesMidiThroughWhileTheSlotLockIsHeld)
{
    prepare();
    settle (0.5f);

    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false;

    std::thread holder (
        [&]
        {
            const auto sl = engine->getSlots().hold();
            std::unique_lock<std::mutex> lock (m);
            locked = true;
            cv.notify_all();
            cv.wait (lock, [&] { return release; });
        });

    {
        std::unique_lock<std::mutex> lock (m);
        cv.wait (lock, [&] { return locked; });
    }

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 100);
    const juce::MidiBuffer incoming = midi;

    processBlock (buffer, midi);

    {
        std::unique_lock<std::mutex> lock (m);
        release = true;
        cv.notify_all();
    }
    holder.join();

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    ASSERT_EQ (midi.getNumEvents(), incoming.getNumEvents());
    auto a = midi.cbegin();

    for (const auto meta : incoming)
    {
        EXPECT_EQ ((*a).samplePosition, meta.samplePosition);
        EXPECT_EQ ((*a).getMessage().getDescription(), meta.getMessage().getDescription());
        ++a;
    }

    // With the lock free again the engine plays and its MIDI output replaces the input.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 256);
    processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 0);
}

//==============================================================================
namespace
{
/** A device block of `handed` samples into an engine prepared for `prepared`
    at `rate`; the host may hand more than it prepared for. With a `reelRate`,
    the tape is a reel recorded at that rate, loaded read-only and played
    resampled; without, the engine's own tape at the device rate. */
struct SweepCase
{
    const char* name;
    int handed;
    int prepared;
    double rate;
    double reelRate = 0.0;
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

/** The whole callback at work (every built-in instrument playing, every built-in
    effect, aux returns, a recording track, wear, a bounce between tracks and a
    direct output, the click, automation, MIDI learn and learned controls, typed
    notes, the MIDI clock, a latency measurement and a live bounce) under the
    allocation guard, at every block size. */
class BrevoxaAudioProcessorSweep : public EngineFixture,
                                   public ::testing::WithParamInterface<SweepCase>
{
protected:
    void setUpEverything (const SweepCase& c)
    {
        // Controller 7 moves track 1's fader and note 20 sets the loop in,
        // both from the audio thread.
        ASSERT_TRUE (MidiLearn::writeFile (folders.appData.getChildFile ("midi_map.xml"),
                                           { { 1007, "VOL_1" }, { 1148, "loop_in" } })
                         .wasOk());
        createEngine();

        if (c.reelRate > 0.0)
            loadReelRecordedAt (c);
        else
            makeShortReel (3);

        if (HasFatalFailure())
            return;

        setParameter (*engine, "DISABLE_SFX", 0.0f);
        setParameter (*engine, "MIDI_CLOCK", 1.0f);
        setParameter (*engine, "AUX1_1", 0.5f);
        setParameter (*engine, "AUX2_2", 0.5f);
        setParameter (*engine, "DEGRADE_ON", 1.0f); // wear paints defects as the tape runs

        auto& console = engine->getConsole();
        console.inputSource[1] = ConsoleMix::firstInstrumentCode;
        console.inputSource[2] = 200; // track 1's output
        console.outputMap[2] = (1 << 0) | (1 << 3);
        console.preMap[2] = 1 << 3;

        for (int type = BrevoxaAudioProcessor::monoSynthType;
             type <= BrevoxaAudioProcessor::stageKeyboardType; ++type)
            engine->addBuiltInInstrument (type);

        for (int type = BrevoxaAudioProcessor::analogReverbType;
             type <= BrevoxaAudioProcessor::fetCompressorType; ++type)
            engine->addBuiltInEffect (type, -1, BrevoxaAudioProcessor::masterInsertList);

        engine->addBuiltInEffect (BrevoxaAudioProcessor::optoCompressorType, 0,
                                  BrevoxaAudioProcessor::inputInsertList);
        engine->addBuiltInEffect (BrevoxaAudioProcessor::tapeEchoType, 1,
                                  BrevoxaAudioProcessor::trackInsertList);
        engine->getSlots().keyboardTargetSlot = -1; // typed notes reach every slot
        engine->setClickEnabled (true, 120.0, 4, 4, 1);
        engine->setAutomationMode (0, 1); // read
        engine->setAutomationMode (1, 4); // write

        prepare ({ c.rate, c.prepared, 2, 4 });
        ASSERT_EQ (engine->isReadOnlyReel(), c.reelRate > 0.0);
        engine->seedRandomGenerators (20261215);
        engine->setLoopPoints (0.0, 2.0, true);
        ASSERT_TRUE (engine->startLiveBounce (root / "bounce.wav").result.wasOk());
        engine->getTapeTrack (0)->setArmed (true);
        engine->setTransportState (Transport::recording);
        engine->startLoopbackMeasurement();
        engine->startMidiLearn ("PAN_1"); // the first controller is learned in the callback
    }

    /** Three short tracks with a tone on the first, saved at c.reelRate, then
        loaded by a fresh engine at the device rate: the load resamples them and
        leaves the reel read-only. */
    void loadReelRecordedAt (const SweepCase& c)
    {
        prepareTracks (3, 2.0, { c.reelRate, 512, 2, 4 });
        auto& tape = engine->getTapeTrack (0)->getTapeBuffer();

        for (int i = 0; i < tape.getNumSamples(); ++i)
            tape.setSample (0, i, 0.3f * std::sin (0.05f * (float) i));

        engine->getTapeTrack (0)->setRecordedExtent (tape.getNumSamples());
        ASSERT_TRUE (engine->saveReelAs ("Away").wasOk());

        createEngine();
        prepare ({ c.rate, c.prepared, 2, 4 });
        ASSERT_TRUE (engine->loadReel ("Away", 0).wasOk());
        ASSERT_EQ (engine->getNumTapeTracks(), 3);
        ASSERT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getNumSamples(),
                   juce::roundToInt (2.0 * c.rate))
            << "resampled to the device rate";
    }
};

TEST_P (BrevoxaAudioProcessorSweep, NothingOnTheAudioThreadAllocatesAtAnyBlockSize)
{
    const auto& c = GetParam();
    setUpEverything (c);
    ASSERT_FALSE (HasFatalFailure());

    // Enough for the notes to sound, the click to tick and the clock to run,
    // and at least a few device blocks.
    const auto total = juce::jmax (3 * c.handed, (int) (0.3 * c.rate));
    juce::AudioBuffer<float> block (4, c.handed);
    // As the framework's player hands it: it never reserves room, so the
    // engine's own MIDI out must not grow it.
    juce::MidiBuffer midi;
    float loudest = 0.0f;

    for (int start = 0, b = 0; start < total; start += c.handed, ++b)
    {
        block.clear();

        for (int i = 0; i < c.handed; ++i)
            block.setSample (0, i, 0.3f * std::sin (0.01f * (float) (start + i)));

        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 40 + b % 80), 0);

        if (b % 8 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, 0.9f), 0);
        else if (b % 8 == 4)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b - 4) % 24), c.handed - 1);

        if (b == 2)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 20, 0.5f), 0);
            engine->getMusicalTyping().keyboardState.noteOn (MusicalTyping::midiChannel, 69, 1.0f);
        }

        processBlock (block, midi);

        for (int ch = 0; ch < 4; ++ch)
            loudest = juce::jmax (loudest, block.getMagnitude (ch, 0, c.handed));
    }

    EXPECT_GT (loudest, 0.0f) << "the machine played";
    EXPECT_GT (engine->getCounterSeconds(), 0.0) << "the tape ran";
    EXPECT_FALSE (engine->isMidiLearnActive()) << "a controller was learned";
    EXPECT_TRUE (engine->stopLiveBounce().wasRunning);
}

INSTANTIATE_TEST_SUITE_P (
    BlockSizes, BrevoxaAudioProcessorSweep,
    ::testing::Values (SweepCase{ "b1", 1, 1, 48000.0 }, SweepCase{ "b64", 64, 64, 48000.0 },
                       SweepCase{ "b511", 511, 511, 48000.0 },
                       SweepCase{ "b2048", 2048, 2048, 48000.0 },
                       SweepCase{ "b4096", 4096, 4096, 48000.0 },
                       SweepCase{ "b8192", 8192, 8192, 48000.0 },
                       SweepCase{ "b511_prepared64", 511, 64, 44100.0 },
                       SweepCase{ "b2048_prepared512", 2048, 512, 48000.0 },
                       SweepCase{ "b4096_prepared512", 4096, 512, 192000.0 },
                       SweepCase{ "b8192_prepared512", 8192, 512, 44100.0 },
                       // Reels at another rate: tape over device from 0.23 to 4.35.
                       SweepCase{ "ratio0_23_b4096_prepared512", 4096, 512, 192000.0, 44100.0 },
                       SweepCase{ "ratio0_92_b1", 1, 1, 48000.0, 44100.0 },
                       SweepCase{ "ratio1_09_b511", 511, 511, 44100.0, 48000.0 },
                       SweepCase{ "ratio2_b2048_prepared256", 2048, 256, 48000.0, 96000.0 },
                       SweepCase{ "ratio4_35_b8192_prepared512", 8192, 512, 44100.0, 192000.0 },
                       SweepCase{ "ratio4_35_b64", 64, 64, 44100.0, 192000.0 }),
    [] (const ::testing::TestParamInfo<SweepCase>& row) { return std::string (row.param.name); });
