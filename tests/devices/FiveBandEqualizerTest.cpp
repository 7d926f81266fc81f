/*
 * Checks that FiveBandEqualizer's audio path and its reported curve agree with each other and with
 * JUCE's own filter formulas. Measured sine gains are held against getMagnitudeDecibels, and that
 * curve against the product of JUCE's band responses, so the two tests together tie the sound to
 * the formulas. The others cover defaults, flat settings, block sizes, device rate and channel
 * count, several of them by exact sample equality. Settings are made after prepare, and a new
 * equalizer is used where filter memory from earlier audio would spoil a comparison.
 */
#include "devices/FiveBandEqualizer.h"
#include "support/SineGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
// A setting with every band doing something, as the insert slot holds it.
void setMusicalCurve (FiveBandEqualizer& eq)
{
    const float frequencies[] = { 80.0f, 300.0f, 1200.0f, 5000.0f, 10000.0f };
    const float gains[] = { 6.0f, -4.0f, 3.0f, -8.0f, 5.0f };
    const float qs[] = { 0.7f, 2.0f, 0.8f, 4.0f, 0.7f };
    eq.setParameters (frequencies, gains, qs);
}

// Runs `input` on both channels (the right one scaled by -0.5) through `eq` in
// blocks whose sizes come from `nextBlockSize`; returns both channels one after
// the other.
template <typename NextBlockSize>
std::vector<float> render (FiveBandEqualizer& eq, const std::vector<float>& input,
                           NextBlockSize&& nextBlockSize)
{
    const auto total = (int) input.size();
    std::vector<float> left, right;
    // The first allocation is for 512 samples, so the later setSize calls, told to avoid
    // reallocating, reuse it for smaller blocks.
    juce::AudioBuffer<float> buffer (2, 512);

    for (int n = 0; n < total;)
    {
        // The last block is cut to what is left: 6000 samples in blocks of 512 end with one of
        // 368. A size of 0 from the callback would keep the loop from ending.
        const auto count = std::min (nextBlockSize(), total - n);
        buffer.setSize (2, count, false, false, true);
        for (int i = 0; i < count; ++i)
        {
            buffer.setSample (0, i, input[(size_t) (n + i)]);
            buffer.setSample (1, i, -0.5f * input[(size_t) (n + i)]);
        }
        eq.process (buffer);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + count);
        n += count;
    }

    // Sample i of the right channel ends up at index input.size() + i.
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (FiveBandEqualizer, DefaultsAreTheSlotDefaults)
{
    const FiveBandEqualizer eq;
    // Here Q comes before gain, while setParameters takes the gains before the Qs.
    const FiveBandEqualizer::BandSettings expected[] = {
        { 60.0f, 0.7f, 0.0f, EqBand::lowShelf },     { 250.0f, 1.0f, 0.0f, EqBand::peak },
        { 1000.0f, 1.0f, 0.0f, EqBand::peak },       { 4000.0f, 1.0f, 0.0f, EqBand::peak },
        { 12000.0f, 0.7f, 0.0f, EqBand::highShelf },
    };

    for (int k = 0; k < FiveBandEqualizer::numBands; ++k)
    {
        SCOPED_TRACE (k);
        const auto& s = eq.getBandSettings (k);
        EXPECT_EQ (s.frequencyHz, expected[k].frequencyHz);
        EXPECT_EQ (s.q, expected[k].q);
        EXPECT_EQ (s.gainDb, expected[k].gainDb);
        EXPECT_EQ (s.type, expected[k].type);
    }
    EXPECT_EQ (eq.getSampleRate(), 44100.0);
}

TEST (FiveBandEqualizer, FlatSettingsLeaveTheSignalUntouched)
{
    FiveBandEqualizer eq;
    eq.prepare (48000.0, 512);
    const auto input = SineGain::seededNoise (10000, 11);
    const auto output = render (eq, input, [] { return 512; });

    for (size_t i = 0; i < input.size(); ++i)
    {
        // Exact equality: a band at 0 dB may not add even a rounding error.
        ASSERT_EQ (output[i], input[i]) << i;
        ASSERT_EQ (output[input.size() + i], -0.5f * input[i]) << i;
    }
}

TEST (FiveBandEqualizer, FilteredSineFollowsTheCurve)
{
    for (auto sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        // Five of these are the bands' own frequencies; 40, 700, 3000 and 16000 Hz test the curve
        // between and beyond them.
        for (auto hz : { 40.0, 80.0, 300.0, 700.0, 1200.0, 3000.0, 5000.0, 10000.0, 16000.0 })
        {
            // A new equalizer for each frequency keeps the ringing of the last sine out of the
            // next measurement.
            FiveBandEqualizer eq;
            eq.prepare (sampleRate, 256);
            setMusicalCurve (eq);

            for (int channel : { 0, 1 })
            {
                const auto measured = SineGain::measureDecibels ([&eq] (juce::AudioBuffer<float>& b)
                                                                 { eq.process (b); },
                                                                 hz, sampleRate, channel);
                EXPECT_NEAR (measured, eq.getMagnitudeDecibels ((float) hz), 0.03)
                    << hz << " Hz, channel " << channel;
            }
        }
    }
}

