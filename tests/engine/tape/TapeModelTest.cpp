// The tape model's building blocks, written once over the lane type: each
// gives the framework's own numbers, and one lane gives what eight and
// sixteen side by side give.

#include "engine/tape/TapeModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double rate = 48000.0;

// Compares the representation, not the value: 0.0f and -0.0f count as different, and a NaN equals
// another with the same bits, unlike with ==.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

/** The value of lane l of a lane value, for one lane or many. */
template <typename L>
float laneOf (typename L::F x, int l)
{
    // Goes through L::get because a lane value of TapeLanes::One is a plain float and has no
    // subscript.
    return L::get (x, l);
}
} // namespace

TEST (TapeModel, FilterFollowsTheFrameworkFilterThroughCoefficientChanges)
{
    struct Case
    {
        const char* name;
        // `first` runs from sample 0 and `second` from sample 10000, over whatever state the first
        // left behind.
        juce::IIRCoefficients first, second;
    };

    const Case cases[] = {
        { "shelf to shelf", juce::IIRCoefficients::makeHighShelf (rate, 4000.0, 0.707, 2.0f),
          juce::IIRCoefficients::makeHighShelf (rate, 9000.0, 0.707, 0.5f) },
        { "peak to flat peak", juce::IIRCoefficients::makePeakFilter (rate, 1000.0, 1.0, 3.0f),
          juce::IIRCoefficients::makePeakFilter (rate, 1000.0, 1.0, 1.0f) },
        { "flat shelf to low shelf", juce::IIRCoefficients::makeLowShelf (rate, 100.0, 0.707, 1.0f),
          juce::IIRCoefficients::makeLowShelf (rate, 100.0, 0.707, 0.25f) },
        { "band-pass to high-pass", juce::IIRCoefficients::makeBandPass (rate, 40.0, 0.3),
          juce::IIRCoefficients::makeHighPass (rate, 10.0) },
    };

    // Every case in a lane of its own, run alone and sixteen side by side.
    TapeLaneGroup alone, together;
    std::vector<juce::IIRFilter> theirs (std::size (cases));
    juce::Random noise (3);
    float worst = 0.0f;
    int mismatches = 0;

    for (int i = 0; i < 20000; ++i)
    {
        // Sample 10000 is a multiple of 50, so the new coefficients arrive at a block's start and
        // before beginUnit below. Changed mid-block, they would run under flags made for the old
        // ones.
        if (i == 0 || i == 10000)
            for (size_t k = 0; k < std::size (cases); ++k)
            {
                const auto& c = i == 0 ? cases[k].first : cases[k].second;
                alone.eqHigh.setCoefficients ((int) k, c);
                together.eqHigh.setCoefficients ((int) k, c);
                theirs[k].setCoefficients (c);
            }

        // The flags are the block's, and coefficients change between blocks:
        // a block starts every 50 samples.
        if (i % 50 == 0)
        {
            // Each lane is a unit of its own here, so its flags are read from flags[k] below; the
            // sixteen lanes form one unit and share flags[0].
            for (int k = 0; k < (int) std::size (cases); ++k)
                TapeModel::beginUnit (alone, k, 1);

            TapeModel::beginUnit (together, 0, 16);
        }

        // Silence now and then, so the snap to 0 matters.
        const auto in = (i / 1000) % 3 == 2 ? 0.0f : noise.nextFloat() - 0.5f;
        // Every lane gets the same input, so lanes differ only by their coefficients and state.
        // The twelve lanes past the four cases never get coefficients.
        const auto many = TapeModel::filter<TapeLanes::Sixteen> (
            together.eqHigh, 0, TapeLanes::Sixteen::splat (in), TapeLanes::Sixteen::every(),
            together.flags[0], TapeLaneGroup::eqHighFilter);

        for (size_t k = 0; k < std::size (cases); ++k)
        {
            const auto one = TapeModel::filter<TapeLanes::One> (
                alone.eqHigh, (int) k, in, true, alone.flags[k], TapeLaneGroup::eqHighFilter);
            // The framework's filter is compared within a tolerance, while the two lane widths
            // must agree to the bit. This call also advances its state, so it has to run once per
            // sample.
            worst = std::max (worst, std::abs (one - theirs[k].processSingleSampleRaw (in)));

            // The count goes up only on a mismatch; the first three are reported and later ones
            // just counted.
            if (! sameBits (one, laneOf<TapeLanes::Sixteen> (many, (int) k)) && ++mismatches < 4)
                ADD_FAILURE() << cases[k].name << " sample " << i << ": one lane " << one
                              << ", sixteen " << many[k];
        }
    }

    // The returned value skips the framework's snap to 0, which only ever
    // touches values below -160 dB.
    EXPECT_LT (worst, 1.0e-6f);
    EXPECT_EQ (mismatches, 0);
}

