#pragma once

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

    /** Fills weights[0 .. 16] for frac in (-1, 1). Any thread. */
    static void computeWeights (double frac, float* weights) noexcept;
};
