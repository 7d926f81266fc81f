/*
 * Applies one of seven modulation or distortion effects to a buffer in place, sample by sample.
 * setParameters turns the two knobs and the tempo into an amount, a drive and an LFO rate. process
 * then advances one LFO phase for both channels and runs the chosen mode, with readLine fetching
 * interpolated samples from two delay lines that share a write position. prepare must have sized
 * the lines first, or process returns at once. LFO phase, lines, phaser states and drift carry
 * over from block to block.
 */
#include "devices/MultiModulator.h"

#include "devices/NumericGuards.h"

#include <algorithm>
#include <cmath>

namespace
{
// LFO cycles per beat when synced, chosen by P2.
constexpr float syncedCyclesPerBeat[] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };

// The finite test comes first because std::clamp would hand a NaN straight back. Infinity
// therefore gives 0 as well, not 1.
float unitOrZero (float value) noexcept
{
    return std::clamp (finiteOrZero (value), 0.0f, 1.0f);
}
} // namespace

MultiModulator::MultiModulator() = default;

void MultiModulator::prepare (double newSampleRate, int)
{
    // With the rate limited here, the cast to int below cannot overflow and process never divides
    // by zero.
    sampleRate = std::clamp (finiteOr (newSampleRate, 44100.0), 1000.0, 1.0e6);

    // One second plus slack: the longest read is 30 ms, so rate changes never
    // need a shrink.
    const auto length = (size_t) ((int) sampleRate + 2000);
    // Testing the left line is enough: both are resized together, and process takes the length of
    // the left one for both.
    if (lineL.size() < length)
    {
        lineL.resize (length, 0.0f);
        lineR.resize (length, 0.0f);
    }

    lfoPhase = 0.0;
    writePosition = 0;
    for (auto& channel : phaserStates)
        channel.fill (0.0f);
}

void MultiModulator::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePosition = 0;
    lfoPhase = 0.0;
    drift = 0.0f;
    for (auto& channel : phaserStates)
        channel.fill (0.0f);
}

void MultiModulator::setParameters (int newMode, float p1, float p2, bool sync,
                                    double tempoBpm) noexcept
{
    p1 = unitOrZero (p1);
    p2 = unitOrZero (p2);
    tempoBpm = std::clamp (finiteOrZero (tempoBpm), 0.0, 1000.0);

    amount = p1;
    mode = newMode;

    if (mode == distortion)
    {
        depthOrMix = p2;
        // Drive runs from 1 to 41, so P1 at 0.5 gives 21. The return that follows leaves lfoRateHz
        // as the last LFO mode set it.
        drive = p1 * 40.0f + 1.0f;
        return;
    }

    depthOrMix = p1;

    // The factor 5.99 keeps the table index at 0 to 5 even when P2 is 1. At 120 BPM with P2 at 0.5
    // the index is 2, one cycle per beat, so the LFO runs at 2 Hz. With a tempo of 0 the free rate
    // is used.
    if (sync && tempoBpm > 0.0)
        lfoRateHz = (float) (tempoBpm / 60.0) * syncedCyclesPerBeat[(int) (p2 * 5.99f)];
    else
        lfoRateHz = p2 * 14.9f + 0.1f;
}

float MultiModulator::readLine (const std::vector<float>& line, float delaySeconds) const noexcept
{
    const auto length = (int) line.size();
    // Stopping two short of the length leaves room for the older neighbour, so a single wrap is
    // enough for either index.
    const auto x = std::clamp (delaySeconds * (float) sampleRate, 0.0f, (float) (length - 2));
    const auto whole = (int) x;
    const auto fraction = x - (float) whole;

    auto i = writePosition - whole;
    if (i < 0)
        i += length;
    // Interpolates towards the older neighbour: 1 ms at 44.1 kHz is 44.1 samples, so the result is
    // 90 % of the sample 44 back and 10 % of the one 45 back.
    auto before = i - 1;
    if (before < 0)
        before += length;

    return line[(size_t) i] + fraction * (line[(size_t) before] - line[(size_t) i]);
}

