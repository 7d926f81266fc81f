/*
 * Turns a stereo input into a wet-only stereo reverb. The two channels are folded to mono,
 * high-passed, driven into a tanh, smeared by a long chain of short all-pass stages, and fed to
 * eight delay lines that feed each other through a mixing matrix and a low-pass per line. Two
 * different sets of four lines, each with a peak filter, form the outputs. The memories and
 * positions persist between calls, so a block may be cut anywhere. prepare sizes everything and
 * comes first; until then process writes silence.
 */
#include "devices/SpringReverb.h"
#include "devices/SynthFastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The stage memory is padded to this width in builds without vectors too, so both share one
// layout.
constexpr int lanesPerVector = 4;
constexpr float hadamardScale = 0.35355338f; // 1 / sqrt (8): keeps the mixing lossless

#if TAMBERLO_HAS_FLOAT4
using SynthFastMath::Float4;

// Copying with memcpy asks no vector alignment of p, which callers may place at any float. Four
// floats must be readable there.
inline Float4 loadLanes (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void storeLanes (float* p, Float4 v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}
#endif

/** tanh of every sample, four at a time where the compiler has vectors; the
    same arithmetic either way, so block boundaries change nothing. */
void saturate (float* samples, int numSamples) noexcept
{
    // Both loops share i, so the scalar one finishes what the vectors leave: of 10 samples, 0 to 7
    // go in fours, 8 and 9 singly.
    int i = 0;
#if TAMBERLO_HAS_FLOAT4
    for (; i + 4 <= numSamples; i += 4)
        storeLanes (samples + i, SynthFastMath::tanh (loadLanes (samples + i)));
#endif
    for (; i < numSamples; ++i)
        samples[i] = SynthFastMath::tanh (samples[i]);
}
} // namespace

// JUCE orders these as three input terms, then two feedback terms already divided by the leading
// one. The filter's running state is untouched.
void SpringReverb::Biquad::setCoefficients (const juce::IIRCoefficients& c) noexcept
{
    c0 = c.coefficients[0];
    c1 = c.coefficients[1];
    c2 = c.coefficients[2];
    c3 = c.coefficients[3];
    c4 = c.coefficients[4];
}

// At 8000 Hz the limit is 3920, so a 4600 Hz corner moves down to it.
double SpringReverb::limitToBand (double frequencyHz) const noexcept
{
    // Low device rates would put a fixed corner above Nyquist, where the
    // bilinear designs fall apart.
    return juce::jlimit (1.0, sampleRate * 0.49, frequencyHz);
}

// The assign calls may allocate and process uses the same vectors, so the two must not overlap.
void SpringReverb::prepare (double newSampleRate, int maximumBlockSize)
{
    // Bounding the rate also bounds every length derived below. Zero becomes 1000, while NaN or
    // infinity becomes 44100.
    sampleRate =
        std::isfinite (newSampleRate) ? juce::jlimit (1000.0, 768000.0, newSampleRate) : 44100.0;

    inputHighPass.setCoefficients (
        juce::IIRCoefficients::makeHighPass (sampleRate, limitToBand (340.0), 0.707));
    // A gain factor of 2.818 is about +9 dB. Both channels share the curve but keep separate
    // filter states.
    const auto peak =
        juce::IIRCoefficients::makePeakFilter (sampleRate, limitToBand (4600.0), 1.5, 2.818f);
    outputPeakLeft.setCoefficients (peak);
    outputPeakRight.setCoefficients (peak);

    // Truncated: 44100 Hz gives 6.6, so 6 samples; 1000 Hz gives 0.15, raised to 1 because
    // disperse divides by this length.
    stageLength = std::max (1, (int) (sampleRate * 0.00015));
    // Rounds up to whole vectors, so a stage of 6 samples occupies 8 lanes.
    lanesPerStage = (stageLength + lanesPerVector - 1) / lanesPerVector * lanesPerVector;
    stageMemory.assign ((size_t) (numStages * lanesPerStage), 0.0f);

    int total = 0;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        // At least one sample: a line of length zero would make every run in processChunk zero,
        // and its loop would never end.
        lineLengths[i] = std::max (1, (int) (lineLengthsAt44k[i] * (sampleRate / 44100.0)));
        // The lines lie end to end in one block of memory, each starting where the previous one
        // stops.
        lineOffsets[i] = total;
        total += lineLengths[i];
    }
    lineMemory.assign ((size_t) total, 0.0f);

    setLineCutoff (5000.0);
    lineCutoffValid = false; // the next setParameters sets the damping's cutoff

    capacity = std::max (1, maximumBlockSize);
    dispersed.assign ((size_t) capacity, 0.0f);
    // Room for every whole group a chunk can hold, plus one. With a capacity of 512 and a stage
    // length of 6 that is 86 groups of 8 lanes.
    groupScratch.assign ((size_t) ((capacity / stageLength + 1) * lanesPerStage), 0.0f);

    reset();
}

