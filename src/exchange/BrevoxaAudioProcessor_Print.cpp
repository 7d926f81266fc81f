// BrevoxaAudioProcessor's printing of audio files onto tracks: the import's
// and the bounce's way onto tape. Beside the engine, in the exchange layer.

#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"

#include "ImportSource.h"
#include "TapePrinter.h"
#include "TrackNameMessage.h"

#include <array>
#include <cmath>

using namespace EngineValues;

namespace
{
/** The file's name up to its last dot, at most 8 characters: what fits a
    scribble strip. */
juce::String printBaseName (const juce::File& file)
{
    return file.getFileNameWithoutExtension().substring (0, 8);
}

/** Sets a parameter by its plain value and notifies its listeners. */
void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* parameter = tree.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A print's buffers are hundreds of megabytes, written through once: a
    fault per large page rather than per page when they are first written. */
void preferLargePages (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        TapePages::preferLargePages (buffer.getWritePointer (c),
                                     (size_t) buffer.getNumSamples() * sizeof (float));
}

ImportSource::Pick pickFor (int mode, bool split) noexcept
{
    if (split)
        return ImportSource::Pick::pair;

    if (mode == BrevoxaAudioProcessor::printLeftOnly)
        return ImportSource::Pick::left;

    if (mode == BrevoxaAudioProcessor::printRightOnly)
        return ImportSource::Pick::right;

    return ImportSource::Pick::mix;
}

/** Where a print lands: the tracks' tapes as they were when it began. Their
    buffers change only under the save lock, so a snapshot taken under it and
    compared under it again tells whether the reel changed meanwhile. */
struct Landing
{
    int numTracks = 0;
    std::array<const float*, 2> tapes{};
    std::array<int, 2> lengths{};
    std::array<double, 2> rates{};

    bool operator== (const Landing& other) const noexcept
    {
        return numTracks == other.numTracks && tapes == other.tapes && lengths == other.lengths
               && rates == other.rates;
    }
};
} // namespace

