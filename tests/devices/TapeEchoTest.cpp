/*
 * Feeds impulses, ramps and noise through the echo and compares the output with values worked out
 * by hand or by a small model of the tape. Each test fills a Settings, normally applies it before
 * prepare so the delay starts in place, and then processes the buffer in blocks, in place, with
 * the same settings sent again before each block. Echoes are looked for at the sample where delay
 * time and rate put them, and their height is the tanh of the driven input. Other tests compare
 * two runs sample for sample to show that block size, idle stretches and extra channels do not
 * alter the result.
 */
#include "devices/TapeEcho.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace TapeEchoTests
{

namespace
{
// The defaults isolate the echo: fully wet, no repeats, centred, clean tape, no extra drive. One
// test fills this struct by position, so reordering the fields would change the meaning of its
// rows.
struct Settings
{
    float timeMs = 300.0f, feedback = 0.0f;
    int age = TapeEcho::clean;
    float mix = 1.0f, pan = 0.0f;
    bool sync = false;
    double tempo = 120.0;
    float drive = 1.0f;
};

void apply (TapeEcho& echo, const Settings& s)
{
    echo.setParameters (s.timeMs, s.feedback, s.age, s.mix, s.pan, s.sync, s.tempo, s.drive);
}

/** An echo with its settings in place before prepare, so that the delay time
    starts where it is going instead of gliding there. */
void prepareWith (TapeEcho& echo, const Settings& s, double rate, int blockSize = 512)
{
    apply (echo, s);
    echo.prepare (rate, blockSize);
}

/** Runs the whole buffer through in blocks of blockSize (0: seeded random
    sizes up to 512), setting the parameters before each block. */
void runInBlocks (TapeEcho& echo, juce::AudioBuffer<float>& buffer, const Settings& s,
                  int blockSize)
{
    // The fixed seed restarts with each call, so two calls with block size 0 on buffers of equal
    // length get the same run of block sizes.
    juce::Random sizes (11);
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const auto size = blockSize > 0 ? blockSize : 1 + sizes.nextInt (512);
        // The last block is cut to what is left, so the buffer length need not be a multiple of
        // the block size.
        const auto n = std::min (size, buffer.getNumSamples() - start);
        // This refers to the caller's samples without copying them, so the echo's output replaces
        // the input in the buffer.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, n);
        apply (echo, s);
        echo.process (block);
        start += n;
    }
}

juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int at, float height)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, at, height);
    return buffer;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed, float level)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Channels are filled one after the other from a single generator, so each carries different
    // noise.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    return buffer;
}

/** The sample index of the largest magnitude in channel 0. */
int loudestSample (const juce::AudioBuffer<float>& buffer)
{
    const auto* x = buffer.getReadPointer (0);
    // Of several equal peaks the earliest wins.
    return (int) (std::max_element (x, x + buffer.getNumSamples(),
                                    [] (float a, float b) { return std::abs (a) < std::abs (b); })
                  - x);
}
} // namespace

TEST (TapeEcho, EchoArrivesAfterTheDelayTime)
{
    struct Case
    {
        const char* name;
        double rate;
        float timeMs;
        int expectedSample;
    };

    // The expected sample is the time in seconds times the rate: 0.3 * 44100 is 13230, and 0.125 *
    // 48000 is 6000.
    const Case cases[] = {
        { "300 ms at 44.1 kHz", 44100.0, 300.0f, 13230 },
        { "125 ms at 48 kHz", 48000.0, 125.0f, 6000 },
        { "1 s at 48 kHz", 48000.0, 1000.0f, 48000 },
        { "the 3 s maximum", 44100.0, 3000.0f, 132300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings s;
        s.timeMs = c.timeMs;
        TapeEcho echo;
        prepareWith (echo, s, c.rate);
        auto buffer = impulse (2, c.expectedSample + 1000, 0, 0.5f);
        runInBlocks (echo, buffer, s, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The tape saturates what is recorded, so an impulse of 0.5 comes back as tanh(0.5),
            // about 0.462. The next check finds nothing louder in the buffer, so the echo is not
            // doubled elsewhere.
            EXPECT_NEAR (buffer.getSample (ch, c.expectedSample), std::tanh (0.5f), 1.0e-5f);
            EXPECT_NEAR (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), std::tanh (0.5f),
                         1.0e-5f);
            EXPECT_LT (std::abs (buffer.getSample (ch, 0)), 1.0e-6f); // all wet
        }
    }
}

