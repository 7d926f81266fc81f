/*
 * Holds the fast math to its slower counterparts. The four approximations are swept across their
 * ranges in packs of four and compared with the double-precision library within a tolerance, while
 * the phase, polyBLEP and noise helpers have to equal SynthBlocks bit for bit. The sweep goes
 * through one helper that picks the pack or the scalar build, so the same table serves both.
 */
#include "devices/SynthFastMath.h"
#include "devices/SynthBlocks.h"

#include <gtest/gtest.h>

#include <functional>

namespace fm = SynthFastMath;

namespace
{
// Runs a function over four values at once where packs exist, else one by one.
std::array<float, 4> packed (const std::function<void (float*)>& fill, int which)
{
    std::array<float, 4> in{}, out{};
    fill (in.data());
#if TAMBERLO_HAS_FLOAT4
    fm::Float4 x;
    // Copies raw bytes in and out of the pack, so the plain arrays need no special alignment. This
    // relies on a Float4 being no larger than four floats.
    std::memcpy (&x, in.data(), sizeof (x));
    fm::Float4 y{};
    switch (which)
    {
    case 0:
        y = fm::tanh (x);
        break;
    case 1:
        y = fm::tanForCutoff (x);
        break;
    case 2:
        y = fm::exp2 (x);
        break;
    // The numbers are a private code shared by this switch, the scalar branch and the case table;
    // a new function needs the same number in each of them.
    default:
        y = fm::sinTwoPi (x);
        break;
    }
    std::memcpy (out.data(), &y, sizeof (y));
#else
    for (size_t i = 0; i < 4; ++i)
        out[i] = which == 0   ? fm::tanh (in[i])
                 : which == 1 ? fm::tanForCutoff (in[i])
                 : which == 2 ? fm::exp2 (in[i])
                              : fm::sinTwoPi (in[i]);
#endif
    return out;
}
} // namespace

TEST (SynthFastMath, FunctionsStayCloseToTheLibrary)
{
    struct Case
    {
        const char* name;
        int which;
        float from, to;
        std::function<double (double)> exact;
        // A relative tolerance is scaled by the exact value. 2^60 is about 1.15e18, where a fixed
        // 3e-7 would be far below float precision. Where the exact value is 0, as for tan at 0,
        // the allowance is 0 too and the result must match exactly.
        bool relative;
        double tolerance;
    };

    const Case cases[] = {
        { "tanh", 0, -12.0f, 12.0f, [] (double x) { return std::tanh (x); }, false, 1.0e-6 },
        { "tan up to 0.45 pi", 1, 0.0f, 0.45f * juce::MathConstants<float>::pi,
          [] (double x) { return std::tan (x); }, true, 1.0e-6 },
        { "exp2", 2, -60.0f, 60.0f, [] (double x) { return std::exp2 (x); }, true, 3.0e-7 },
        { "sin 2 pi p", 3, 0.0f, 0.9999999f,
          [] (double p) { return std::sin (juce::MathConstants<double>::twoPi * p); }, false,
          3.0e-7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A multiple of four, so the last pack is full, and dividing by steps - 1 puts the last
        // point on the upper limit.
        constexpr int steps = 40000;
        for (int i = 0; i < steps; i += 4)
        {
            auto valueAt = [&c] (int k)
            { return c.from + (c.to - c.from) * (float) k / (float) (steps - 1); };
            const auto out = packed (
                [&] (float* x)
                {
                    for (int k = 0; k < 4; ++k)
                        x[k] = valueAt (juce::jmin (i + k, steps - 1));
                },
                c.which);

            for (int k = 0; k < 4; ++k)
            {
                // Rebuilt with the same float arithmetic as the input, so rounding of x itself
                // does not count as an error.
                const auto x = (double) valueAt (juce::jmin (i + k, steps - 1));
                const auto want = c.exact (x);
                const auto allowed = c.relative ? c.tolerance * std::abs (want) : c.tolerance;
                ASSERT_NEAR (out[(size_t) k], want, allowed) << "at x = " << x;
            }
        }
    }
}

TEST (SynthFastMath, PhaseStepAndPolyBlepMatchTheBuildingBlocks)
{
    juce::Random random (7);

    for (int i = 0; i < 100000; ++i)
    {
        // The exponent below runs from -7 to 1, so small steps are drawn as often as large ones,
        // up to 10 cycles per sample.
        const auto phase = random.nextFloat();
        // Increments from stopped to past the sample rate, either direction.
        const auto dt =
            (random.nextFloat() * 2.0f - 1.0f) * std::pow (10.0f, random.nextFloat() * 8.0f - 7.0f);

        // Equality without tolerance also shows that safeIncrement leaves ordinary steps
        // unchanged.
        ASSERT_EQ (fm::advancePhase (phase, fm::safeIncrement (dt)),
                   SynthBlocks::advancePhase (phase, dt))
            << phase << " + " << dt;
        ASSERT_EQ (fm::polyBlep (phase, std::abs (dt)),
                   SynthBlocks::polyBlep (phase, std::abs (dt)))
            << phase << ", " << dt;
    }
}

TEST (SynthFastMath, SafeIncrementTamesNonFiniteSteps)
{
    EXPECT_EQ (fm::safeIncrement (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (fm::safeIncrement (std::numeric_limits<float>::infinity()), 1.0e6f);
    EXPECT_EQ (fm::safeIncrement (-1.0e30f), -1.0e6f);
    EXPECT_EQ (fm::safeIncrement (0.25f), 0.25f);
}

TEST (SynthFastMath, InlineNoiseContinuesTheFrameworkGenerator)
{
    juce::Random generator (12345), twin (12345);

    {
        // The inner scope ends the noise object before the seeds are compared, so its progress has
        // to be back in the generator by then.
        fm::InlineNoise noise (generator);
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (noise.next(), SynthBlocks::whiteNoise (twin)) << "draw " << i;
    }

    EXPECT_EQ (generator.getSeed(), twin.getSeed());
}
