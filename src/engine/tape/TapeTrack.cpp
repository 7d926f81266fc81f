#include "TapeTrack.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e7; // beyond any device
constexpr float maximumRecordRampSeconds = 10.0f;
constexpr float maximumGain = 100.0f; // any gain or drive beyond +40 dB is a fault upstream

float limitGain (float g) noexcept
{
    return std::isfinite (g) ? juce::jlimit (-maximumGain, maximumGain, g) : 0.0f;
}

double finiteOr (double x, double fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}
} // namespace

TapeTrack::TapeTrack() = default;

void TapeTrack::prepare (double newSampleRate, double seconds)
{
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 44100.0;

    newSampleRate = juce::jlimit (minimumSampleRate, maximumSampleRate, newSampleRate);

    sampleRate = newSampleRate;
    seconds = juce::jmax (0.0, finiteOr (seconds, 0.0));

    const auto wanted = juce::jmin (sampleRate * seconds, (double) std::numeric_limits<int>::max());
    const auto n = juce::jmax (minimumTapeSamples, (int) wanted);

    if (tape.getNumChannels() != 1 || tape.getNumSamples() != n)
    {
        tape = juce::AudioBuffer<float> (1, n);
        tape.clear();
        // Nothing on the new tape has been recorded; a longer extent would send
        // the reel writer past its end.
        recordedExtent.store (0, std::memory_order_relaxed);
    }

    channel.prepare (sampleRate);

    lastOutput = 0.0f;
    fadeActive = false;
    fadeCount = 0;
    fadeLength = 200;

    headGapMs.reset ((int) std::floor (0.25 * sampleRate));
    outputGain.reset ((int) std::floor (0.01 * sampleRate));
    drive.reset ((int) std::floor (0.01 * sampleRate));
    monitorBlend.reset ((int) std::floor (0.02 * sampleRate));
    recordGain.reset ((int) std::floor (0.05 * sampleRate));
    // The ramp is 0.05 s again, so a later request for another length must act.
    recordRampSeconds = 0.05f;

    eqHigh.reset();
    eqMid.reset();
    eqLow.reset();
    setArmed (false);

    for (auto& c : eqCache)
        c = -1.0f;
}

void TapeTrack::setOutputGain (float gain) noexcept
{
    if (std::isfinite (gain))
        outputGain.setTargetValue (limitGain (gain));
}

void TapeTrack::setDrive (float newDrive) noexcept
{
    if (std::isfinite (newDrive))
        drive.setTargetValue (limitGain (newDrive));
}

void TapeTrack::setGains (float input, float aux1, float aux2) noexcept
{
    inputGain = limitGain (input);
    aux1Send = limitGain (aux1);
    aux2Send = limitGain (aux2);
}

void TapeTrack::setStripEq (double rate, float highGain, float midGain, float midHz,
                            float lowGain) noexcept
{
    if (highGain == eqCache[0] && midGain == eqCache[1] && midHz == eqCache[2]
        && lowGain == eqCache[3])
        return;

    if (! (std::isfinite (highGain) && std::isfinite (midGain) && std::isfinite (midHz)
           && std::isfinite (lowGain)))
        return;

    eqCache[0] = highGain;
    eqCache[1] = midGain;
    eqCache[2] = midHz;
    eqCache[3] = lowGain;

    if (! std::isfinite (rate) || rate <= 0.0)
        rate = sampleRate;

    rate = juce::jlimit (minimumSampleRate, maximumSampleRate, rate);

    // A gain of 0 or below has no shelf or peak; -80 to +40 dB is plenty.
    auto gain = [] (float g) { return juce::jlimit (1.0e-4f, 100.0f, g); };
    auto hz = [rate] (double f) { return juce::jlimit (1.0, rate * 0.49, f); };

    eqHigh.setCoefficients (
        juce::IIRCoefficients::makeHighShelf (rate, hz (10000.0), 0.707, gain (highGain)));
    eqMid.setCoefficients (
        juce::IIRCoefficients::makePeakFilter (rate, hz (midHz), 1.0, gain (midGain)));
    eqLow.setCoefficients (
        juce::IIRCoefficients::makeLowShelf (rate, hz (100.0), 0.707, gain (lowGain)));
}

