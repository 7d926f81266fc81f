#include "support/EngineFixture.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// The tape path carries a DC offset of about 1e-15 that keeps its filters out
// of denormals: far below anything audible, but not exactly zero.
constexpr float inaudible = 1.0e-9f;

// A monitored input reaches the master through the drive (2 by default), the
// pan law and the master headroom.
constexpr float defaultDrive = 2.0f;
constexpr float headroom = 0.35f;
constexpr float quarterTurn = 1.5708f;
const float centre = std::cos (0.5f * quarterTurn);

float parameterValue (BrevoxaAudioProcessor& engine, const juce::String& id)
{
    return engine.parameters.getRawParameterValue (id)->load();
}
} // namespace

class BrevoxaAudioProcessorCallback : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Short, few tracks: the tests look at routing, not at the tape's length.
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        engine->createTapeTracks (2);
    }

    /** Runs past the fade-in and returns the last block's output. */
    juce::AudioBuffer<float> settle (float input0, float input1 = 0.0f)
    {
        run (fadeSamples(), [=] (int ch, int) { return ch == 0 ? input0 : input1; });
        return run (shape.blockSize, [=] (int ch, int) { return ch == 0 ? input0 : input1; });
    }

    int fadeSamples() const { return (int) (shape.sampleRate * 0.25) + shape.blockSize; }

    BrevoxaAudioProcessor& e() { return *engine; }
};

TEST_F (BrevoxaAudioProcessorCallback, FadesInLinearlyOverAQuarterSecondAfterEveryPreparation)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
    };

    for (const auto& c : { Case{ "48 kHz, 256", 48000.0, 256 }, Case{ "44.1 kHz, 64", 44100.0, 64 },
                           Case{ "48 kHz, 1", 48000.0, 1 } })
    {
        SCOPED_TRACE (c.name);
        prepare ({ c.rate, c.block, 2, 2 });
        const auto steady = settle (0.5f).getSample (0, 0);
        EXPECT_NEAR (steady, 0.5f * defaultDrive * centre * headroom, 1.0e-5f);

        // Preparing again (as after a device restart) fades in once more.
        prepare ({ c.rate, c.block, 2, 2 });
        const auto fadeLength = (int) (c.rate * 0.25);
        const auto out =
            run (fadeLength + 2 * c.block, [] (int ch, int) { return ch == 0 ? 0.5f : 0.0f; });

        // The last block of the fade may end its ramp early; the rest is exact.
        for (int i : { 0, fadeLength / 4, fadeLength / 2, fadeLength * 3 / 4 })
        {
            SCOPED_TRACE (i);
            const auto expected = steady * (float) i / (float) fadeLength;
            EXPECT_NEAR (out.getSample (0, i), expected, 1.0e-4f);
            EXPECT_NEAR (out.getSample (1, i), expected, 1.0e-4f);
        }

        for (int i = 1; i < fadeLength + c.block; ++i)
            ASSERT_GE (out.getSample (0, i), out.getSample (0, i - 1) - 1.0e-6f) << i;

        EXPECT_NEAR (out.getSample (0, fadeLength + c.block), steady, 1.0e-6f);
    }
}

TEST_F (BrevoxaAudioProcessorCallback, PansWithTheRoundedQuarterTurnUnderTheHeadroom)
{
    struct Case
    {
        const char* name;
        float pan;
        int outputMap;
    };

    for (const auto& c :
         { Case{ "centre", 0.0f, 3 }, Case{ "hard left", -1.0f, 3 }, Case{ "hard right", 1.0f, 3 },
           Case{ "half right", 0.5f, 3 }, Case{ "left output only", 0.0f, 1 } })
    {
        SCOPED_TRACE (c.name);
        setParameter (e(), "PAN_1", c.pan);
        e().getConsole().outputMap[0] = c.outputMap;
        prepare();
        const auto out = settle (0.25f);

        const auto q = (c.pan + 1.0f) * 0.5f;
        const auto level = 0.25f * defaultDrive * headroom;
        const auto left = (c.outputMap & 1) != 0 ? std::cos (q * quarterTurn) * level : 0.0f;
        const auto right = (c.outputMap & 2) != 0 ? std::sin (q * quarterTurn) * level : 0.0f;
        EXPECT_NEAR (out.getSample (0, 10), left, 1.0e-7f);
        EXPECT_NEAR (out.getSample (1, 10), right, 1.0e-7f);
    }
}

