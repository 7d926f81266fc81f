/*
 * Checks AnalogReverb by rebuilding its expected output outside the class: juce::Reverb stands in
 * for the plate, hall and dream types and SpringReverb for the spring, with pan and mix then
 * applied by hand. Input comes from burst, which repeats for equal arguments, and runInBlocks
 * overwrites that input with the result, so tests that need the dry sound copy it first. The order
 * of setParameters and prepare matters throughout: values set before prepare are in force from the
 * first sample, while values set after it are reached by a glide. Other tests compare two
 * instances sample by sample, or feed silence and bad numbers and watch what the reverb's memory
 * does afterwards.
 */
#include "devices/AnalogReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The loops over types run through this list, so a type missing here is skipped by them. Type
// numbers outside the known ones have cases of their own further down.
constexpr int allTypes[] = { AnalogReverb::spring, AnalogReverb::plate, AnalogReverb::hall,
                             AnalogReverb::dream };

/** Seeded noise in [-0.5, 0.5) for 0.1 s, then silence. */
juce::AudioBuffer<float> burst (int numChannels, int numSamples, double rate, int seed)
{
    // Equal arguments give equal noise, which the tests that call this twice and compare the
    // results depend on. One generator fills the channels in turn, so left and right carry
    // different noise and a swap of the two would show.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A new AudioBuffer's samples are not initialised, and the loop below writes the first 0.1 s
    // alone. At 48000 Hz that is 4800 samples; without the clear the rest would be garbage, not
    // silence. A buffer shorter than 0.1 s is noise to its end.
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < std::min (numSamples, (int) (rate * 0.1)); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

/** Runs the whole buffer through the reverb in blocks of blockSize (0:
    seeded random sizes up to 512), setting the parameters before each. */
void runInBlocks (AnalogReverb& reverb, juce::AudioBuffer<float>& buffer, int blockSize, int type,
                  float decay, float damping, float mix, float pan)
{
    // The seed is fixed and the generator is local, so each call with blockSize 0 produces the
    // same sequence of sizes. Two runs over buffers of equal length are therefore cut at the same
    // places.
    juce::Random sizes (3);
    for (int start = 0; start < buffer.getNumSamples();)
    {
        // The random size lies between 1 and 512: never 0, which would stall the loop, and never
        // above the 512 that the callers using random sizes give to prepare.
        const auto size = blockSize > 0 ? blockSize : 1 + sizes.nextInt (512);
        const auto n = std::min (size, buffer.getNumSamples() - start);
        // This block owns no samples. It points into the caller's buffer from start onwards, so
        // process changes that buffer in place and there is nothing to copy back.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, n);
        // Repeating unchanged values must have no effect on the sound. If it restarted a glide,
        // blocks of one sample would come out unlike a single long block.
        reverb.setParameters (type, decay, damping, mix, pan);
        reverb.process (block);
        start += n;
    }
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
} // namespace

TEST (AnalogReverb, TypeDecayAndDampingSetTheFrameworkReverb)
{
    struct Case
    {
        const char* name;
        int type;
        float decay, damping, roomSize, frameworkDamping;
    };

    // The three rows that end up as the spring fit 0.25 + 0.5 x value for room size and damping
    // alike: decay 0, 0.5 and 1 give 0.25, 0.5 and 0.75. The dream rows reach the ends of the
    // framework's range, where the result has to stop at 1 or 0.
    const Case cases[] = {
        { "spring at the middle", 1, 0.5f, 0.5f, 0.5f, 0.5f },
        { "plate, no decay, full damping", 2, 0.0f, 1.0f, 0.35f, 0.95f },
        { "hall, full decay, no damping", 3, 1.0f, 0.0f, 1.0f, 0.15f },
        { "dream at full decay is clamped", 4, 1.0f, 0.5f, 1.0f, 0.1f },
        { "dream, no damping is clamped", 4, 0.0f, 0.0f, 0.75f, 0.0f },
        { "an unknown type uses the spring's", 9, 0.0f, 1.0f, 0.25f, 0.75f },
        { "type 0 uses the spring's", 0, 1.0f, 0.0f, 0.75f, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new reverb for each row makes sure that an unknown type falls back to the spring by
        // itself, not because an earlier row left the spring chosen.
        AnalogReverb reverb;
        reverb.prepare (48000.0, 256);
        reverb.setParameters (c.type, c.decay, c.damping, 0.5f, 0.0f);
        const auto& p = reverb.getFrameworkParameters();
        EXPECT_FLOAT_EQ (p.roomSize, c.roomSize);
        EXPECT_FLOAT_EQ (p.damping, c.frameworkDamping);
        // These four stay the same in each row although a mix of 0.5 was passed in. The mix is
        // applied outside the framework reverb, so its dry level has to be 0 or the dry sound
        // would be added twice.
        EXPECT_FLOAT_EQ (p.wetLevel, 0.3f);
        EXPECT_FLOAT_EQ (p.dryLevel, 0.0f);
        EXPECT_FLOAT_EQ (p.width, 1.0f);
        EXPECT_FLOAT_EQ (p.freezeMode, 0.0f);
        EXPECT_EQ (reverb.getType(), c.type >= 2 && c.type <= 4 ? c.type : 1);
    }
}

TEST (AnalogReverb, SpringSettingsOnlyChangeWhileSpringIsChosen)
{
    AnalogReverb reverb;
    reverb.prepare (44100.0, 256);
    reverb.setParameters (AnalogReverb::spring, 1.0f, 0.5f, 1.0f, 0.0f);
    // Full decay gives the upper end of both values, and the last step of this test gives the
    // lower end with decay 0.
    EXPECT_FLOAT_EQ (reverb.getSpring().getFeedback(), 0.98f);
    EXPECT_FLOAT_EQ (reverb.getSpring().getDrive(), 2.5f);

    // Decay 0 would pull the feedback down to 0.5 if it reached the spring. Reading 0.98
    // afterwards shows that a call for another type leaves the spring as it was.
    reverb.setParameters (AnalogReverb::hall, 0.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (reverb.getSpring().getFeedback(), 0.98f);

    reverb.setParameters (AnalogReverb::spring, 0.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (reverb.getSpring().getFeedback(), 0.5f);
    EXPECT_FLOAT_EQ (reverb.getSpring().getDrive(), 1.0f);
}

TEST (AnalogReverb, FrameworkTypesAreTheFrameworkReverbPannedAndMixed)
{
    struct Case
    {
        const char* name;
        int type, numChannels;
        float mix, pan;
    };

    const Case cases[] = {
        { "plate, stereo, all wet, centre", AnalogReverb::plate, 2, 1.0f, 0.0f },
        { "hall, stereo, half mix, right", AnalogReverb::hall, 2, 0.5f, 0.6f },
        { "dream, mono, quarter mix", AnalogReverb::dream, 1, 0.25f, -0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rate = 44100.0;
        auto buffer = burst (c.numChannels, 20000, rate, 5);
        // Taken before processing, because runInBlocks overwrites buffer. It serves as the dry
        // signal in the sum below and as the input of the reference reverb.
        auto expected = buffer;

        AnalogReverb reverb;
        reverb.setParameters (c.type, 0.6f, 0.4f, c.mix, c.pan); // before prepare: no glide
        reverb.prepare (rate, 512);
        runInBlocks (reverb, buffer, 512, c.type, 0.6f, 0.4f, c.mix, c.pan);

        juce::Reverb framework;
        // The settings are read back from the reverb under test, so this test speaks for the
        // signal path only. Whether the settings themselves are right is decided by the table in
        // the first test.
        framework.setParameters (reverb.getFrameworkParameters());
        framework.setSampleRate (rate); // starts the smoothed values at their targets
        auto wet = expected;
        if (c.numChannels == 1)
            framework.processMono (wet.getWritePointer (0), wet.getNumSamples());
        else
            framework.processStereo (wet.getWritePointer (0), wet.getWritePointer (1),
                                     wet.getNumSamples());

        // Equal power panning: the squares of the two gains add up to 1. Pan 0 gives an angle of
        // pi/4 and 0.707 on both sides; pan 0.6 gives 0.4 pi, so 0.309 left and 0.951 right. A
        // mono buffer uses the left gain alone, about 0.853 at pan -0.3.
        const auto angle = (c.pan + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        const float gains[] = { std::cos (angle), std::sin (angle) };
        float worst = 0.0f;
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Pan acts on the wet part only. The dry part keeps its level on both sides
                // wherever the pan stands.
                const auto want = c.mix * wet.getSample (ch, i) * gains[ch]
                                  + (1.0f - c.mix) * expected.getSample (ch, i);
                worst = std::max (worst, std::abs (want - buffer.getSample (ch, i)));
            }

        // Without this a silent reference would let a silent reverb pass.
        EXPECT_GT (peakOf (wet, 0), 0.01f);
        EXPECT_LT (worst, 1.0e-6f);
    }
}

TEST (AnalogReverb, SpringIsTheKernelPannedAndMixed)
{
    const auto rate = 48000.0;
    auto buffer = burst (2, 24000, rate, 9);
    // The kernel further down needs the untouched input after buffer has been overwritten, and so
    // does the dry part of the sum.
    const auto input = buffer;

    AnalogReverb reverb;
    reverb.setParameters (AnalogReverb::spring, 0.8f, 0.3f, 0.4f, 0.3f);
    reverb.prepare (rate, 256);
    runInBlocks (reverb, buffer, 256, AnalogReverb::spring, 0.8f, 0.3f, 0.4f, 0.3f);

    SpringReverb spring;
    // The kernel runs once over the full 24000 samples while the reverb works in blocks of 256, so
    // a match also needs the spring's memory to carry across block borders.
    spring.prepare (rate, 24000);
    spring.setParameters (0.8f, 0.3f);
    std::vector<float> left (24000), right (24000);
    spring.process (input.getReadPointer (0), input.getReadPointer (1), left.data(), right.data(),
                    24000);

    // Pan 0.3 written out as 0.3 + 1. The angle is 58.5 degrees, with gains of about 0.522 left
    // and 0.853 right; times the mix of 0.4 the wet sound enters at about 0.209 and 0.341.
    const auto angle = 1.3f * juce::MathConstants<float>::pi / 4.0f;
    float worst = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        const auto wantLeft =
            left[(size_t) i] * 0.4f * std::cos (angle) + 0.6f * input.getSample (0, i);
        const auto wantRight =
            right[(size_t) i] * 0.4f * std::sin (angle) + 0.6f * input.getSample (1, i);
        worst = std::max ({ worst, std::abs (wantLeft - buffer.getSample (0, i)),
                            std::abs (wantRight - buffer.getSample (1, i)) });
    }
    EXPECT_LT (worst, 1.0e-6f);
}

TEST (AnalogReverb, MixGlidesOverFiftyMilliseconds)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        AnalogReverb reverb;
        // Mix 0 set before prepare is where the glide starts. The same call with mix 1 after
        // prepare, further down, sets it moving.
        reverb.setParameters (AnalogReverb::plate, 0.5f, 0.5f, 0.0f, 0.0f);
        reverb.prepare (rate, 2048);

        // The plate's combs are silent for their first 1116 samples, so the
        // output is the dry part alone: 1 - m for a constant 1.
        juce::AudioBuffer<float> buffer (2, 1100);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 1100);
        reverb.setParameters (AnalogReverb::plate, 0.5f, 0.5f, 1.0f, 0.0f);
        reverb.process (buffer);

        // The glide takes a whole number of samples: 2205 at 44100 Hz and 2400 at 48000 Hz. Both
        // are longer than the 1100 samples looked at, so each probe falls inside the ramp.
        const auto steps = std::floor (rate * 0.05);
        for (const auto i : { 0, 1, 500, 1099 })
        {
            SCOPED_TRACE (i);
            // The mix moves before a sample is used, hence i + 1. At 48000 Hz sample 0 is already
            // 1 - 1/2400, about 0.99958, and sample 1099 is 1 - 1100/2400, about 0.5417.
            EXPECT_NEAR (buffer.getSample (0, i), 1.0 - (i + 1) / steps, 1.0e-5);
            EXPECT_NEAR (buffer.getSample (1, i), 1.0 - (i + 1) / steps, 1.0e-5);
        }
    }
}

TEST (AnalogReverb, FullPanSendsTheWetSignalToOneSide)
{
    for (const auto type : allTypes)
    {
        for (const auto pan : { -1.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (type) + " at pan " + juce::String (pan));
            AnalogReverb reverb;
            // Mix 1 from the first sample keeps the dry sound out. Pan does not move the dry part,
            // so a remainder of it would be heard on the side that should be silent.
            reverb.setParameters (type, 0.5f, 0.5f, 1.0f, pan);
            reverb.prepare (44100.0, 512);
            auto buffer = burst (2, 12000, 44100.0, 4);
            runInBlocks (reverb, buffer, 512, type, 0.5f, 0.5f, 1.0f, pan);

            // cos (pi / 2) in floats is 4e-8, not 0.
            const auto silent = pan < 0.0f ? 1 : 0;
            // The limit is relative to the loud side, so it holds for each type whatever its
            // level. The float remainder of 4e-8 lies well below it.
            EXPECT_LT (peakOf (buffer, silent), 1.0e-6f * peakOf (buffer, 1 - silent));
            EXPECT_GT (peakOf (buffer, 1 - silent), 0.01f);
        }
    }
}

TEST (AnalogReverb, MonoSpringWritesTheLeftWetSignal)
{
    auto mono = burst (1, 20000, 48000.0, 6);
    juce::AudioBuffer<float> stereo (2, 20000);
    // Both stereo channels get the mono signal, so the spring is driven alike in the two runs and
    // the left outputs can be compared bit for bit.
    stereo.copyFrom (0, 0, mono, 0, 0, 20000);
    stereo.copyFrom (1, 0, mono, 0, 0, 20000);

    // Two instances are needed because a reverb keeps its tail: a second run through the same one
    // would start with the first run's sound still in it.
    AnalogReverb a, b;
    for (auto* r : { &a, &b })
    {
        r->setParameters (AnalogReverb::spring, 0.7f, 0.5f, 0.7f, 0.2f);
        r->prepare (48000.0, 256);
    }
    runInBlocks (a, mono, 256, AnalogReverb::spring, 0.7f, 0.5f, 0.7f, 0.2f);
    runInBlocks (b, stereo, 256, AnalogReverb::spring, 0.7f, 0.5f, 0.7f, 0.2f);

    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << "at sample " << i;
}

TEST (AnalogReverb, BlockSizeDoesNotChangeTheOutput)
{
    for (const auto type : allTypes)
    {
        SCOPED_TRACE (type);
        auto reference = burst (2, 30000, 48000.0, 8);
        auto input = reference;
        AnalogReverb whole;
        // Prepared for the whole length, since it gets everything in one block. The parameters
        // arrive after prepare here, so glides are running and must also come out the same for
        // each block size.
        whole.prepare (48000.0, 30000);
        runInBlocks (whole, reference, 30000, type, 0.6f, 0.3f, 0.8f, -0.2f);

        for (const auto blockSize : { 1, 64, 0 })
        {
            SCOPED_TRACE (blockSize);
            auto buffer = input;
            AnalogReverb reverb;
            reverb.prepare (48000.0, 512);
            runInBlocks (reverb, buffer, blockSize, type, 0.6f, 0.3f, 0.8f, -0.2f);

            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 30000; ++i)
                    worst = std::max (
                        worst, std::abs (buffer.getSample (ch, i) - reference.getSample (ch, i)));
            // Exact equality, not a tolerance: smoothing and memory have to advance by the sample.
            // Anything worked out once per block would differ between sizes of 1, 64 and 30000.
            EXPECT_EQ (worst, 0.0f);
        }
    }
}

