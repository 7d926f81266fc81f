/*
 * Computes a Blackman-windowed sinc, one weight per tap, for a fractional position. The cosines
 * and sines at whole taps are tabulated once at static initialisation. Each call then evaluates
 * one small angle by series and uses it twice: to rotate the table entries for the window, and,
 * doubled three times, for the sinc's numerator.
 */
#include "ElasticWriteKernel.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793238;

/** cos and sin of pi i / 8 for i = -8 .. 8. */
struct RotationTable
{
    RotationTable () noexcept
    {
        for (int i = 0; i < ElasticWriteKernel::numTaps; ++i)
        {
            const auto angle = pi * (i - ElasticWriteKernel::halfWidth) / 8.0;
            cosines[i] = std::cos (angle);
            sines[i] = std::sin (angle);
        }
    }

    double cosines[ElasticWriteKernel::numTaps];
    double sines[ElasticWriteKernel::numTaps];
};

const RotationTable rotation;
} // namespace

void ElasticWriteKernel::computeWeights (double frac, double* weights) noexcept
{
    // theta = pi frac / 8 lies within +-pi/8, where these Taylor series are
    // exact to double precision.
    const auto theta = pi * frac / 8.0;
    const auto t2 = theta * theta;
    const auto sinTheta =
        theta *
        (1.0 + t2 * (-1.0 / 6.0 +
                     t2 * (1.0 / 120.0 +
                           t2 * (-1.0 / 5040.0 +
                                 t2 * (1.0 / 362880.0 +
                                       t2 * (-1.0 / 39916800.0 + t2 * (1.0 / 6227020800.0)))))));
    const auto cosTheta =
        1.0 +
        t2 * (-0.5 + t2 * (1.0 / 24.0 +
                           t2 * (-1.0 / 720.0 + t2 * (1.0 / 40320.0 +
                                                      t2 * (-1.0 / 3628800.0 +
                                                            t2 * (1.0 / 479001600.0 +
                                                                  t2 * (-1.0 / 87178291200.0)))))));

    // Three doublings give sin (pi frac).
    auto s = sinTheta, c = cosTheta;

    for (int k = 0; k < 3; ++k)
    {
        // Both formulas need the old pair, so s is replaced only after c is done. The angle goes
        // pi frac / 8, / 4, / 2, then pi frac.
        const auto s2 = 2.0 * s * c;
        c = (c - s) * (c + s);
        s = s2;
    }

    const auto sinPiFrac = s;

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const auto i = tap - halfWidth;
        const auto p = i + frac;
        // sin (pi (i + frac)) is sin (pi frac) with its sign flipped for odd i, so one sine serves
        // every tap.
        const auto sign = (i & 1) == 0 ? 1.0 : -1.0;
        // The limit at p = 0 is 1, and the threshold avoids 0 / 0 there.
        const auto sinc = std::abs (p) <= 0.0001 ? 1.0 : sign * sinPiFrac / (pi * p);
        const auto cosine = rotation.cosines[tap] * cosTheta - rotation.sines[tap] * sinTheta;
        // The last term is cos of the doubled angle: the window is 1 at p = 0 and 0 at p = +-8.
        const auto window = 0.42 + 0.5 * cosine + 0.08 * (2.0 * cosine * cosine - 1.0);
        weights[tap] = window * sinc;
    }
}
