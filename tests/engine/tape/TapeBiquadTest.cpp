/*
 * Runs the tape biquad beside juce::IIRFilter on the same samples and bounds the largest
 * difference, then checks that a filter given no coefficients returns its input exactly.
 */
#include "support/AllocationGuard.h"

#include "engine/tape/TapeBiquad.h"

#include <gtest/gtest.h>

TEST (TapeBiquad, FollowsTheFrameworkFilterThroughCoefficientChanges)
{
    constexpr double rate = 48000.0;

    struct Case
    {
        const char* name;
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeBiquad ours;
        juce::IIRFilter theirs;
        ours.setCoefficients (c.first);
        theirs.setCoefficients (c.first);
        // The fixed seed gives each case the same noise on every run.
        juce::Random noise (3);
        float worst = 0.0f;

        for (int i = 0; i < 20000; ++i)
        {
            // The swap comes midway with both filters still ringing, so it also compares how old
            // state carries into new coefficients.
            if (i == 10000)
            {
                ours.setCoefficients (c.second);
                theirs.setCoefficients (c.second);
            }

            // Silence now and then, so the snap to 0 matters.
            const auto in = (i / 1000) % 3 == 2 ? 0.0f : noise.nextFloat() - 0.5f;
            worst =
                std::max (worst, std::abs (ours.process (in) - theirs.processSingleSampleRaw (in)));
        }

        EXPECT_LT (worst, 1.0e-6f);
    }
}

TEST (TapeBiquad, NewFilterPassesItsInput)
{
    TapeBiquad filter;

    // The comparison is exact: identity coefficients must add no rounding.
    for (float x : { 0.5f, -0.25f, 1.0e-3f, 0.0f })
        EXPECT_EQ (filter.process (x), x);
}
