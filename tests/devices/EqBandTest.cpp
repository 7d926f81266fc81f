/*
 * Ties EqBand together in three steps: its coefficients are compared with those of
 * juce::IIRCoefficients, its response function with the transfer function worked out directly, and
 * its filtered audio with that response function. The later tests cover the edges: limits on
 * settings and output, when coefficients are remade, and how the filter's memory recovers from bad
 * samples or dies away. A BandCase feeds both sides of a comparison, through makeBand for the band
 * and frameworkCoefficients for the reference.
 */
#include "devices/EqBand.h"
#include "support/SineGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Rows are filled by position, here and in the tests that write one inline, so changing the order
// of the fields means changing each of those rows.
struct BandCase
{
    const char* name;
    int type;
    double sampleRate;
    float frequencyHz, q, gainDb;
};

const BandCase bandCases[] = {
    { "low shelf boost", EqBand::lowShelf, 48000.0, 120.0f, 0.7f, 9.0f },
    { "low shelf cut at 44.1 kHz", EqBand::lowShelf, 44100.0, 300.0f, 1.2f, -12.0f },
    { "narrow peak boost", EqBand::peak, 48000.0, 1000.0f, 4.0f, 12.0f },
    { "wide peak cut", EqBand::peak, 44100.0, 250.0f, 0.5f, -8.0f },
    { "high shelf boost", EqBand::highShelf, 44100.0, 8000.0f, 0.7f, 6.0f },
    { "high shelf cut at 96 kHz", EqBand::highShelf, 96000.0, 3000.0f, 0.9f, -15.0f },
};

// The framework wants the gain as a linear factor, not in decibels: 12 dB becomes about 3.98 and
// -8 dB about 0.40. A type that is neither low shelf nor peak is taken as a high shelf.
juce::IIRCoefficients frameworkCoefficients (const BandCase& c)
{
    const auto gain = juce::Decibels::decibelsToGain (c.gainDb);
    if (c.type == EqBand::lowShelf)
        return juce::IIRCoefficients::makeLowShelf (c.sampleRate, c.frequencyHz, c.q, gain);
    if (c.type == EqBand::peak)
        return juce::IIRCoefficients::makePeakFilter (c.sampleRate, c.frequencyHz, c.q, gain);
    return juce::IIRCoefficients::makeHighShelf (c.sampleRate, c.frequencyHz, c.q, gain);
}

// |H(e^jw)| of normalised coefficients {b0, b1, b2, a1, a2}, evaluated directly.
double magnitudeDecibels (const float* k, double frequencyHz, double sampleRate)
{
    // One sample of delay as a rotation on the unit circle. At a quarter of the rate, such as
    // 12000 Hz at 48000, the angle is -pi/2, so z1 is -j and z2 is -1.
    const auto z1 =
        std::polar (1.0, -juce::MathConstants<double>::twoPi * frequencyHz / sampleRate);
    const auto z2 = z1 * z1;
    // The coefficients are already divided by a0, which is why the denominator starts with 1. The
    // casts keep the sums in double, so that rounding here does not hide a difference.
    const auto h = ((double) k[0] + (double) k[1] * z1 + (double) k[2] * z2)
                   / (1.0 + (double) k[3] * z1 + (double) k[4] * z2);
    return 20.0 * std::log10 (std::abs (h));
}

std::vector<double> probeFrequencies (double sampleRate)
{
    std::vector<double> f;
    // Steps of 1.5 from 20 Hz: 20, 30, 45 and so on. At 48000 Hz the last probe is about 19705 Hz,
    // since the next, about 29558, is past the limit of 21600.
    for (auto hz = 20.0; hz < 0.45 * sampleRate; hz *= 1.5)
        f.push_back (hz);
    return f;
}

EqBand makeBand (const BandCase& c)
{
    EqBand band;
    // setParameters takes the gain before the type, while BandCase holds the type first.
    band.setParameters (c.sampleRate, c.frequencyHz, c.q, c.gainDb, c.type);
    return band;
}
} // namespace

