// BrevoxaAudioProcessor's offline mixdown: the callback's own chain run on the
// export thread over a stretch of tape, faster than real time, into a file.

#include "engine/BrevoxaAudioProcessor.h"

#include "engine/RenderFile.h"
#include "engine/RenderFileWriter.h"

#include <cmath>

using namespace EngineValues;

namespace
{
constexpr double preRollSeconds = 0.5;
constexpr double shortestRangeSeconds = 0.01;
constexpr double slowestSpeed = 0.01;
constexpr int blocksPerProgress = 50;

// Doubles put a whole number of samples a hair off it (1.2 - 1.0 is
// 0.19999999999999996 s): a billionth of a sample is far below anything a
// user can ask for, and far above the rounding.
constexpr double sampleTolerance = 1.0e-9;

/** The whole samples in `samples`: within the tolerance of a whole number,
    that number, else the whole samples below. */
juce::int64 wholeSamples (double samples) noexcept
{
    const auto nearest = std::round (samples);
    return (juce::int64) (std::abs (samples - nearest) <= sampleTolerance ? nearest
                                                                          : std::floor (samples));
}
} // namespace

double BrevoxaAudioProcessor::renderRate() const noexcept
{
    const auto reelRate = tape.trackOneSampleRate();
    return reelRate > 0.0 ? reelRate : preparedSampleRate.load();
}

juce::int64 BrevoxaAudioProcessor::renderLength (double start, double end,
                                                 double speed) const noexcept
{
    const auto seconds = juce::jmax (shortestRangeSeconds, end - start)
                         / juce::jmax (slowestSpeed, std::abs (speed));
    return wholeSamples (seconds * renderRate());
}

bool BrevoxaAudioProcessor::renderShouldStop() const noexcept
{
    return renderHolds.shouldStop() || juce::Thread::currentThreadShouldExit();
}

juce::Result BrevoxaAudioProcessor::runOfflinePass (double start, double end,
                                                    const OfflinePass& pass,
                                                    ConsoleMix::RenderOptions& options,
                                                    const RenderProgress& progress,
                                                    const RenderSink& sink, RenderTally& tally)
{
    tally = {};
    const auto chainRate = preparedSampleRate.load();
    const auto blockFrames = preparedBlockSize;

    if (! (chainRate > 0.0) || blockFrames <= 0)
        return juce::Result::fail ("The engine has no audio settings yet: open an audio device "
                                   "and try again.");

    const auto v = pass.speed;
    const auto zero = getZeroOffset();
    const auto rangeStart = zero + start;
    const auto rangeEnd = zero + end;
    const auto total = renderLength (start, end, v);
    tally.due = total;

    // The callback gives silent blocks meanwhile. No lock is held for the
    // render's length: the screens' timers and the auto-save take them, and the
    // progress window keeps the user from loading a reel or changing the rack.
    const auto wasSuspended = isSuspended();
    suspendProcessing (true);

    const auto trackCount = tape.getNumTracks();
    std::vector<double> savedPositions;

    for (int t = 0; t < trackCount; ++t)
        savedPositions.push_back (tape.getTrack (t)->getPositionSeconds());

    auto& ramp = transport.getSpeedRamp();
    const auto savedCommand = ramp.getCommanded();
    const auto savedSpeed = ramp.getCurrent();

    // The speed is fixed from the pre-roll's first sample: a motor starting
    // from rest would kick the tension arm and put the tape a fraction of a
    // sample off the range's start.
    auto& mechanics = transport.getMechanics();

    // Given back however the pass ends: a stop, a failed file or an exception
    // must never leave the machine silent or the console on this pass's options.
    const juce::ScopeGuard restore{ [&]
                                    {
                                        console.setRenderOptions (nullptr);
                                        slots.setHostedNonRealtime (false);

                                        for (int t = 0; t < trackCount; ++t)
                                            tape.getTrack (t)->setPositionSeconds (
                                                savedPositions[(size_t) t]);

                                        ramp.setCommanded (savedCommand);
                                        ramp.setCurrent (savedSpeed);
                                        mechanics.runSteadyAt (savedSpeed);
                                        suspendProcessing (wasSuspended);
                                    } };

    mechanics.runSteadyAt (v);

    tape.placeTracksAt (
        juce::jmax (0.0, v < 0.0 ? rangeEnd + preRollSeconds : rangeStart - preRollSeconds));
    tape.restartWearAndDrift();
    slots.setHostedNonRealtime (true);

    // Per sample of a block, each track lane's and each return lane's fader value.
    std::vector<float> laneValues ((size_t) (AutomationLanes::numLanes * blockFrames));
    auto lanePoints = [&laneValues, blockFrames] (int lane)
    { return laneValues.data() + (size_t) (lane * blockFrames); };

    console.setRenderOptions (&options);

    juce::AudioBuffer<float> output (2, blockFrames);
    juce::MidiBuffer noMidi;
    juce::int64 written = 0;
    const auto blockLimit = 2 * total + 10 * (juce::int64) renderRate();
    const auto secondsPerSample = v / chainRate;
    const auto tolerance = sampleTolerance / chainRate;

    for (juce::int64 block = 0; written < total && block < blockLimit; ++block)
    {
        // Every block, not only at the progress calls: a slow rack must not
        // keep a cancel, or the engine's end, waiting.
        if (renderShouldStop())
            break;

        const auto before = tape.trackOnePositionSeconds();
        const auto counter = before - zero;

        for (int t = 0; t < juce::jmin (trackCount, ConsoleMix::maxRoutedTracks); ++t)
            options.faderValues[(size_t) t] =
                lanes.readLaneValues (t, counter, secondsPerSample, blockFrames, lanePoints (t))
                    ? lanePoints (t)
                    : nullptr;

        for (int aux = 0; aux < 2; ++aux)
        {
            const auto lane = AutomationLanes::firstAuxLane + aux;
            options.returnLevels[(size_t) aux] =
                lanes.readLaneValues (lane, counter, secondsPerSample, blockFrames,
                                      lanePoints (lane))
                    ? lanePoints (lane)
                    : nullptr;
        }

        // A stem takes only its own block.
        for (auto* stem : options.stems)
            if (stem != nullptr)
                stem->clear();

        processSubBlock (output, noMidi, &pass);

        // The samples whose tape, as it was before the sample, lies in the
        // range, up to the frames still due, each placed along the block's own
        // travel; the tape runs one way, so they follow each other.
        const auto step = (tape.trackOnePositionSeconds() - before) / blockFrames;
        auto inRange = [&] (int i)
        {
            const auto p = before + i * step;
            return v < 0.0 ? p <= rangeEnd + tolerance : p >= rangeStart - tolerance;
        };
        auto first = -1, count = 0;

        // The positions run one way through the block (rounding keeps that),
        // so a block whose ends are in range is in range throughout: the
        // usual block, away from the range's start, needs no look at each sample.
        if (inRange (0) && inRange (blockFrames - 1))
        {
            first = 0;
            count = (int) juce::jmin ((juce::int64) blockFrames, total - written);
        }
        else
        {
            for (int i = 0; i < blockFrames && written + count < total; ++i)
            {
                if (inRange (i))
                {
                    if (first < 0)
                        first = i;

                    ++count;
                }
            }
        }

        if (count > 0)
        {
            if (! sink (first, count))
                break;

            written += count;
            tally.written = written;
        }

        // A cancel that comes with the last samples finds the file whole.
        if ((block + 1) % blocksPerProgress == 0 && progress != nullptr
            && ! progress ((float) ((double) written / (double) total)))
        {
            tally.cancelled = written < total;
            break;
        }
    }

    // A stop that came with the last block still finds every sample written.
    if (written < total && renderShouldStop() && ! renderHolds.shouldStop())
        tally.cancelled = true;

    // Cut short by the engine's end or a quit's stop: the caller drops what
    // it wrote.
    if (written < total && renderHolds.shouldStop())
    {
        tally.cancelled = false;
        tally.stopped = renderHolds.stopWasAsked();
        return juce::Result::fail ("The render was stopped before its end.");
    }

    return juce::Result::ok();
}

