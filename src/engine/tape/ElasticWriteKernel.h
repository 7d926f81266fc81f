#pragma once

#include <cmath>

/** The taps with which an elastic write spreads one sample over the tape when
    the tape does not move by whole samples: a sinc kernel under a Blackman
    window, 17 taps wide.

    Tap i (i = -8 .. 8, stored at i + 8) for the distance P = i + frac between a
    tape sample and the point written is
        sinc (P) = sin (pi P) / (pi P), or 1 when |P| <= 0.0001,
        window (P) = 0.42 + 0.5 cos (pi P / 8) + 0.08 cos (2 pi P / 8),
    and the weight is window (P) x sinc (P).

    Evaluating that directly costs 51 trigonometric calls per sample and track;
    here the taps share one angle: sin (pi (i + frac)) = (-1)^i sin (pi frac), and
    the window's cosines rotate fixed tables by pi frac / 8, whose sine and cosine
    come from short series. The taps are single precision, as the tape is. */
class ElasticWriteKernel
{
public:
    static constexpr int halfWidth = 8;
    static constexpr int numTaps = 2 * halfWidth + 1;

    /** Fills weights[0 .. 16] for frac in (-1, 1). Any thread. Inline: the tape
        model compiles it with each instruction set it is built for. */
    static void computeWeights (double frac, float* weights) noexcept;
};

namespace ElasticWriteTables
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

inline const RotationTable rotation;
} // namespace ElasticWriteTables

inline void ElasticWriteKernel::computeWeights (double frac, float* weights) noexcept
{
    // theta = pi frac / 8 lies within +-pi/8, where these Taylor series are
    // exact to double precision.
    const auto theta = ElasticWriteTables::pi * frac / 8.0;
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
        const auto p = (float) (ElasticWriteTables::rotation.offsets[tap] + frac);
        // Blended with masks rather than chosen, so the loop has no branches.
        const auto nearCentre = (float) (std::abs (p) <= 0.0001f);
        const auto quotient = ElasticWriteTables::rotation.signs[tap] * sinPiFrac
                              / ((float) ElasticWriteTables::pi * p + nearCentre);
        const auto sinc = nearCentre + (1.0f - nearCentre) * quotient;
        const auto cosine = ElasticWriteTables::rotation.cosines[tap] * cosT
                            - ElasticWriteTables::rotation.sines[tap] * sinT;
        const auto window = 0.42f + 0.5f * cosine + 0.08f * (2.0f * cosine * cosine - 1.0f);
        weights[tap] = window * sinc;
    }
}