TEST (TapeEcho, TimeChangesGlideOverFiftyMilliseconds)
{
    // A slow ramp in: the echo of a straight line shows where the head reads.
    const auto rate = 48000.0;
    // So small that the ramp ends at 0.0024, where tanh is almost a straight line. An output value
    // then tells which input sample the head was reading.
    constexpr float step = 1.0e-7f;
    Settings s;
    s.timeMs = 100.0f;
    TapeEcho echo;
    prepareWith (echo, s, rate);

    juce::AudioBuffer<float> buffer (1, 24000);
    for (int i = 0; i < 24000; ++i)
        buffer.setSample (0, i, (float) i * step);
    // Two views of one buffer, split at the sample where the delay time changes.
    juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 1, 0, 12000);
    juce::AudioBuffer<float> second (buffer.getArrayOfWritePointers(), 1, 12000, 12000);
    echo.process (first);
    s.timeMs = 200.0f;
    apply (echo, s);
    echo.process (second);

    const auto taped = [] (double n) { return std::tanh ((double) (float) n * step); };
    // Fifty milliseconds are 2400 samples at 48 kHz. The picks cover the start and middle of the
    // glide, the samples around its end, and the settled delay long after.
    for (const auto i : { 0, 1, 1000, 1500, 2398, 2399, 2400, 11999 })
    {
        SCOPED_TRACE (i);
        // The glide has already taken one step at its first sample, hence i + 1. Each step adds 2
        // samples of delay while time moves on by 1, so the head runs backwards: it reads 7198 at
        // i = 0, 7197 at i = 1 and 4799 at i = 2399.
        const auto timeMs = 100.0 + 100.0 * std::min (1.0, (i + 1) / 2400.0);
        const auto position = 12000 + i - timeMs / 1000.0 * rate;
        // A position between two samples is read by linear interpolation, so the expected value
        // blends the two neighbours.
        const auto index = std::floor (position);
        const auto expected =
            taped (index) + (position - index) * (taped (index + 1) - taped (index));
        // The framework's glide adds float steps, which drift by up to half a sample.
        EXPECT_NEAR (buffer.getSample (0, 12000 + i), expected, 0.5 * step);
    }
}