TEST (AnalogReverb, SilenceIntoAnEmptyReverbChangesNothingThatFollows)
{
    // An empty reverb given silence skips its delay lines; whatever comes
    // after must sound as it would from a freshly prepared reverb.
    for (const auto type : { AnalogReverb::plate, AnalogReverb::hall, AnalogReverb::dream })
    {
        for (const auto blockSize : { 1, 64, 0 })
        {
            SCOPED_TRACE (type);
            SCOPED_TRACE (blockSize);
            constexpr int silence = 12000, sound = 20000;

            auto fresh = burst (2, sound, 48000.0, 4);
            AnalogReverb reference;
            reference.setParameters (type, 0.6f, 0.3f, 0.8f, -0.2f);
            reference.prepare (48000.0, 512);
            runInBlocks (reference, fresh, blockSize, type, 0.6f, 0.3f, 0.8f, -0.2f);

            // The same seed and length as fresh, so the two runs get identical sound and differ
            // only in the silence put before one of them.
            auto waited = burst (2, sound, 48000.0, 4);
            juce::AudioBuffer<float> quiet (2, silence);
            quiet.clear();
            AnalogReverb reverb;
            reverb.setParameters (type, 0.6f, 0.3f, 0.8f, -0.2f);
            reverb.prepare (48000.0, 512);
            // A separate call for the silence means the call for the sound starts its random sizes
            // afresh, so the sound is cut into the same blocks as in the reference run.
            runInBlocks (reverb, quiet, blockSize, type, 0.6f, 0.3f, 0.8f, -0.2f);
            // Peaks are never negative, so the sum is 0 only if both channels stayed silent.
            EXPECT_EQ (peakOf (quiet, 0) + peakOf (quiet, 1), 0.0f);
            runInBlocks (reverb, waited, blockSize, type, 0.6f, 0.3f, 0.8f, -0.2f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < sound; ++i)
                    ASSERT_EQ (waited.getSample (ch, i), fresh.getSample (ch, i)) << ch << " " << i;
        }
    }
}