// Clears the sound but keeps coefficients, feedback and drive, so processing can continue with the
// same settings. processChunk relies on this too, so it must not allocate.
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

// This Q gives a low-pass without a resonant peak. The filter therefore never lifts the loop gain
// above the feedback value. All eight lines share the coefficients; their states are in lineV1 and
// lineV2.
void SpringReverb::setLineCutoff (double cutoffHz) noexcept
{
    lineCoefficients.setCoefficients (juce::IIRCoefficients::makeLowPass (
        sampleRate, limitToBand (cutoffHz), 1.0 / juce::MathConstants<double>::sqrt2));
}

// A NaN leaves its own parameter as it was and does not stop the other from being applied.
void SpringReverb::setParameters (float decay, float newDamping) noexcept
{
    if (! std::isnan (decay))
    {
        decay = juce::jlimit (0.0f, 1.0f, decay);
        // Feedback spans 0.5 to 0.98, below one so the tail dies away. Drive spans 1 to 2.5: a
        // decay of 0.5 gives 0.74 and 1.75.
        feedback = decay * 0.48f + 0.5f;
        drive = decay * 1.5f + 1.0f;
    }

    if (! std::isnan (newDamping))
    {
        newDamping = juce::jlimit (0.0f, 1.0f, newDamping);

        // The filter is redesigned only when the clamped damping changes. The flag forces it once
        // after prepare, where an equal damping would otherwise keep the provisional cutoff.
        if (! lineCutoffValid || newDamping != damping)
        {
            damping = newDamping;
            // More damping means a darker tail: 0 gives 10000 Hz, 0.25 gives 8000 Hz and 1 gives
            // 2000 Hz, before the band limit.
            setLineCutoff (10000.0f - 8000.0f * damping);
            lineCutoffValid = true;
        }
    }
}

// Overwrites the wet buffers. They may be the input buffers themselves, because each chunk reads
// all its input before writing any output.
void SpringReverb::process (const float* left, const float* right, float* wetLeft, float* wetRight,
                            int numSamples) noexcept
{
    if (stageMemory.empty())
    {
        // A negative count is raised to zero, since std::fill needs an end that does not precede
        // its start.
        std::fill (wetLeft, wetLeft + std::max (0, numSamples), 0.0f);
        std::fill (wetRight, wetRight + std::max (0, numSamples), 0.0f);
        return;
    }

    // The scratch buffers hold only capacity samples, so longer blocks are split: 1200 samples at
    // a capacity of 512 run as 512, 512 and 176.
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
        s[i] = inputHighPass.process ((left[i] + right[i]) * 0.5f) * drive;

    saturate (s, numSamples);
    disperse (s, numSamples);

    // Stretches in which no line wraps: the positions are plain offsets there.
    for (int done = 0; done < numSamples;)
    {
        // A line of length 1500 at position 1400 limits the run to 100 samples. Positions stay
        // below their lengths, so a run is at least one sample.
        auto run = numSamples - done;
        for (size_t j = 0; j < (size_t) numLines; ++j)
            run = std::min (run, lineLengths[j] - linePositions[j]);

        runNetwork (s + done, wetLeft + done, wetRight + done, run);
        done += run;

        // A run can end exactly at a line's end but not beyond it, so returning to zero is the
        // whole wrap.
        for (size_t j = 0; j < (size_t) numLines; ++j)
            linePositions[j] = linePositions[j] + run < lineLengths[j] ? linePositions[j] + run : 0;
    }

    // Finite input cannot get here; anything that does must not ring forever.
    float check = inputHighPass.v1 + inputHighPass.v2;
    // One sum tests the whole chunk, as a NaN or infinity cannot be added away. The high-pass
    // state is included because bad input reaches the wet signal only after travelling through a
    // line.
    for (int i = 0; i < numSamples; ++i)
        check += wetLeft[i] + wetRight[i];

    if (! std::isfinite (check))
    {
        reset();
        std::fill (wetLeft, wetLeft + numSamples, 0.0f);
        std::fill (wetRight, wetRight + numSamples, 0.0f);
    }
}