TEST (FiveBandEqualizer, CurveIsTheSumOfTheFrameworksBands)
{
    FiveBandEqualizer eq;
    eq.prepare (48000.0, 256);
    setMusicalCurve (eq);

    // These repeat the values of setMusicalCurve and have to be changed together with it.
    const juce::IIRCoefficients bands[] = {
        juce::IIRCoefficients::makeLowShelf (48000.0, 80.0, 0.7,
                                             juce::Decibels::decibelsToGain (6.0f)),
        juce::IIRCoefficients::makePeakFilter (48000.0, 300.0, 2.0,
                                               juce::Decibels::decibelsToGain (-4.0f)),
        juce::IIRCoefficients::makePeakFilter (48000.0, 1200.0, 0.8,
                                               juce::Decibels::decibelsToGain (3.0f)),
        juce::IIRCoefficients::makePeakFilter (48000.0, 5000.0, 4.0,
                                               juce::Decibels::decibelsToGain (-8.0f)),
        juce::IIRCoefficients::makeHighShelf (48000.0, 10000.0, 0.7,
                                              juce::Decibels::decibelsToGain (5.0f)),
    };

    for (auto hz = 20.0; hz < 21000.0; hz *= 1.3)
    {
        // This is z^-1 on the unit circle; at 12 kHz, a quarter of the rate, it is -i.
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / 48000.0);
        std::complex<double> h = 1.0;
        for (const auto& b : bands)
        {
            // JUCE stores the five coefficients divided by a0, as b0, b1, b2, a1, a2, hence the
            // plain 1.0 in the denominator. The bands run in series, so their responses multiply
            // and their decibels add.
            const auto* k = b.coefficients;
            h *= ((double) k[0] + (double) k[1] * z1 + (double) k[2] * z1 * z1)
                 / (1.0 + (double) k[3] * z1 + (double) k[4] * z1 * z1);
        }
        EXPECT_NEAR (eq.getMagnitudeDecibels ((float) hz), 20.0 * std::log10 (std::abs (h)), 0.02)
            << hz << " Hz";
    }
}

TEST (FiveBandEqualizer, OutputDoesNotDependOnTheBlockSize)
{
    const auto input = SineGain::seededNoise (6000, 5);
    FiveBandEqualizer reference;
    reference.prepare (44100.0, 512);
    setMusicalCurve (reference);
    const auto expected = render (reference, input, [] { return 512; });

    // A fixed seed makes a failing run repeatable. 1 + nextInt (512) gives 1 to 512, never more
    // than the size passed to prepare.
    juce::Random sizes (99);
    struct Case
    {
        const char* name;
        std::function<int()> nextBlockSize;
    };
    const Case cases[] = {
        { "1", [] { return 1; } },
        { "64", [] { return 64; } },
        { "seeded random", [&sizes] { return 1 + sizes.nextInt (512); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FiveBandEqualizer eq;
        eq.prepare (44100.0, 512);
        setMusicalCurve (eq);
        // Equal to the last bit, so filter state has to carry over each block border unchanged.
        EXPECT_EQ (render (eq, input, c.nextBlockSize), expected);
    }
}

TEST (FiveBandEqualizer, FollowsANewDeviceRate)
{
    FiveBandEqualizer eq;
    const float frequencies[] = { 60.0f, 250.0f, 1000.0f, 4000.0f, 12000.0f };
    const float gains[] = { 0.0f, 0.0f, 12.0f, 0.0f, 0.0f };
    const float qs[] = { 0.7f, 1.0f, 4.0f, 1.0f, 0.7f };
    const auto processor = [&eq] (juce::AudioBuffer<float>& b) { eq.process (b); };

    eq.prepare (44100.0, 256);
    eq.setParameters (frequencies, gains, qs);
    EXPECT_NEAR (SineGain::measureDecibels (processor, 1000.0, 44100.0), 12.0, 0.05);

    // Same object and same values at a new rate. Coefficients kept from 44.1 kHz would put the
    // peak near 2177 Hz and leave 1 kHz short of 12 dB.
    eq.prepare (96000.0, 256);
    eq.setParameters (frequencies, gains, qs);
    EXPECT_NEAR (SineGain::measureDecibels (processor, 1000.0, 96000.0), 12.0, 0.05);
}

TEST (FiveBandEqualizer, FiltersOnlyTheFirstTwoChannels)
{
    FiveBandEqualizer eq;
    eq.prepare (48000.0, 256);
    setMusicalCurve (eq);

    const auto input = SineGain::seededNoise (256, 2);
    juce::AudioBuffer<float> buffer (4, 256);
    for (int ch = 0; ch < 4; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 256);
    eq.process (buffer);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
        ASSERT_EQ (buffer.getSample (2, i), input[(size_t) i]);
        ASSERT_EQ (buffer.getSample (3, i), input[(size_t) i]);
    }
    // Without this the test would also pass if nothing were filtered.
    EXPECT_NE (buffer.getSample (0, 200), input[200]);

    // A single channel must work as well and give what the first of four gave. It needs a new
    // equalizer, because the first one now holds filter state.
    juce::AudioBuffer<float> mono (1, 256);
    mono.copyFrom (0, 0, input.data(), 256);
    FiveBandEqualizer monoEq;
    monoEq.prepare (48000.0, 256);
    setMusicalCurve (monoEq);
    monoEq.process (mono);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (mono.getSample (0, i), buffer.getSample (0, i));
}