TEST (AnalogReverb, SettingsChangedWhileIdleGlideAsTheyWouldWhileRunning)
{
    // The first settings after preparation glide inside the framework reverb
    // (from its own default levels). Silence in a block of its own must move
    // the glide on just as silence at the head of a block that carries sound.
    constexpr int silence = 300, sound = 20000;
    auto joined = burst (2, silence + sound, 48000.0, 6);
    joined.clear (0, silence);
    joined.clear (1, silence);
    // The noise made here is replaced at once by the loop below; the call only sets the size.
    // After it, tail equals joined from sample 300 on.
    auto tail = burst (2, sound, 48000.0, 6);
    for (int ch = 0; ch < 2; ++ch)
        tail.copyFrom (ch, 0, joined, ch, silence, sound);

    AnalogReverb apart, together;
    for (auto* r : { &apart, &together })
    {
        // Prepare comes first on purpose, unlike in the test above: the settings must still be
        // gliding when the silence arrives, or there would be nothing to compare.
        r->prepare (48000.0, 512);
        r->setParameters (AnalogReverb::hall, 0.9f, 0.3f, 1.0f, 0.0f);
    }

    juce::AudioBuffer<float> quiet (2, silence);
    quiet.clear();
    apart.process (quiet);
    // From here the two runs are cut at different places. Counted in joined's samples, this one
    // has borders at 300, 812 and 1324, the other at 512, 1024 and 1536, so the match must not
    // depend on where blocks begin.
    runInBlocks (apart, tail, 512, AnalogReverb::hall, 0.9f, 0.3f, 1.0f, 0.0f);
    runInBlocks (together, joined, 512, AnalogReverb::hall, 0.9f, 0.3f, 1.0f, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sound; ++i)
            ASSERT_EQ (tail.getSample (ch, i), joined.getSample (ch, silence + i))
                << ch << " " << i;
}

