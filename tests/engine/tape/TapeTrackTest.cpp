/*
 * Drives a TapeTrack one sample at a time and compares its tape contents, output, position and
 * recorded extent with values worked out independently. Those values come from a second
 * TapeChannel set up alike, from a twin track without a loop, or from the elastic write formula
 * evaluated directly. Recording tests depend on the order of calls: prepare disarms the track, so
 * arming follows it, and the position is set last, just before stepping. Several expectations rest
 * on one timing rule: a step writes at the current position, then advances, and reads at the new
 * position.
 */
#include "support/AllocationGuard.h"

#include "engine/tape/ElasticWriteKernel.h"
#include "engine/tape/TapeTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
// The sample counts in the tests depend on this rate: 2400 samples are 50 ms, 480 are 10 ms and
// 14400 are 0.3 s.
constexpr double rate = 48000.0;

/** What the audio callback hands a track per sample, with the defaults of plain playback. */
struct Transport
{
    double readOffset = 0.0;
    double speed = 1.0;
    // Delay of the play head behind the record head: 10 ms puts it 480 samples back.
    float headGapMs = 0.0f;
    bool record = false;
    // 0 monitors the input, 1 monitors the tape.
    int monitorMode = 1;
    // In samples of input, not of tape: the elastic write moves back by recordOffset times speed,
    // so an offset of 7 at speed 0.73 shifts it by 5.11 tape samples.
    int recordOffset = 0;
    // Mutes the input when monitorMode is 0; with monitorMode 1 the tape is still heard.
    bool tapeOnly = false;
    // Picks the write that follows the tape speed and spreads a sample over several tape
    // positions. The plain write fills one position per sample and moves on by one, whatever the
    // speed.
    bool elastic = false;
    bool eqPreTape = false;
    // Skips the erase and also overrides punchDuck.
    bool soundOnSound = false;
    bool punchDuck = false;
};

// Builds the controls afresh on each call, so a test can change the transport between two samples,
// for instance to punch out. Offset and speed go in as separate arguments because they are not
// part of Controls.
float step (TapeTrack& track, float in, const Transport& t)
{
    TapeTrack::Controls controls;
    controls.headGapMs = t.headGapMs;
    controls.recordEnable = t.record;
    controls.monitorMode = t.monitorMode;
    controls.recordOffset = t.recordOffset;
    controls.tapeOnly = t.tapeOnly;
    controls.elastic = t.elastic;
    controls.eqPreTape = t.eqPreTape;
    controls.soundOnSound = t.soundOnSound;
    controls.punchDuck = t.punchDuck;
    return track.processSample (in, t.readOffset, t.speed, controls);
}

// Used for the track's own channel and for the reference channels alike. The comparisons need both
// to have the same settings, so a change here moves both sides together.
void setUpChannel (TapeChannel& channel)
{
    channel.setTapeFormat (0);
    channel.setParameters (0.0f, 0.0f, 20000.0f, false);
}

/** A prepared track at unity gains, quiet channel, with its ramps settled on
    the given head gap and monitoring, parked where the play head reads nothing. */
std::unique_ptr<TapeTrack> makeTrack (double seconds, const Transport& t = {})
{
    auto track = std::make_unique<TapeTrack>();
    track->setOutputGain (1.0f);
    track->setDrive (1.0f);
    track->setGains (1.0f, 0.0f, 0.0f);
    track->prepare (rate, seconds);
    setUpChannel (track->getChannel());

    // Speed 0 holds the position still, and recording off keeps the record ramp at 0, so a later
    // punch-in starts its fade from the beginning. Head gap and monitoring stay as given, because
    // those are the ramps to settle.
    auto parked = t;
    parked.speed = 0.0;
    parked.record = false;
    track->setPositionSeconds (-100.0);

    // Tests that model the record path run their reference channel for the same 0.3 s. Change this
    // duration and theirs must follow, or the two channels start from different states.
    for (int i = 0; i < (int) (0.3 * rate); ++i)
        step (*track, 0.0f, parked);

    return track;
}

float sine (int i, double hz = 1000.0)
{
    // The phase depends on the index alone, so tape sample i can be correlated with sine (i)
    // later. At 1 kHz a period is 48 samples, and with amplitude 0.5 the mean square is 0.125.
    return 0.5f * (float) std::sin (2.0 * pi * hz * i / rate);
}

