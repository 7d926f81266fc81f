/*
 * Tests the tape channel by measuring it from outside. Sines go through the record path or are
 * read back from a tape buffer, and their steady amplitude is compared with a response computed
 * from framework coefficients. The defect map is tested through its cells: how age scatters
 * defects, how strokes wrap and fade, and how a new defect combines with the old value. The last
 * tests feed in extreme numbers and count allocations. Each channel is prepared with a sample rate
 * before anything else is asked of it.
 */
#include "support/AllocationGuard.h"

#include "engine/tape/TapeChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

using Complex = std::complex<double>;

/** Response of one framework biquad (b0, b1, b2, a1, a2) at f Hz. */
Complex response (const juce::IIRCoefficients& c, double hz, double rate)
{
    // z1 is a delay of one sample at this frequency and z2 a delay of two. The framework stores
    // coefficients already divided by a0, which is why the denominator starts with a plain 1.
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / rate);
    const auto z2 = z1 * z1;
    const auto* k = c.coefficients;
    return ((double) k[0] + (double) k[1] * z1 + (double) k[2] * z2)
           / (1.0 + (double) k[3] * z1 + (double) k[4] * z2);
}

/** Steady-state amplitude of a sine of known frequency in y[start .. start + count). */
double amplitudeAt (const std::vector<float>& y, int start, int count, double hz, double rate)
{
    // Correlating with both sine and cosine makes the result independent of the phase the filters
    // add. A sine of amplitude A sums to A * count / 2, hence the factor 2 / count. The window
    // should hold whole cycles, as one second at a whole number of hertz does; otherwise the sums
    // keep a remainder.
    double s = 0.0, c = 0.0;

    for (int i = start; i < start + count; ++i)
    {
        s += y[(size_t) i] * std::sin (2.0 * pi * hz * i / rate);
        c += y[(size_t) i] * std::cos (2.0 * pi * hz * i / rate);
    }

    return 2.0 / count * std::sqrt (s * s + c * c);
}

int countDefectCells (const TapeChannel& channel)
{
    // Counts non-zero band values rather than cells: one cell with defects in three bands adds 3.
    int count = 0;

    for (int i = 0; i < channel.getCellCount(); ++i)
        for (int b = 0; b < TapeChannel::numBands; ++b)
            count += channel.getDefectCell (i).get (b) != 0.0f ? 1 : 0;

    return count;
}

bool sameMap (const TapeChannel& a, const TapeChannel& b)
{
    for (int i = 0; i < a.getCellCount(); ++i)
        for (int band = 0; band < TapeChannel::numBands; ++band)
            if (a.getDefectCell (i).get (band) != b.getDefectCell (i).get (band))
                return false;

    return a.getCellCount() == b.getCellCount();
}

juce::AudioBuffer<float> sineTape (double rate, double seconds, double hz, float amplitude)
{
    juce::AudioBuffer<float> tape (1, (int) (rate * seconds));

    for (int i = 0; i < tape.getNumSamples(); ++i)
        tape.setSample (0, i, amplitude * (float) std::sin (2.0 * pi * hz * i / rate));

    return tape;
}
} // namespace

