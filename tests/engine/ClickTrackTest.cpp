/*
 * Checks the metronome click, which the engine renders as audio onto a tape of its own. The tests
 * set a tempo, a meter and a zero mark, switch the click on and compare that tape sample by sample
 * with clicks computed here. They also follow what makes or drops the click track: tempo
 * properties, requests from another thread, a new sample rate and a cut. One test plays the reel
 * and measures the click in the master output.
 */
#include "support/EngineFixture.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
enum class Kind
{
    bar,
    beat,
    subdivision
};

/** The click as the renderer should make it, in single precision. */
std::vector<float> expectedClick (Kind kind, double rate)
{
    // A click lasts 50 ms: 2205 samples at 44.1 kHz and 2400 at 48 kHz.
    const auto n = (int) (rate * 0.05);
    // The three kinds differ in both pitch and gain, so a beat rendered in place of a bar fails
    // the comparison.
    const auto f = kind == Kind::bar ? 1600.0f : kind == Kind::beat ? 800.0f : 600.0f;
    const auto gain = kind == Kind::bar ? 2.0f : kind == Kind::beat ? 1.5f : 0.8f;
    std::vector<float> click ((size_t) n);

    for (int i = 0; i < n; ++i)
        click[(size_t) i] =
            std::sin (juce::MathConstants<float>::twoPi * (float) i * f / (float) rate)
            * std::exp (-15.0f * (float) i / (float) n) * gain;

    return click;
}

struct Click
{
    // In samples from the start of the tape, not from the zero mark.
    int position;
    Kind kind;
};
} // namespace

class ClickTrackTest : public EngineFixture
{
protected:
    void prepareReel (double rate, double seconds, int tracks = 1)
    {
        engine->createTapeTracks (tracks);

        // The tapes get the same rate that the engine is prepared with below.
        for (int t = 0; t < tracks; ++t)
            engine->getTapeTrack (t)->prepare (rate, seconds);

        prepare ({ rate, 256, 2, 2 });
    }

    void set (const juce::String& id, float plainValue) { setParameter (*engine, id, plainValue); }

    /** Checks that the click track holds `kind`'s click at `position`, cut at its end. */
    void expectClickAt (const Click& c, double rate)
    {
        SCOPED_TRACE (c.position);
        const auto& tape = engine->getClickTrack()->getTapeBuffer();
        const auto click = expectedClick (c.kind, rate);
        // The position must lie before the end of the tape; otherwise the count is not positive
        // and nothing is compared.
        const auto n = juce::jmin ((int) click.size(), tape.getNumSamples() - c.position);

        // The fatal form stops at the first wrong sample, where the other would report thousands.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (tape.getSample (0, c.position + i), click[(size_t) i], 1.0e-6f)
                << "sample " << i << " of the click";
    }
};

TEST_F (ClickTrackTest, SetProjectTempoClampsStoresAndMarksTheReel)
{
    // All three values are out of range: the tempo falls to the upper limit of 300, and both parts
    // of the meter rise to 1.
    engine->setProjectTempo (400.0, 0, 0);
    EXPECT_EQ (engine->getProjectTempo(), 300.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 1);
    EXPECT_EQ (engine->getBeatUnit(), 1);
    EXPECT_EQ (engine->getStoredBpm(), 300.0);
    EXPECT_EQ (engine->getStoredBeatsPerBar(), 1);
    EXPECT_EQ (engine->getStoredBeatUnit(), 1);
    EXPECT_TRUE (engine->hasUnsavedChanges());

    // Below the lower limit of 20, this time with a valid meter that must be kept as given.
    engine->setProjectTempo (5.0, 7, 8);
    EXPECT_EQ (engine->getProjectTempo(), 20.0);
    EXPECT_EQ (engine->getStoredBeatsPerBar(), 7);

    // NaN compares false with everything, so it can slip through a plain clamp. The last good
    // tempo has to stay.
    engine->setProjectTempo (std::nan (""), 7, 8);
    EXPECT_EQ (engine->getProjectTempo(), 20.0);
}