BrevoxaAudioProcessor::PrintResult
BrevoxaAudioProcessor::printFileToTrack (const juce::File& file, int trackIndex, double insertTime,
                                         int mode, float drive, float gain, bool bounce,
                                         bool printTapePhysics, bool printGainAndEq, bool autoName,
                                         const EngineJob::ShouldStop& shouldStop)
{
    PrintResult result;

    if (! juce::isPositiveAndBelow (trackIndex, getNumTapeTracks()))
    {
        result.problem = "no track left";
        return result;
    }

    const auto baseName = printBaseName (file);
    ImportSource source (audioFormats, file);

    if (! source.isOpen())
    {
        result.problem = source.getProblem();
        return result;
    }

    result.channels = source.getNumChannels();

    // The file is read, resampled and run through the tape model while the
    // tape plays on; only the landing below suspends playback. What it lands
    // on is taken under the save lock, as a reel's reader replaces it.
    const auto landingNow = [this, trackIndex] (int signals)
    {
        Landing landing;
        landing.numTracks = getNumTapeTracks();

        for (int position = 0; position < signals; ++position)
        {
            if (const auto* track = getTapeTrack (trackIndex + position))
            {
                const auto& tapeBuffer = track->getTapeBuffer();
                landing.tapes[(size_t) position] =
                    tapeBuffer.getNumChannels() > 0 ? tapeBuffer.getReadPointer (0) : nullptr;
                landing.lengths[(size_t) position] = tapeBuffer.getNumSamples();
                landing.rates[(size_t) position] = track->getSampleRate();
            }
        }

        return landing;
    };

    const auto numTracks = getNumTapeTracks();
    const auto split =
        mode == printSplitStereo && result.channels > 1 && trackIndex < numTracks - 1;
    result.split = split;
    const auto pick = pickFor (mode, split);
    const auto signals = ImportSource::signalsFor (pick);
    Landing before;
    double rate = 0.0;
    {
        const auto saving = tape.holdSaveLock();
        before = landingNow (signals);
        rate = before.rates[0] > 0.0 ? before.rates[0] : slotSampleRate();
    }

    const auto tapeLength = (juce::int64) before.lengths[0];
    const auto insertSample =
        (juce::int64) std::floor (juce::jmax (0.0, insertTime + getZeroOffset()) * rate);

    const auto speed = bounce ? 1.0 : (double) valueOr (params.varispeed, 1.0f);
    const auto ratio = source.getSampleRate() / rate / juce::jmax (0.01, std::abs (speed));
    const auto reverse = ! bounce && isOn (params.reverse);
    const auto printLength = source.printLength (ratio);

    // Only what lands on the tape is read: forwards up to the tape's end,
    // backwards down to its start.
    const auto room = reverse ? insertSample + 1 : tapeLength - insertSample;
    const auto stretch = juce::jlimit ((juce::int64) 0, printLength, room);

    if (stretch == 0 || tapeLength == 0)
    {
        result.problem = printLength == 0 ? "it holds no audio" : "it starts past the tape's end";
        return result;
    }

    // A copy's 4 silent samples are no loss.
    const auto lost = printLength - stretch - (ImportSource::isCopy (ratio) ? 4 : 0);
    result.secondsCut = (double) juce::jmax ((juce::int64) 0, lost) / rate;

    TapePrinter::Settings settings;
    settings.sampleRate = rate;
    settings.noise = valueOr (params.noise, 0.0f);
    settings.age = valueOr (params.age, 0.0f);
    settings.flutter = valueOr (params.flutter, 0.0f);
    settings.wow = valueOr (params.wow, 0.0f);
    settings.degradeRate = valueOr (params.degradeRate, 0.0f);
    settings.degradeOn = isOn (params.degradeOn);
    settings.hissOn = ! isOn (params.disableNoise);
    settings.format = (int) valueOr (params.format, 2.0f);
    settings.calibration = (int) valueOr (params.calibration, 0.0f);
    settings.drive = drive;
    settings.gain = gain;
    settings.reverse = reverse;
    settings.tapePhysics = printTapePhysics;
    TapePrinter printer (settings);

    // The read head may look a little past the printed stretch, which the
    // render fills whole.
    juce::AudioBuffer<float> printed (signals, (int) stretch + 4096);
    preferLargePages (printed);
    printed.clear ((int) stretch, 4096);
    juce::String error;
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };
    const auto stop = [&result]
    {
        result.problem = "stopped";
        return result;
    };

    TapePrinter::reached (TapePrinter::Stage::read);

    if (source.render (pick, ratio, printed, stretch, error, shouldStop) < 0)
    {
        result.problem = stopped() ? "stopped" : "damaged: " + error;
        return result;
    }

    // Each signal through the tape model onto a stretch of tape of its own,
    // then back into its channel in tape order: what the landing copies.
    // Without the transport a forward stretch is in tape order as recorded.
    const auto inTapeOrder = ! printTapePhysics && ! reverse;
    juce::AudioBuffer<float> stretchTape (inTapeOrder ? 0 : 1, inTapeOrder ? 0 : (int) stretch);
    preferLargePages (stretchTape);

    for (int position = 0; position < signals; ++position)
    {
        const auto t = (size_t) (trackIndex + position);
        TapePrinter::Strip strip;

        if (printGainAndEq)
        {
            strip.on = true;
            strip.gain = valueOr (params.vol[t], 1.0f) * valueOr (params.trim[t], 1.0f);
            strip.high = valueOr (params.eqHigh[t], 1.0f);
            strip.mid = valueOr (params.eqMidGain[t], 1.0f);
            strip.midHz = valueOr (params.eqMidFreq[t], 1000.0f);
            strip.low = valueOr (params.eqLow[t], 1.0f);
        }

        TapePrinter::reached (TapePrinter::Stage::record);

        if (! printer.record (printed.getWritePointer (position), (int) stretch, strip, shouldStop))
            return stop();

        if (inTapeOrder)
            continue;

        TapePrinter::reached (TapePrinter::Stage::write);
        juce::AudioBuffer<float> recorded (printed.getArrayOfWritePointers() + position, 1,
                                           printed.getNumSamples());
        printer.write (recorded, (int) stretch, stretchTape, reverse ? stretch - 1 : 0, shouldStop);

        if (stopped())
            return stop();

        juce::FloatVectorOperations::copy (printed.getWritePointer (position),
                                           stretchTape.getReadPointer (0), (int) stretch);
    }

    // The stretch's first sample lands here; the part of it past either end
    // of the tape is dropped.
    const auto base = reverse ? insertSample - (stretch - 1) : insertSample;
    const auto first = juce::jmax ((juce::int64) 0, base);
    const auto end = juce::jmin (tapeLength, base + stretch);
    const auto reached = reverse ? insertSample : insertSample + stretch;

    // A save must not copy the tracks half-printed, and the callback must not
    // play or record them meanwhile.
    const auto saving = tape.holdSaveLock();

    if (! (landingNow (signals) == before))
    {
        result.problem = "the reel changed while the file was read";
        return result;
    }

    // The last look at the stop: past it the print lands whole. The landing
    // is a plain copy, well under a second even for an hour of stereo, so a
    // stop heard meanwhile finds the print whole, as its result says; cutting
    // it short would only mean keeping a copy of all it overwrote to put back.
    if (stopped())
        return stop();

    TapePrinter::reached (TapePrinter::Stage::land);
    const auto wasSuspended = isSuspended();
    suspendProcessing (true);

    for (int position = 0; position < signals && end > first; ++position)
        juce::FloatVectorOperations::copy (
            getTapeTrack (trackIndex + position)->getTapeBuffer().getWritePointer (0) + first,
            printed.getReadPointer (position) + (first - base), (int) (end - first));

    for (int position = 0; position < signals && end > first; ++position)
    {
        auto& tapeTrack = *getTapeTrack (trackIndex + position);
        auto& tapeBuffer = tapeTrack.getTapeBuffer();
        tapeTrack.setRecordedExtent (
            juce::jmax (tapeTrack.getRecordedExtent(), (int) juce::jmin (tapeLength, reached)));

        // Only the bins over the landed stretch are read again.
        auto& peaks = tapeTrack.getPeaks();

        if (peaks.getNumSamples() == tapeLength)
            peaks.fold (tapeBuffer.getReadPointer (0), tapeLength, first, end - 1);
        else
            tapeTrack.refreshPeaks();

        tapeTrack.setDirty (true);
        result.printed = true;
    }

    suspendProcessing (wasSuspended);

    for (int position = 0; position < signals; ++position)
    {
        const auto track = trackIndex + position;
        const auto number = juce::String (track + 1);
        setPlainValue (parameters, "MON_" + number, 1.0f);

        if (split)
            setPlainValue (parameters, "PAN_" + number, position == 0 ? -1.0f : 1.0f);

        if (autoName)
        {
            if (split)
                TrackNameSuffixMessage::send (*this, track + 1, baseName,
                                              position == 0 ? " L" : " R");
            else
                TrackNameMessage::send (*this, track + 1, baseName);
        }
    }

    result.repairs = source.getRepairs();
    return result;
}
