#include "support/EngineFixture.h"

#include <cmath>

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

/** The console run by the engine's callback: routing, strips, master, meters. */
class ConsoleMixTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        makeShortReel (2); // the tests look at routing, not at the tape's length
    }

    BrevoxaAudioProcessor& e() { return *engine; }
};

TEST_F (ConsoleMixTest, FadesInLinearlyOverAQuarterSecondAfterEveryPreparation)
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

TEST_F (ConsoleMixTest, PansWithTheRoundedQuarterTurnUnderTheHeadroom)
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

TEST_F (ConsoleMixTest, MuteSoloAndDirectOutputsBeforeAndAfterTheFader)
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

TEST_F (ConsoleMixTest, ClipFlagHoldsUntilBothPeaksFallBelowNinetyPercent)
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
        EXPECT_NEAR (e().getConsole().getMasterPeakLeft(), s.peak, 1.0e-4f);
        EXPECT_EQ (e().getConsole().isMasterClipping(), s.clip);
    }
}

TEST_F (ConsoleMixTest, BouncesATrackFromAnotherTrackButNeverFromItself)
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

TEST_F (ConsoleMixTest, LatencyMeasurementGivesUpAfterSeventyTwoThousandSamples)
{
    prepare();
    setParameter (e(), "REC_OFFSET", 123.0f);
    e().getConsole().inputSource[0] = -1; // nothing comes back
    e().getConsole().startLoopbackMeasurement();

    const auto out = run (72000);
    EXPECT_GT (out.getMagnitude (0, 0, 4000), 0.01f) << "the burst is sent";
    EXPECT_TRUE (e().getConsole().latencyMeasureActive.load());

    run (shape.blockSize);
    EXPECT_FALSE (e().getConsole().latencyMeasureActive.load());
    runMessageLoop (50);
    EXPECT_EQ (parameterValue (e(), "REC_OFFSET"), 123.0f);
}

TEST_F (ConsoleMixTest, LatencyMeasurementPostsWhereTheBurstComesBack)
{
    // A loop shorter than the burst is heard while the burst is still sent.
    for (int arrival : { 300, 4321 })
    {
        SCOPED_TRACE (arrival);
        prepare();
        run (fadeSamples());
        e().getConsole().startLoopbackMeasurement();
        run (8192, [=] (int ch, int i) { return ch == 0 && i >= arrival - 1 ? 0.5f : 0.0f; });
        // The result arrives through posted work; a busy machine may deliver it late.
        for (int wait = 0; wait < 40 && e().getConsole().latencyMeasureActive.load(); ++wait)
            runMessageLoop (50);

        EXPECT_EQ (parameterValue (e(), "REC_OFFSET"), (float) arrival);
        EXPECT_FALSE (e().getConsole().latencyMeasureActive.load());
    }
}

TEST_F (ConsoleMixTest, ATrackFedFromAnAuxReturnHearsItOneBlockLate)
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