void fillWithSine (TapeTrack& track)
{
    auto& tape = track.getTapeBuffer();

    for (int i = 0; i < tape.getNumSamples(); ++i)
        tape.setSample (0, i, sine (i));

    // Writing straight into the buffer does not move the extent, so it is set by hand. The fade
    // test passes the same n - 1 to its reference read head.
    track.setRecordedExtent (tape.getNumSamples() - 1);
}

/** The elastic taps exactly as written: 51 calls of sin and cos per sample. */
double directTap (int i, double frac)
{
    const auto p = i + frac;
    // At p = 0 the quotient would be 0 / 0; the limit of the sinc there is 1.
    const auto sinc = std::abs (p) <= 0.0001 ? 1.0 : std::sin (pi * p) / (pi * p);
    // A Blackman window over 8 samples on either side: 1 at p = 0, and 0.42 - 0.5 + 0.08 = 0 at p
    // = 8.
    const auto window = 0.42 + 0.5 * std::cos (pi * p / 8.0) + 0.08 * std::cos (2.0 * pi * p / 8.0);
    return window * sinc;
}
} // namespace

TEST (TapeTrack, PrepareSizesTheTape)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        double sampleRate, seconds;
        int samples;
        double storedRate;
    };

    const Case cases[] = {
        { "ten minutes", 44100.0, 600.0, 26460000, 44100.0 },
        { "too short gets the minimum", 44100.0, 0.01, 1024, 44100.0 },
        { "rate 0 is taken as 44.1 kHz", 0.0, 2.0, 88200, 44100.0 },
        { "negative rate", -48000.0, 1.0, 44100, 44100.0 },
        { "rate not a number", nan, 1.0, 44100, 44100.0 },
        { "infinite rate", inf, 1.0, 44100, 44100.0 },
        { "negative length", 48000.0, -3.0, 1024, 48000.0 },
        { "length not a number", 48000.0, nan, 1024, 48000.0 },
        { "infinite length", 48000.0, inf, 1024, 48000.0 },
        { "absurd rate is limited", 1.0e300, 1.0, 10000000, 1.0e7 },
        { "tiny rate is limited", 0.5, 1.0, 1024, 1000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeTrack track;
        // A new track starts out armed, which is what gives the check after prepare its meaning.
        EXPECT_TRUE (track.isArmed());
        track.prepare (c.sampleRate, c.seconds);
        EXPECT_EQ (track.getTapeBuffer().getNumChannels(), 1);
        EXPECT_EQ (track.getTapeBuffer().getNumSamples(), c.samples);
        EXPECT_EQ (track.getSampleRate(), c.storedRate);
        EXPECT_FALSE (track.isArmed()) << "every prepare disarms";
    }
}

TEST (TapeTrack, PrepareKeepsTheAudioOnlyWhileTheLengthStays)
{
    TapeTrack track;
    track.prepare (48000.0, 2.0);
    track.getTapeBuffer().setSample (0, 500, 0.25f);
    track.setRecordedExtent (500);

    track.prepare (48000.0, 2.0);
    EXPECT_EQ (track.getTapeBuffer().getSample (0, 500), 0.25f);
    EXPECT_EQ (track.getRecordedExtent(), 500);

    // Two seconds are now 88200 samples instead of 96000, so the length changes and the old audio
    // must not survive at its old index.
    track.prepare (44100.0, 2.0);
    EXPECT_EQ (track.getTapeBuffer().getNumSamples(), 88200);
    EXPECT_EQ (track.getTapeBuffer().getSample (0, 500), 0.0f);
    EXPECT_EQ (track.getRecordedExtent(), 0) << "nothing recorded on a new tape";
}

TEST (TapeTrack, PlainRecordingWritesOneSamplePerSampleAtAnySpeed)
{
    for (double speed : { 1.3, 0.5, 1.0 })
    {
        SCOPED_TRACE (speed);
        Transport t;
        t.speed = speed;
        t.record = true;
        auto track = makeTrack (1.0, t);
        track->setArmed (true);
        // Positions are set in seconds but checked in samples, hence the division by the rate.
        track->setPositionSeconds (1000.0 / rate);

        for (int i = 0; i < 100; ++i)
            step (*track, 0.5f, t);

        const auto& tape = track->getTapeBuffer();
        EXPECT_DOUBLE_EQ (track->getPositionSamples(), 1100.0);
        EXPECT_EQ (tape.getSample (0, 999), 0.0f);
        EXPECT_EQ (tape.getSample (0, 1100), 0.0f);

        // Even the first sample must be non-zero: the record ramp steps before it is used, so it
        // starts at 1/2400 rather than 0. Samples 1000 to 1099 are written, and the extent is one
        // past the last, 1100.
        for (int i = 1000; i < 1100; ++i)
            ASSERT_NE (tape.getSample (0, i), 0.0f) << "sample " << i;

        EXPECT_EQ (track->getRecordedExtent(), 1100);
        EXPECT_TRUE (track->isDirty());
    }
}

