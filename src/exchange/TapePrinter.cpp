/*
 * Runs a mono signal through a model tape machine in two passes. record() applies gain and
 * optional EQ and puts the samples through the channel in place; write() then lays them on a tape
 * buffer, either copied straight or read back through a moving transport with random wear. Both
 * passes share `channel` and `transport`, which only record() prepares, so with tape physics
 * record() must come before write(). Both look at the stop every samplesPerStopCheck samples and
 * leave their buffer half done when it says yes.
 */
#include "TapePrinter.h"

#include "engine/tape/TapeTrack.h"

#include <cmath>

namespace
{
// A filter's output this close to 0 is 0, so that a quiet tail never decays
// into denormals.
float flushed (float x) noexcept
{
    // NaN fails the comparison and passes through unchanged.
    return std::abs (x) <= 1.0e-8f ? 0.0f : x;
}
} // namespace

std::function<void (TapePrinter::Stage)>& TapePrinter::stageObserver()
{
    static std::function<void (Stage)> observer;
    return observer;
}

void TapePrinter::reached (Stage stage)
{
    if (const auto& observer = stageObserver())
        observer (stage);
}

TapePrinter::TapePrinter (const Settings& s) : settings (s)
{
    // The wear draws differ on every print, as tape does.
    random.setSeedRandomly();
}

float TapePrinter::lowCutFor (int format) noexcept
{
    return format == 0 ? 40.0f : format == 1 ? 50.0f : format == 2 ? 60.0f : 80.0f;
}

void TapePrinter::tickTransport() noexcept
{
    TapeTransport::Controls controls;
    controls.age = settings.age;
    controls.wowAmount = settings.wow;
    controls.flutterAmount = settings.flutter;
    controls.format = settings.format;
    transport.tick (controls);
}

bool TapePrinter::record (float* source, int length, const Strip& strip,
                          const ShouldStop& shouldStop)
{
    // A fresh machine per channel: its filters and defect map start clear.
    channel.prepare (settings.sampleRate);
    channel.clearDefects();
    transport.prepare (settings.sampleRate);
    transport.setTargetSpeed (1.0);
    // One tick gives the transport its controls before its hiss amount is read below.
    tickTransport();

    // The hiss tone is the full band whatever the format: the format's
    // colour comes with the play head.
    channel.setParameters (transport.getHissAmount() / 0.00015f * settings.noise, settings.age,
                           20000.0f, settings.hissOn);
    channel.setCalibration (settings.calibration);
    channel.setLowCut (lowCutFor (settings.format));
    channel.setTapeFormat (settings.format);

    // Local to the call, so no filter state carries over from one channel to the next.
    juce::IIRFilter eq[3];

    if (strip.on)
    {
        const auto coefficients = TapeTrack::designStripEq (settings.sampleRate, strip.high,
                                                            strip.mid, strip.midHz, strip.low);
        for (int f = 0; f < 3; ++f)
            eq[f].setCoefficients (coefficients[(size_t) f]);
    }

    // The strip's gain counts only when the strip is on: settings.gain 0.5 with strip.gain 2 gives
    // 1, or 0.5 with the strip off.
    const auto gain = settings.gain * (strip.on ? strip.gain : 1.0f);

    for (int i = 0; i < length; ++i)
    {
        // The first look comes at sample 0, so a stop asked for beforehand leaves `source`
        // untouched.
        if (i % samplesPerStopCheck == 0 && shouldStop != nullptr && shouldStop())
            return false;

        auto x = source[i] * gain;

        if (strip.on)
            for (auto& filter : eq)
                x = flushed (filter.processSingleSampleRaw (x));

        source[i] = channel.processSample (x, settings.drive, 1.0f);
    }

    return true;
}

juce::Range<juce::int64> TapePrinter::write (const juce::AudioBuffer<float>& recorded, int length,
                                             juce::AudioBuffer<float>& tape,
                                             juce::int64 insertSample, const ShouldStop& shouldStop)
{
    const auto tapeLength = (juce::int64) tape.getNumSamples();
    const auto* from = recorded.getReadPointer (0);
    auto* to = tape.getWritePointer (0);
    const auto step = settings.reverse ? -1 : 1;
    // Start values that mean nothing written: `last` stays below `first` until a sample lands.
    auto first = tapeLength, last = (juce::int64) -1;

    // The chance of a new defect at each draw. Age 1 without degrade gives 0.05, one draw in
    // twenty; at 48000 Hz a draw comes every 4800 samples.
    const auto wear = settings.age * 0.05f + (settings.degradeOn ? settings.degradeRate : 0.0f);
    const auto wearPeriod = juce::jmax (1, (int) std::floor (settings.sampleRate * 0.1));
    double speedSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        if (i % samplesPerStopCheck == 0 && shouldStop != nullptr && shouldStop())
            return {};

        // 64-bit and signed, since the position may lie before the tape or past its end. Inserting
        // at 100 in reverse visits 100, 99, 98.
        const auto at = insertSample + step * (juce::int64) i;

        if (! settings.tapePhysics)
        {
            if (at >= 0 && at < tapeLength)
            {
                to[at] = from[i];
                first = juce::jmin (first, at);
                last = juce::jmax (last, at);
            }
            continue;
        }

        // The transport and the wear run for every sample, written or not, so
        // that a print cut at the tape's end sounds as the whole one would.
        tickTransport();
        speedSum += transport.getSpeed();
        // The summed speed is how far the tape has run, in samples; flutter shifts it, and the
        // limit keeps the head inside the recorded part.
        const auto position =
            juce::jlimit (0.0, (double) (length - 1), transport.getFlutterOffset() + speedSum);

        if (wear > 0.001f && i % wearPeriod == 0)
        {
            if (wear > random.nextFloat())
            {
                // The top three bits of the draw, giving a band from 0 to 7.
                const auto band = (int) ((juce::uint32) random.nextInt() >> 29);
                const auto kind = random.nextFloat() > 0.98f ? 2 : 1;
                const auto radius = 0.005f + 0.015f * random.nextFloat();
                const auto strength = 10.0f * wear * random.nextFloat();
                channel.addDefect (position, band, kind, radius, strength);
            }

            // Runs every wear period, even when the draw added no defect.
            channel.updateDefectMap();
        }

        const auto sample = channel.readHead (recorded, position, i / settings.sampleRate,
                                              transport.getSpeed(), length);

        if (at >= 0 && at < tapeLength)
        {
            to[at] = sample;
            first = juce::jmin (first, at);
            last = juce::jmax (last, at);
        }
    }

    // A Range excludes its end, hence the + 1: first 10 and last 14 give 10 to 15, five samples.
    return last >= first ? juce::Range<juce::int64> (first, last + 1) : juce::Range<juce::int64>();
}
