#include "devices/TapeEcho.h"
#include "devices/NumericGuards.h"
#include "devices/SilenceCheck.h"
#include "devices/SynthFastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The echo's time when it follows the tempo: the control's 50..1000 ms travel
    picks one of six note lengths, longest first. */
float syncedTimeMs (float timeMs, double tempoBpm) noexcept
{
    static constexpr double beats[] = { 2.0, 1.5, 1.0, 0.75, 0.5, 0.25 };
    const auto position = juce::jlimit (0.0f, 1.0f, (timeMs - 50.0f) / 950.0f);
    const auto index = (int) (position * 5.99f);
    return (float) std::min (beats[index] * 60000.0 / tempoBpm, TapeEcho::maximumTimeMs);
}
} // namespace

void TapeEcho::prepare (double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused (maximumBlockSize);

    if (! (newSampleRate > 0.0 && std::isfinite (newSampleRate)))
    {
        sampleRate = 0.0;
        return;
    }

    sampleRate = std::min (newSampleRate, 768000.0);
    const auto length = (int) sampleRate * 3 + 100;

    if (delayBuffer.getNumChannels() != 2 || delayBuffer.getNumSamples() != length)
        delayBuffer.setSize (2, length);

    delayMs.reset (sampleRate, 0.05);
    reset();
}

void TapeEcho::reset() noexcept
{
    if (! delayBuffer.hasBeenCleared())
        delayBuffer.clear();

    writePosition = 0;
    quietWrites = delayBuffer.getNumSamples();
    wowClockSeconds = 0.0;
    toneState.fill (0.0f);
    delayMs.setCurrentAndTargetValue (delayMs.getTargetValue());
}

void TapeEcho::setParameters (float timeMs, float newFeedback, int newAge, float newMix,
                              float newPan, bool sync, double tempoBpm, float newDriveGain) noexcept
{
    driveGain = clampedOr (newDriveGain, 0.0f, maximumDriveGain, driveGain);
    feedback = clampedOr (newFeedback, 0.0f, maximumFeedback, feedback);
    mix = clampedOr (newMix, 0.0f, 1.0f, mix);
    age = juce::jlimit ((int) clean, (int) old, newAge);

    unsyncedTimeMs = clampedOr (timeMs, 0.0f, (float) maximumTimeMs, unsyncedTimeMs);
    const auto time =
        sync && tempoBpm > 0.0 ? syncedTimeMs (unsyncedTimeMs, tempoBpm) : unsyncedTimeMs;
    delayMs.setTargetValue (time);

    // Balance, not a pan law: the centre leaves both sides at full level.
    pan = clampedOr (newPan, -1.0f, 1.0f, pan);
    leftGain = pan >= 0.0f ? 1.0f - pan : 1.0f;
    rightGain = pan <= 0.0f ? 1.0f + pan : 1.0f;
}