TEST (TapeTrack, TheRecordedExtentEndsAtTheLastSampleWithSound)
{
    // What a save keeps of the tape and what a load finds in the file: the
    // two must agree to the sample, for the plain and the elastic write alike.
    for (const auto elastic : { false, true })
        for (const auto speed : { 1.0, 0.5, 1.3 })
        {
            SCOPED_TRACE (juce::String (elastic ? "elastic at " : "plain at ")
                          + juce::String (speed));
            Transport t;
            t.speed = speed;
            t.record = true;
            t.elastic = elastic;
            auto track = makeTrack (1.0, t);
            track->setArmed (true);
            track->setPositionSeconds (1000.0 / rate);

            for (int i = 0; i < 300; ++i)
                step (*track, 0.5f, t);

            // The record ramp fades the write out after the punch.
            t.record = false;

            // The input stays at 0.5, so it is the ramp that ends the recording and not a silent
            // input. 9600 samples leave ample room for the 2400 of the fade.
            for (int i = 0; i < (int) (0.2 * rate); ++i)
                step (*track, 0.5f, t);

            const auto& tape = track->getTapeBuffer();
            // Scans back from the end of the tape, leaving end one past the last non-zero sample,
            // the same convention as the recorded extent.
            auto end = tape.getNumSamples();

            while (end > 0 && tape.getSample (0, end - 1) == 0.0f)
                --end;

            // An empty tape would give 0 on both sides and pass the comparison below, so first
            // make sure that something was recorded.
            ASSERT_GT (end, 1000);
            EXPECT_EQ (track->getRecordedExtent(), end);
        }
}

TEST (TapeTrack, UnarmedTrackDoesNotRecord)
{
    Transport t;
    t.record = true;
    // makeTrack prepares the track, which disarms it, and nothing arms it again. Recording is
    // requested and position 0 lies on the tape, so arming is all that is missing.
    auto track = makeTrack (1.0, t);
    track->setPositionSeconds (0.0);

    for (int i = 0; i < 1000; ++i)
        step (*track, 0.5f, t);

    EXPECT_EQ (track->getTapeBuffer().getMagnitude (0, 0, track->getTapeBuffer().getNumSamples()),
               0.0f);
    EXPECT_FALSE (track->isDirty());
}

