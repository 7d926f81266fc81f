/*
 * Checks a spring reverb against a second, plain model of the same signal path. DirectSpring sends
 * the mono sum through a high-pass, a tanh drive and 64 all-passes into eight delay lines that
 * feed back through a matrix, and a peak filter shapes each output. Both get the same test signal,
 * and their largest difference is held to a small fraction of the peak. The remaining tests
 * question SpringReverb alone: its lengths, parameter limits, recovery from overflow and memory
 * use. Each calls prepare before it sets parameters or processes.
 */
#include "devices/SpringReverb.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
/** The spring written out as plainly as possible, one sample at a time: 64
    all-passes each with its own buffer and position, the framework's own
    filters, and the Hadamard matrix as a sum over signs. */
class DirectSpring
{
public:
    DirectSpring (double rate, float decay, float damping)
    {
        highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 340.0, 0.707));
        const auto peak = juce::IIRCoefficients::makePeakFilter (rate, 4600.0, 1.5, 2.818f);
        peakLeft.setCoefficients (peak);
        peakRight.setCoefficients (peak);

        // Truncated, not rounded: 48 kHz gives 7.2 and so 7 samples. The minimum of 1 keeps the
        // position arithmetic valid at very low rates.
        const auto stageLength = std::max (1, (int) (rate * 0.00015));
        stages.assign (64, std::vector<float> ((size_t) stageLength, 0.0f));
        stagePositions.assign (64, 0);

        // Lengths in samples at 44.1 kHz, scaled to the rate and truncated: 347 becomes 377 at 48
        // kHz.
        const int lengths[] = { 347, 461, 593, 739, 887, 1031, 1171, 1321 };
        for (int i = 0; i < 8; ++i)
        {
            lines.emplace_back ((size_t) (int) (lengths[i] * (rate / 44100.0)), 0.0f);
            lineFilters[(size_t) i].setCoefficients (juce::IIRCoefficients::makeLowPass (
                rate, 10000.0f - 8000.0f * damping, 1.0 / std::sqrt (2.0)));
        }
        linePositions.assign (8, 0);

        // Stays between 0.5 and 0.98 for a decay of 0 to 1, below the 1.0 at which the loop would
        // no longer die away.
        feedback = decay * 0.48f + 0.5f;
        drive = decay * 1.5f + 1.0f;
    }

    void process (float left, float right, float& wetLeft, float& wetRight)
    {
        auto s = std::tanh (highPass.processSingleSampleRaw ((left + right) * 0.5f) * drive);

        for (size_t k = 0; k < stages.size(); ++k)
        {
            auto& buffer = stages[k];
            auto& pos = stagePositions[k];
            // The slot is read before it is overwritten, so the delay equals the buffer length.
            // One buffer serves both halves of the all-pass: an impulse of 1 leaves an empty stage
            // as 0.65 at once and returns as 1 - 0.65 * 0.65 = 0.5775 one stage length later.
            const auto d = buffer[(size_t) pos];
            buffer[(size_t) pos] = s - 0.65f * d;
            pos = (pos + 1) % (int) buffer.size();
            s = 0.65f * (s - 0.65f * d) + d;
        }

        // All eight outputs are read before any line is written, because each line's new input
        // depends on all of them.
        float d[8];
        for (size_t j = 0; j < 8; ++j)
            d[j] = lines[j][(size_t) linePositions[j]];

        for (size_t i = 0; i < 8; ++i)
        {
            float sum = 0.0f;
            // The sign is minus when i and j share an odd number of set bits: 3 and 1 share one
            // bit, so minus, while 3 and 3 share two, so plus.
            for (size_t j = 0; j < 8; ++j)
                sum += std::bitset<3> (i & j).count() % 2 == 0 ? d[j] : -d[j];

            // The factor is 1 / sqrt (8), which makes the matrix orthogonal: it spreads energy
            // between the lines without adding any.
            const auto filtered = lineFilters[i].processSingleSampleRaw (sum * 0.35355338f);
            lines[i][(size_t) linePositions[i]] = filtered * feedback + (i % 2 == 0 ? s : -s);
            linePositions[i] = (linePositions[i] + 1) % (int) lines[i].size();
        }

        // The outputs use the values read above, so an input is first heard after the shortest
        // line's delay. Float sums depend on their order in the last bits, and the comparison
        // leaves little room for that.
        wetLeft = peakLeft.processSingleSampleRaw ((d[3] + d[0] + d[5] + d[7]) * 0.5f);
        wetRight = peakRight.processSingleSampleRaw ((d[2] + d[1] + d[4] + d[6]) * 0.5f);
    }