TEST (EqBand, CoefficientsAreTheFrameworksCookbookFilters)
{
    for (const auto& c : bandCases)
    {
        SCOPED_TRACE (c.name);
        const auto band = makeBand (c);
        const auto expected = frameworkCoefficients (c);
        const auto& k = band.getCoefficients();
        // Put in the order of the framework's coefficient array, so that one index names the same
        // coefficient on both sides.
        const float actual[] = { k.b0, k.b1, k.b2, k.a1, k.a2 };

        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (actual[i], expected.coefficients[i], 2.0e-6f) << "coefficient " << i;

        // The band's own response function is held against the framework's coefficients, so an
        // error in its coefficients or in its formula shows up here.
        for (auto hz : probeFrequencies (c.sampleRate))
            EXPECT_NEAR (band.getMagnitudeDecibels ((float) hz, c.sampleRate),
                         magnitudeDecibels (expected.coefficients, hz, c.sampleRate), 0.01)
                << hz << " Hz";
    }
}

TEST (EqBand, FilteredSineFollowsTheResponseFunction)
{
    for (const auto& c : bandCases)
    {
        SCOPED_TRACE (c.name);
        // The case's own frequency is among the probes because the response there depends directly
        // on gain and Q. Each probe lies below half of the lowest rate in the table.
        for (auto hz : { 50.0, 250.0, (double) c.frequencyHz, 2000.0, 9000.0 })
        {
            // A new band for each frequency, so that no ringing from the previous sine is left in
            // its memory.
            auto band = makeBand (c);
            const auto measured = SineGain::measureDecibels (
                [&band] (juce::AudioBuffer<float>& b) {
                    band.process (b.getArrayOfWritePointers(), b.getNumChannels(),
                                  b.getNumSamples());
                },
                hz, c.sampleRate);
            EXPECT_NEAR (measured, band.getMagnitudeDecibels ((float) hz, c.sampleRate), 0.02)
                << hz << " Hz";
        }
    }
}

TEST (EqBand, ReachesItsGainWhereTheShapeSaysSo)
{
    auto lowShelf = makeBand ({ "", EqBand::lowShelf, 48000.0, 100.0f, 0.7f, 12.0f });
    // A shelf has its full gain well below its corner, half of it in decibels at the corner and
    // none far above: 12, 6 and 0 dB here. The high shelf below mirrors this, with -3 dB at the
    // corner of a -6 dB shelf.
    EXPECT_NEAR (lowShelf.getMagnitudeDecibels (10.0f, 48000.0), 12.0f, 0.1f);
    EXPECT_NEAR (lowShelf.getMagnitudeDecibels (100.0f, 48000.0), 6.0f, 0.05f);
    EXPECT_NEAR (lowShelf.getMagnitudeDecibels (10000.0f, 48000.0), 0.0f, 0.05f);

    auto peakBand = makeBand ({ "", EqBand::peak, 48000.0, 1000.0f, 2.0f, -9.0f });
    EXPECT_NEAR (peakBand.getMagnitudeDecibels (1000.0f, 48000.0), -9.0f, 0.01f);
    EXPECT_NEAR (peakBand.getMagnitudeDecibels (50.0f, 48000.0), 0.0f, 0.05f);

    auto highShelf = makeBand ({ "", EqBand::highShelf, 48000.0, 5000.0f, 0.7f, -6.0f });
    EXPECT_NEAR (highShelf.getMagnitudeDecibels (5000.0f, 48000.0), -3.0f, 0.05f);
    EXPECT_NEAR (highShelf.getMagnitudeDecibels (21000.0f, 48000.0), -6.0f, 0.2f);
    EXPECT_NEAR (highShelf.getMagnitudeDecibels (50.0f, 48000.0), 0.0f, 0.05f);
}

TEST (EqBand, ZeroGainIsFlatAndBitTransparent)
{
    for (int type : { EqBand::lowShelf, EqBand::peak, EqBand::highShelf })
    {
        SCOPED_TRACE (type);
        EqBand band;
        band.setParameters (44100.0, 700.0f, 3.0f, 0.0f, type);

        for (auto hz : probeFrequencies (44100.0))
            EXPECT_NEAR (band.getMagnitudeDecibels ((float) hz, 44100.0), 0.0f, 1.0e-5f);

        juce::Random random (7);
        std::vector<float> signal (2000);
        // Values from -1 up to 1 stay far from the output limit of 24, so a change in a sample
        // could only come from the filter itself.
        for (auto& x : signal)
            x = random.nextFloat() * 2.0f - 1.0f;
        auto filtered = signal;
        float* channels[] = { filtered.data() };
        band.process (channels, 1, (int) filtered.size());
        // Equality without a tolerance: at 0 dB even the rounding of the filter's arithmetic must
        // not touch a sample.
        EXPECT_EQ (filtered, signal);
    }
}