TEST (AnalogReverb, TailDiesAwayWithoutDenormals)
{
    // The spring's memories all reach 0; the framework reverb's rounding
    // leaves a limit cycle near -120 dB of its own.
    for (const auto type : allTypes)
    {
        SCOPED_TRACE (type);
        AnalogReverb reverb;
        reverb.prepare (44100.0, 4096);
        auto buffer = burst (2, 4096, 44100.0, 2);
        reverb.setParameters (type, 0.5f, 0.5f, 1.0f, 0.0f);
        reverb.process (buffer);

        // 1e-5 is -100 dB, which leaves room above the framework's leftover near -120 dB. The
        // spring has to reach exactly 0.
        const auto floor = type == AnalogReverb::spring ? 0.0f : 1.0e-5f;
        auto peak = 1.0f;
        // 700 blocks of 4096 samples at 44100 Hz last about 65 s. The loop ends early once the
        // tail is under the floor; if the blocks run out first, the check after the loop fails.
        for (int block = 0; block < 700 && peak > floor; ++block) // about a minute
        {
            // Process leaves its output in this buffer, so without the clear the tail would be fed
            // back in as new input.
            buffer.clear();
            reverb.setParameters (type, 0.5f, 0.5f, 1.0f, 0.0f);
            reverb.process (buffer);
            peak = std::max (peakOf (buffer, 0), peakOf (buffer, 1));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_NE (std::fpclassify (buffer.getSample (ch, i)), FP_SUBNORMAL);
        }
        EXPECT_LE (peak, floor);
    }
}