private:
    juce::IIRFilter highPass, peakLeft, peakRight;
    std::array<juce::IIRFilter, 8> lineFilters;
    std::vector<std::vector<float>> stages, lines;
    std::vector<int> stagePositions, linePositions;
    float feedback = 0.0f, drive = 0.0f;
};

/** A noise burst, silence, an impulse and a long tail to listen to. */
std::vector<float> testSignal (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) numSamples, 0.0f);
    for (int i = 0; i < std::min (numSamples, 1500); ++i)
        x[(size_t) i] = random.nextFloat() * 1.6f - 0.8f;
    // The impulse comes 1500 samples after the burst ends, and is left out of signals too short to
    // hold it.
    if (numSamples > 3000)
        x[3000] = 1.0f;
    return x;
}
} // namespace

TEST (SpringReverb, MatchesTheDirectEvaluation)
{
    struct Case
    {
        const char* name;
        double rate;
        float decay, damping;
        int blockSize; // 0: seeded random sizes up to 700
        bool stereo;
    };

    const Case cases[] = {
        { "44.1 kHz, one-sample blocks", 44100.0, 0.5f, 0.5f, 1, true },
        { "48 kHz, blocks of 64", 48000.0, 0.5f, 0.5f, 64, true },
        { "48 kHz, random blocks", 48000.0, 0.7f, 0.2f, 0, true },
        { "longest decay, least damping", 44100.0, 1.0f, 0.0f, 512, true },
        { "shortest decay, most damping", 48000.0, 0.0f, 1.0f, 512, true },
        { "96 kHz (two vectors per stage)", 96000.0, 0.5f, 0.5f, 512, true },
        { "22.05 kHz (three-sample stages)", 22050.0, 0.5f, 0.5f, 100, true },
        { "mono", 44100.0, 0.5f, 0.5f, 256, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto numSamples = (int) (c.rate * 0.4);
        const auto left = testSignal (numSamples, 1);
        const auto right = c.stereo ? testSignal (numSamples, 2) : left;

        SpringReverb spring;
        spring.prepare (c.rate, 700);
        spring.setParameters (c.decay, c.damping);
        DirectSpring direct (c.rate, c.decay, c.damping);

        std::vector<float> wetLeft ((size_t) numSamples), wetRight ((size_t) numSamples);
        juce::Random sizes (7);

        for (int start = 0; start < numSamples;)
        {
            // Sizes run from 1 to 700, the maximum given to prepare. How the signal is cut into
            // blocks must not change the result.
            const auto size = c.blockSize > 0 ? c.blockSize : 1 + sizes.nextInt (700);
            const auto n = std::min (size, numSamples - start);
            spring.process (left.data() + start, right.data() + start, wetLeft.data() + start,
                            wetRight.data() + start, n);
            start += n;
        }

        float worst = 0.0f, peak = 0.0f;
        int worstAt = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            float l = 0.0f, r = 0.0f;
            direct.process (left[(size_t) i], right[(size_t) i], l, r);
            const auto error =
                std::max (std::abs (l - wetLeft[(size_t) i]), std::abs (r - wetRight[(size_t) i]));
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
            if (error > worst)
            {
                worst = error;
                worstAt = i;
            }
        }

        // Makes sure there is real output, as the error limit below is relative to this peak.
        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (worst, 2.0e-6f * peak) << "at sample " << worstAt << ", peak " << peak;
    }
}