TEST (EqBand, FrequencyIsHeldBelowFortyFivePercentOfTheRate)
{
    EqBand high, limit;
    high.setParameters (44100.0, 30000.0f, 1.0f, 6.0f, EqBand::peak);
    // 19845 is 0.45 x 44100. The other band asks for 30000 Hz, above even half the rate, and must
    // land on this value exactly, so the coefficients are compared for equality.
    limit.setParameters (44100.0, 19845.0f, 1.0f, 6.0f, EqBand::peak);

    const auto& a = high.getCoefficients();
    const auto& b = limit.getCoefficients();
    EXPECT_EQ (a.b0, b.b0);
    EXPECT_EQ (a.b1, b.b1);
    EXPECT_EQ (a.b2, b.b2);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a2, b.a2);
    EXPECT_NEAR (high.getMagnitudeDecibels (19845.0f, 44100.0), 6.0f, 0.01f);
}

TEST (EqBand, RemakesCoefficientsOnlyWhenAValueChanges)
{
    EqBand band;
    band.setParameters (48000.0, 1000.0f, 1.0f, 6.0f, EqBand::peak);
    // Plain auto makes this a copy, so it keeps the old values when later calls remake the
    // coefficients.
    const auto before = band.getCoefficients();
    EXPECT_EQ (band.getCoefficientUpdateCount(), 1);

    // Repeating the same five values must leave the count at 1. The calls after this change one
    // value each, first the Q and then the rate, and each adds one.
    band.setParameters (48000.0, 1000.0f, 1.0f, 6.0f, EqBand::peak);
    EXPECT_EQ (band.getCoefficientUpdateCount(), 1);

    band.setParameters (48000.0, 1000.0f, 4.0f, 6.0f, EqBand::peak);
    EXPECT_EQ (band.getCoefficientUpdateCount(), 2);
    EXPECT_NE (band.getCoefficients().a2, before.a2);

    // The same settings at another device rate describe another filter.
    band.setParameters (96000.0, 1000.0f, 4.0f, 6.0f, EqBand::peak);
    EXPECT_EQ (band.getCoefficientUpdateCount(), 3);
    EXPECT_NEAR (band.getMagnitudeDecibels (1000.0f, 96000.0), 6.0f, 0.01f);
}

TEST (EqBand, RateNotAboveZeroKeepsTheCoefficients)
{
    EqBand band;
    band.setParameters (0.0, 1000.0f, 1.0f, 6.0f, EqBand::peak);
    EXPECT_EQ (band.getCoefficientUpdateCount(), 0);
    // A band that has taken no valid settings holds b0 = 1 and a1 = 0. The refused call must not
    // stand in the way of the valid one that follows.
    EXPECT_EQ (band.getCoefficients().b0, 1.0f);
    EXPECT_EQ (band.getCoefficients().a1, 0.0f);

    band.setParameters (48000.0, 1000.0f, 1.0f, 6.0f, EqBand::peak);
    EXPECT_NEAR (band.getMagnitudeDecibels (1000.0f, 48000.0), 6.0f, 0.01f);
}

TEST (EqBand, OutputIsLimitedToTwentyFour)
{
    EqBand band;
    band.setParameters (48000.0, 1000.0f, 1.0f, 24.0f, EqBand::peak);

    std::vector<float> signal (48000);
    // A boost of 24 dB is a factor of about 15.8, so a sine of height 8 would reach about 127.
    // Both half-waves therefore run far into the limit, and the peaks must be exactly 24 and -24.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] =
            8.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0);
    float* channels[] = { signal.data() };
    band.process (channels, 1, (int) signal.size());

    float highest = 0.0f, lowest = 0.0f;
    for (auto y : signal)
    {
        highest = std::max (highest, y);
        lowest = std::min (lowest, y);
    }
    EXPECT_EQ (highest, 24.0f);
    EXPECT_EQ (lowest, -24.0f);
}