TEST (TapeEcho, SyncPicksANoteLengthWithTheTimeControl)
{
    struct Case
    {
        const char* name;
        double tempo;
        float timeMs, expectedMs;
    };

    // When synced, turning the time up shortens the note, from two beats at 50 ms to a quarter
    // beat at 1000 ms. At 90 BPM a beat is 666.7 ms and 300 selects a beat and a half, so 1000 ms.
    // At 30 BPM two beats would be 4000 ms and are cut to 3000. An infinite tempo makes the beat 0
    // ms long, while a zero, negative or NaN tempo leaves the time control in plain milliseconds.
    const Case cases[] = {
        { "top of the travel: a quarter beat", 120.0, 1000.0f, 125.0f },
        { "bottom of the travel: two beats", 120.0, 50.0f, 1000.0f },
        { "two beats at 30 BPM are cut to 3 s", 30.0, 50.0f, 3000.0f },
        { "the middle: one beat", 120.0, 525.0f, 500.0f },
        { "a dotted beat", 90.0, 300.0f, 1000.0f },
        { "three quarters", 100.0, 600.0f, 450.0f },
        { "an eighth", 60.0, 800.0f, 500.0f },
        { "below the travel", 120.0, 0.0f, 1000.0f },
        { "no tempo: unsynced", 0.0, 300.0f, 300.0f },
        { "negative tempo: unsynced", -20.0, 300.0f, 300.0f },
        { "NaN tempo: unsynced", std::numeric_limits<double>::quiet_NaN(), 300.0f, 300.0f },
        { "infinite tempo: no delay", std::numeric_limits<double>::infinity(), 300.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeEcho echo;
        echo.prepare (48000.0, 256);
        echo.setParameters (c.timeMs, 0.4f, TapeEcho::worn, 0.5f, 0.0f, true, c.tempo, 1.0f);
        // No block has been processed yet, so the target has to follow setParameters at once,
        // without waiting for the glide.
        EXPECT_NEAR (echo.getTargetTimeMs(), c.expectedMs, 1.0e-3f);
    }

    // The same sync, now heard: a quarter beat at the default 120 BPM is 125 ms, which is 6000
    // samples at 48 kHz.
    Settings s;
    s.sync = true;
    s.timeMs = 1000.0f;
    TapeEcho echo;
    prepareWith (echo, s, 48000.0);
    auto buffer = impulse (2, 8000, 0, 0.5f);
    runInBlocks (echo, buffer, s, 256);
    EXPECT_EQ (loudestSample (buffer), 6000);
}

TEST (TapeEcho, MixSetsTheWetAndDryFactors)
{
    struct Case
    {
        const char* name;
        float mix, wet, dry;
    };

    // Both parts are at full level in the middle. Below it the wet part is twice the mix, so 0.25
    // gives 0.5; above it the dry part is twice what remains, so 0.75 gives 0.5.
    const Case cases[] = {
        { "dry only", 0.0f, 0.0f, 1.0f }, { "quarter", 0.25f, 0.5f, 1.0f },
        { "half", 0.5f, 1.0f, 1.0f },     { "three quarters", 0.75f, 1.0f, 0.5f },
        { "wet only", 1.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings s;
        s.mix = c.mix;
        s.drive = 2.0f; // the dry part carries the drive too
        TapeEcho echo;
        prepareWith (echo, s, 48000.0);
        auto buffer = impulse (2, 16000, 0, 0.1f);
        runInBlocks (echo, buffer, s, 512);

        // At sample 0 no echo has arrived, so this is the dry part alone: 0.1 times the drive of
        // 2, without saturation. At 14400, which is 300 ms, the input is silent and the wet part
        // stands alone, saturated to tanh(0.2).
        EXPECT_NEAR (buffer.getSample (0, 0), 0.2f * c.dry, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (0, 14400), std::tanh (0.2f) * c.wet, 1.0e-5f);
    }
}

TEST (TapeEcho, RepeatsPassThroughTheSaturatedLoop)
{
    for (const auto feedback : { 0.5f, 1.0f })
    {
        SCOPED_TRACE (feedback);
        Settings s;
        s.timeMs = 100.0f;
        s.feedback = feedback;
        TapeEcho echo;
        prepareWith (echo, s, 44100.0);
        // A repeat falls on each multiple of 4410 samples, 100 ms at 44.1 kHz, and the buffer ends
        // just after the sixth.
        auto buffer = impulse (1, 4410 * 6 + 10, 0, 0.8f);
        runInBlocks (echo, buffer, s, 100);

        // Each pass multiplies by the feedback and saturates again. From 0.8 the first echo is
        // about 0.664; the second is about 0.320 at feedback 0.5 and about 0.581 at 1.0. Even full
        // feedback fades, because tanh lowers the value on each pass.
        auto expected = std::tanh (0.8f);
        for (int k = 1; k <= 6; ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_NEAR (buffer.getSample (0, 4410 * k), expected, 1.0e-5f);
            expected = std::tanh (expected * feedback);
        }
    }
}

TEST (TapeEcho, FeedbackAboveOneStaysBounded)
{
    Settings s;
    s.feedback = 1.2f;
    s.timeMs = 60.0f;
    s.drive = 16.0f;
    s.age = TapeEcho::old;
    TapeEcho echo;
    prepareWith (echo, s, 44100.0);

    auto buffer = noise (2, 44100 * 4, 3, 1.0f);
    // One second of noise charges the loop, then three seconds of silence leave it to its own
    // feedback.
    for (int i = 44100; i < buffer.getNumSamples(); ++i) // then silence: it keeps ringing
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.0f);
    runInBlocks (echo, buffer, s, 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The output is fully wet, so it cannot exceed the limit of tanh. The last 100 ms must
        // still be loud, which shows that the feedback of 1.2 outweighs the losses of old tape and
        // that the bound is not met by the echo dying out.
        EXPECT_LE (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 1.0f);
        EXPECT_GT (buffer.getMagnitude (ch, buffer.getNumSamples() - 4410, 4410), 0.1f);
    }
}

TEST (TapeEcho, PanBalancesTheWetSignal)
{
    struct Case
    {
        const char* name;
        float pan, left, right;
    };

    // Panning lowers the opposite side and leaves the near side at full level: 0.25 to the right
    // takes the left to 0.75. Values beyond the ends count as the ends.
    const Case cases[] = {
        { "left", -1.0f, 1.0f, 0.0f },  { "half left", -0.5f, 1.0f, 0.5f },
        { "centre", 0.0f, 1.0f, 1.0f }, { "quarter right", 0.25f, 0.75f, 1.0f },
        { "right", 1.0f, 0.0f, 1.0f },  { "beyond right", 5.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings s;
        s.pan = c.pan;
        TapeEcho echo;
        prepareWith (echo, s, 48000.0);
        auto buffer = impulse (2, 15000, 0, 0.5f);
        runInBlocks (echo, buffer, s, 512);
        EXPECT_NEAR (buffer.getSample (0, 14400), std::tanh (0.5f) * c.left, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 14400), std::tanh (0.5f) * c.right, 1.0e-5f);
    }
}

TEST (TapeEcho, AgedTapeSoftensAndWobblesTheEcho)
{
    struct Case
    {
        const char* name;
        int age;
        double impulseSeconds;
        // The k of a one-pole low-pass y += k * (x - y), so a smaller value means a duller echo.
        float toneCoefficient;
    };

    // Impulses placed near the peaks of the slow wow, where it moves the echo
    // by tens of samples.
    const Case cases[] = {
        { "worn", TapeEcho::worn, 0.05, 0.4f },
        { "old", TapeEcho::old, 0.0125, 0.2f },
        { "old, later", TapeEcho::old, 2.5, 0.2f },
    };

    const auto rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Settings s;
        s.age = c.age;
        s.timeMs = 200.0f;
        TapeEcho echo;
        prepareWith (echo, s, rate);

        const auto at = (int) (c.impulseSeconds * rate);
        auto buffer = impulse (1, at + 12000, at, 0.5f);
        runInBlocks (echo, buffer, s, 256);

        // Where the read head meets the impulse: n - D(n) = at, with the wow
        // of the clock at sample n.
        const auto wowMs = [&] (double n)
        {
            const auto r = n / rate * 2.0 * 3.1415;
            return c.age == TapeEcho::worn ? 0.4 * std::sin (0.7 * r) + 0.2 * std::sin (1.2 * r)
                                           : 1.2 * std::sin (0.8 * r) + 0.3 * std::sin (7.0 * r);
        };
        // Solves for the meeting point by repeated substitution, starting from the unmodulated 200
        // ms or 9600 samples. The wow changes the delay by at most about 0.02 samples per sample,
        // so each round shrinks the error at least fiftyfold and 20 rounds are ample.
        auto meet = at + 9600.0;
        for (int iteration = 0; iteration < 20; ++iteration)
            meet = at + (200.0 + wowMs (meet)) / 1000.0 * rate;

        // The tone filter smears the echo over many samples, so its area and its centre of gravity
        // are measured instead of a single peak.
        double sum = 0.0, moment = 0.0;
        for (int i = at + 1; i < buffer.getNumSamples(); ++i)
        {
            sum += buffer.getSample (0, i);
            moment += buffer.getSample (0, i) * (double) i;
        }

        // The one-pole tone loss delays the echo's centre by (1 - k) / k; a
        // moving head stretches or squeezes the echo (sum 1 / (1 - dD/dn)).
        const auto toneDelay = (1.0 - c.toneCoefficient) / c.toneCoefficient;
        // The change of the delay per sample, taken across two samples. The constant 200 ms would
        // cancel out, so the wow alone is enough.
        const auto slope = (wowMs (meet + 1.0) - wowMs (meet - 1.0)) / 2.0 / 1000.0 * rate;
        EXPECT_NEAR (sum, std::tanh (0.5) / (1.0 - slope), 1.0e-4);
        EXPECT_NEAR (moment / sum, meet + toneDelay, 0.05);
        // The wow must move the echo by more than 10 samples here; otherwise the checks above
        // would say little about it.
        EXPECT_GT (std::abs (meet - (at + 9600.0)), 10.0);

        const auto first = (int) std::floor (meet);
        // Nothing may be heard between the impulse and the first sample the head blends it into.
        EXPECT_LT (buffer.getMagnitude (0, at + 1, first - at - 1), 1.0e-7f);
        // The filter passes at most k of a single impulse at once, about 0.185 for k = 0.4. The
        // extra 1 % leaves room for the moving head.
        EXPECT_LE (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                   std::tanh (0.5f) * c.toneCoefficient * 1.01f);
    }
}