juce::Result BrevoxaAudioProcessor::renderOfflineMixdown (const juce::File& file, double start,
                                                          double end, RenderProgress progress,
                                                          juce::Array<int> excludedTracks,
                                                          bool bounce, RenderTally* tally)
{
    OfflinePass pass;
    pass.bounce = bounce;
    pass.wear = false;
    pass.winding = true;
    pass.speed =
        bounce ? 1.0 : valueOr (params.varispeed, 1.0f) * (isOn (params.reverse) ? -1.0 : 1.0);

    ConsoleMix::RenderOptions options;
    options.tapeMonitoring = bounce;
    options.masterBusOnly = bounce;

    for (auto t : excludedTracks)
        if (juce::isPositiveAndBelow (t, ConsoleMix::maxRoutedTracks))
            options.excludedTracks |= 1u << t;

    auto opened =
        std::make_unique<RenderFile> (audioFormats, file, renderRate(), preparedBlockSize);

    if (opened->getResult().failed())
        return opened->getResult();

    // A cancel keeps what was written only where nothing is lost by it: a
    // file the user had stays whole rather than give way to a part of the mix.
    const auto replacesAFile = opened->replacesAFile();

    // The file is written beside the render, on a thread of its own: the
    // render's thread only copies each block.
    RenderFileWriter out (std::move (opened));
    auto& master = console.getMasterPair();
    RenderTally told;
    const auto passResult = runOfflinePass (
        start, end, pass, options, progress,
        [this, &out, &master] (int first, int count)
        {
            return out.hand (master.getReadPointer (0, first), master.getReadPointer (1, first),
                             count, [this] { return renderShouldStop(); });
        },
        told);

    // A file cut short by the engine's end never replaces the one the user had.
    if (passResult.failed())
    {
        if (tally != nullptr)
            *tally = told;

        out.drop();
        return juce::Result::fail (passResult.getErrorMessage() + " " + file.getFullPathName()
                                   + " was not written; what was there stays as it was.");
    }

    if (told.dropsOnCancel (replacesAFile))
    {
        out.drop();
        told.targetKept = true;
    }

    if (tally != nullptr)
        *tally = told;

    return told.targetKept ? juce::Result::ok() : out.finish();
}