TEST (EqBand, BadSettingsGiveAFiniteStableFilter)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        double sampleRate;
        float frequencyHz, q, gainDb;
        int type;
    };

    // Each row spoils one setting. In the last one 45 percent of the rate is 3.6 Hz, far below the
    // 1000 Hz asked for.
    const Case cases[] = {
        { "NaN frequency", 48000.0, nan, 1.0f, 6.0f, EqBand::peak },
        { "NaN Q", 48000.0, 1000.0f, nan, 6.0f, EqBand::lowShelf },
        { "NaN gain", 48000.0, 1000.0f, 1.0f, nan, EqBand::highShelf },
        { "zero Q", 48000.0, 1000.0f, 0.0f, 12.0f, EqBand::peak },
        { "negative Q", 48000.0, 1000.0f, -3.0f, 12.0f, EqBand::lowShelf },
        { "huge Q", 48000.0, 1000.0f, 1.0e9f, 12.0f, EqBand::peak },
        { "zero frequency", 48000.0, 0.0f, 1.0f, 12.0f, EqBand::lowShelf },
        { "negative frequency", 48000.0, -500.0f, 1.0f, 12.0f, EqBand::highShelf },
        { "infinite frequency", 48000.0, inf, 1.0f, 12.0f, EqBand::peak },
        { "huge gain", 48000.0, 1000.0f, 1.0f, 1.0e6f, EqBand::peak },
        { "infinite cut", 48000.0, 1000.0f, 1.0f, -inf, EqBand::lowShelf },
        { "NaN rate", std::numeric_limits<double>::quiet_NaN(), 1000.0f, 1.0f, 6.0f, EqBand::peak },
        { "negative rate", -48000.0, 1000.0f, 1.0f, 6.0f, EqBand::peak },
        { "unknown type", 48000.0, 1000.0f, 1.0f, 6.0f, 9 },
        { "tiny rate", 8.0, 1000.0f, 1.0f, 6.0f, EqBand::highShelf },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EqBand band;
        band.setParameters (c.sampleRate, c.frequencyHz, c.q, c.gainDb, c.type);

        juce::Random random (3);
        // 20000 samples of noise give an unstable filter time to grow until its output is no
        // longer finite; a short signal could miss a slow growth.
        std::vector<float> signal (20000);
        for (auto& x : signal)
            x = random.nextFloat() * 2.0f - 1.0f;
        float* channels[] = { signal.data() };
        band.process (channels, 1, (int) signal.size());

        for (auto y : signal)
            ASSERT_TRUE (std::isfinite (y));
        // Asked at 48000 Hz whatever rate the row used, so the question itself is valid even in
        // the rows with a NaN or negative rate.
        EXPECT_TRUE (std::isfinite (band.getMagnitudeDecibels (1000.0f, 48000.0)));
    }
}

TEST (EqBand, NonFiniteInputDoesNotPoisonTheFilter)
{
    for (auto bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        EqBand band, clean;
        band.setParameters (48000.0, 200.0f, 2.0f, 10.0f, EqBand::peak);
        clean.setParameters (48000.0, 200.0f, 2.0f, 10.0f, EqBand::peak);

        std::vector<float> signal (48000);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = 0.3f * (float) std::sin (0.05 * (double) i);
        // Copied before the bad sample goes in, so the two signals differ at sample 100 only,
        // where the reference holds 0.
        auto reference = signal;
        signal[100] = bad;
        reference[100] = 0.0f;

        float* channels[] = { signal.data() };
        float* referenceChannels[] = { reference.data() };
        band.process (channels, 1, (int) signal.size());
        clean.process (referenceChannels, 1, (int) reference.size());

        for (auto y : signal)
            ASSERT_TRUE (std::isfinite (y));
        // Once the restart has rung out the two agree again.
        for (size_t i = 24000; i < signal.size(); ++i)
            ASSERT_NEAR (signal[i], reference[i], 1.0e-4f) << i;
    }
}

TEST (EqBand, SilenceAfterSoundDecaysToExactZero)
{
    EqBand band;
    band.setParameters (48000.0, 60.0f, 8.0f, 18.0f, EqBand::peak);
    // Four seconds after a single impulse, for a narrow filter at 60 Hz that rings for a long
    // time.
    std::vector<float> signal (48000 * 4, 0.0f);
    signal[0] = 1.0f;
    float* channels[] = { signal.data() };
    band.process (channels, 1, (int) signal.size());
    // Sample 1000 is a little over one period of 60 Hz after the impulse. Sound there shows that
    // the filter did ring, so the exact 0 at the end comes from a finished decay.
    EXPECT_NE (signal[1000], 0.0f);
    EXPECT_EQ (signal.back(), 0.0f);
}