TEST (TapeModel, NewFilterPassesItsInputUntilItHasCoefficients)
{
    TapeLaneGroup group;
    TapeModel::beginUnit (group, 0, 1);

    // The -0.0f tells passing from computing: adding a state of 0.0f to it would give +0.0f, which
    // sameBits rejects.
    for (float x : { 0.5f, -0.25f, 1.0e-3f, -0.0f })
    {
        const auto y = TapeModel::filter<TapeLanes::One> (group.eqMid, 0, x, true, group.flags[0],
                                                          TapeLaneGroup::eqMidFilter);
        EXPECT_TRUE (sameBits (y, x));
    }

    // A flat shelf settles back into passing its input once its state has rung out.
    group.eqMid.setCoefficients (0, juce::IIRCoefficients::makeHighShelf (rate, 4000.0, 0.7, 2.0f));
    TapeModel::beginUnit (group, 0, 1);

    for (int i = 0; i < 100; ++i)
        TapeModel::filter<TapeLanes::One> (group.eqMid, 0, 0.5f, true, group.flags[0],
                                           TapeLaneGroup::eqMidFilter);

    // Gain 1 makes the shelf flat, but the 100 samples of 0.5f have left state in the filter.
    // Passing the input straight away would cut that tail off, so the flag must still be 0.
    group.eqMid.setCoefficients (0, juce::IIRCoefficients::makeHighShelf (rate, 4000.0, 0.7, 1.0f));
    EXPECT_EQ (group.eqMid.passThrough[0], 0);

    // Bounded at 100 blocks, 25600 samples of silence, so a filter that never settles fails the
    // check below instead of hanging the test.
    for (int block = 0; block < 100 && group.eqMid.passThrough[0] == 0; ++block)
    {
        TapeModel::beginUnit (group, 0, 1);

        for (int i = 0; i < 256; ++i)
            TapeModel::filter<TapeLanes::One> (group.eqMid, 0, 0.0f, true, group.flags[0],
                                               TapeLaneGroup::eqMidFilter);
    }

    EXPECT_NE (group.eqMid.passThrough[0], 0);
}

TEST (TapeModel, RampsStepAsTheFrameworksLinearRamp)
{
    struct Step
    {
        int at;
        float target;
        int resetSteps; // 0: no reset
    };

    // Retargets halfway through the first ramp (100 of 200 steps), repeats a target mid-ramp (130)
    // and at rest (400). The reset at 150 makes ramps 37 steps long: the one begun at 160 gives
    // its target at sample 196.
    const Step steps[] = { { 0, 1.0f, 0 },    { 100, 0.25f, 0 }, { 130, 0.25f, 0 },
                           { 150, 2.0f, 37 }, { 160, -1.0f, 0 }, { 400, -1.0f, 0 },
                           { 401, 0.5f, 0 } };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> theirs;
    RampLanes alone, together;
    theirs.reset (200);

    for (int k = 0; k < TapeLanes::groupSize; ++k)
    {
        alone.reset (k, 200);
        together.reset (k, 200);
    }

    for (int i = 0, next = 0; i < 600; ++i)
    {
        // Steps must be sorted by `at`: one whose sample has already gone by would block itself
        // and all after it.
        while (next < (int) std::size (steps) && steps[next].at == i)
        {
            const auto& s = steps[next++];

            // The reset comes before the new target, since it jumps to the target then set. At 150
            // the ramp so runs from 0.25 to 2.0; the other way round it would start at 2.0 and not
            // move.
            if (s.resetSteps > 0)
            {
                theirs.reset (s.resetSteps);
                alone.reset (0, s.resetSteps);

                for (int k = 0; k < TapeLanes::groupSize; ++k)
                    together.reset (k, s.resetSteps);
            }

            theirs.setTargetValue (s.target);
            alone.setTargetValue (0, s.target);

            for (int k = 0; k < TapeLanes::groupSize; ++k)
                together.setTargetValue (k, s.target);
        }

        const auto expected = theirs.getNextValue();
        const auto one = TapeModel::nextRampValue<TapeLanes::One> (alone, 0, true, true);
        // Starts at lane 8, the group's upper half, so eight[3] is lane 11 and a wrong lane offset
        // can show.
        const auto eight = TapeModel::nextRampValue<TapeLanes::Eight> (together, 8, true,
                                                                       TapeLanes::Eight::every());

        ASSERT_TRUE (sameBits (one, expected))
            << "sample " << i << ": " << one << " for " << expected;
        ASSERT_TRUE (sameBits (eight[3], expected)) << "sample " << i;
        ASSERT_EQ (alone.isSmoothing (0), theirs.isSmoothing()) << "sample " << i;
    }
}

TEST (TapeModel, RandomDrawsAreTheFrameworksGenerator)
{
    TapeLaneGroup group;
    juce::Random theirs[TapeLanes::groupSize];

    for (int k = 0; k < TapeLanes::groupSize; ++k)
    {
        theirs[k].setSeed (1000003 * (k + 1));
        // The group takes over the generator's state itself, so both sides draw from the same
        // point.
        group.seed[k] = (std::uint64_t) theirs[k].getSeed();
    }

    // Lanes outside the mask keep their generator.
    auto mask = TapeLanes::Sixteen::every();
    mask.set (5, 0);

    for (int i = 0; i < 5000; ++i)
    {
        const auto many = TapeModel::nextRandom<TapeLanes::Sixteen> (group, 0, mask);

        for (int k = 0; k < TapeLanes::groupSize; ++k)
        {
            if (k != 5)
            {
                ASSERT_TRUE (sameBits (many[k], theirs[k].nextFloat()))
                    << "lane " << k << " draw " << i;
            }
        }
    }

    // Neither side has drawn for lane 5, so its seed is still 1000003 * 6 = 6000018. This must be
    // checked before the draw below, which moves both generators on.
    EXPECT_EQ (group.seed[5], (std::uint64_t) theirs[5].getSeed());
    EXPECT_TRUE (
        sameBits (TapeModel::nextRandom<TapeLanes::One> (group, 5, true), theirs[5].nextFloat()));
}