TEST_F (BrevoxaAudioProcessorCallback, MuteSoloAndDirectOutputsBeforeAndAfterTheFader)
{
    struct Case
    {
        const char* name;
        bool mute, soloOther, preFader;
        float direct, master; // track 1's share on output 6 and on master left
    };

    // Track 1 hears 0.2 on input 1 (0.4 after the drive), VOL_1 0.5, routed
    // to the master pair and to output 6 (bit 5).
    const auto x = 0.2f * defaultDrive;
    const auto masterLeft = x * 0.5f * centre * headroom;

    for (const auto& c : { Case{ "post-fader", false, false, false, x * 0.5f, masterLeft },
                           Case{ "pre-fader", false, false, true, x, masterLeft },
                           Case{ "muted", true, false, true, 0.0f, 0.0f },
                           Case{ "another track soloed", false, true, false, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setParameter (e(), "TAPE_LENGTH", 0.0f);
        e().createTapeTracks (2);
        setParameter (e(), "VOL_1", 0.5f);
        setParameter (e(), "MUTE_1", c.mute ? 1.0f : 0.0f);
        setParameter (e(), "SOLO_2", c.soloOther ? 1.0f : 0.0f);
        e().getConsole().outputMap[0] = 3 | (1 << 5);
        e().getConsole().preMap[0] = c.preFader ? (1 << 5) : 0;
        e().getConsole().outputMap[1] = 0;
        prepare ({ 48000.0, 256, 2, 8 });

        const auto out = settle (0.2f);
        EXPECT_NEAR (out.getSample (5, 10), c.direct, 1.0e-6f);
        EXPECT_NEAR (out.getSample (0, 10), c.master, 1.0e-6f);

        for (int ch : { 2, 3, 4, 6, 7 })
            EXPECT_EQ (out.getSample (ch, 10), 0.0f) << ch;
    }
}

TEST_F (BrevoxaAudioProcessorCallback, TapeMonitoringIsSilentWhenStoppedAndThinWhileWinding)
{
    setParameter (e(), "MON_1", 1.0f); // TAPE
    setParameter (e(), "DISABLE_NOISE", 1.0f);
    setParameter (e(), "NOISE", 0.0f);
    setParameter (e(), "DISABLE_SFX", 1.0f);
    e().getConsole().inputSource[0] = -1;
    e().getConsole().inputSource[1] = -1;
    prepare();

    // A low tone all along the tape, still well inside the band when wound at 45 times speed.
    auto& tape = e().getTapeTrack (0)->getTapeBuffer();

    for (int i = 0; i < tape.getNumSamples(); ++i)
        tape.setSample (0, i,
                        0.5f
                            * std::sin (juce::MathConstants<float>::twoPi * 20.0f
                                        * (float) (i % 2400) / 48000.0f));

    e().getTapeTrack (0)->setRecordedExtent (tape.getNumSamples() - 1);
    e().getTapeTrack (0)->setPositionSeconds (100.0);

    const auto stopped = run (fadeSamples() + 4096);
    EXPECT_LT (stopped.getMagnitude (0, fadeSamples(), 4096), inaudible);

    // Winding plays the tape at 0.3 of what a hand moving it as fast lets through.
    auto levelWhile = [this] (int state)
    {
        e().getTapeTrack (0)->setPositionSeconds (100.0);
        e().getTransport().handOnReel = state == BrevoxaAudioProcessor::hand;
        e().getTransport().shuttleSpeed = 45.0f;
        e().setTransportState (state);
        run (96000); // the reels come up to speed
        const auto out = run (4800);
        e().setTransportState (BrevoxaAudioProcessor::stopped);
        e().getTransport().handOnReel = false;
        run (96000);
        return out.getRMSLevel (0, 0, 4800);
    };

    const auto byHand = levelWhile (BrevoxaAudioProcessor::hand);
    const auto winding = levelWhile (BrevoxaAudioProcessor::fastForwarding);
    ASSERT_GT (byHand, 0.01f);
    EXPECT_NEAR (winding / byHand, 0.3f, 0.03f);
}

TEST_F (BrevoxaAudioProcessorCallback, ClipFlagHoldsUntilBothPeaksFallBelowNinetyPercent)
{
    setParameter (e(), "MASTER_VOL", 4.0f);
    prepare();
    run (fadeSamples());

    const auto gain = defaultDrive * centre * headroom * 4.0f;

    struct Step
    {
        const char* name;
        float peak;
        bool clip;
    };

    for (const auto& s : { Step{ "quiet", 0.5f, false }, Step{ "over", 1.2f, true },
                           Step{ "still hot", 0.95f, true }, Step{ "below 0.9", 0.85f, false },
                           Step{ "hot again but not over", 0.95f, false } })
    {
        SCOPED_TRACE (s.name);
        run (shape.blockSize, [&] (int ch, int) { return ch == 0 ? s.peak / gain : 0.0f; });
        EXPECT_NEAR (e().getMasterPeakLeft(), s.peak, 1.0e-4f);
        EXPECT_EQ (e().isMasterClipping(), s.clip);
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
            const auto sl = e().getSlots().hold();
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

TEST_F (BrevoxaAudioProcessorCallback, LeavesSamplesBeyondThePreparedBlockSilent)
{
    prepare();
    settle (0.5f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 512);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.5f, 512);
    juce::MidiBuffer midi;
    processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (buffer.getMagnitude (ch, 0, 256), 0.1f) << ch;
        EXPECT_EQ (buffer.getMagnitude (ch, 256, 256), 0.0f) << ch;
    }
}

TEST_F (BrevoxaAudioProcessorCallback, BouncesATrackFromAnotherTrackButNeverFromItself)
{
    struct Case
    {
        const char* name;
        int source;
        bool muteTrackOne;
        float volumeOne;
        float expected; // track 2 on output 3
    };

    // Track 1 plays 0.1 x drive = 0.2 to output 4 (bit 3); track 2 monitors its
    // source on output 3 (bit 2), so a bounce of track 1 comes out at 0.2 x VOL_1 x drive.
    for (const auto& c : { Case{ "from track 1", 200, false, 1.0f, 0.4f },
                           Case{ "from track 1 at half volume", 200, false, 0.5f, 0.2f },
                           Case{ "from a muted track 1", 200, true, 1.0f, 0.0f },
                           Case{ "from itself", 201, false, 1.0f, 0.0f },
                           Case{ "from a track the reel lacks", 210, false, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setParameter (e(), "TAPE_LENGTH", 0.0f);
        e().createTapeTracks (2);
        setParameter (e(), "VOL_1", c.volumeOne);
        setParameter (e(), "MUTE_1", c.muteTrackOne ? 1.0f : 0.0f);
        e().getConsole().outputMap[0] = 1 << 3;
        e().getConsole().outputMap[1] = 1 << 2;
        e().getConsole().inputSource[1] = c.source;
        prepare ({ 48000.0, 256, 2, 4 });

        const auto out = settle (0.1f, 0.3f);
        EXPECT_NEAR (out.getSample (2, 10), c.expected, 1.0e-5f);
    }
}

TEST_F (BrevoxaAudioProcessorCallback, RendersABuiltInInstrumentOnItsMidiChannelIntoATrack)
{
    struct Case
    {
        const char* name;
        int slotChannel;
        bool heard;
    };

    for (const auto& c : { Case{ "omni", 0, true }, Case{ "its channel", 1, true },
                           Case{ "another channel", 2, false } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setParameter (e(), "TAPE_LENGTH", 0.0f);
        e().createTapeTracks (2);

        auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
        slot->type = BrevoxaAudioProcessor::stageKeyboardType;
        slot->stageKeyboard = std::make_unique<StageKeyboard>();
        slot->midiChannel = c.slotChannel;
        {
            const auto sl = e().getSlots().hold();
            e().getSlots().instrumentSlots.push_back (slot);
        }

        e().getConsole().inputSource[0] = 100; // slot 0, left
        e().getConsole().inputSource[1] = -1;
        e().getSlots().keyboardTargetSlot = -2; // no on-screen keyboard notes
        prepare();
        run (fadeSamples());

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        float peak = 0.0f;

        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

            processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
        }

        if (c.heard)
            EXPECT_GT (peak, 0.001f);
        else
            EXPECT_LT (peak, 1.0e-6f);
    }
}

TEST_F (BrevoxaAudioProcessorCallback, LatencyMeasurementGivesUpAfterSeventyTwoThousandSamples)
{
    prepare();
    setParameter (e(), "REC_OFFSET", 123.0f);
    e().getConsole().inputSource[0] = -1; // nothing comes back
    e().startLoopbackMeasurement();

    const auto out = run (72000);
    EXPECT_GT (out.getMagnitude (0, 0, 4000), 0.01f) << "the burst is sent";
    EXPECT_TRUE (e().getConsole().latencyMeasureActive.load());

    run (shape.blockSize);
    EXPECT_FALSE (e().getConsole().latencyMeasureActive.load());
    runMessageLoop (50);
    EXPECT_EQ (parameterValue (e(), "REC_OFFSET"), 123.0f);
}

TEST_F (BrevoxaAudioProcessorCallback, LatencyMeasurementPostsWhereTheBurstComesBack)
{
    // A loop shorter than the burst is heard while the burst is still sent.
    for (int arrival : { 300, 4321 })
    {
        SCOPED_TRACE (arrival);
        prepare();
        run (fadeSamples());
        e().startLoopbackMeasurement();
        run (8192, [=] (int ch, int i) { return ch == 0 && i >= arrival - 1 ? 0.5f : 0.0f; });
        // The result arrives through posted work; a busy machine may deliver it late.
        for (int wait = 0; wait < 40 && e().getConsole().latencyMeasureActive.load(); ++wait)
            runMessageLoop (50);

        EXPECT_EQ (parameterValue (e(), "REC_OFFSET"), (float) arrival);
        EXPECT_FALSE (e().getConsole().latencyMeasureActive.load());
    }
}

TEST_F (BrevoxaAudioProcessorCallback, ATrackFedFromAnAuxReturnHearsItOneBlockLate)
{
    // Track 1 sends 0.1 x drive to aux 1 and nowhere else; track 2 takes aux
    // return 1's left side and plays it on output 3.
    setParameter (e(), "AUX1_1", 1.0f);
    e().getSlots().aux1BuiltIn = 0; // a return without an effect passes its bus
    e().getConsole().outputMap[0] = 0;
    e().getConsole().outputMap[1] = 1 << 2;
    e().getConsole().inputSource[1] = 300;
    prepare ({ 48000.0, 256, 2, 4 });
    run (fadeSamples());

    const auto start = 2 * shape.blockSize;
    const auto out = run (4 * shape.blockSize,
                          [=] (int ch, int i) { return ch == 0 && i >= start ? 0.1f : 0.0f; });

    EXPECT_LT (out.getMagnitude (2, 0, start + shape.blockSize), inaudible);
    EXPECT_NEAR (out.getSample (2, start + shape.blockSize + 10), 0.1f * 2.0f * 2.0f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, start + 10), 0.1f * 2.0f * headroom, 1.0e-5f)
        << "the return reaches the master";
}