TEST (TapeChannel, SaturatorFollowsItsCurveAndLimitsBeyondThree)
{
    // At 1 this gives 28 / 36. At 3 it gives 3 * 36 / 108 = 1 with slope 0, so the curve meets the
    // limit without a step or a corner, and 2.999, 3 and 3.0001 all land within the tolerance of
    // 1.
    auto curve = [] (double x) { return x * (x * x + 27.0) / (9.0 * x * x + 27.0); };

    struct Case
    {
        const char* name;
        float x;
        double expected;
    };

    const Case cases[] = {
        { "zero", 0.0f, 0.0 },
        { "small", 0.01f, curve (0.01) },
        { "half", 0.5f, curve (0.5) },
        { "one", 1.0f, 28.0 / 36.0 },
        { "negative", -2.0f, curve (-2.0) },
        { "just below three", 2.999f, curve (2.999) },
        { "three", 3.0f, 1.0 },
        { "above three", 3.0001f, 1.0 },
        { "far above", 1.0e6f, 1.0 },
        { "far below", -50.0f, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (TapeChannel::saturate (c.x), c.expected, 1.0e-6);
    }
}

TEST (TapeChannel, OverdrivenRecordingGivesExactlyFullScaleIntoTheHighPass)
{
    TapeChannel channel;
    channel.prepare (48000.0);

    // Far beyond 3 the saturator gives exactly 1, so the first output of the
    // fresh 10 Hz high-pass is its b0.
    const auto highPass = juce::IIRCoefficients::makeHighPass (48000.0, 10.0);
    EXPECT_FLOAT_EQ (channel.processSample (1.0f, 100.0f, 1.0f), highPass.coefficients[0]);
}

TEST (TapeChannel, RecordPathFollowsPreEmphasisAndHighPass)
{
    constexpr double rate = 48000.0;
    // The sine reaches 0.1 * 0.01 = 0.001, or about 0.002 after the shelf's gain of 2. There the
    // curve differs from a straight line by roughly one part in a million, far inside the 0.2 %
    // tolerance, so a linear prediction is good enough.
    constexpr float drive = 0.01f; // keeps the saturator in its linear part
    const auto preEmphasis = juce::IIRCoefficients::makeHighShelf (rate, 4000.0, 0.707, 2.0f);
    const auto highPass = juce::IIRCoefficients::makeHighPass (rate, 10.0);

    for (double hz : { 100.0, 1000.0, 4000.0, 12000.0, 20000.0 })
    {
        SCOPED_TRACE (hz);
        TapeChannel channel;
        channel.prepare (rate);
        std::vector<float> out;

        // Two seconds are recorded, but only the second one is measured; the first lets the
        // start-up transient of the 10 Hz high-pass die away.
        for (int i = 0; i < 2 * (int) rate; ++i)
            out.push_back (channel.processSample (
                0.1f * (float) std::sin (2.0 * pi * hz * i / rate), drive, 0.0f));

        const auto expected =
            0.1 * drive
            * std::abs (response (preEmphasis, hz, rate) * response (highPass, hz, rate));
        EXPECT_NEAR (amplitudeAt (out, (int) rate, (int) rate, hz, rate) / expected, 1.0, 2.0e-3);
    }
}

TEST (TapeChannel, PlayHeadFollowsBandsDeEmphasisFormatAndHighCut)
{
    struct Case
    {
        const char* name;
        double rate;
        int calibration;
        int format;
        float lowCutHz;
        double hz;
    };

    // The rows cover the three calibrations, the four named formats and format 7, which falls back
    // to the default curve. The 24 kHz row is there for the band limit: 0.45 * 24000 = 10800 Hz
    // replaces the vintage top of 16000 Hz, and the 10 kHz sine sits close to it.
    const Case cases[] = {
        { "modern master 200 Hz", 48000.0, 0, 0, 40.0f, 200.0 },
        { "modern master 12 kHz", 48000.0, 0, 0, 40.0f, 12000.0 },
        { "studio half inch 1 kHz", 48000.0, 1, 1, 50.0f, 1000.0 },
        { "studio quarter inch 3 kHz", 44100.0, 1, 2, 60.0f, 3000.0 },
        { "vintage cassette 2 kHz", 48000.0, 2, 3, 80.0f, 2000.0 },
        { "vintage cassette 90 Hz", 48000.0, 2, 3, 80.0f, 90.0 },
        { "other format 6 kHz", 48000.0, 0, 7, 80.0f, 6000.0 },
        { "vintage at 24 kHz near its top band", 24000.0, 2, 3, 40.0f, 10000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = c.rate;
        TapeChannel channel;
        channel.prepare (r);
        channel.setCalibration (c.calibration);
        channel.setTapeFormat (c.format);
        channel.setLowCut (c.lowCutHz);
        // With hiss and age at 0 the output is a plain filtered sine, which the product of
        // responses below can predict.
        channel.setParameters (0.0f, 0.0f, 20000.0f, false);

        const auto tape = sineTape (r, 2.5, c.hz, 0.5f);
        std::vector<float> out;

        for (int i = 0; i < tape.getNumSamples() - 1; ++i)
            out.push_back (channel.readHead (tape, i, i / r, 1.0, tape.getNumSamples() - 1));

        // The chain as the play head is specified.
        float low = 40.0f, high = 20000.0f;
        double q = 0.3;
        if (c.calibration == 1)
            low = 50.0f, high = 18000.0f, q = 0.45;
        if (c.calibration == 2)
            low = 60.0f, high = 16000.0f, q = 0.6;
        // Eight band centres are spaced by a constant ratio, so band 0 sits on low and band 7 on
        // high. For calibration 0 at 48 kHz the ratio is 500 to the power 1/7, about 2.43, giving
        // 40, 97, 236 Hz and so on up to 20000 Hz.
        high = std::min ((float) (0.45 * r), high);
        const auto ratio = std::pow (high / low, 1.0f / 7.0f);

        // The bands are added as complex numbers because they run in parallel: neighbours overlap
        // with different phases, and adding magnitudes would predict too much level.
        Complex bands = 0.0;
        for (int i = 0; i < 8; ++i)
            bands += response (
                juce::IIRCoefficients::makeBandPass (r, low * std::pow (ratio, (float) i), q), c.hz,
                r);

        // A second-order high-pass with a Q of 1.5, written out by hand. The numerator is norm *
        // (1 - z1) squared, which is 0 at 0 Hz. The fourth constructor argument is a0, already 1
        // here because norm has been applied to the others.
        const auto k = std::tan (pi * c.lowCutHz / r);
        const auto norm = 1.0 / (1.0 + k / 1.5 + k * k);
        const juce::IIRCoefficients lowCut (norm, -2.0 * norm, norm, 1.0,
                                            2.0 * norm * (k * k - 1.0),
                                            norm * (1.0 - k / 1.5 + k * k));

        struct Curve
        {
            double low, lowGain, high, highGain, mid, midGain;
        };
        // Rows 0 to 3 belong to the formats of the same number, and the last row serves any other
        // format. Gains are linear factors, so 1.0 leaves that part of the spectrum flat.
        const Curve curves[] = { { 40, 1.0, 15000, 1.2, 2500, 1.0 },
                                 { 60, 1.1, 14000, 1.0, 2500, 1.0 },
                                 { 100, 0.9, 10000, 0.8, 3000, 1.1 },
                                 { 150, 0.7, 7000, 0.5, 2000, 1.8 },
                                 { 80, 1.0, 12000, 1.0, 2500, 1.0 } };
        const auto& f = curves[c.format >= 0 && c.format <= 3 ? c.format : 4];

        // The vintage calibration uses the unexponentiated coefficient with a ceiling of 0.8. At
        // 48 kHz it would be about 2.62, so 0.8 applies; the other calibrations get 1 - exp
        // (-2.62), about 0.93.
        const auto onePole = c.calibration == 2 ? std::min (0.8, 20000.0 * 6.28318 / r)
                                                : 1.0 - std::exp (-6.28318 * 20000.0 / r);
        const auto z1 = std::polar (1.0, -2.0 * pi * c.hz / r);
        const auto highCut = onePole / (1.0 - (1.0 - onePole) * z1);

        // One 0.5 is the amplitude of the recorded sine, the other a fixed gain expected of the
        // play path.
        const auto expected =
            0.5 * 0.5
            * std::abs (
                bands
                * response (juce::IIRCoefficients::makeHighShelf (r, 4000.0, 0.707, 0.5f), c.hz, r)
                * response (lowCut, c.hz, r)
                * response (
                    juce::IIRCoefficients::makeLowShelf (r, f.low, 0.707, (float) f.lowGain), c.hz,
                    r)
                * response (
                    juce::IIRCoefficients::makePeakFilter (r, f.mid, 0.8, (float) f.midGain), c.hz,
                    r)
                * response (
                    juce::IIRCoefficients::makeHighShelf (r, f.high, 0.707, (float) f.highGain),
                    c.hz, r)
                * highCut);

        // Checking the ratio against 1 keeps the tolerance at 0.2 % of the expected level, whether
        // the case is loud or strongly filtered.
        EXPECT_NEAR (amplitudeAt (out, (int) r, (int) r, c.hz, r) / expected, 1.0, 2.0e-3);
    }
}

TEST (TapeChannel, FormatShelvesAboveNyquistStayStable)
{
    // At 24 kHz the master and studio formats ask for shelves at 15 and 14 kHz,
    // past the Nyquist frequency, where the textbook design has poles outside
    // the unit circle.
    for (int format : { 0, 1 })
    {
        SCOPED_TRACE (format);
        TapeChannel channel;
        channel.prepare (24000.0);
        channel.setTapeFormat (format);
        channel.setParameters (0.0f, 0.0f, 14000.0f, false);
        const auto tape = sineTape (24000.0, 2.0, 3000.0, 0.5f);
        float peak = 0.0f;

        for (int i = 0; i < tape.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (channel.readHead (tape, i, i / 24000.0, 1.0, 40000)));

        // The upper bound catches a filter that runs away. The lower one stops a silent channel
        // from passing as a stable one.
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (peak, 0.05f);
    }
}

TEST (TapeChannel, StoppedTapeAddsNoHissAndAnEmptyTrackPlaysOnlyHiss)
{
    const auto tape = sineTape (48000.0, 1.0, 1000.0, 0.5f);

    struct Case
    {
        const char* name;
        double speed;
        int recordedExtent;
        float maximum;
        bool expectSound;
    };

    // The tape does hold a sine of 0.5, but a recorded extent of 0 must keep it from being heard;
    // leaking through, it would far exceed these limits. The hiss bound scales with the setting
    // and the speed: 4 * 0.0004 = 0.0016 at full speed, 0.0008 at half speed and exactly 0 when
    // stopped.
    const Case cases[] = {
        { "stopped, nothing recorded", 0.0, 0, 0.0f, false },
        { "rolling, nothing recorded: hiss only", 1.0, 0, 4.0f * 0.0004f, true },
        { "half speed, nothing recorded: quieter hiss", 0.5, 0, 4.0f * 0.0004f * 0.5f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeChannel channel;
        channel.prepare (48000.0);
        channel.setTapeFormat (0);
        channel.setParameters (4.0f, 0.0f, 20000.0f, false);
        float peak = 0.0f;

        for (int i = 0; i < 20000; ++i)
            peak = std::max (peak, std::abs (channel.readHead (tape, i, i / 48000.0, c.speed,
                                                               c.recordedExtent)));

        EXPECT_LE (peak, c.maximum);
        EXPECT_EQ (peak > 0.0f, c.expectSound);
    }
}

TEST (TapeChannel, SameAgeGivesTheSameMapAndAnotherAgeAnother)
{
    TapeChannel a, b, c;
    a.prepare (48000.0);
    b.prepare (44100.0);
    c.prepare (48000.0);

    a.regenerateDefects (0.5f);
    b.regenerateDefects (0.5f);
    c.regenerateDefects (0.6f);

    EXPECT_GT (countDefectCells (a), 400);
    EXPECT_TRUE (sameMap (a, b)) << "the scatter is in seconds, whatever the rate";
    EXPECT_FALSE (sameMap (a, c));

    // This channel already holds the map for 0.5. Matching a channel that went straight to 0.6
    // shows that a new scatter replaces the old one and leaves no trace of it.
    a.regenerateDefects (0.6f);
    EXPECT_TRUE (sameMap (a, c));

    a.regenerateDefects (0.0f);
    EXPECT_EQ (countDefectCells (a), 0);
}

TEST (TapeChannel, AgeReseedsOnlyWhenItMovesFarEnoughAndWipesPaint)
{
    TapeChannel reference;
    reference.prepare (48000.0);

    TapeChannel channel;
    channel.prepare (48000.0);
    channel.setParameters (0.0f, 0.5f, 20000.0f, false);
    channel.updateDefectMap();
    reference.regenerateDefects (0.5f);
    EXPECT_TRUE (sameMap (channel, reference));

    // A painted crinkle, far from anything the scatter would give.
    const auto painted = [&channel] { return channel.getDefectCell (6000).get (3); };
    // Cells are 2.5 ms long, so 15 s falls in cell 6000. Radius 0 paints that cell alone, and a
    // crinkle is stored as 20 plus its weight, giving 20.5.
    channel.addDefect (15.0 * 48000.0, 3, TapeChannel::crinkle, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (painted(), 20.5f);

    channel.setParameters (0.0f, 0.505f, 20000.0f, false);
    channel.updateDefectMap();
    EXPECT_FLOAT_EQ (painted(), 20.5f) << "a small move leaves the map alone";

    // Age 0.505 was too close to 0.5 to reseed, while 0.52 is far enough. The equality with the
    // reference holds only if the painted cell is gone as well.
    channel.setParameters (0.0f, 0.52f, 20000.0f, false);
    channel.updateDefectMap();
    reference.regenerateDefects (0.52f);
    EXPECT_TRUE (sameMap (channel, reference)) << "the reseed wipes painted defects";

    channel.setParameters (0.0f, 0.0f, 20000.0f, false);
    channel.updateDefectMap();
    EXPECT_EQ (countDefectCells (channel), 0);
}

TEST (TapeChannel, DefectStrokesWrapAroundTheEndsOfTheMap)
{
    constexpr double rate = 48000.0;
    const auto last = TapeChannel::mapCellCount - 1;

    struct Case
    {
        const char* name;
        double positionSeconds;
        float radiusSeconds;
        // Splices suit this check because they write -1 even where the stroke's weight has fallen
        // to 0. A dropout would leave the outermost cells at 0 and hide how far the stroke
        // reaches.
        std::vector<int> touched; // cells that become splices
        std::vector<int> untouched;
    };

    // The lap is 30 s, or 12000 cells of 2.5 ms. A radius of 0.0101 s is 4.04 cells and counts as
    // 4. Position 29.999 s is cell 11999.6 and belongs to the last cell, so positions are rounded
    // down, not to the nearest. One cell past the lap lands in cell 1, and one cell before the
    // start in the last.
    const std::vector<Case> cases = {
        { "at the start, half width 4",
          0.0,
          0.0101f,
          { last - 3, last - 2, last - 1, last, 0, 1, 2, 3, 4 },
          { last - 4, 5 } },
        { "at the end, half width 2",
          29.999,
          0.0051f,
          { last - 2, last - 1, last, 0, 1 },
          { last - 3, 2 } },
        { "a lap later", 30.0 + 0.0025, 0.0f, { 1 }, { 0, 2 } },
        { "before the start", -0.0025, 0.0f, { last }, { 0, last - 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeChannel channel;
        channel.prepare (rate);
        channel.addDefect (c.positionSeconds * rate, 5, TapeChannel::splice, c.radiusSeconds, 1.0f);

        for (auto cell : c.touched)
            EXPECT_EQ (channel.getDefectCell (cell).get (5), -1.0f) << "cell " << cell;
        for (auto cell : c.untouched)
            EXPECT_EQ (channel.getDefectCell (cell).get (5), 0.0f) << "cell " << cell;
        // The total catches stray writes to other bands or to cells that neither list names.
        EXPECT_EQ (countDefectCells (channel), (int) c.touched.size());
    }
}

TEST (TapeChannel, DefectStrokesWeighTheirCellsAndClampTheBand)
{
    struct Case
    {
        const char* name;
        int band;
        int writtenBand;
        float radiusSeconds;
        int offset; // cell from the centre
        float expected;
    };

    // Weight falls from the centre as 1 - (offset / half width) squared. With half width 4, offset
    // 2 gives 1 - 0.25 = 0.75, so a strength of 0.6 becomes 0.45, and offset 4 gives 0. Radius 0
    // would make that 0 / 0, so its rows fix the outcome: full strength in the centre and nothing
    // beside it. Out-of-range bands move to the nearest valid one.
    const Case cases[] = {
        { "centre gets the full strength", 2, 2, 0.0101f, 0, 0.6f },
        { "half way down the parabola", 2, 2, 0.0101f, 2, 0.6f * 0.75f },
        { "the edge gets nothing", 2, 2, 0.0101f, 4, 0.0f },
        { "radius 0 writes the centre", 4, 4, 0.0f, 0, 0.6f },
        { "radius 0 writes only the centre", 4, 4, 0.0f, 1, 0.0f },
        { "band 9 writes band 7", 9, 7, 0.0f, 0, 0.6f },
        { "band -2 writes band 0", -2, 0, 0.0f, 0, 0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeChannel channel;
        channel.prepare (48000.0);
        channel.addDefect (10.0 * 48000.0, c.band, TapeChannel::dropout, c.radiusSeconds, 0.6f);
        // The centre is 10 s, which at 400 cells a second is cell 4000.
        EXPECT_FLOAT_EQ (channel.getDefectCell (4000 + c.offset).get (c.writtenBand), c.expected);
    }
}

TEST (TapeChannel, EachKindReplacesOrAddsToWhatIsThere)
{
    struct Case
    {
        const char* name;
        float before;
        int kind;
        float weight;
        float expected;
    };

    // One number holds both kind and amount: dropout 0 to 1, splice -1, flutter 10 to 11, crinkle
    // 20 to 21, drag 30 to 35. Flutter, crinkle and drag start from the old value or their own
    // base, whichever is higher, add the weight and stop at their top. Crinkle on 0.4 is therefore
    // 20 + 0.5, while flutter on 20.3 reaches 20.4 and is cut to 11. A dropout adds to a dropout,
    // but over flutter it starts again from 0.
    const Case cases[] = {
        { "dropout adds up to 1", 0.7f, TapeChannel::dropout, 0.5f, 1.0f },
        { "dropout on flutter replaces it", 10.5f, TapeChannel::dropout, 0.25f, 0.25f },
        { "splice", 0.3f, TapeChannel::splice, 0.0f, -1.0f },
        { "flutter on clean tape", 0.0f, TapeChannel::flutter, 0.25f, 10.25f },
        { "flutter on crinkle stays at its top", 20.3f, TapeChannel::flutter, 0.1f, 11.0f },
        { "crinkle on dropout", 0.4f, TapeChannel::crinkle, 0.5f, 20.5f },
        { "crinkle limited", 20.9f, TapeChannel::crinkle, 0.5f, 21.0f },
        { "drag adds", 31.0f, TapeChannel::drag, 0.015f, 31.015f },
        { "drag limited", 34.9f, TapeChannel::drag, 1.0f, 35.0f },
        { "unknown kind changes nothing", 10.5f, 6, 1.0f, 10.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (TapeChannel::applyDefectKind (c.before, c.kind, c.weight), c.expected);
    }
}

TEST (TapeChannel, DefectsUnderThePlayHeadReachTheSoundAndTheDrag)
{
    const auto tape = sineTape (48000.0, 2.0, 1000.0, 0.5f);

    auto peakWith = [&tape] (int kind, float strength, float& drag)
    {
        TapeChannel channel;
        channel.prepare (48000.0);
        channel.setTapeFormat (0);
        channel.setParameters (0.0f, 0.0f, 20000.0f, false);

        // The sound is the sum of eight bands, so each must be painted; a band left alone would
        // still pass signal and blur the comparison.
        for (int band = 0; band < 8; ++band)
            channel.addDefect (1.0 * 48000.0, band, kind, 0.6f, strength);

        float peak = 0.0f;
        // Up to the stroke's centre, at 1 s; the band losses build up over the first 50 ms.
        for (int i = 48000 - 4800; i <= 48000; ++i)
        {
            const auto y = channel.readHead (tape, i, i / 48000.0, 1.0, 90000);
            peak = i > 48000 - 2400 ? std::max (peak, std::abs (y)) : 0.0f;
        }

        // Read straight after the sample at the centre, where the weight is 1; at any other
        // position the sum would be smaller.
        drag = channel.getDragAmount();
        return peak;
    };

    float drag = 0.0f;
    // Strength 0 makes this the reference that the dropout run is measured against.
    const auto clean = peakWith (0, 0.0f, drag);
    EXPECT_GT (clean, 0.05f);
    EXPECT_EQ (drag, 0.0f);

    EXPECT_LT (peakWith (TapeChannel::dropout, 1.0f, drag), clean * 0.01f)
        << "a full dropout takes the sound away";
    EXPECT_GT (peakWith (TapeChannel::drag, 5.0f, drag), 0.0f);
    // Each band's cell stores 30 + 5, but only the 5 counts as drag, so eight bands give 40.
    EXPECT_NEAR (drag, 8 * 5.0f, 1.0e-3f) << "the centre cell's drag summed over the bands";
}

TEST (TapeChannel, BadInputNeverGivesNotANumber)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        double rate;
        float in, drive, hiss, age, highCut, lowCut;
        double position, seconds, speed;
        float defectRadius, defectStrength;
    };

    // The values go to the sample rate, the settings, the tape position and the defect strokes
    // alike, so a case has to survive at each entry point at once.
    const Case cases[] = {
        { "not a number everywhere", nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan },
        { "infinities", inf, inf, inf, inf, inf, inf, inf, inf, inf, inf, inf, inf },
        { "negative infinities", -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf,
          -inf },
        { "negative values", -48000.0, -2.0f, -3.0f, -1.0f, -0.5f, -100.0f, -50.0f, -1.0e6, -5.0,
          -3.0, -1.0f, -1.0f },
        { "huge values", 1.0e9, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e300,
          1.0e300, 1.0e300, 1.0e30f, 1.0e30f },
        { "tiny rate", 1.0, 0.5f, 1.0f, 1.0f, 1.0f, 20000.0f, 100.0f, 10.0, 0.01, 1.0, 0.1f, 1.0f },
        { "huge negative values", 1.0e300, -1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f,
          -1.0e30f, -1.0e300, -1.0e300, -1.0e300, -1.0e30f, -1.0e30f },
    };

    const auto tape = sineTape (48000.0, 0.5, 1000.0, 0.5f);
    // A buffer with no channels and no samples: reading it must give exactly 0, whatever position
    // and speed are asked for.
    const juce::AudioBuffer<float> empty;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeChannel channel;
        channel.prepare (c.rate);
        channel.setParameters (c.hiss, c.age, c.highCut, true);
        channel.setLowCut (c.lowCut);
        channel.setTapeFormat (3);
        channel.updateDefectMap();
        channel.addDefect (c.position, 3, TapeChannel::flutter, c.defectRadius, c.defectStrength);
        channel.addDefect (c.position, 4, TapeChannel::drag, c.defectRadius, c.defectStrength);

        for (int i = 0; i < 2000; ++i)
        {
            // Only every third input is the extreme value. The ordinary 0.25 between them shows
            // whether a bad sample has lodged in a filter's state, since it would then spoil the
            // outputs that follow.
            const auto recorded = channel.processSample (i % 3 == 0 ? c.in : 0.25f, c.drive, 1.0f);
            const auto played = channel.readHead (tape, c.position + i, c.seconds, c.speed, 20000);
            const auto none = channel.readHead (empty, c.position, c.seconds, c.speed, 20000);
            ASSERT_TRUE (std::isfinite (recorded)) << "sample " << i;
            ASSERT_TRUE (std::isfinite (played)) << "sample " << i;
            ASSERT_EQ (none, 0.0f);
        }

        // The map outlives the samples that read it, so a value that is not finite would come back
        // on each lap.
        for (int i = 0; i < channel.getCellCount(); ++i)
            for (int band = 0; band < 8; ++band)
                ASSERT_TRUE (std::isfinite (channel.getDefectCell (i).get (band)));
    }
}

TEST (TapeChannel, AudioPathsDoNotAllocate)
{
    TapeChannel channel;
    channel.prepare (48000.0);
    // Preparing the channel and building the tape may allocate, so both come before the guard.
    const auto tape = sineTape (48000.0, 1.0, 440.0, 0.5f);

    AllocationGuard guard;

    for (int block = 0; block < 20; ++block)
    {
        // Age rises by 0.05 a block, more than the 0.02 step that reseeds the map in the age test,
        // so rebuilding the map is counted here too. The remainders below step through the
        // calibrations, the formats and two low cuts, so filters are redesigned while the guard is
        // watching.
        channel.setParameters (2.0f, 0.3f + 0.05f * (float) block,
                               14000.0f + 100.0f * (float) block, true);
        channel.setCalibration (block % 3);
        channel.setTapeFormat (block % 5);
        channel.setLowCut (block % 2 == 0 ? 40.0f : 80.0f);
        channel.updateDefectMap();

        for (int i = 0; i < 256; ++i)
        {
            const auto p = block * 256 + i;
            channel.processSample (0.1f, 1.0f, 1.0f);
            channel.readHead (tape, p, p / 48000.0, 1.0, 40000);
        }
    }

    EXPECT_EQ (guard.count(), 0u);
}