#if TAMBERLO_HAS_FLOAT4
// The caller guarantees that no line wraps within numSamples. Each slot is read before it is
// overwritten, which makes the delay exactly the line's length.
void SpringReverb::runNetwork (const float* excitation, float* wetLeft, float* wetRight,
                               int numSamples) noexcept
{
    std::array<float*, numLines> line;
    for (size_t j = 0; j < (size_t) numLines; ++j)
        line[j] = lineMemory.data() + lineOffsets[j] + linePositions[j];

    // Lines 0-3 in one vector, 4-7 in the other.
    const Float4 alternate{ 1.0f, -1.0f, 1.0f, -1.0f }, pairs{ 1.0f, 1.0f, -1.0f, -1.0f };
    const auto c0 = lineCoefficients.c0, c1 = lineCoefficients.c1, c2 = lineCoefficients.c2,
               c3 = lineCoefficients.c3, c4 = lineCoefficients.c4;
    const auto loopGain = feedback;
    auto v1Low = loadLanes (lineV1.data()), v1High = loadLanes (lineV1.data() + 4);
    auto v2Low = loadLanes (lineV2.data()), v2High = loadLanes (lineV2.data() + 4);

    // Tiny outputs become zero before they enter the state, so a fading tail settles at zero and
    // does not linger in slow denormal numbers.
    const auto lowPass = [&] (Float4 in, Float4& v1, Float4& v2)
    {
        auto out = c0 * in + v1;
        out = SynthFastMath::select (SynthFastMath::absolute (out) > 1.0e-8f, out, Float4{});
        v1 = c1 * in - c3 * out + v2;
        v2 = c2 * in - c4 * out;
        return out;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d0 = line[0][i], d1 = line[1][i], d2 = line[2][i], d3 = line[3][i];
        const auto d4 = line[4][i], d5 = line[5][i], d6 = line[6][i], d7 = line[7][i];
        const Float4 low{ d0, d1, d2, d3 }, high{ d4, d5, d6, d7 };

        // The Hadamard matrix as butterflies: neighbours, pairs, then halves.
        auto aLow = __builtin_shufflevector (low, low, 1, 0, 3, 2) + low * alternate;
        auto aHigh = __builtin_shufflevector (high, high, 1, 0, 3, 2) + high * alternate;
        // For lines holding 1, 2, 3, 4 the first step gives 3, -1, 7, -1 and this one 10, -2, -4,
        // 0.
        const auto bLow = __builtin_shufflevector (aLow, aLow, 2, 3, 0, 1) + aLow * pairs;
        const auto bHigh = __builtin_shufflevector (aHigh, aHigh, 2, 3, 0, 1) + aHigh * pairs;

        const auto outLow = lowPass ((bLow + bHigh) * hadamardScale, v1Low, v2Low);
        const auto outHigh = lowPass ((bLow - bHigh) * hadamardScale, v1High, v2High);

        // Even lines take the excitation in phase, odd lines inverted.
        const auto e = excitation[i] * alternate;
        // The excitation joins after the low-pass and feedback, so the first echo from each line
        // is undamped.
        const auto writeLow = outLow * loopGain + e;
        const auto writeHigh = outHigh * loopGain + e;
        line[0][i] = writeLow[0];
        line[1][i] = writeLow[1];
        line[2][i] = writeLow[2];
        line[3][i] = writeLow[3];
        line[4][i] = writeHigh[0];
        line[5][i] = writeHigh[1];
        line[6][i] = writeHigh[2];
        line[7][i] = writeHigh[3];

        // The outputs take the delayed samples before mixing. No line feeds both sides, which is
        // what makes two different channels from a mono input.
        wetLeft[i] = outputPeakLeft.process ((d3 + d0 + d5 + d7) * 0.5f);
        wetRight[i] = outputPeakRight.process ((d2 + d1 + d4 + d6) * 0.5f);
    }

    // The next run, which may follow within the same chunk, continues from these filter states.
    storeLanes (lineV1.data(), v1Low);
    storeLanes (lineV1.data() + 4, v1High);
    storeLanes (lineV2.data(), v2Low);
    storeLanes (lineV2.data() + 4, v2High);
}
#else
// The same network for compilers without vectors. A change to the mixing, filter or output taps
// belongs in both versions.
void SpringReverb::runNetwork (const float* excitation, float* wetLeft, float* wetRight,
                               int numSamples) noexcept
{
    std::array<float*, numLines> line;
    for (size_t j = 0; j < (size_t) numLines; ++j)
        line[j] = lineMemory.data() + lineOffsets[j] + linePositions[j];

    const auto c0 = lineCoefficients.c0, c1 = lineCoefficients.c1, c2 = lineCoefficients.c2,
               c3 = lineCoefficients.c3, c4 = lineCoefficients.c4;

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, numLines> d;
        for (size_t j = 0; j < (size_t) numLines; ++j)
            d[j] = line[j][i];

        // The Hadamard matrix as butterflies: neighbours, pairs, then halves.
        const auto a0 = d[0] + d[1], a1 = d[0] - d[1], a2 = d[2] + d[3], a3 = d[2] - d[3];
        const auto a4 = d[4] + d[5], a5 = d[4] - d[5], a6 = d[6] + d[7], a7 = d[6] - d[7];
        const auto b0 = a0 + a2, b1 = a1 + a3, b2 = a0 - a2, b3 = a1 - a3;
        const auto b4 = a4 + a6, b5 = a5 + a7, b6 = a4 - a6, b7 = a5 - a7;
        const std::array<float, numLines> mixed{ b0 + b4, b1 + b5, b2 + b6, b3 + b7,
                                                 b0 - b4, b1 - b5, b2 - b6, b3 - b7 };

        for (size_t j = 0; j < (size_t) numLines; ++j)
        {
            const auto in = mixed[j] * hadamardScale;
            // Out must be final, small values zeroed, before the two states are updated from it.
            auto out = c0 * in + lineV1[j];
            out = std::abs (out) > 1.0e-8f ? out : 0.0f;
            lineV1[j] = c1 * in - c3 * out + lineV2[j];
            lineV2[j] = c2 * in - c4 * out;

            // Even lines take the excitation in phase, odd lines inverted.
            line[j][i] = out * feedback + ((j & 1) != 0 ? -excitation[i] : excitation[i]);
        }

        wetLeft[i] = outputPeakLeft.process ((d[3] + d[0] + d[5] + d[7]) * 0.5f);
        wetRight[i] = outputPeakRight.process ((d[2] + d[1] + d[4] + d[6]) * 0.5f);
    }
}
#endif