TEST (TapeTrack, RecordedSinePlaysBackAfterTheHeadGapWithSilenceBeforeTheTape)
{
    // Record two seconds of sine from the tape start: each sample lands under
    // the record head, faded in by the record ramp.
    Transport recording;
    recording.record = true;
    recording.monitorMode = 0;
    auto recorder = makeTrack (3.0, recording);
    recorder->setArmed (true);
    recorder->setPositionSeconds (0.0);

    // Models the record path alone. It gets the same warm-up length as the parked track, and the
    // same 1.0e-15 offset on its input, which vanishes in float rounding beside normal samples and
    // counts only near silence.
    TapeChannel reference;
    reference.prepare (rate);
    setUpChannel (reference);

    for (int i = 0; i < (int) (0.3 * rate); ++i)
        reference.processSample (1.0e-15f, 1.0f, 0.0f);

    // The framework's linear ramp over 0.05 s.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> recordRamp;
    // The ramp starts at 0 and moves by 1/2400 on each getNextValue, so the first recorded sample
    // is scaled by 1/2400 and full level is reached at the 2400th.
    recordRamp.reset (2400);
    recordRamp.setTargetValue (1.0f);

    for (int i = 0; i < (int) (2.0 * rate); ++i)
    {
        step (*recorder, sine (i), recording);
        const auto u = reference.processSample (sine (i) + 1.0e-15f, 1.0f, 1.0f);
        const auto b = recordRamp.getNextValue();
        ASSERT_NEAR (recorder->getTapeBuffer().getSample (0, i), b * u, 1.0e-6f) << "sample " << i;
    }

    EXPECT_EQ (recorder->getRecordedExtent(), (int) (2.0 * rate));

    // Play it back with and without a head gap.
    constexpr int gapSamples = 480; // 10 ms at 48 kHz
    std::vector<float> outputs[2];
    const float gaps[2] = { 0.0f, 10.0f };

    for (int g = 0; g < 2; ++g)
    {
        Transport t;
        t.headGapMs = gaps[g];
        auto track = makeTrack (3.0, t);
        // Copying the buffer does not carry the recorded extent across, so it is set separately.
        track->getTapeBuffer().makeCopyOf (recorder->getTapeBuffer());
        track->setRecordedExtent (recorder->getRecordedExtent());
        track->setPositionSeconds (-1.0);

        for (int i = 0; i < (int) (2.0 * rate); ++i)
            outputs[g].push_back (step (*track, 0.0f, t));
    }

    // The play head reaches the tape start one second after the record head
    // (plus the gap), and the 50 ms fade starts from 0 there.
    const auto start = (int) rate - 1;

    // The position starts at -48000 and advances before the read, so step 47999 reads tape
    // position 0. The 480 samples of gap move that to step 48479, which is still silent because
    // the fade is 0 there; the bound is therefore inclusive.
    for (int i = 0; i <= start + gapSamples; ++i)
        ASSERT_LT (std::abs (outputs[1][(size_t) i]), 1.0e-12f) << "sample " << i;

    float peak = 0.0f;

    // Stopping 480 samples early keeps i + gapSamples inside the 96000 samples collected.
    for (int i = start; i < start + (int) rate - gapSamples; ++i)
    {
        ASSERT_NEAR (outputs[1][(size_t) (i + gapSamples)], outputs[0][(size_t) i], 1.0e-6f)
            << "sample " << i;
        peak = std::max (peak, std::abs (outputs[0][(size_t) i]));
    }

    // Two silent outputs would also match each other, so the playback must contain real signal.
    EXPECT_GT (peak, 0.1f);
}