TEST (TapeEcho, BlockSizeDoesNotChangeTheOutput)
{
    Settings s;
    s.age = TapeEcho::old;
    s.feedback = 0.7f;
    s.timeMs = 80.0f;
    s.mix = 0.6f;
    s.pan = -0.3f;

    auto reference = noise (2, 48000, 5, 0.5f);
    // Processing overwrites the buffer, so the input is copied before the first run.
    const auto input = reference;
    TapeEcho whole;
    prepareWith (whole, s, 48000.0, 48000);
    runInBlocks (whole, reference, s, 48000);

    // Each run must equal the single 48000-sample block exactly, so the wow, glide and feedback
    // have to advance per sample. With blocks of 1 the parameters are also set again at each
    // sample, and that must not disturb anything either.
    for (const auto blockSize : { 1, 64, 0 })
    {
        SCOPED_TRACE (blockSize);
        auto buffer = input;
        TapeEcho echo;
        prepareWith (echo, s, 48000.0);
        runInBlocks (echo, buffer, s, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 48000; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), reference.getSample (ch, i))
                    << "channel " << ch << " sample " << i;
    }
}

TEST (TapeEcho, SilenceOnAnEmptyTapeGivesTheNumbersOfTheFullLoop)
{
    // Silent input reaches the loop as 0 whether it arrives as 0 or as NaN,
    // but only exact zeros let an idle echo skip its loop. Both runs must
    // match sample for sample: the skipped stretch moves the wow clock, the
    // time glide and the tape position as the loop does.
    constexpr double rate = 8000.0;
    Settings s;
    s.age = TapeEcho::worn;
    s.timeMs = 250.0f;
    // With no feedback and 250 ms of delay, the tape runs empty about 2000 samples into the
    // silence, which leaves a long stretch where the echo can idle.
    const auto signalSamples = 4000, silenceSamples = 36000;
    const auto total = signalSamples + silenceSamples + 8000;

    for (const auto blockSize : { 1, 64, 0 })
    {
        SCOPED_TRACE (blockSize);
        std::vector<float> outputs[2];

        for (const auto quiet : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            // Both runs use the same seed, so their buffers differ only in how the silence is
            // written.
            auto buffer = noise (2, total, 5, 0.5f);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = signalSamples; i < signalSamples + silenceSamples; ++i)
                    buffer.setSample (ch, i, quiet);

            TapeEcho echo;
            prepareWith (echo, s, rate);
            // The first part ends 30000 samples into the silence. The new time arrives there, and
            // its glide of 400 samples is finished well before the noise returns at sample 40000.
            juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0,
                                            signalSamples + 30000);
            runInBlocks (echo, first, s, blockSize);

            // The time glides while the echo idles.
            auto later = s;
            later.timeMs = 400.0f;
            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2,
                                           signalSamples + 30000, total - signalSamples - 30000);
            runInBlocks (echo, rest, later, blockSize);

            // NaN does not equal 0, so that run lands in the second list.
            auto& out = outputs[quiet == 0.0f ? 0 : 1];
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch),
                            buffer.getReadPointer (ch) + total);
        }

        ASSERT_EQ (outputs[0].size(), outputs[1].size());
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;

        // Two silent outputs would match as well. The noise returns at 40000 and its echo 3200
        // samples later, so this sample near 47900 has to carry sound.
        EXPECT_GT (std::abs (outputs[0][(size_t) (total - 100)]), 0.0f) << "the echo woke up";
    }
}

