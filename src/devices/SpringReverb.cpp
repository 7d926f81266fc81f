#include "devices/SpringReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int lanesPerVector = 4;
constexpr float hadamardScale = 0.35355338f; // 1 / sqrt (8): keeps the mixing lossless

#if defined(__GNUC__) || defined(__clang__)
#define TAMBERLO_SPRING_VECTORS 1
/** Four floats in one SSE or NEON register. */
using Lanes = float __attribute__ ((vector_size (16)));

inline Lanes loadLanes (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void storeLanes (float* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}
#else
#define TAMBERLO_SPRING_VECTORS 0
#endif
} // namespace

void SpringReverb::Biquad::setCoefficients (const juce::IIRCoefficients& c) noexcept
{
    c0 = c.coefficients[0];
    c1 = c.coefficients[1];
    c2 = c.coefficients[2];
    c3 = c.coefficients[3];
    c4 = c.coefficients[4];
}

double SpringReverb::limitToBand (double frequencyHz) const noexcept
{
    // Low device rates would put a fixed corner above Nyquist, where the
    // bilinear designs fall apart.
    return juce::jlimit (1.0, sampleRate * 0.49, frequencyHz);
}

void SpringReverb::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate =
        std::isfinite (newSampleRate) ? juce::jlimit (1000.0, 768000.0, newSampleRate) : 44100.0;

    inputHighPass.setCoefficients (
        juce::IIRCoefficients::makeHighPass (sampleRate, limitToBand (340.0), 0.707));
    const auto peak =
        juce::IIRCoefficients::makePeakFilter (sampleRate, limitToBand (4600.0), 1.5, 2.818f);
    outputPeakLeft.setCoefficients (peak);
    outputPeakRight.setCoefficients (peak);

    stageLength = std::max (1, (int) (sampleRate * 0.00015));
    lanesPerStage = (stageLength + lanesPerVector - 1) / lanesPerVector * lanesPerVector;
    stageMemory.assign ((size_t) (numStages * lanesPerStage), 0.0f);

    int total = 0;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        lineLengths[i] = std::max (1, (int) (lineLengthsAt44k[i] * (sampleRate / 44100.0)));
        lineOffsets[i] = total;
        total += lineLengths[i];
    }
    lineMemory.assign ((size_t) total, 0.0f);

    setLineCutoff (5000.0);
    lineCutoffValid = false; // the next setParameters sets the damping's cutoff

    capacity = std::max (1, maximumBlockSize);
    dispersed.assign ((size_t) capacity, 0.0f);
    groupScratch.assign ((size_t) ((capacity / stageLength + 1) * lanesPerStage), 0.0f);

    reset();
}

void SpringReverb::reset() noexcept
{
    inputHighPass.reset();
    outputPeakLeft.reset();
    outputPeakRight.reset();
    lineV1.fill (0.0f);
    lineV2.fill (0.0f);
    std::fill (stageMemory.begin(), stageMemory.end(), 0.0f);
    std::fill (lineMemory.begin(), lineMemory.end(), 0.0f);
    linePositions.fill (0);
    dispersionPosition = 0;
}

void SpringReverb::setLineCutoff (double cutoffHz) noexcept
{
    lineCoefficients.setCoefficients (juce::IIRCoefficients::makeLowPass (
        sampleRate, limitToBand (cutoffHz), 1.0 / juce::MathConstants<double>::sqrt2));
}

void SpringReverb::setParameters (float decay, float newDamping) noexcept
{
    if (! std::isnan (decay))
    {
        decay = juce::jlimit (0.0f, 1.0f, decay);
        feedback = decay * 0.48f + 0.5f;
        drive = decay * 1.5f + 1.0f;
    }

    if (! std::isnan (newDamping))
    {
        newDamping = juce::jlimit (0.0f, 1.0f, newDamping);

        if (! lineCutoffValid || newDamping != damping)
        {
            damping = newDamping;
            setLineCutoff (10000.0f - 8000.0f * damping);
            lineCutoffValid = true;
        }
    }
}

void SpringReverb::process (const float* left, const float* right, float* wetLeft, float* wetRight,
                            int numSamples) noexcept
{
    if (stageMemory.empty())
    {
        std::fill (wetLeft, wetLeft + std::max (0, numSamples), 0.0f);
        std::fill (wetRight, wetRight + std::max (0, numSamples), 0.0f);
        return;
    }

    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto n = std::min (capacity, numSamples - start);
        processChunk (left + start, right + start, wetLeft + start, wetRight + start, n);
    }
}