TEST (TapeTrack, MonitoringChoosesInputOrTape)
{
    struct Case
    {
        const char* name;
        int monitorMode;
        bool tapeOnly;
        float drive;
        bool expectInput;
        bool expectTape;
    };

    const Case cases[] = {
        { "input after drive", 0, false, 0.5f, true, false },
        { "input muted on a direct-monitored input", 0, true, 1.0f, false, false },
        { "tape", 1, false, 1.0f, false, true },
        { "tape with direct monitoring", 1, true, 1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Transport t;
        t.monitorMode = c.monitorMode;
        t.tapeOnly = c.tapeOnly;

        // Built without makeTrack because the drive differs by case and has to be set before
        // prepare. There is no parked warm-up, so the ramps run during the first part of the loop.
        auto track = std::make_unique<TapeTrack>();
        track->setOutputGain (1.0f);
        track->setDrive (c.drive);
        track->prepare (rate, 2.0);
        setUpChannel (track->getChannel());
        fillWithSine (*track);
        track->setPositionSeconds (0.5);

        // A 3 kHz input against 1 kHz on the tape, after the monitor ramp.
        double inputPart = 0.0, tapePart = 0.0;

        for (int i = 0; i < (int) (0.5 * rate); ++i)
        {
            const auto in = sine (i, 3000.0);
            const auto y = step (*track, in, t);

            // Leaves out the first 4800 samples. The remaining 19200 hold 1200 whole periods of 3
            // kHz and 400 of 1 kHz, so the two tones average out against each other and each sum
            // measures one source.
            if (i >= (int) (0.1 * rate))
            {
                inputPart += y * in;
                // Playback starts at 0.5 s, so the tape sine is shifted by 24000 samples. The
                // check below takes the absolute value and a low threshold, since phase and level
                // may change on the way through the channel.
                tapePart += y * sine (i + (int) (0.5 * rate), 1000.0);
            }
        }

        const auto count = 0.4 * rate;
        // Input 0.5 sin times output 0.5 drive sin averages 0.125 times drive: 0.0625 for the
        // first case, with its drive of 0.5.
        EXPECT_NEAR (inputPart / count, c.expectInput ? 0.125 * c.drive : 0.0, 0.005);
        EXPECT_EQ (std::abs (tapePart / count) > 0.01, c.expectTape);
    }
}

// The looped track is compared with a twin that has no loop. Up to the wrap both must agree
// exactly; after it the looped output is a blend of the last sample before the wrap and what the
// twin plays.
TEST (TapeTrack, LoopWrapsAndCrossfadesFromTheLastOutput)
{
    struct Case
    {
        const char* name;
        double speed;
        double startSamples;
        double wrappedTo;
    };

    const Case cases[] = {
        { "forward at 3 s back to 1 s", 1.0, 3.0 * rate - 100.0, 1.0 * rate },
        { "backward at 1 s on to 3 s", -1.0, 1.0 * rate + 99.0, 3.0 * rate - 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Transport t;
        t.speed = c.speed;
        auto looped = makeTrack (4.0, t);
        auto plain = makeTrack (4.0, t);
        fillWithSine (*looped);
        fillWithSine (*plain);
        looped->setLoop (1.0, 3.0, true);
        looped->setPositionSeconds (c.startSamples / rate);
        plain->setPositionSeconds (c.startSamples / rate);

        std::vector<float> out, reference;

        // These are the last steps before the wrap. Forward goes from 143900 to 143999, and the
        // next step would reach the loop end at 144000. Backward goes from 48099 to 48000, which
        // still belongs to the loop.
        for (int i = 0; i < 99; ++i)
        {
            out.push_back (step (*looped, 0.0f, t));
            reference.push_back (step (*plain, 0.0f, t));
        }

        EXPECT_EQ (out.back(), reference.back());
        // The fade starts from this one held value, not from audio that keeps running past the
        // loop end.
        const auto fadeFrom = out.back();

        // The unlooped twin jumps by hand and gets the same thump.
        plain->setPositionSeconds ((c.wrappedTo - c.speed) / rate);
        // The jump stops one step short of the target, at 47999 for the forward case, because a
        // step advances before it reads. The thump is channel state, so without this call the twin
        // would differ from the looped track.
        plain->getChannel().triggerLoopThump();

        for (int k = 0; k < 300; ++k)
        {
            const auto y = step (*looped, 0.0f, t);
            const auto raw = step (*plain, 0.0f, t);
            // At k = 0 the output is purely the held value, at k = 50 a quarter of the new signal
            // is in, and from k = 200 on the output is the new signal alone. The 100 samples after
            // that check that the fade has ended.
            const auto f = std::min (1.0f, (float) k / 200.0f);
            ASSERT_NEAR (y, (1.0f - f) * fadeFrom + f * raw, 1.0e-6f)
                << "sample " << k << " after the wrap";

            if (k == 0)
            {
                EXPECT_DOUBLE_EQ (looped->getPositionSamples(), c.wrappedTo);
            }
        }
    }
}

TEST (TapeTrack, FadesInAndOutAtTheEndsOfTheTape)
{
    constexpr int fadeSamples = 2400; // 50 ms
    constexpr double seconds = 1.0;
    constexpr int n = 48000;

    struct Case
    {
        const char* name;
        double firstPlayPosition;
        int count;
    };

    const Case cases[] = {
        { "start", -10.0, fadeSamples + 100 },
        { "end", n - fadeSamples - 100.0, fadeSamples + 110 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto track = makeTrack (seconds);
        fillWithSine (*track);
        // One sample before the first play position, since the step moves on before it reads.
        track->setPositionSeconds ((c.firstPlayPosition - 1.0) / rate);

        // Needs no warm-up: the parked track had its play head off the tape, so both channels
        // begin reading from the same state.
        TapeChannel reference;
        reference.prepare (rate);
        setUpChannel (reference);

        for (int i = 0; i < c.count; ++i)
        {
            const auto p = c.firstPlayPosition + i;
            auto expected = 0.0f;

            // The reference head is called just for positions on the tape, so its state starts at
            // the first valid one. The start case runs from -10 to 2489, the end case from 45500
            // to 48009, ten samples past the tape.
            if (p >= 0.0 && p < n)
            {
                expected = reference.readHead (track->getTapeBuffer(), p, p / rate, 1.0, n - 1);
                // The gain is linear at both ends: position 1200 gives 1200 / 2400 = 0.5, and so
                // does 46800, which is 1200 samples before the end.
                expected *= (float) (p < fadeSamples       ? p / fadeSamples
                                     : p > n - fadeSamples ? (n - p) / fadeSamples
                                                           : 1.0);
            }

            ASSERT_NEAR (step (*track, 0.0f, {}), expected, 1.0e-6f) << "play position " << p;
        }
    }
}

TEST (TapeTrack, ElasticTapsMatchTheWindowedSinc)
{
    // The values lie on both sides of the 0.0001 threshold where the sinc is replaced by 1, and
    // have both signs because the write rounds its position toward zero.
    for (double frac : { -0.99999, -0.75, -0.5, -0.123456789, -0.0001, -0.00009, 0.0, 0.00009,
                         0.0001, 0.00011, 0.2, 0.5, 0.987654321 })
    {
        SCOPED_TRACE (frac);
        float weights[ElasticWriteKernel::numTaps];
        ElasticWriteKernel::computeWeights (frac, weights);

        for (int i = -8; i <= 8; ++i)
            ASSERT_NEAR (weights[i + 8], directTap (i, frac), 1.0e-6) << "tap " << i;
    }
}

TEST (TapeTrack, ElasticWriteSpreadsEachSampleOverTheTape)
{
    struct Case
    {
        const char* name;
        double speed;
        int recordOffset;
        double startSamples;
        bool soundOnSound;
    };

    const Case cases[] = {
        { "slow, wrapping at the tape start", 0.73, 7, 0.0, false },
        { "fast", 1.61, -3, 2000.0, false },
        { "backwards", -0.6, 4, 3000.0, false },
        { "backwards over the tape end", -1.37, 0, 20.5, false },
        { "sound on sound keeps the old signal", 0.9, 2, 1000.0, true },
        { "steady speed", 1.0, 5, 500.25, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Transport t;
        t.speed = c.speed;
        t.record = true;
        t.elastic = true;
        t.recordOffset = c.recordOffset;
        t.soundOnSound = c.soundOnSound;
        // A short tape of 4800 samples, so that positions near the start reach across the wrap.
        auto track = makeTrack (0.1, t);
        track->setArmed (true);

        // Old material on the tape, for the erase head to act on.
        auto& tape = track->getTapeBuffer();
        const auto n = tape.getNumSamples();

        // Written directly, so the recorded extent stays at 0 and the expected one below starts
        // there too.
        for (int i = 0; i < n; ++i)
            tape.setSample (0, i, 0.1f * (float) std::cos (0.01 * i));

        juce::AudioBuffer<float> expected;
        expected.makeCopyOf (tape);
        auto* e = expected.getWritePointer (0);

        // The reference's record path goes through the same parked warm-up.
        TapeChannel reference;
        reference.prepare (rate);
        setUpChannel (reference);

        for (int i = 0; i < (int) (0.3 * rate); ++i)
            reference.processSample (1.0e-15f, 1.0f, 0.0f);

        track->setPositionSeconds (c.startSamples / rate);
        auto position = track->getPositionSamples();
        auto extent = 0;

        for (int k = 0; k < 400; ++k)
        {
            const auto in = sine (k, 700.0);
            step (*track, in, t);

            // The step as written, evaluated directly.
            const auto u = reference.processSample ((in + 1.0e-15f) * 1.0f, 1.0f, 1.0f);
            // The record ramp as a formula: 1/2400 on the first step and 400/2400, a sixth, on the
            // last. Full level is not reached in this test.
            const auto b = std::min (1.0f, (float) (k + 1) / 2400.0f);
            const auto w = position - c.recordOffset * c.speed;
            // The cast rounds toward zero, not down. In the first case w = 0 - 7 * 0.73 = -5.11
            // gives index -5 and a fraction of 0.11; in the last, w = 495.25 gives 495 and -0.25.
            const auto index = (long long) w;

            // The erase head works on 20 samples ahead of the write in the direction of travel. It
            // starts at 10 while the taps reach 8, so it stays clear of what this step writes. As
            // the span moves along, a sample is scaled down repeatedly and not just once.
            if (! c.soundOnSound)
                for (int j = 10; j <= 29; ++j)
                {
                    const auto at = c.speed < 0.0 ? index - j : index + j;
                    // Unlike the taps, the erase does not wrap: positions off either end are
                    // skipped.
                    if (at >= 0 && at < n)
                        e[at] *= 1.0f - b;
                }

            const auto frac = (double) index - w;

            for (int i = -8; i <= 8; ++i)
            {
                // The remainder keeps the sign of its left side, so -13 stays -13 and needs n
                // added to become 4787.
                auto at = (index + i) % n;
                if (at < 0)
                    at += n;
                // Below normal speed more writes overlap on a stretch of tape, so the level is
                // scaled by the speed, 0.73 in the first case. Above it the factor stays at 1.
                e[at] += (float) (directTap (i, frac) * b * u * std::min (std::abs (c.speed), 1.0));
            }

            // The extent counts up to the last tap that put sound on the tape.
            float weights[ElasticWriteKernel::numTaps];
            ElasticWriteKernel::computeWeights (frac, weights);
            // Finds the last tap with a weight other than 0, because a tap that adds nothing must
            // not lengthen the recording.
            auto lastTap = ElasticWriteKernel::numTaps - 1;
            while (lastTap >= 0 && weights[lastTap] == 0.0f)
                --lastTap;
            // One past the last tap, using its position before wrapping: index 495 with last tap
            // 16 gives 495 + 16 - 8 + 1 = 504. Clamping means that taps wrapped from before the
            // tape start do not push the extent to the end.
            if (lastTap >= 0)
                extent = std::max (extent,
                                   (int) std::clamp<long long> (
                                       index + lastTap - ElasticWriteKernel::halfWidth + 1, 0, n));
            position += c.speed;
        }

        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (tape.getSample (0, i), e[i], 2.0e-6f) << "sample " << i;

        EXPECT_EQ (track->getRecordedExtent(), extent);
        EXPECT_NEAR (track->getPositionSamples(), position, 1.0e-9);
    }
}

TEST (TapeTrack, SoundOnSoundNeitherErasesNorDucks)
{
    struct Case
    {
        const char* name;
        bool soundOnSound;
        bool punchDuck;
        bool expectOldSignal;
        bool expectRepro;
    };

    const Case cases[] = {
        { "replace, ducked", false, true, false, false },
        { "replace, not ducked", false, false, false, true },
        { "sound on sound with punch", true, true, true, true },
        { "sound on sound", true, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Transport t;
        t.record = true;
        // The play head runs 960 samples behind the record head, so while recording it reads tape
        // that has just been passed over. That is the signal which ducking silences.
        t.headGapMs = 20.0f;
        t.soundOnSound = c.soundOnSound;
        t.punchDuck = c.punchDuck;
        auto track = makeTrack (2.0, t);
        fillWithSine (*track);
        track->setArmed (true);
        track->setPositionSeconds (0.5);

        // A 3 kHz signal recorded over the old 1 kHz sine in 0.5 .. 1 s.
        float repro = 0.0f;

        for (int i = 0; i < (int) (0.5 * rate); ++i)
        {
            const auto y = step (*track, 0.3f * (float) std::sin (2.0 * pi * 3000.0 * i / rate), t);
            // Skips 0.2 s so that the fades and the head gap are over before the peak is taken.
            if (i > (int) (0.2 * rate))
                repro = std::max (repro, std::abs (y));
        }

        double old = 0.0;
        const auto first = (int) (0.7 * rate), count = (int) (0.2 * rate);

        // Correlates with the old sine over 200 whole periods, in which the new 3 kHz tone cancels
        // out. An untouched old signal gives 0.125, above the limit of 0.1; a replaced one gives
        // about 0.
        for (int i = first; i < first + count; ++i)
            old += track->getTapeBuffer().getSample (0, i) * sine (i);

        EXPECT_EQ (old / count > 0.1, c.expectOldSignal) << old / count;
        EXPECT_EQ (repro > 0.05f, c.expectRepro) << repro;
    }
}

TEST (TapeTrack, BadInputNeverGivesNotANumber)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float in;
        double readOffset, speed;
        float gapMs;
        int recordOffset;
        double loopStart, loopEnd, position;
        float gain, eqGain, eqHz, rampMs;
    };

    // The last case has finite values throughout; its difficulty is a loop of zero length that
    // starts and ends at the play position.
    const Case cases[] = {
        { "not a number", nan, nan, nan, nan, 0, nan, nan, nan, nan, nan, nan, nan },
        { "infinities", inf, inf, inf, inf, std::numeric_limits<int>::max(), inf, inf, inf, inf,
          inf, inf, inf },
        { "negative infinities", -inf, -inf, -inf, -inf, std::numeric_limits<int>::min(), -inf,
          -inf, -inf, -inf, -inf, -inf, -inf },
        { "negative values", -0.5f, -1.0e7, -5.0, -10.0f, -100000, -2.0, -1.0, -5.0, -1.0f, -2.0f,
          -1000.0f, -5.0f },
        { "huge values", 1.0e30f, 1.0e30, 1.0e30, 1.0e30f, 1 << 30, 1.0e30, 2.0e30, 1.0e30, 1.0e30f,
          1.0e30f, 1.0e30f, 1.0e30f },
        { "empty loop", 0.3f, 0.0, 1.0, 5.0f, 0, 0.5, 0.5, 0.5, 1.0f, 1.0f, 1000.0f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (bool elastic : { false, true })
        {
            TapeTrack track;
            track.prepare (rate, 0.5);
            track.setArmed (true);
            track.setOutputGain (c.gain);
            track.setDrive (c.gain);
            track.setGains (c.gain, c.gain, c.gain);
            track.setStripEq (rate, c.eqGain, c.eqGain, c.eqHz, c.eqGain);
            track.setRecordRamp (true, true, c.rampMs);
            track.setLoop (c.loopStart, c.loopEnd, true);
            track.setPositionSeconds (c.position);
            track.getChannel().setParameters (c.gain, c.gain, c.eqHz, true);

            // Bad values alternate with 0.1, so a bad value that lingered in a filter or ramp
            // would show up in the samples after it. The periods of 2 and 3 combine both EQ
            // positions with both monitor modes.
            for (int i = 0; i < 3000; ++i)
            {
                Transport t;
                t.readOffset = c.readOffset;
                t.speed = c.speed;
                t.headGapMs = c.gapMs;
                t.record = true;
                t.monitorMode = i % 3 == 0 ? 1 : 0;
                t.recordOffset = c.recordOffset;
                t.elastic = elastic;
                t.eqPreTape = i % 2 == 0;
                t.punchDuck = true;
                const auto y = step (track, i % 2 == 0 ? c.in : 0.1f, t);
                ASSERT_TRUE (std::isfinite (y)) << "sample " << i << (elastic ? " elastic" : "");
                ASSERT_TRUE (std::isfinite (track.getAux1Out()));
            }

            // The tape is checked on its own, since a bad sample may have been written where the
            // play head did not read it.
            const auto& tape = track.getTapeBuffer();
            for (int i = 0; i < tape.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (tape.getSample (0, i))) << "tape sample " << i;

            EXPECT_GE (track.getRecordedExtent(), 0);
            EXPECT_LE (track.getRecordedExtent(), tape.getNumSamples());
        }
    }
}

TEST (TapeTrack, UnpreparedTrackPassesItsInputWithoutNotANumber)
{
    TapeTrack track;

    for (float in :
         { 0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        Transport t;
        t.record = true;
        t.elastic = true;
        const auto out = step (track, in, t);
        EXPECT_TRUE (std::isfinite (out));
        // For a non-finite input this compares out with itself, leaving the finiteness check above
        // to do the work. A finite input must come through unchanged.
        EXPECT_EQ (out, std::isfinite (in) ? in : out);
    }
}

TEST (TapeTrack, PlayingAndRecordingDoNotAllocate)
{
    auto track = makeTrack (2.0);
    track->setArmed (true);
    track->getChannel().setParameters (1.0f, 0.4f, 18000.0f, true);

    // Created after the setup, because building and preparing the track allocates. Everything from
    // here to the count must not, and that includes the setters and the defect map update called
    // between blocks.
    AllocationGuard guard;

    for (int block = 0; block < 40; ++block)
    {
        Transport t;
        // The first 20 blocks play and the last 20 record. Elastic alternates by block and the
        // speed climbs from 1.00 to 1.39, so both kinds of write run at changing speeds.
        t.record = block >= 20;
        t.elastic = block % 2 == 0;
        t.speed = 1.0 + 0.01 * block;
        t.headGapMs = 15.0f;
        track->setOutputGain (1.0f);
        track->setGains (1.0f, 0.2f, 0.1f);
        track->setStripEq (rate, 1.0f + 0.01f * (float) block, 1.2f, 800.0f, 0.9f);
        track->setLoop (0.1, 1.5, true);
        track->setRecordRamp (block % 3 == 0, true, 20.0f);
        track->setDrive (1.5f);
        track->getChannel().updateDefectMap();

        for (int i = 0; i < 256; ++i)
            step (*track, 0.3f, t);
    }

    EXPECT_EQ (guard.count(), 0u);
}