TEST (TapeEcho, MonoUsesTheLeftLineAndMoreChannelsPassUntouched)
{
    Settings s;
    s.age = TapeEcho::worn;
    s.feedback = 0.6f;
    s.mix = 0.5f;
    s.pan = 0.4f;

    auto stereo = noise (3, 30000, 2, 0.5f);
    juce::AudioBuffer<float> mono (1, 30000);
    // Taken before the stereo buffer is processed, because the echo writes over its input.
    mono.copyFrom (0, 0, stereo, 0, 0, 30000);
    const auto third = stereo;

    TapeEcho a, b;
    prepareWith (a, s, 44100.0);
    prepareWith (b, s, 44100.0);
    runInBlocks (a, stereo, s, 256);
    runInBlocks (b, mono, s, 256);

    for (int i = 0; i < 30000; ++i)
    {
        // With the pan at 0.4 the left side is turned down, so equality also shows that a mono
        // signal gets the left channel's gain.
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i));
        ASSERT_EQ (stereo.getSample (2, i), third.getSample (2, i));
    }
}

TEST (TapeEcho, BadValuesGiveFiniteOutput)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        Settings settings;
    };

    // Ages of 99 and -99 lie outside the known values. A tempo of 1e-300 makes the beat length far
    // larger than a float can hold, so the cut to 3 s has to take effect before such a number
    // reaches the delay.
    const Case cases[] = {
        { "NaN everywhere", { nan, nan, TapeEcho::old, nan, nan, true, (double) nan, nan } },
        { "infinities", { inf, inf, 99, inf, inf, true, (double) inf, inf } },
        { "negative infinities", { -inf, -inf, -99, -inf, -inf, false, -1.0e300, -inf } },
        { "huge", { 1.0e30f, 1.0e30f, TapeEcho::worn, 1.0e30f, 1.0e30f, false, 1.0e300, 1.0e30f } },
        { "tiny tempo", { 50.0f, 1.2f, TapeEcho::old, 1.0f, 0.0f, true, 1.0e-300, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeEcho echo;
        // Prepared with its own defaults first, so the bad values reach an echo that is already
        // running.
        echo.prepare (44100.0, 512);
        auto buffer = noise (2, 44100, 1, 0.8f);
        runInBlocks (echo, buffer, c.settings, 512);

        // The bound also rejects NaN, since comparing NaN with less-than is false.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_LT (std::abs (buffer.getSample (ch, i)), 20.0f) << "at sample " << i;
        EXPECT_LE (echo.getTargetTimeMs(), 3000.0f);
        EXPECT_GE (echo.getTargetTimeMs(), 0.0f);
    }
}

TEST (TapeEcho, NonFiniteInputDoesNotPoisonTheState)
{
    Settings s;
    s.feedback = 0.5f;
    s.age = TapeEcho::old;
    TapeEcho echo;
    prepareWith (echo, s, 44100.0);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        // One channel is NaN throughout and the other alternates infinity with a huge finite
        // value, so replacing non-finite samples is not enough: the large ones must not upset the
        // loop either.
        buffer.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (1, i, i % 2 == 0 ? std::numeric_limits<float>::infinity() : -1.0e38f);
    }
    echo.process (buffer);

    auto later = impulse (2, 44100, 0, 0.5f);
    runInBlocks (echo, later, s, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < later.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (later.getSample (ch, i)));
        // The new impulse returns after 300 ms, at about sample 13230, and the wow moves it by
        // less than 70 samples, so it falls inside the window. Old tape lowers its peak to about
        // 0.09, still above the limit; a loop that had merely gone silent would fail.
        EXPECT_GT (later.getMagnitude (ch, 13000, 1000), 0.05f);
    }
}

TEST (TapeEcho, UnpreparedOrBadRatePassesAudioThrough)
{
    // Here -1 stands for an echo that is not prepared at all; it is not handed to prepare.
    for (const auto rate : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        TapeEcho echo;
        if (rate != -1.0)
            echo.prepare (rate, 256);
        auto buffer = noise (2, 256, 4, 0.5f);
        const auto input = buffer;
        // The default settings are fully wet, so a working echo would remove the direct sound.
        // Getting the input back unchanged shows that processing was skipped.
        apply (echo, Settings{});
        echo.process (buffer);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i));
    }
}

// The callback's use of the echo is swept in SlotRack_CallbackTest.
TEST (TapeEcho, PreparingAgainAtTheSameRateKeepsItsBuffer)
{
    TapeEcho echo;
    echo.prepare (48000.0, 512);

    // Created after the first prepare, so the allocations of that call are not counted.
    AllocationGuard again;
    echo.prepare (48000.0, 512);
    EXPECT_EQ (again.count(), 0u);
}
} // namespace TapeEchoTests
