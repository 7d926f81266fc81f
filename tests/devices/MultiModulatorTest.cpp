/*
 * Plays known signals through a MultiModulator and checks the result against closed-form
 * expectations for its modes: LFO rate, gain swing, echo position and level, notch depth, and
 * behaviour on odd block sizes, channel counts and bad values. Audio tests mostly go through
 * render, which cuts the input into blocks, processes them in place and joins the output again.
 * Tests that need an exact delay or corner frequency use stillModulator, so that the LFO cannot
 * blur the measurement. The modulator carries state from one block to the next, so comparisons
 * between runs start from a newly built one.
 */
#include "devices/MultiModulator.h"
#include "support/SineGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace MultiModulatorTests
{

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

// Plays `left` and `right` through the modulator in blocks from `nextBlockSize`.
Stereo render (
    MultiModulator& fx, const std::vector<float>& left, const std::vector<float>& right,
    const std::function<int()>& nextBlockSize = [] { return 256; })
{
    Stereo out;
    const auto total = (int) left.size();
    // Room for 512 samples is taken once. The last argument of setSize below keeps that memory, so
    // blocks up to 512 only change the visible length.
    juce::AudioBuffer<float> buffer (2, 512);

    for (int n = 0; n < total;)
    {
        // The last block shrinks to what is left: 1000 samples in blocks of 256 come out as 256,
        // 256, 256 and 232. A size function must return at least 1, or n would stand still. The
        // total comes from `left` alone, so `right` must be at least as long.
        const auto count = std::min (nextBlockSize(), total - n);
        buffer.setSize (2, count, false, false, true);
        buffer.copyFrom (0, 0, left.data() + n, count);
        buffer.copyFrom (1, 0, right.data() + n, count);
        fx.process (buffer);
        out.left.insert (out.left.end(), buffer.getReadPointer (0),
                         buffer.getReadPointer (0) + count);
        out.right.insert (out.right.end(), buffer.getReadPointer (1),
                          buffer.getReadPointer (1) + count);
        n += count;
    }

    return out;
}

Stereo render (MultiModulator& fx, const std::vector<float>& both)
{
    return render (fx, both, both);
}

std::vector<float> impulse (int numSamples)
{
    // Needs at least one sample, because the first is written without a check.
    std::vector<float> x ((size_t) numSamples, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Prepared at 48 kHz with an LFO so slow (synced to a tempo of 0.001 BPM) that
// it stands at phase 0 for the length of a test: sin 0, cos 1.
MultiModulator stillModulator (int mode, float amount)
{
    MultiModulator fx;
    fx.setNoiseSeed (1);
    fx.prepare (rate, 512);
    // At speed 0 the synced LFO makes a quarter cycle per beat, here 0.25 x 0.001 / 60, or about 4
    // millionths of a hertz. In the 50 ms of an echo test the phase moves by some 2e-7 of a cycle.
    fx.setParameters (mode, amount, 0.0f, true, 0.001);
    return fx;
}

struct Echo
{
    double sum = 0.0, centreSamples = 0.0;
};

// The energy sum and centre of the response between two samples (inclusive, exclusive).
Echo echoBetween (const std::vector<float>& y, size_t from, size_t to)
{
    Echo e;
    double weighted = 0.0;
    for (auto i = from; i < to; ++i)
    {
        // Samples add up with their sign and are not squared, so an echo split over two samples
        // still gives its full level and a fractional position: 0.4 at 720 and 0.6 at 721 make a
        // sum of 1 centred on 720.6.
        e.sum += y[i];
        weighted += (double) y[i] * (double) i;
    }
    // A window that sums to zero has no centre; it reports 0 and avoids the division.
    e.centreSamples = e.sum != 0.0 ? weighted / e.sum : 0.0;
    return e;
}

// LFO rate measured from a tremolo on a constant input: the gain 1 - u rises
// through 0.5 once per cycle.
double measuredLfoHz (MultiModulator& fx, double expectedHz)
{
    // 2.6 cycles hold at least two rising crossings whatever the starting phase. At 0.1 Hz that is
    // 26.1 seconds of audio.
    const auto numSamples = (int) ((2.6 / expectedHz + 0.1) * rate);
    const auto out = render (fx, std::vector<float> ((size_t) numSamples, 1.0f)).left;

    std::vector<double> crossings;
    // Each crossing is placed between two samples by a straight line: 0.4 followed by 0.6 puts it
    // half a sample after the first. Whole-sample positions would be too coarse for the caller's
    // tolerance at the fast rates.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.5f && out[i] >= 0.5f)
            crossings.push_back ((double) (i - 1) + (0.5 - out[i - 1]) / (out[i] - out[i - 1]));

    // One crossing gives no period, and none would make back() and front() invalid. The 0 returned
    // is far enough from the expected rates to fail the caller's check.
    if (crossings.size() < 2)
        return 0.0;
    // N crossings span N - 1 cycles. Measuring from first to last spreads the position error over
    // all of them.
    return (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}
} // namespace

TEST (MultiModulator, LfoRateFollowsSpeedAndTempo)
{
    struct Case
    {
        const char* name;
        float p2;
        bool sync;
        double tempo, expectedHz;
    };

    // The free speed runs from 0.1 Hz over a span of 14.9 Hz, so the middle is 0.1 + 0.5 x 14.9 =
    // 7.55. Synced rates are beats per second times a step: at 90 BPM, 1.5 beats x 1 cycle = 1.5
    // Hz.
    const Case cases[] = {
        { "free, slowest", 0.0f, false, 120.0, 0.1 },
        { "free, middle", 0.5f, false, 120.0, 7.55 },
        { "free, fastest", 1.0f, false, 120.0, 15.0 },
        { "synced 120 BPM, slowest: a quarter cycle per beat", 0.0f, true, 120.0, 0.5 },
        { "synced 120 BPM, fastest: eight cycles per beat", 1.0f, true, 120.0, 16.0 },
        { "synced 90 BPM, one cycle per beat", 0.4f, true, 90.0, 1.5 },
        { "synced 100 BPM, four cycles per beat", 0.7f, true, 100.0, 100.0 / 60.0 * 4.0 },
        { "synced without a tempo runs free", 0.5f, true, 0.0, 7.55 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MultiModulator fx;
        fx.prepare (rate, 256);
        // The amount has to be 1: the gain then swings the whole way from 1 to 0 and crosses the
        // 0.5 that the measurement looks for. At 0.5 it would only touch it.
        fx.setParameters (MultiModulator::tremolo, 1.0f, c.p2, c.sync, c.tempo);
        EXPECT_NEAR (measuredLfoHz (fx, c.expectedHz), c.expectedHz, c.expectedHz * 1.0e-4);
    }
}

TEST (MultiModulator, TremoloSwingsTheGainByTheAmount)
{
    for (auto amount : { 1.0f, 0.5f, 0.25f })
    {
        SCOPED_TRACE (amount);
        MultiModulator fx;
        fx.prepare (rate, 256);
        fx.setParameters (MultiModulator::tremolo, amount, 0.5f, false, 120.0);
        // One second at 7.55 Hz covers more than seven cycles, so the output reaches both ends of
        // the swing.
        const auto out = render (fx, std::vector<float> (48000, 0.8f));

        const auto [lowest, highest] = std::minmax_element (out.left.begin(), out.left.end());
        // The tremolo only takes level away: the peak stays at the input's 0.8 for every amount,
        // while the low point falls, to 0.6 at an amount of 0.25.
        EXPECT_NEAR (*highest, 0.8f, 1.0e-4f);
        EXPECT_NEAR (*lowest, 0.8f * (1.0f - amount), 1.0e-4f);
        EXPECT_EQ (out.left, out.right);
    }

    MultiModulator fx;
    fx.prepare (rate, 256);
    fx.setParameters (MultiModulator::tremolo, 0.0f, 0.5f, false, 120.0);
    const auto input = SineGain::seededNoise (4800, 1);
    // With no amount the gain must be exactly 1, hence a comparison without tolerance.
    EXPECT_EQ (render (fx, input).left, input);
}

TEST (MultiModulator, DistortionBlendsTanhOfTheDrivenInput)
{
    struct Case
    {
        const char* name;
        float p1, p2;
        float drive, mix;
    };

    // The drive is 1 + 40 x p1 and the mix is p2. In the half row an input of 0.1 gives tanh(2.1)
    // x 0.5 + 0.05, about 0.535.
    const Case cases[] = {
        { "no drive, all wet", 0.0f, 1.0f, 1.0f, 1.0f },
        { "full drive, all wet", 1.0f, 1.0f, 41.0f, 1.0f },
        { "half drive, half wet", 0.5f, 0.5f, 21.0f, 0.5f },
        { "all dry", 1.0f, 0.0f, 41.0f, 0.0f },
    };

    const auto input = SineGain::seededNoise (2000, 4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MultiModulator fx;
        fx.prepare (rate, 256);
        fx.setParameters (MultiModulator::distortion, c.p1, c.p2, false, 120.0);
        const auto out = render (fx, input).left;

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], std::tanh (c.drive * input[i]) * c.mix + (1.0f - c.mix) * input[i],
                         1.0e-6f);
    }
}

TEST (MultiModulator, DistortionLeavesTheLfoRate)
{
    MultiModulator fx;
    fx.setParameters (MultiModulator::chorus, 0.5f, 1.0f, false, 120.0);
    // In distortion mode the second parameter is the mix, so the 15 Hz set by the chorus call has
    // to remain. Read as a speed, 0.2 would give 3.08 Hz.
    fx.setParameters (MultiModulator::distortion, 0.5f, 0.2f, false, 120.0);
    EXPECT_FLOAT_EQ (fx.getLfoRateHz(), 15.0f);
}

TEST (MultiModulator, DelayModesAddTheirEchoWhereTheLfoPutsIt)
{
    // At LFO phase 0 the left line reads at its centre delay, the right one at
    // its centre plus the full swing times the amount.
    struct Case
    {
        const char* name;
        int mode;
        float amount;
        double leftMs, rightMs;
        double dryLevel, echoLevel;
        // Rows that leave out the last value get this default; only the drifting ADT row widens
        // it.
        double toleranceSamples, levelTolerance = 1.0e-3;
    };

    // The right delay is centre + swing x amount: 15 + 5 x 0.37 = 16.85 ms for the fourth row.
    // That is 808.8 samples at 48 kHz, so a read rounded to a whole sample would miss the 0.05
    // tolerance. Vibrato also fades the dry signal out as the amount rises, which is why its
    // half-depth row has both levels at 0.5.
    const Case cases[] = {
        { "chorus, full depth", MultiModulator::chorus, 1.0f, 15.0, 20.0, 1.0, 1.0, 0.05 },
        { "chorus, half depth", MultiModulator::chorus, 0.5f, 15.0, 17.5, 1.0, 1.0, 0.05 },
        { "chorus, no depth", MultiModulator::chorus, 0.0f, 15.0, 15.0, 1.0, 1.0, 0.05 },
        { "chorus, between two samples", MultiModulator::chorus, 0.37f, 15.0, 16.85, 1.0, 1.0,
          0.05 },
        // The random drift moves the ADT reads by a few samples, jittering by
        // up to a tenth of a sample from one sample to the next.
        { "ADT, full depth", MultiModulator::adt, 1.0f, 25.0, 27.0, 1.0, 1.0, 6.0, 0.1 },
        { "ADT, no depth", MultiModulator::adt, 0.0f, 25.0, 25.0, 1.0, 1.0, 0.05 },
        { "vibrato, full depth: wet only", MultiModulator::vibrato, 1.0f, 10.0, 13.0, 0.0, 1.0,
          0.05 },
        { "vibrato, half depth", MultiModulator::vibrato, 0.5f, 10.0, 11.5, 0.5, 0.5, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto fx = stillModulator (c.mode, c.amount);
        // 2400 samples are 50 ms, enough for the longest echo in the table at 27 ms.
        const auto out = render (fx, impulse (2400));

        EXPECT_NEAR (out.left[0], c.dryLevel, 1.0e-6);
        EXPECT_NEAR (out.right[0], c.dryLevel, 1.0e-6);

        // The window starts at sample 1 to leave the dry impulse out of the sum and centre.
        const auto left = echoBetween (out.left, 1, out.left.size());
        const auto right = echoBetween (out.right, 1, out.right.size());
        EXPECT_NEAR (left.sum, c.echoLevel, c.levelTolerance);
        EXPECT_NEAR (right.sum, c.echoLevel, c.levelTolerance);
        EXPECT_NEAR (left.centreSamples, c.leftMs * rate / 1000.0, c.toleranceSamples);
        EXPECT_NEAR (right.centreSamples, c.rightMs * rate / 1000.0, c.toleranceSamples);
    }
}

TEST (MultiModulator, FlangerFeedsItsEchoBackThroughTanh)
{
    // At LFO phase 0 the read sits at 3 ms; each pass writes tanh(0.8 x amount x echo).
    auto fx = stillModulator (MultiModulator::flanger, 1.0f);
    const auto out = render (fx, impulse (1000));
    // 3 ms are 144 samples. The windows below split halfway between echoes, at 216 and 360, so
    // each holds a single one.
    const auto period = 0.003 * rate;

    EXPECT_EQ (out.left[0], 1.0f);
    const auto first = echoBetween (out.left, 1, (size_t) (1.5 * period));
    const auto second = echoBetween (out.left, (size_t) (1.5 * period), (size_t) (2.5 * period));
    EXPECT_NEAR (first.centreSamples, period, 0.05);
    // The impulse itself passes through tanh on its way into the delay line, so the first echo is
    // tanh(1), about 0.762, and the second tanh(0.8 x 0.762), about 0.544.
    EXPECT_NEAR (first.sum, std::tanh (1.0), 1.0e-3);
    EXPECT_NEAR (second.centreSamples, 2.0 * period, 0.5);
    EXPECT_NEAR (second.sum, std::tanh (0.8 * std::tanh (1.0)), 0.01);

    auto dry = stillModulator (MultiModulator::flanger, 0.0f);
    const auto input = SineGain::seededNoise (2000, 8);
    EXPECT_EQ (render (dry, input).left, input);
}

TEST (MultiModulator, FlangerStaysBoundedOnLoudInput)
{
    MultiModulator fx;
    fx.prepare (rate, 256);
    fx.setParameters (MultiModulator::flanger, 1.0f, 0.3f, false, 120.0);
    // A constant 5 keeps pushing the feedback path into the flat part of tanh, where a loop
    // without it would build up. At speed 0.3 the LFO runs at 4.57 Hz, so the second covers more
    // than four sweeps.
    const auto out = render (fx, std::vector<float> (48000, 5.0f));
    for (auto y : out.left)
        ASSERT_LE (std::abs (y), 6.0f); // the input plus at most one full echo
}

TEST (MultiModulator, PhaserCutsANotchWhereTheAllPassesTurnHalfACycle)
{
    // Four first-order all-passes around a 1200 Hz corner (LFO at phase 0): each
    // turns 45 degrees at tan(pi f / fs) = k tan(pi / 8), where the sum with
    // the dry signal cancels; at the corner they turn 360 degrees and it doubles.
    const auto k = std::tan (juce::MathConstants<double>::pi * 1200.0 / rate);
    // Works out to about 498 Hz. There the four 45 degree turns add up to 180 degrees.
    const auto notchHz = rate / juce::MathConstants<double>::pi
                         * std::atan (k * std::tan (juce::MathConstants<double>::pi / 8.0));

    const auto gainAt = [] (float amount, double hz)
    {
        // A new modulator for each reading keeps filter state from one frequency out of the next.
        auto fx = stillModulator (MultiModulator::phaser, amount);
        return SineGain::measureDecibels ([&fx] (juce::AudioBuffer<float>& b) { fx.process (b); },
                                          hz, rate, 1, 0.02);
    };

    // Below -30 dB less than about 3 percent of the sine is left. At the corner the amount scales
    // only the filtered part, so 0.5 gives a gain of 1.5, or 3.52 dB.
    EXPECT_LT (gainAt (1.0f, notchHz), -30.0);
    EXPECT_NEAR (gainAt (1.0f, 1200.0), 6.02, 0.1);
    EXPECT_NEAR (gainAt (0.5f, 1200.0), 20.0 * std::log10 (1.5), 0.1);
    EXPECT_NEAR (gainAt (0.0f, notchHz), 0.0, 0.01);
}

TEST (MultiModulator, PhaserNotchSweepsWithTheLfo)
{
    // Over a 1 Hz cycle the corner runs 200 to 2200 Hz, so a sine at 400 Hz is
    // cut deeply at some moments and boosted at others.
    MultiModulator fx;
    fx.prepare (rate, 256);
    // This speed solves 0.1 + 14.9 x p2 = 1 Hz, so the 48000 samples below cover exactly one
    // sweep.
    fx.setParameters (MultiModulator::phaser, 1.0f, 0.9f / 14.9f, false, 120.0);

    std::vector<float> sine (48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 400.0 * (double) i / rate);
    const auto out = render (fx, sine).left;

    double quietest = 10.0, loudest = 0.0;
    // A window of 480 samples is 10 ms, or four whole cycles of 400 Hz, so its RMS does not hinge
    // on where in the sine it starts.
    for (size_t from = 0; from + 480 <= out.size(); from += 480)
    {
        double sum = 0.0;
        for (auto i = from; i < from + 480; ++i)
            sum += (double) out[i] * out[i];
        // The factor of root 2 turns the RMS of a sine into its peak: 1 means unchanged, 2 doubled
        // and 0 cancelled. The notch meets 400 Hz when the corner passes about 965 Hz, and the
        // boost comes with the corner at 400 Hz itself.
        const auto rms = std::sqrt (sum / 480.0) * std::sqrt (2.0);
        quietest = std::min (quietest, rms);
        loudest = std::max (loudest, rms);
    }
    EXPECT_LT (quietest, 0.1);
    EXPECT_GT (loudest, 1.8);
}

TEST (MultiModulator, OutputDoesNotDependOnTheBlockSize)
{
    const auto left = SineGain::seededNoise (6000, 21);
    const auto right = SineGain::seededNoise (6000, 22);

    // Counts through the mode numbers, so the enumerators must stay consecutive with phaser first
    // and tremolo last; a mode outside that span is not covered here.
    for (int mode = MultiModulator::phaser; mode <= MultiModulator::tremolo; ++mode)
    {
        SCOPED_TRACE (mode);
        auto make = [mode]
        {
            MultiModulator fx;
            // The same seed gives every instance the same random drift; without it the ADT runs
            // could not match sample for sample.
            fx.setNoiseSeed (42);
            fx.prepare (44100.0, 512);
            fx.setParameters (mode, 0.8f, 0.6f, false, 120.0);
            return fx;
        };

        auto reference = make();
        const auto expected = render (reference, left, right, [] { return 512; });

        // Seeded with the mode, so the same block sizes come up on every run and a failure can be
        // repeated. The results lie between 1 and 512, within the prepared maximum.
        juce::Random sizes (mode);
        const std::function<int()> blockSizes[] = {
            [] { return 1; },
            [] { return 64; },
            [&sizes] { return 1 + sizes.nextInt (512); },
        };

        for (const auto& nextBlockSize : blockSizes)
        {
            auto fx = make();
            const auto out = render (fx, left, right, nextBlockSize);
            // Exact equality leaves no room for a value that is worked out once per block instead
            // of once per sample.
            EXPECT_EQ (out.left, expected.left);
            EXPECT_EQ (out.right, expected.right);
        }
    }
}

TEST (MultiModulator, MonoBufferFeedsBothSidesAndExtraChannelsPass)
{
    const auto input = SineGain::seededNoise (512, 3);

    auto stereo = stillModulator (MultiModulator::chorus, 1.0f);
    // The reference is played in blocks of 256, while the buffers below go through as one block of
    // 512; the match relies on the output not depending on block size.
    const auto expected = render (stereo, input).left;

    auto mono = stillModulator (MultiModulator::chorus, 1.0f);
    juce::AudioBuffer<float> one (1, 512);
    one.copyFrom (0, 0, input.data(), 512);
    mono.process (one);

    auto wide = stillModulator (MultiModulator::chorus, 1.0f);
    juce::AudioBuffer<float> four (4, 512);
    for (int ch = 0; ch < 4; ++ch)
        four.copyFrom (ch, 0, input.data(), 512);
    wide.process (four);

    // The first channel must match the stereo result however many channels there are, and channels
    // beyond the second must come back bit for bit.
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (one.getSample (0, i), expected[(size_t) i]);
        ASSERT_EQ (four.getSample (0, i), expected[(size_t) i]);
        ASSERT_EQ (four.getSample (2, i), input[(size_t) i]);
        ASSERT_EQ (four.getSample (3, i), input[(size_t) i]);
    }
}

TEST (MultiModulator, BadValuesGiveFiniteOutput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float p1, p2;
        double tempo, sampleRate;
    };

    const Case cases[] = {
        { "NaN amount", nan, 0.5f, 120.0, rate },
        { "NaN speed", 0.5f, nan, 120.0, rate },
        { "huge values", 1.0e9f, 1.0e9f, 1.0e9, rate },
        { "negative values", -5.0f, -5.0f, -120.0, rate },
        { "infinite values", inf, -inf, std::numeric_limits<double>::infinity(), rate },
        { "NaN tempo", 0.5f, 1.0f, std::numeric_limits<double>::quiet_NaN(), rate },
        { "zero rate", 1.0f, 1.0f, 120.0, 0.0 },
        { "NaN rate", 1.0f, 1.0f, 120.0, std::numeric_limits<double>::quiet_NaN() },
        { "low rate", 1.0f, 1.0f, 999.0, 2000.0 },
    };

    auto input = SineGain::seededNoise (9600, 6);
    // The bad samples sit near the start, so the remaining 9500 or so would show any that lingered
    // in a delay line, filter or feedback path.
    input[50] = nan;
    input[60] = inf;
    input[70] = -inf;

    for (const auto& c : cases)
    {
        for (int mode = MultiModulator::phaser; mode <= MultiModulator::tremolo; ++mode)
        {
            SCOPED_TRACE (std::string (c.name) + ", mode " + std::to_string (mode));
            for (auto sync : { false, true })
            {
                MultiModulator fx;
                // Some rows prepare with a rate that is zero or NaN, so the output must stay
                // finite even when no usable rate was given.
                fx.prepare (c.sampleRate, 256);
                fx.setParameters (mode, c.p1, c.p2, sync, c.tempo);
                const auto out = render (fx, input);
                for (size_t i = 0; i < out.left.size(); ++i)
                {
                    // Indices 50, 60 and 70 are checked as well, so a bad input sample may not be
                    // handed through even once.
                    ASSERT_TRUE (std::isfinite (out.left[i])) << i;
                    ASSERT_TRUE (std::isfinite (out.right[i])) << i;
                }
            }
        }
    }
}

TEST (MultiModulator, UnknownModeOrNoPreparePassesTheSignal)
{
    const auto input = SineGain::seededNoise (1000, 9);

    // Numbers on both sides of the valid range. The input must come back exactly, with no gain or
    // delay applied.
    for (int mode : { -1, 7, 99 })
    {
        SCOPED_TRACE (mode);
        MultiModulator fx;
        fx.prepare (rate, 256);
        fx.setParameters (mode, 1.0f, 1.0f, false, 120.0);
        const auto out = render (fx, input);
        EXPECT_EQ (out.left, input);
        EXPECT_EQ (out.right, input);
    }

    // Setting parameters before prepare has to be allowed, and processing must then leave the
    // audio as it is.
    MultiModulator unprepared;
    unprepared.setParameters (MultiModulator::chorus, 1.0f, 1.0f, false, 120.0);
    EXPECT_EQ (render (unprepared, input).left, input);
}

} // namespace MultiModulatorTests