TEST (AnalogReverb, BadValuesGiveFiniteOutput)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        int type;
        float decay, damping, mix, pan;
    };

    // The first four rows put bad numbers in each of the four settings along with a valid type.
    // The last two keep the settings valid, so only the type number is tested.
    const Case cases[] = {
        { "NaN everywhere", 1, nan, nan, nan, nan },
        { "infinities", 2, inf, -inf, inf, -inf },
        { "huge", 3, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f },
        { "negative huge", 4, -1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f },
        { "type below", -5, 1.0f, 0.0f, 1.0f, 0.0f },
        { "type above", std::numeric_limits<int>::max(), 1.0f, 0.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AnalogReverb reverb;
        reverb.prepare (44100.0, 512);
        auto buffer = burst (2, 22050, 44100.0, 1);
        runInBlocks (reverb, buffer, 512, c.type, c.decay, c.damping, c.mix, c.pan);

        // A comparison with NaN is false, so this single limit catches NaN and infinity as well as
        // an output that runs away.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_LT (std::abs (buffer.getSample (ch, i)), 10.0f) << "at sample " << i;
    }
}

TEST (AnalogReverb, NonFiniteInputDoesNotPoisonTheState)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (const auto type : allTypes)
    {
        SCOPED_TRACE (type);
        AnalogReverb reverb;
        reverb.setParameters (type, 0.5f, 0.5f, 1.0f, 0.0f);
        reverb.prepare (44100.0, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        // No sample of this block is finite. The patterns of 2 and 3 shift against each other: at
        // sample 0 NaN meets -inf, and at sample 3 +inf meets -inf, whose sum is again NaN.
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : inf);
            buffer.setSample (1, i, i % 3 == 0 ? -inf : std::numeric_limits<float>::quiet_NaN());
        }
        reverb.process (buffer);

        float energy = 0.0f;
        for (int block = 0; block < 100; ++block)
        {
            buffer.clear();
            // Block 0 is silence straight after the bad input. The impulse comes one block later,
            // to find out whether the reverb still answers to sound.
            if (block == 1)
                buffer.setSample (0, 0, 1.0f);
            reverb.setParameters (type, 0.5f, 0.5f, 1.0f, 0.0f);
            reverb.process (buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const auto y = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 1.0e7f);
                    // Counting starts after the impulse's own block, so only the tail is measured.
                    // The lower limit below fails a reverb that has gone mute, the upper one a
                    // tail still swollen by the bad block.
                    if (block > 1)
                        energy += y * y;
                }
        }
        EXPECT_GT (energy, 1.0e-5f);
        EXPECT_LT (energy, 100.0f);
    }
}