void TapeTrack::setRecordRamp (bool autoPunch, bool crossfade, float crossfadeMs) noexcept
{
    auto length = ! autoPunch ? 0.05f : crossfade ? crossfadeMs / 1000.0f : 0.001f;

    if (! std::isfinite (length))
        return;

    length = juce::jlimit (0.0f, maximumRecordRampSeconds, length);

    if (std::abs (length - recordRampSeconds) <= 0.0001f)
        return;

    recordRampSeconds = length;
    const auto current = recordGain.getCurrentValue();
    const auto target = recordGain.getTargetValue();
    recordGain.reset ((int) std::floor (length * sampleRate));
    recordGain.setCurrentAndTargetValue (current);
    recordGain.setTargetValue (target);
}

void TapeTrack::setLoop (double startSeconds, double endSeconds, bool active) noexcept
{
    loopStart = finiteOr (startSeconds, 0.0) * sampleRate;
    loopEnd = finiteOr (endSeconds, 0.0) * sampleRate;
    loopActive = active;
}

void TapeTrack::setPositionSeconds (double seconds) noexcept
{
    position = juce::jlimit (-1.0e12, 1.0e12, finiteOr (seconds, 0.0) * sampleRate);
}

void TapeTrack::setRecordedExtent (int extent) noexcept
{
    recordedExtent.store (juce::jlimit (0, juce::jmax (0, tape.getNumSamples() - 1), extent),
                          std::memory_order_relaxed);
}

void TapeTrack::swapTapeWith (TapeTrack& other) noexcept
{
    std::swap (tape, other.tape);
    const auto extent = recordedExtent.load (std::memory_order_relaxed);
    recordedExtent.store (other.recordedExtent.load (std::memory_order_relaxed),
                          std::memory_order_relaxed);
    other.recordedExtent.store (extent, std::memory_order_relaxed);
}

//==============================================================================
float TapeTrack::processSample (float in, double readOffset, double speed, float newHeadGapMs,
                                bool recordEnable, int monitorMode, int recordOffset, bool tapeOnly,
                                bool elastic, bool eqPreTape, bool soundOnSound,
                                bool punchDuck) noexcept
{
    in = std::isfinite (in) ? juce::jlimit (-maximumInput, maximumInput, in) : 0.0f;
    const auto n = (juce::int64) tape.getNumSamples();

    // An unprepared track has no tape: it passes its input.
    if (n <= 0 || tape.getNumChannels() < 1)
        return in;

    readOffset = juce::jlimit (-1.0e9, 1.0e9, finiteOr (readOffset, 0.0));
    auto v = juce::jlimit (-maximumSpeed, maximumSpeed, finiteOr (speed, 0.0));

    if (std::isfinite (newHeadGapMs))
        headGapMs.setTargetValue (juce::jlimit (0.0f, maximumHeadGapMs, newHeadGapMs));

    const auto gap = headGapMs.getNextValue();
    const auto g = outputGain.getNextValue();
    const auto d = drive.getNextValue();

    // The tiny offset keeps the filters out of denormals on silent input.
    auto x = (in + 1.0e-15f) * inputGain;

    if (eqPreTape)
        x = applyEq (x);

    float u, recordTarget;

    if (recordEnable && isArmed())
    {
        u = channel.processSample (x, d, 1.0f);

        if (! dirty.load (std::memory_order_relaxed))
            dirty.exchange (true);

        recordTarget = 1.0f;

        // Without elastic writing the tape records at nominal speed in the
        // direction of travel.
        if (! elastic)
            v = v >= 0.0 ? 1.0 : -1.0;
    }
    else
    {
        u = channel.processSample (x, d, 0.0f);
        recordTarget = 0.0f;
    }

    recordGain.setTargetValue (recordTarget);
    const auto b = recordGain.getNextValue();

    if (b > 0.0001f)
    {
        const auto writePoint =
            juce::jlimit (-1.0e15, 1.0e15, position - (double) recordOffset * v);

        if (elastic)
        {
            writeElastic (n, writePoint, v, b, u, soundOnSound);
        }
        else
        {
            const auto index = (juce::int64) writePoint;

            if (index >= 0 && index < n)
            {
                auto* t = tape.getWritePointer (0);
                t[index] = b * u + (soundOnSound ? 1.0f : 1.0f - b) * t[index];

                if (index > recordedExtent.load (std::memory_order_relaxed))
                    recordedExtent.store ((int) index, std::memory_order_relaxed);
            }
        }
    }

    position += v;

    if (loopActive && loopStart < loopEnd)
    {
        auto wrapped = false;

        if (position >= loopEnd)
        {
            position = loopStart + std::fmod (position - loopEnd, loopEnd - loopStart);
            wrapped = true;
        }
        else if (position < loopStart)
        {
            position = loopEnd - std::fmod (loopStart - position, loopEnd - loopStart);
            wrapped = true;
        }

        if (wrapped)
        {
            fadeFrom = lastOutput;
            channel.triggerLoopThump();
            fadeActive = true;
            fadeCount = 0;
        }
    }

    // The play head trails the record head by the head gap in the direction of travel.
    const auto p = position - gap / 1000.0 * sampleRate * (v >= 0.0 ? 1.0 : -1.0) + readOffset;
    float t;

    if (p >= 0.0 && p < (double) n)
    {
        t = channel.readHead (tape, p, p / sampleRate, v,
                              recordedExtent.load (std::memory_order_relaxed));

        // 50 ms fades at both ends of the tape.
        const auto fadeSamples = 0.05 * sampleRate;

        if (p < fadeSamples)
            t *= (float) (p / fadeSamples);
        else if (p > (double) n - fadeSamples)
            t *= (float) (((double) n - p) / fadeSamples);

        if (punchDuck && ! soundOnSound)
            t *= 1.0f - b;
    }
    else
    {
        t = 1.0e-15f;
    }

    monitorBlend.setTargetValue (monitorMode == 1 ? 1.0f : 0.0f);
    const auto m = monitorBlend.getNextValue();

    // The input is monitored after drive but without the tape's saturation.
    auto y = d * x * (1.0f - m) + m * t;

    if (! eqPreTape)
        y = applyEq (y);

    const auto level = std::abs (y);
    meter = level > meter ? level : meter * 0.995f;

    if (meter < 0.0001f)
        meter = 0.0f;

    if (tapeOnly)
        y *= m;

    auto out = g * y;

    if (fadeActive)
    {
        const auto f = (float) fadeCount / (float) fadeLength;
        ++fadeCount;
        out = (1.0f - f) * fadeFrom + f * out;

        if (fadeCount >= fadeLength)
            fadeActive = false;
    }

    lastOutput = out;
    aux1Out = out * aux1Send;
    aux2Out = out * aux2Send;
    return out;
}