void TapeEcho::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels =
        std::min ({ 2, buffer.getNumChannels(), delayBuffer.getNumChannels() });
    if (numChannels == 0 || ! (sampleRate > 0.0))
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto isClear = buffer.hasBeenCleared();
    const auto wet = mix <= 0.5f ? mix * 2.0f : 1.0f;
    const auto dry = mix <= 0.5f ? 1.0f : 1.0f - (mix - 0.5f) * 2.0f;
    const auto length = delayBuffer.getNumSamples();
    const auto longestDelay = (double) (length - 1);
    const auto clockStep = 1.0 / sampleRate;
    const auto toneCoefficient = age == old ? 0.2f : 0.4f; // worn tape loses less treble
    const std::array<float, 2> gains{ leftGain, rightGain };

    std::array<float*, 2> io{}, tape{};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        io[(size_t) ch] = buffer.getWritePointer (ch);
        tape[(size_t) ch] = delayBuffer.getWritePointer (ch);
    }

    // An idle echo (nothing on the tape, nothing coming in) only moves its
    // clocks; the tone memory may hold a value too small to change (its step
    // flushes to zero), which then stays the whole block.
    if (numChannels == 2 && quietWrites >= length
        && (isClear
            || (isAllZero (io[0], buffer.getNumSamples())
                && isAllZero (io[1], buffer.getNumSamples()))))
    {
        std::array<float, 2> held{};
        auto idle = true;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto y =
                age != clean ? toneState[ch] + (0.0f - toneState[ch]) * toneCoefficient : 0.0f;
            idle = idle && (age == clean || y == toneState[ch]) && y * feedback == 0.0f;
            held[ch] = y;
        }

        if (idle)
        {
            if (age != clean)
                toneState = held;

            skipSilence (io, held, wet, dry, gains, buffer.getNumSamples(), isClear, clockStep);
            return;
        }
    }

    auto quiet = quietWrites;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto timeMs = (double) delayMs.getNextValue();

        // Capstan and reel wobble: slow drift for worn tape, drift and a
        // faster flutter for old tape. sin (f r) with r = clock 2 3.1415 is
        // sin (2 pi f cycles) with cycles = clock 3.1415 / pi; the phases are
        // wrapped in double so that the wow stays smooth however long it runs.
        double wowMs = 0.0;
        if (age != clean)
        {
            const auto cycles = wowClockSeconds * (3.1415 / juce::MathConstants<double>::pi);
            const auto wave = [cycles] (double f)
            {
                const auto phase = f * cycles; // never negative
                return (double) SynthFastMath::sinTwoPi (
                    (float) (phase - (double) (std::int64_t) phase));
            };
            wowMs = age == worn ? 0.4 * wave (0.7) + 0.2 * wave (1.2)
                                : 1.2 * wave (0.8) + 0.3 * wave (7.0);
        }
        wowClockSeconds += clockStep;

        const auto delaySamples =
            juce::jlimit (1.0, longestDelay, (timeMs + wowMs) / 1000.0 * sampleRate);
        auto readPosition = (double) writePosition - delaySamples;
        if (! std::isfinite (readPosition))
            readPosition = 0.0;
        if (readPosition < 0.0)
            readPosition += length;

        auto index = (int) readPosition;
        const auto fraction = (float) (readPosition - index);
        if (index >= length)
            index -= length;
        const auto next = index + 1 < length ? index + 1 : 0;

        for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        {
            const auto in = io[ch][i];
            const auto limited =
                isClear || ! std::isfinite (in) ? 0.0f : juce::jlimit (-inputLimit, inputLimit, in);
            const auto x = limited * driveGain;
            const auto a = tape[ch][index];
            auto y = a + (tape[ch][next] - a) * fraction;

            if (age != clean)
            {
                y = toneState[ch] + (y - toneState[ch]) * toneCoefficient;
                toneState[ch] = y;
            }

            const auto written = SynthFastMath::tanh (y * feedback + x);
            tape[ch][writePosition] = written;
            io[ch][i] = y * wet * gains[ch] + x * dry;
            quiet = written != 0.0f ? -1 : quiet;
        }

        quiet = std::min (quiet + 1, length);
        writePosition = writePosition + 1 < length ? writePosition + 1 : 0;
    }

    // A mono block leaves the right line as it was, so it proves nothing about it.
    quietWrites = numChannels == 2 ? quiet : 0;
}

void TapeEcho::skipSilence (const std::array<float*, 2>& io, const std::array<float, 2>& held,
                            float wet, float dry, const std::array<float, 2>& gains, int numSamples,
                            bool isClear, double clockStep) noexcept
{
    // The glide and the wow clock step exactly as they would sample by sample.
    if (delayMs.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            delayMs.getNextValue();

    for (int i = 0; i < numSamples; ++i)
        wowClockSeconds += clockStep;

    const auto length = delayBuffer.getNumSamples();
    writePosition = (int) (((juce::int64) writePosition + numSamples) % length);

    // The loop's output formula, with an input that is +-0.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto wetPart = held[ch] * wet * gains[ch];
        auto* samples = io[ch];

        for (int i = 0; i < numSamples; ++i)
            samples[i] = wetPart + (isClear ? 0.0f : samples[i]) * driveGain * dry;
    }
}