void SpringReverb::processChunk (const float* left, const float* right, float* wetLeft,
                                 float* wetRight, int numSamples) noexcept
{
    auto* s = dispersed.data();

    for (int i = 0; i < numSamples; ++i)
        s[i] = std::tanh (inputHighPass.process ((left[i] + right[i]) * 0.5f) * drive);

    disperse (s, numSamples);

    const auto c0 = lineCoefficients.c0, c1 = lineCoefficients.c1, c2 = lineCoefficients.c2,
               c3 = lineCoefficients.c3, c4 = lineCoefficients.c4;
    const auto loopGain = feedback;
    auto* lines = lineMemory.data();
    auto positions = linePositions;
    auto v1 = lineV1, v2 = lineV2;
    float check = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, numLines> d;
        for (size_t j = 0; j < (size_t) numLines; ++j)
            d[j] = lines[lineOffsets[j] + positions[j]];

        // The Hadamard matrix as three rounds of butterflies (row i, column j
        // negative when i & j has an odd number of bits).
        const auto a0 = d[0] + d[1], a1 = d[0] - d[1], a2 = d[2] + d[3], a3 = d[2] - d[3];
        const auto a4 = d[4] + d[5], a5 = d[4] - d[5], a6 = d[6] + d[7], a7 = d[6] - d[7];
        const auto b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
        const auto b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
        const std::array<float, numLines> mixed{ b0 + b4, b1 + b5, b2 + b6, b3 + b7,
                                                 b0 - b4, b1 - b5, b2 - b6, b3 - b7 };

        const auto excitation = s[i];

        for (size_t j = 0; j < (size_t) numLines; ++j)
        {
            const auto in = mixed[j] * hadamardScale;
            auto out = c0 * in + v1[j];
            out = std::abs (out) > 1.0e-8f ? out : 0.0f;
            v1[j] = c1 * in - c3 * out + v2[j];
            v2[j] = c2 * in - c4 * out;

            // Even lines take the excitation in phase, odd lines inverted.
            lines[lineOffsets[j] + positions[j]] =
                out * loopGain + ((j & 1) != 0 ? -excitation : excitation);
            positions[j] = positions[j] + 1 < lineLengths[j] ? positions[j] + 1 : 0;
        }

        const auto l = outputPeakLeft.process ((d[3] + d[0] + d[5] + d[7]) * 0.5f);
        const auto r = outputPeakRight.process ((d[2] + d[1] + d[4] + d[6]) * 0.5f);
        wetLeft[i] = l;
        wetRight[i] = r;
        check += l + r;
    }

    linePositions = positions;
    lineV1 = v1;
    lineV2 = v2;

    // Finite input cannot get here; anything that does must not ring forever.
    check += inputHighPass.v1 + inputHighPass.v2;
    if (! std::isfinite (check))
    {
        reset();
        std::fill (wetLeft, wetLeft + numSamples, 0.0f);
        std::fill (wetRight, wetRight + numSamples, 0.0f);
    }
}

float SpringReverb::disperseOneSample (float s, int position) noexcept
{
    auto* memory = stageMemory.data() + position;

    for (int k = 0; k < numStages; ++k, memory += lanesPerStage)
    {
        const auto delayed = *memory;
        const auto t = s - allPassCoefficient * delayed;
        *memory = t;
        s = allPassCoefficient * t + delayed;
    }

    return s;
}

void SpringReverb::disperse (float* samples, int numSamples) noexcept
{
    auto position = dispersionPosition;
    int i = 0;

    // Up to the start of the next whole group one sample at a time...
    for (; i < numSamples && position != 0; ++i)
    {
        samples[i] = disperseOneSample (samples[i], position);
        position = position + 1 < stageLength ? position + 1 : 0;
    }

#if TAMBERLO_SPRING_VECTORS
    // ...then whole groups side by side...
    const auto numGroups = (numSamples - i) / stageLength;
    if (numGroups > 0)
    {
        disperseWholeGroups (samples + i, numGroups);
        i += numGroups * stageLength;
    }
#endif

    // ...and what is left of the block one at a time again.
    for (; i < numSamples; ++i)
    {
        samples[i] = disperseOneSample (samples[i], position);
        position = position + 1 < stageLength ? position + 1 : 0;
    }

    dispersionPosition = position;
}

#if TAMBERLO_SPRING_VECTORS
void SpringReverb::disperseWholeGroups (float* samples, int numGroups) noexcept
{
    // Group g's sample p sits in lane p, beside the stage memory it meets.
    // Lanes past the stage length hold zeros, which the all-pass keeps zero.
    auto* groups = groupScratch.data();
    const auto stride = lanesPerStage;

    for (int g = 0; g < numGroups; ++g)
        std::copy (samples + g * stageLength, samples + (g + 1) * stageLength, groups + g * stride);

    // Eight stages per pass over the groups: their memories stay in registers
    // and eight chains in flight keep the adders busy.
    constexpr int stagesPerPass = 8;
    static_assert (numStages % stagesPerPass == 0);
    const auto c = allPassCoefficient;

    for (int first = 0; first < numStages; first += stagesPerPass)
    {
        for (int lane = 0; lane < stride; lane += lanesPerVector)
        {
            auto* memory = stageMemory.data() + first * stride + lane;
            Lanes m[stagesPerPass];
            for (int k = 0; k < stagesPerPass; ++k)
                m[k] = loadLanes (memory + k * stride);

            auto* x = groups + lane;
            for (int g = 0; g < numGroups; ++g, x += stride)
            {
                auto s = loadLanes (x);
                for (int k = 0; k < stagesPerPass; ++k)
                {
                    const auto t = s - c * m[k];
                    s = c * t + m[k];
                    m[k] = t;
                }
                storeLanes (x, s);
            }

            for (int k = 0; k < stagesPerPass; ++k)
                storeLanes (memory + k * stride, m[k]);
        }
    }

    for (int g = 0; g < numGroups; ++g)
        std::copy (groups + g * stride, groups + g * stride + stageLength,
                   samples + g * stageLength);
}
#else
void SpringReverb::disperseWholeGroups (float*, int) noexcept {}
#endif