void MultiModulator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (lineL.empty() || buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto length = (int) lineL.size();
    const auto phaseIncrement =
        (double) lfoRateHz * juce::MathConstants<double>::twoPi / sampleRate;
    const auto rate = (float) sampleRate;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto inL = finiteOrZero (left[n]);
        const auto inR = right != nullptr ? finiteOrZero (right[n]) : inL;

        // The phase advances in every mode, so the LFO keeps running through distortion and
        // unknown modes.
        lfoPhase += phaseIncrement;
        if (lfoPhase >= juce::MathConstants<double>::twoPi)
            lfoPhase = std::fmod (lfoPhase, juce::MathConstants<double>::twoPi);

        const auto phase = (float) lfoPhase;
        const auto s = std::sin (phase);
        const auto u = (s + 1.0f) * 0.5f;
        // The cosine runs a quarter cycle ahead of the sine. Chorus, ADT and vibrato use it on the
        // right for stereo movement; the other LFO modes move both sides together.
        const auto c = std::cos (phase);

        auto outL = inL, outR = inR;

        switch (mode)
        {
        case phaser:
        {
            // First-order all-passes whose corner sweeps 200 to 2200 Hz; held
            // below Nyquist so that very low rates keep the all-pass stable.
            const auto cornerHz = std::min (u * 2000.0f + 200.0f, 0.45f * rate);
            const auto k = std::tan (cornerHz * 6.28318f / rate * 0.5f);
            // For any positive k this lies between -1 and 1, which keeps the all-pass stable: 1200
            // Hz at 48 kHz gives k of about 0.079 and a of about -0.85.
            const auto a = (k - 1.0f) / (k + 1.0f);
            const float inputs[2] = { inL, inR };
            float outputs[2];

            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto x = inputs[ch];
                // Four stages in series, each with one state. Added to the dry signal below, they
                // cut notches where the total phase shift is 180 or 540 degrees.
                for (auto& st : phaserStates[ch])
                {
                    const auto y = a * x + st;
                    st = x - a * y;
                    x = y;
                }
                outputs[ch] = inputs[ch] + x * amount;
            }

            outL = outputs[0];
            outR = outputs[1];
            break;
        }

        case flanger:
        {
            const auto d = u * 0.004f + 0.001f;
            // Both reads come before the write, since the slot at writePosition still holds the
            // oldest sample.
            const auto wl = readLine (lineL, d);
            const auto wr = readLine (lineR, d);
            // Feedback through tanh keeps the loop bounded at any amount.
            lineL[(size_t) writePosition] = std::tanh (wl * amount * 0.8f + inL);
            lineR[(size_t) writePosition] = std::tanh (wr * amount * 0.8f + inR);
            outL = inL + amount * wl;
            outR = inR + amount * wr;
            break;
        }

        case chorus:
            outL = inL + readLine (lineL, s * 0.005f * amount + 0.015f);
            outR = inR + readLine (lineR, c * 0.005f * amount + 0.015f);
            break;

        case adt:
        {
            // The slight decay pulls the walk back towards 0, so the delay cannot wander off. The
            // sides get the drift with opposite signs.
            drift = (2.0f * noise.nextFloat() - 1.0f) * 0.0002f + drift * 0.9998f;
            const auto v = drift * 0.01f;
            outL = inL + readLine (lineL, (s * 0.002f + v) * amount + 0.025f);
            outR = inR + readLine (lineR, (c * 0.002f - v) * amount + 0.025f);
            break;
        }

        case distortion:
            outL = std::tanh (drive * inL) * depthOrMix + (1.0f - depthOrMix) * inL;
            outR = std::tanh (drive * inR) * depthOrMix + (1.0f - depthOrMix) * inR;
            break;

        case vibrato:
            // The amount sets both depth and mix: at 0 the signal is dry, at 1 only the wavering
            // delayed copy is heard.
            outL = readLine (lineL, s * 0.003f * amount + 0.01f) * amount + (1.0f - amount) * inL;
            outR = readLine (lineR, c * 0.003f * amount + 0.01f) * amount + (1.0f - amount) * inR;
            break;

        case tremolo:
        {
            const auto gain = 1.0f - u * amount;
            outL = inL * gain;
            outR = inR * gain;
            break;
        }

        default:
            break;
        }

        // The flanger has already stored its feedback signal. Every other mode records the dry
        // input, even if it reads no delay, so a switch to a delay mode finds recent sound in the
        // lines.
        if (mode != flanger)
        {
            lineL[(size_t) writePosition] = inL;
            lineR[(size_t) writePosition] = inR;
        }

        left[n] = outL;
        if (right != nullptr)
            right[n] = outR;

        if (++writePosition >= length)
            writePosition = 0;
    }

    // Decays end in exact zeros rather than in denormals.
    for (auto& channel : phaserStates)
        for (auto& st : channel)
            if (std::abs (st) < 1.0e-20f)
                st = 0.0f;
}