TEST_F (ClickTrackTest, RendersBarBeatAndSubdivisionClicksOnTheGridFromTheZeroMark)
{
    struct Case
    {
        const char* name;
        double rate, bpm;
        // The subdivision is 0 for none, 1 for eighths and 2 for sixteenths.
        int beatsPerBar, beatUnit, subdivision;
        double zeroSeconds;
        // A selection of the clicks on the grid, not the full list.
        std::vector<Click> clicks;
        // Single samples that must be exactly zero, many of them right behind or right before a
        // click.
        std::vector<int> silent;
    };

    // The tempo counts quarters: at 120 BPM and 44.1 kHz a quarter is 22,050 samples, and in 6/8
    // the beat is half of that, 11,025, with a bar of 66,150. The grid also runs backwards from
    // the zero mark: with the mark at 72,000, sample 0 is three beats before it and so a beat, not
    // a bar.
    const std::vector<Case> cases{
        { "4/4 at 44.1 kHz",
          44100.0,
          120.0,
          4,
          4,
          0,
          0.0,
          { { 0, Kind::bar },
            { 22050, Kind::beat },
            { 44100, Kind::beat },
            { 66150, Kind::beat },
            { 88200, Kind::bar },
            { 176400, Kind::bar } },
          { 2205, 11025, 22049, 33075 } },
        { "eighths",
          44100.0,
          120.0,
          4,
          4,
          1,
          0.0,
          { { 0, Kind::bar },
            { 11025, Kind::subdivision },
            { 22050, Kind::beat },
            { 33075, Kind::subdivision },
            { 88200, Kind::bar } },
          { 2205, 13230, 16537 } },
        { "sixteenths",
          48000.0,
          120.0,
          4,
          4,
          2,
          0.0,
          { { 0, Kind::bar },
            { 6000, Kind::subdivision },
            { 12000, Kind::subdivision },
            { 24000, Kind::beat },
            { 96000, Kind::bar } },
          { 2400, 8400 } },
        { "6/8",
          44100.0,
          120.0,
          6,
          8,
          0,
          0.0,
          { { 0, Kind::bar }, { 11025, Kind::beat }, { 55125, Kind::beat }, { 66150, Kind::bar } },
          { 2205, 5512 } },
        { "zero mark at 1.5 s",
          48000.0,
          120.0,
          4,
          4,
          0,
          1.5,
          { { 0, Kind::beat },
            { 24000, Kind::beat },
            { 48000, Kind::beat },
            { 72000, Kind::bar },
            { 96000, Kind::beat },
            { 168000, Kind::bar } },
          { 2400, 74400 } },
        { "zero mark off the grid",
          44100.0,
          120.0,
          4,
          4,
          0,
          0.1,
          { { 4410 + 0, Kind::bar },
            { 4410 + 22050, Kind::beat },
            { 4410 + 88200, Kind::bar },
            { 4410 + 88200 - 22050, Kind::beat } },
          { 0, 2204, 4409 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        createEngine();
        prepareReel (c.rate, 10.0);
        // Set before the click is enabled, because enabling renders it and the grid starts from
        // this mark.
        engine->setZeroOffset (c.zeroSeconds);
        engine->setClickEnabled (true, c.bpm, c.beatsPerBar, c.beatUnit, c.subdivision);

        ASSERT_TRUE (engine->getClickTrack() != nullptr);
        const auto& tape = engine->getClickTrack()->getTapeBuffer();
        // Ten seconds, as long as the audio tape.
        EXPECT_EQ (tape.getNumSamples(), (int) (c.rate * 10.0));
        EXPECT_EQ (engine->getClickTrack()->getRecordedExtent(),
                   tape.getNumSamples()); // the whole tape

        for (const auto& click : c.clicks)
            expectClickAt (click, c.rate);

        for (auto i : c.silent)
            EXPECT_EQ (tape.getSample (0, i), 0.0f) << i;
    }
}

TEST_F (ClickTrackTest, TakesTheTempoBackFromTheReelsProperties)
{
    // These calls fill the reel's stored properties; the tempo in use is taken from them by the
    // restore call. The fraction in 97.5 would expose rounding on the way.
    engine->setStoredBpm (97.5);
    engine->setStoredBeatsPerBar (7);
    engine->setStoredBeatUnit (8);
    engine->restoreTempoFromState();
    EXPECT_EQ (engine->getProjectTempo(), 97.5);
    EXPECT_EQ (engine->getBeatsPerBar(), 7);
    EXPECT_EQ (engine->getBeatUnit(), 8);
}

TEST_F (ClickTrackTest, StoresTheTempoAndSubdivisionWhenGivenATempo)
{
    prepareReel (44100.0, 5.0);
    engine->setClickEnabled (true, 90.0, 3, 4, 2);
    EXPECT_EQ (engine->getProjectTempo(), 90.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 3);
    EXPECT_EQ (engine->getStoredBpm(), 90.0);
    EXPECT_EQ (engine->getStoredClickSubdivision(), 2);

    // No tempo: the members stay and the click is rendered from them.
    engine->setClickEnabled (false, 0.0, 0, 0, 0);
    // Switching off drops the click track altogether.
    EXPECT_FALSE (engine->getClickTrack() != nullptr);
    engine->setClickEnabled (true, 0.0, 0, 0, 0);
    EXPECT_TRUE (engine->getClickTrack() != nullptr);
    EXPECT_EQ (engine->getProjectTempo(), 90.0);
    // Without a tempo the subdivision argument is ignored too, so the 0 passed above does not
    // replace the stored 2.
    EXPECT_EQ (engine->getStoredClickSubdivision(), 2);
    // 90 BPM: a beat every 29,400 samples, three to the bar.
    expectClickAt ({ 29400, Kind::beat }, 44100.0);
    expectClickAt ({ 88200, Kind::bar }, 44100.0);
}

TEST_F (ClickTrackTest, AReelWithoutAudioGetsTenMinutesOfClick)
{
    // With no track there is no tape length to follow. At the low rate of 8 kHz the ten minutes
    // come to 4,800,000 samples.
    engine->createTapeTracks (0);
    prepare ({ 8000.0, 256, 2, 2 });
    engine->setClickEnabled (true, 120.0, 4, 4, 0);
    ASSERT_TRUE (engine->getClickTrack() != nullptr);
    EXPECT_EQ (engine->getClickTrack()->getTapeBuffer().getNumSamples(), 600 * 8000);
}

TEST_F (ClickTrackTest, ATempoChangeRendersTheClickAgain)
{
    prepareReel (44100.0, 5.0);
    engine->setClickEnabled (true, 120.0, 4, 4, 0);
    engine->setProjectTempo (60.0, 4, 4);
    expectClickAt ({ 44100, Kind::beat }, 44100.0);
    EXPECT_EQ (engine->getClickTrack()->getTapeBuffer().getSample (0, 22050), 0.0f);
}

TEST_F (ClickTrackTest, SoundsInTheMasterScaledByTheClickVolume)
{
    auto peakOfTwoSeconds = [this] (float volume)
    {
        // Each volume gets a new engine, so no tape position or setting carries over from the
        // previous measurement.
        createEngine();
        prepareReel (44100.0, 5.0);
        // Noise and speed variation are turned off, as they would blur the comparison of the two
        // peaks.
        set ("NOISE", 0.0f);
        set ("DISABLE_NOISE", 1.0f);
        set ("WOW", 0.0f);
        set ("FLUTTER", 0.0f);
        set ("CLICK_VOL", volume);
        // A negative volume stands for a run with the click switched off.
        engine->setClickEnabled (volume >= 0.0f, 120.0, 4, 4, 0);
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        run (44100);
        // Two seconds are one full bar of 4/4 at 120 BPM, so the louder bar click falls within the
        // measured stretch.
        return run (2 * 44100).getMagnitude (0, 0, 2 * 44100);
    };

    const auto full = peakOfTwoSeconds (1.0f);
    const auto half = peakOfTwoSeconds (0.5f);
    const auto off = peakOfTwoSeconds (-1.0f);

    EXPECT_GT (full, 0.05f);
    // Halving the volume must halve the peak, within 0.02, which shows a linear scale.
    EXPECT_NEAR (half / full, 0.5f, 0.02f);
    EXPECT_LT (off, 0.001f);
}

TEST_F (ClickTrackTest, ARequestFromAnotherThreadIsDoneOnTheMessageThread)
{
    prepareReel (44100.0, 5.0);

    // The join blocks the message thread, so the request must return without waiting for that
    // thread, or both would hang.
    std::thread ([this] { engine->setClickEnabled (true, 100.0, 4, 4, 1); }).join();
    // No message loop has run yet, so the request can only be pending.
    EXPECT_FALSE (engine->getClickTrack() != nullptr);

    // The message thread renders the click; a loaded machine may need a while.
    for (int i = 0; i < 200 && engine->getClickTrack() == nullptr; ++i)
        runMessageLoop (50);
    ASSERT_TRUE (engine->getClickTrack() != nullptr);
    EXPECT_EQ (engine->getProjectTempo(), 100.0);
    EXPECT_EQ (engine->getStoredClickSubdivision(), 1);

    // Switching off takes the same route and is awaited in the same way.
    std::thread ([this] { engine->setClickEnabled (false, 0.0, 4, 4, 0); }).join();
    for (int i = 0; i < 200 && engine->getClickTrack() != nullptr; ++i)
        runMessageLoop (50);
    EXPECT_FALSE (engine->getClickTrack() != nullptr);
}

TEST_F (ClickTrackTest, PreparationRendersTheClickAtTheNewRateOrReleasesItForANamedReel)
{
    prepareReel (44100.0, 5.0);
    engine->setClickEnabled (true, 120.0, 4, 4, 0);

    // An untitled reel follows the device.
    prepare ({ 48000.0, 256, 2, 2 });
    ASSERT_TRUE (engine->getClickTrack() != nullptr);
    // The length is kept in seconds, so the 5 s tape grows from 220,500 to 240,000 samples.
    EXPECT_EQ (engine->getClickTrack()->getTapeBuffer().getNumSamples(), 5 * 48000);
    // The second beat moves from sample 22,050 to 24,000 with the new rate.
    expectClickAt ({ 24000, Kind::beat }, 48000.0);

    // A named reel recorded at another rate loses its identity and its click.
    engine->setCurrentReelName ("Session");
    // The reel now stands at 48 kHz, so going back to 44.1 kHz is a change of rate for it.
    prepare ({ 44100.0, 256, 2, 2 });
    EXPECT_FALSE (engine->getClickTrack() != nullptr);
}

TEST_F (ClickTrackTest, StaysSilentBeforeTheFirstPreparation)
{
    engine->setClickEnabled (true, 120.0, 4, 4, 0);
    ASSERT_TRUE (engine->getClickTrack() != nullptr);
    const auto& tape = engine->getClickTrack()->getTapeBuffer();
    // The track has to exist with a length of its own, even though it holds no sound yet.
    EXPECT_GT (tape.getNumSamples(), 0);
    EXPECT_EQ (tape.getMagnitude (0, 0, tape.getNumSamples()), 0.0f);
}

TEST_F (ClickTrackTest, ACutTakesTheClickAlongAndRegridsItFromTheNewZero)
{
    constexpr double rate = 48000.0;
    prepareReel (rate, 60.0);
    engine->setClickEnabled (true, 120.0, 4, 4, 0);
    engine->getTape().placeTracksAt (30.0);
    // The cut takes 2.3 s, which is no multiple of the 0.5 s beat, so a click tape merely moved
    // along would be off the new grid.
    engine->setLoopPoints (10.0, 12.3, true);

    engine->cutLoopRegion();

    // Track 1 and the zero mark are at 27.7 s; the click's bars start there.
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSeconds(), 27.7, 1.0e-9);
    EXPECT_NEAR (engine->getClickTrack()->getPositionSeconds(), 27.7, 1.0e-9);
    // The bar falls on the first sample at or after the mark, here 1,329,600. The small
    // subtraction keeps a rounding error just above a whole number from pushing it one sample on.
    expectClickAt ({ (int) std::ceil (27.7 * rate - 1.0e-6), Kind::bar }, rate);
    // The engine must be running again once the cut is done.
    EXPECT_FALSE (engine->isSuspended());
}