TEST (AnalogReverb, LeavesChannelsPastTheSecondAlone)
{
    for (const auto type : allTypes)
    {
        SCOPED_TRACE (type);
        AnalogReverb reverb;
        reverb.prepare (44100.0, 256);
        auto buffer = burst (3, 256, 44100.0, 3);
        // A copy of the whole buffer, although only its third channel is compared.
        const auto third = buffer;
        reverb.setParameters (type, 0.5f, 0.5f, 0.5f, 0.0f);
        reverb.process (buffer);

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (2, i), third.getSample (2, i));
    }
}

TEST (AnalogReverb, UnpreparedOrBadRatePassesAudioThrough)
{
    // The first value is a marker: for -1.0 prepare is never called, which gives the unprepared
    // case. A truly negative rate is tested by -1e9.
    for (const auto rate : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), -1.0e9 })
    {
        AnalogReverb reverb;
        if (rate != -1.0)
            reverb.prepare (rate, 256);
        auto buffer = burst (2, 256, 44100.0, 3);
        const auto input = buffer;
        // At mix 1 a working reverb would replace the input with its wet sound, so finding the
        // input intact shows that neither the spring nor the mix was applied.
        reverb.setParameters (AnalogReverb::spring, 0.5f, 0.5f, 1.0f, 0.0f);
        reverb.process (buffer);

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
    }
}
