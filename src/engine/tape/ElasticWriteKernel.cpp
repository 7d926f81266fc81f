#include "ElasticWriteKernel.h"

#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793238;

/** cos and sin of pi i / 8 and (-1)^i for i = -8 .. 8. */
struct RotationTable
{
    RotationTable() noexcept
    {
        for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
        {
            const auto i = tap - ElasticWriteKernel::halfWidth;
            const auto angle = pi * i / 8.0;
            cosines[tap] = (float) std::cos (angle);
            sines[tap] = (float) std::sin (angle);
            offsets[tap] = (double) i;
            signs[tap] = (i & 1) == 0 ? 1.0f : -1.0f;
        }
    }

    float cosines[ElasticWriteKernel::numTaps];
    float sines[ElasticWriteKernel::numTaps];
    double offsets[ElasticWriteKernel::numTaps];
    float signs[ElasticWriteKernel::numTaps];
};

const RotationTable rotation;
} // namespace

#if defined(__GNUC__) && ! defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
// Recording at a varying speed computes the taps every sample: on processors
// with AVX2 the tap loop runs in 256-bit registers. AVX2 has no fused
// multiply-add, so both versions give the same numbers.
__attribute__ ((target_clones ("avx2", "default")))
#endif
void ElasticWriteKernel::computeWeights (double frac, float* weights) noexcept
{
    // theta = pi frac / 8 lies within +-pi/8, where these Taylor series are
    // exact to double precision.
    const auto theta = pi * frac / 8.0;
    const auto t2 = theta * theta;
    const auto sinTheta =
        theta
        * (1.0
           + t2
                 * (-1.0 / 6.0
                    + t2
                          * (1.0 / 120.0
                             + t2
                                   * (-1.0 / 5040.0
                                      + t2
                                            * (1.0 / 362880.0
                                               + t2
                                                     * (-1.0 / 39916800.0
                                                        + t2 * (1.0 / 6227020800.0)))))));
    const auto cosTheta =
        1.0
        + t2
              * (-0.5
                 + t2
                       * (1.0 / 24.0
                          + t2
                                * (-1.0 / 720.0
                                   + t2
                                         * (1.0 / 40320.0
                                            + t2
                                                  * (-1.0 / 3628800.0
                                                     + t2
                                                           * (1.0 / 479001600.0
                                                              + t2 * (-1.0 / 87178291200.0)))))));

    // Three doublings give sin (pi frac).
    auto s = sinTheta, c = cosTheta;

    for (int k = 0; k < 3; ++k)
    {
        const auto s2 = 2.0 * s * c;
        c = (c - s) * (c + s);
        s = s2;
    }

    const auto sinPiFrac = (float) s;
    const auto cosT = (float) cosTheta, sinT = (float) sinTheta;

    // Single precision from here, in a loop without branches: vector code.
    for (int tap = 0; tap < numTaps; ++tap)
    {
        // The distance in double first: near frac = -+1 a tap sits close to the
        // point, and its sinc needs the small distance to full precision.
        const auto p = (float) (rotation.offsets[tap] + frac);
        // Blended with masks rather than chosen, so the loop has no branches.
        const auto nearCentre = (float) (std::abs (p) <= 0.0001f);
        const auto quotient = rotation.signs[tap] * sinPiFrac / ((float) pi * p + nearCentre);
        const auto sinc = nearCentre + (1.0f - nearCentre) * quotient;
        const auto cosine = rotation.cosines[tap] * cosT - rotation.sines[tap] * sinT;
        const auto window = 0.42f + 0.5f * cosine + 0.08f * (2.0f * cosine * cosine - 1.0f);
        weights[tap] = window * sinc;
    }
}