TEST (SpringReverb, StagesAndLinesScaleWithTheRate)
{
    struct Case
    {
        const char* name;
        double rate;
        int stageLength, shortestLine, longestLine;
    };

    const Case cases[] = {
        { "44.1 kHz", 44100.0, 6, 347, 1321 },
        { "48 kHz", 48000.0, 7, 377, 1437 },
        { "96 kHz", 96000.0, 14, 755, 2875 },
        { "8 kHz", 8000.0, 1, 62, 239 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpringReverb spring;
        spring.prepare (c.rate, 256);
        EXPECT_EQ (spring.getStageLength(), c.stageLength);
        EXPECT_EQ (spring.getLineLength (0), c.shortestLine);
        EXPECT_EQ (spring.getLineLength (7), c.longestLine);
    }
}

TEST (SpringReverb, DecaySetsFeedbackAndDrive)
{
    struct Case
    {
        const char* name;
        float decay, feedback, drive;
    };

    // A decay outside 0 to 1 is clamped, infinity included, so -3 acts as 0 and 7 as 1.
    const Case cases[] = {
        { "no decay", 0.0f, 0.5f, 1.0f },
        { "half", 0.5f, 0.74f, 1.75f },
        { "full", 1.0f, 0.98f, 2.5f },
        { "below the range", -3.0f, 0.5f, 1.0f },
        { "above the range", 7.0f, 0.98f, 2.5f },
        { "infinite", INFINITY, 0.98f, 2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpringReverb spring;
        spring.prepare (48000.0, 256);
        spring.setParameters (c.decay, 0.5f);
        EXPECT_FLOAT_EQ (spring.getFeedback(), c.feedback);
        EXPECT_FLOAT_EQ (spring.getDrive(), c.drive);
        // NaN has no nearest limit to clamp to; the feedback set before it has to stay.
        spring.setParameters (NAN, NAN);
        EXPECT_FLOAT_EQ (spring.getFeedback(), c.feedback);
    }
}

TEST (SpringReverb, OverflowClearsTheStateAndItRingsAgain)
{
    SpringReverb spring;
    spring.prepare (48000.0, 512);
    spring.setParameters (1.0f, 0.0f);

    // By the formula in DirectSpring, adding two channels of FLT_MAX already gives infinity. The
    // alternating sign puts the signal at half the sample rate, where the high-pass lets it
    // through.
    std::vector<float> in (512, FLT_MAX), left (512), right (512);
    for (size_t i = 1; i < in.size(); i += 2)
        in[i] = -FLT_MAX;
    for (int block = 0; block < 20; ++block)
        spring.process (in.data(), in.data(), left.data(), right.data(), 512);

    // A NaN left in a recursive filter or feedback line would never fade, so finite output from
    // here on shows that the state was cleared.
    std::fill (in.begin(), in.end(), 0.0f);
    in[0] = 1.0f;
    float energy = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        spring.process (in.data(), in.data(), left.data(), right.data(), 512);
        // The impulse belongs to the first block alone; the other 19 hear just the tail.
        in[0] = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
            energy += left[i] * left[i] + right[i] * right[i];
        }
    }

    // Rules out a reverb that stays finite by falling silent.
    EXPECT_GT (energy, 1.0e-3f);
}

TEST (SpringReverb, ProcessAndSettingsDoNotAllocate)
{
    SpringReverb spring;
    spring.prepare (44100.0, 300);
    std::vector<float> in (1000, 0.25f), left (1000), right (1000);

    // Starts counting after prepare and the vectors have taken their memory.
    AllocationGuard guard;
    // The last size is above the 300 given to prepare and must still not allocate. Its decay of
    // 1.3 and damping of 1.2 also lie above the range.
    for (const auto n : { 1, 5, 300, 1000 })
    {
        spring.setParameters (0.3f + 0.001f * (float) n, 0.2f + 0.001f * (float) n);
        spring.process (in.data(), in.data(), left.data(), right.data(), n);
    }
    EXPECT_EQ (guard.count(), 0u);
}