void TapeTrack::writeElastic (juce::int64 n, double writePoint, double v, float b, float u,
                              bool soundOnSound) noexcept
{
    auto* t = tape.getWritePointer (0);
    const auto index = (juce::int64) writePoint;

    // The erase head runs ahead of the write, 10 to 29 samples in the direction of travel.
    if (! soundOnSound)
    {
        const auto keep = 1.0f - b;
        auto first = v < 0.0 ? index - 29 : index + 10;
        auto last = v < 0.0 ? index - 10 : index + 29;

        if (first >= 0 && last < n)
        {
            // The usual case, away from the tape's ends: a fixed run, one vector loop.
            constexpr int eraseSamples = 20;
            auto* erased = t + first;

            for (int k = 0; k < eraseSamples; ++k)
                erased[k] *= keep;
        }
        else
        {
            first = juce::jmax ((juce::int64) 0, first);
            last = juce::jmin (n - 1, last);

            for (auto k = first; k <= last; ++k)
                t[k] *= keep;
        }
    }

    const auto frac = (double) index - writePoint;

    if (frac != tapFrac)
    {
        ElasticWriteKernel::computeWeights (frac, tapWeights);
        tapFrac = frac;
    }

    const auto amount = b * u * (float) juce::jmin (std::abs (v), 1.0);
    constexpr auto h = ElasticWriteKernel::halfWidth;

    if (index - h >= 0 && index + h < n)
    {
        auto* centre = t + index - h;

        for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
            centre[tap] += tapWeights[tap] * amount;
    }
    else
    {
        for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
        {
            auto k = (index + tap - h) % n;

            if (k < 0)
                k += n;

            t[k] += tapWeights[tap] * amount;
        }
    }

    const auto highest = (int) juce::jlimit ((juce::int64) 0, n - 1, index);

    if (highest > recordedExtent.load (std::memory_order_relaxed))
        recordedExtent.store (highest, std::memory_order_relaxed);
}