// Takes one sample through all stages in series. Each is an all-pass, passing all frequencies at
// equal level but delaying them differently. Every stage uses the same position in its own memory,
// so the caller advances it once per sample.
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

// Whole groups must start at position 0, where lane and position coincide. With a stage length of
// 6, position 4 and 21 samples, 2 go singly, 18 as three groups and 1 singly, leaving position 1.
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

#if TAMBERLO_HAS_FLOAT4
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

#if TAMBERLO_HAS_FLOAT4
// A stage's delay equals the group length, so samples within a group never depend on each other,
// only on the same lane of the group before. That is what allows them to be computed together.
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

    // Running all groups through eight stages before the next eight is valid because a stage needs
    // only the output of the one before it and its own memory.
    for (int first = 0; first < numStages; first += stagesPerPass)
    {
        for (int lane = 0; lane < stride; lane += lanesPerVector)
        {
            auto* memory = stageMemory.data() + first * stride + lane;
            Float4 m[stagesPerPass];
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
                    // The next group, one stage length later, meets this value as its delayed
                    // sample.
                    m[k] = t;
                }
                storeLanes (x, s);
            }

            for (int k = 0; k < stagesPerPass; ++k)
                storeLanes (memory + k * stride, m[k]);
        }
    }

    // Only the real samples return; the padding lanes stay behind.
    for (int g = 0; g < numGroups; ++g)
        std::copy (groups + g * stride, groups + g * stride + stageLength,
                   samples + g * stageLength);
}
#else
// disperse calls this only in vector builds, so the body can be empty here.
void SpringReverb::disperseWholeGroups (float*, int) noexcept {}
#endif
