#include "TapeSection.h"

#include "ClickTrack.h"
#include "ConsoleMix.h"
#include "Transport.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float maximumDriftForce = 100.0f;
constexpr float maximumRadiusSeconds = 30.0f;
constexpr double defectCellsPerSecond = 400.0;

using EngineValues::isOn;
using EngineValues::valueOr;

inline int choice (const std::atomic<float>* value) noexcept
{
    return (int) valueOr (value, 0.0f);
}
} // namespace

TapeSection::TapeSection()
{
    tapeBank.prepare (maxTracks);
}

//==============================================================================
void TapeSection::createTracks (int count)
{
    count = juce::jlimit (0, maxTracks, count);
    TrackList newTracks;
    newTracks.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
        newTracks.push_back (std::make_unique<TapeTrack>());

    {
        // No save copies a buffer while it goes.
        const juce::ScopedLock sl (saveLock);
        tracks.swap (newTracks);
        trackCount = count;
    }
}

TapeTrack* TapeSection::getTrack (int index) noexcept
{
    return juce::isPositiveAndBelow (index, trackCount) ? tracks[(size_t) index].get() : nullptr;
}

const TapeTrack* TapeSection::getTrack (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, trackCount) ? tracks[(size_t) index].get() : nullptr;
}

double TapeSection::trackOnePositionSeconds() const noexcept
{
    return trackCount > 0 ? tracks[0]->getPositionSeconds() : 0.0;
}

int TapeSection::trackOneLengthSamples() const noexcept
{
    return trackCount > 0 ? tracks[0]->getTapeBuffer().getNumSamples() : 0;
}

double TapeSection::trackOneSampleRate() const noexcept
{
    return trackCount > 0 ? tracks[0]->getSampleRate() : 0.0;
}

void TapeSection::placeTracksAt (double seconds) noexcept
{
    for (int t = 0; t < trackCount; ++t)
        tracks[(size_t) t]->setPositionSeconds (seconds);
}

bool TapeSection::isAnyTrackArmed() const noexcept
{
    for (int t = 0; t < trackCount; ++t)
        if (tracks[(size_t) t]->isArmed())
            return true;

    return false;
}

void TapeSection::disarmAll() noexcept
{
    for (int t = 0; t < trackCount; ++t)
        tracks[(size_t) t]->setArmed (false);
}

bool TapeSection::disarmTrack (int index) noexcept
{
    auto* track = getTrack (index);

    if (track == nullptr || ! track->isArmed())
        return false;

    track->setArmed (false);
    return true;
}

void TapeSection::setAllDirty (bool dirty) noexcept
{
    for (int t = 0; t < trackCount; ++t)
        tracks[(size_t) t]->setDirty (dirty);
}

void TapeSection::prepare (double sampleRate, double tapeSeconds)
{
    // A track whose length changes gets a new buffer; no background save may
    // be copying the old one meanwhile.
    const juce::ScopedLock sl (saveLock);

    for (int t = 0; t < trackCount; ++t)
    {
        tracks[(size_t) t]->prepare (sampleRate, tapeSeconds);
        tracks[(size_t) t]->setArmed (false);
    }
}

bool TapeSection::hasDirtyTrack() const
{
    // The track list is replaced only under the save lock.
    const juce::ScopedLock lock (saveLock);

    for (int t = 0; t < trackCount; ++t)
        if (tracks[(size_t) t] != nullptr && tracks[(size_t) t]->isDirty())
            return true;

    return false;
}

bool TapeSection::cutRegion (double rate, double startSeconds, double endSeconds) noexcept
{
    const auto b = (juce::int64) (rate * endSeconds);
    const auto c = (juce::int64) (rate * startSeconds);
    const auto d = b - c;
    const auto length = (juce::int64) trackOneLengthSamples();

    if (! (d > 0 && d < length))
        return false;

    for (int t = 0; t < trackCount; ++t)
    {
        auto& track = *tracks[(size_t) t];
        auto& tape = track.getTapeBuffer();
        const auto own = (juce::int64) tape.getNumSamples(); // every track is track 1's length

        if (own - b > 0 && own > d && ! tape.hasBeenCleared())
        {
            for (int ch = 0; ch < tape.getNumChannels(); ++ch)
            {
                auto* samples = tape.getWritePointer (ch);
                std::memmove (samples + c, samples + b, (size_t) (own - b) * sizeof (float));
                std::fill (samples + (own - d), samples + own, 0.0f);
            }

            track.setDirty (true);
        }

        auto& channel = track.getChannel();
        const auto channelRate = channel.getSampleRate();

        if (channelRate > 0.0)
        {
            const auto e = (juce::int64) ((double) b / channelRate * defectCellsPerSecond);
            const auto g = (juce::int64) ((double) c / channelRate * defectCellsPerSecond);
            const auto cells = (juce::int64) channel.getCellCount();

            if (e - g > 0)
            {
                for (auto i = e; i < cells; ++i)
                    for (int band = 0; band < TapeDefectCell::numBands; ++band)
                        channel.getDefectCell ((int) (g + i - e))
                            .set (band, channel.getDefectCell ((int) i).get (band));

                for (auto i = juce::jmax ((juce::int64) 0, cells - (e - g)); i < cells; ++i)
                    channel.getDefectCell ((int) i).clear();
            }
        }

        const auto trackRate = track.getSampleRate();
        auto m = trackRate > 0.0 ? track.getPositionSamples() / trackRate * rate : 0.0;

        if (m > (double) b)
            m -= (double) d;
        else if (m > (double) c)
            m = (double) c;

        track.setPositionSeconds (m / rate);
    }

    return true;
}

void TapeSection::swapTape (int a, int b) noexcept
{
    auto& trackA = *tracks[(size_t) a];
    auto& trackB = *tracks[(size_t) b];

    // Each buffer keeps its place in tape time.
    const auto secondsA = trackA.getPositionSeconds();
    const auto secondsB = trackB.getPositionSeconds();
    trackA.swapTapeWith (trackB);
    trackA.setPositionSeconds (secondsB);
    trackB.setPositionSeconds (secondsA);
    trackA.setDirty (true);
    trackB.setDirty (true);
}

//==============================================================================
void TapeSection::clearDefects() noexcept
{
    for (int i = 0; i < trackCount; ++i)
        tracks[(size_t) i]->getChannel().clearDefects();
}

void TapeSection::paintDefect (float position, int band, int kind, float radiusSeconds,
                               float strength) noexcept
{
    if (! (std::isfinite (position) && std::isfinite (radiusSeconds) && std::isfinite (strength)))
        return;

    const auto halfWidth = (int) (juce::jlimit (-1.0f, maximumRadiusSeconds, radiusSeconds) * 1.2f
                                  * TapeChannel::cellsPerSecond);

    for (int i = 0; i < trackCount; ++i)
    {
        auto& channel = tracks[(size_t) i]->getChannel();
        const auto cells = channel.getCellCount();

        if (cells <= 0)
            continue;

        const auto rate = channel.getSampleRate();
        const auto mapSamples = (double) (int) (rate * TapeChannel::mapSeconds);
        const auto centre = TapeChannel::cellIndexFor (
            mapSamples * position / rate * TapeChannel::cellsPerSecond, cells);

        // The user's brush is twice as strong as the seeded defects.
        channel.applyDefectStroke (centre, halfWidth, band, kind, strength * 2.0f);
    }
}

void TapeSection::seedRandomGenerators (juce::int64 seed) noexcept
{
    wearRandom.setSeed (seed);

    for (int i = 0; i < trackCount; ++i)
        tracks[(size_t) i]->getChannel().setRandomSeed (seed + 1 + i);
}

void TapeSection::applyRandomWear (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;

    if (wearRandom.nextFloat() > amount)
        return;

    const auto position = wearRandom.nextDouble();
    const auto band = wearRandom.nextInt (TapeChannel::numBands);
    const auto kind = wearRandom.nextFloat() > 0.98f ? TapeChannel::splice : TapeChannel::dropout;
    const auto radius = wearRandom.nextFloat() * 0.015f + 0.005f;
    const auto strength = wearRandom.nextFloat() * amount * 2.0f;
    paintDefect ((float) position, band, kind, radius, strength);

    driftForce = juce::jlimit (-maximumDriftForce, maximumDriftForce,
                               driftForce + (wearRandom.nextFloat() - 0.5f) * 0.2f * amount);
}

void TapeSection::advanceWear (float age, bool degradeOn, float degradeRate, double tapeSpeed,
                               double sampleRate) noexcept
{
    const auto amount = age * 0.05f + (degradeOn ? degradeRate : 0.0f);

    if (! (amount > 0.001f && std::abs (tapeSpeed) > 0.1))
        return;

    if (++wearSampleCounter > (int) (0.1 * juce::jlimit (1.0, 1.0e7, sampleRate)))
    {
        applyRandomWear (amount);
        wearSampleCounter = 0;
    }
}

void TapeSection::updateDriftForce (bool rolling, float trackOneDrag, float digitalFinger,
                                    float age, bool degradeOn) noexcept
{
    // The reel mechanics own the drift rule; the tape keeps the force and the
    // generator it shares with wear.
    driftForce = TapeTransport::nextDrift (driftForce, rolling, trackOneDrag, digitalFinger, age,
                                           degradeOn, wearRandom);
}

//==============================================================================
void TapeSection::setStripsForBlock (const EngineParameters& params, const ConsoleMix& console,
                                     double sampleRate, double loopStart, double loopEnd,
                                     bool loopOn) noexcept
{
    for (int t = 0; t < trackCount; ++t)
    {
        const auto i = (size_t) t;
        const auto& s = console.getStrip (t);
        auto& track = *tracks[i];
        track.setOutputGain (1.0f);
        track.setGains (s.trim, s.aux1, s.aux2);
        track.setStripEq (sampleRate, valueOr (params.eqHigh[i], 1.0f),
                          valueOr (params.eqMidGain[i], 1.0f),
                          valueOr (params.eqMidFreq[i], 1000.0f), valueOr (params.eqLow[i], 1.0f));
        track.setLoop (loopStart, loopEnd, loopOn);
    }
}

void TapeSection::refreshNextDefectMap() noexcept
{
    if (trackCount > 0)
    {
        defectRefreshIndex = (defectRefreshIndex + 1) % trackCount;
        tracks[(size_t) defectRefreshIndex]->getChannel().updateDefectMap();
    }
}

void TapeSection::setTapeForBlock (const EngineParameters& params, const BlockSettings& block,
                                   float hissLevel, float highCut) noexcept
{
    const auto format = block.format;
    const auto hiss = hissLevel / 0.00015f * block.noise;
    const auto noisePrint = ! isOn (params.disableNoise);
    const auto calibration = choice (params.calibration);
    const auto lowCut = format == 0 ? 40.0f : format == 1 ? 50.0f : format == 2 ? 60.0f : 80.0f;
    const auto autoPunch = isOn (params.autoPunch);
    const auto crossfade = isOn (params.punchXfade);
    const auto crossfadeMs = valueOr (params.punchXfadeMs, 0.0f);

    for (int t = 0; t < trackCount; ++t)
    {
        auto& track = *tracks[(size_t) t];
        auto& channel = track.getChannel();
        channel.setParameters (hiss, block.age, highCut, noisePrint);
        channel.setCalibration (calibration);
        channel.setLowCut (lowCut);
        channel.setTapeFormat (format);
        track.setRecordRamp (autoPunch, crossfade, crossfadeMs);
        track.setDrive (block.drive);
    }
}

void TapeSection::clearTrackOutputs (ConsoleMix& console, int n) noexcept
{
    for (int t = 0; t < trackCount; ++t)
    {
        auto& output = console.getTrackOutput (t);
        output.setSize (1, n, false, false, true);
        output.clear();
    }
}

void TapeSection::runSamples (const BlockSettings& block, int n, double sampleRate,
                              Transport& transport, ConsoleMix& console, ClickTrack& click) noexcept
{
    constexpr int maxRoutedTracks = maxTracks;
    constexpr auto firstTrackCode = ConsoleMix::firstTrackCode;
    constexpr auto firstAuxCode = ConsoleMix::firstAuxCode;

    const auto recordEngaged = block.recordEngaged;
    const auto punchMode = block.punchMode;
    const auto headGapParam = block.headGapMs;
    const auto elastic = block.elastic;
    const auto soundOnSound = block.soundOnSound;
    const auto rolling = block.rolling;
    const auto state = block.state;
    auto& reelMechanics = transport.getMechanics();
    auto& masterPair = console.getMasterPair();

    // Per-track constants of the sample loop.
    std::array<float, maxRoutedTracks> gapMs{};
    std::array<int, maxRoutedTracks> sourceCode{};
    std::array<int, maxRoutedTracks> trackRecordOffset{};
    std::array<bool, maxRoutedTracks> tapeOnly{};

    for (int t = 0; t < trackCount; ++t)
    {
        const auto i = (size_t) t;
        const auto code = console.getInputSource (t);
        const auto hardware = ConsoleMix::isHardwareSource (code);
        sourceCode[i] = code;
        tapeOnly[i] = hardware && block.directMonitoring;
        trackRecordOffset[i] = hardware ? block.recordOffset : 0;

        auto gap = punchMode ? 0.0f : headGapParam;

        if (recordEngaged)
            gap = tracks[i]->isArmed()
                      ? (punchMode ? 1.5f : (headGapParam < 0.1f ? 2.5f : headGapParam))
                      : 0.0f;

        gapMs[i] = gap;
    }

    const auto* auxPrevious1 = console.getAuxPrevious (0, n);
    const auto* auxPrevious2 = console.getAuxPrevious (1, n);

    // The bank takes every track's input before any track runs, so a track fed
    // from an earlier track would hear it one sample late: blocks with a track
    // bounce run the tracks one by one instead.
    auto anyTrackBounce = false;

    for (int t = 0; t < trackCount; ++t)
        anyTrackBounce =
            anyTrackBounce
            || (sourceCode[(size_t) t] >= firstTrackCode && sourceCode[(size_t) t] < firstAuxCode);

    const auto useBank = ! anyTrackBounce && trackCount > 0;

    if (useBank)
    {
        std::array<TapeTrack*, maxRoutedTracks> trackPointers{};

        for (int t = 0; t < trackCount; ++t)
            trackPointers[(size_t) t] = tracks[(size_t) t].get();

        tapeBank.setTracks (trackPointers.data(), trackCount);

        for (int t = 0; t < trackCount; ++t)
        {
            const auto i = (size_t) t;
            const auto& strip = console.getStrip (t);
            TapeTrackBank::Controls controls;
            controls.headGapMs = gapMs[i];
            controls.recordEnable = recordEngaged;
            controls.monitorMode = strip.mon;
            controls.recordOffset = trackRecordOffset[i];
            controls.tapeOnly = tapeOnly[i];
            controls.elastic = elastic;
            controls.eqPreTape = strip.eqPre;
            controls.soundOnSound = soundOnSound;
            controls.punchDuck = punchMode;
            tapeBank.setControls (t, controls);
        }

        tapeBank.beginBlock();
    }

    std::array<float, maxRoutedTracks> sampleInputs{};
    std::array<float, maxRoutedTracks> sampleOutputs{};

    // Where each track's input comes from and its output goes, found once per
    // block: a track bounce reads its source track sample by sample, any other
    // source is a block buffer (or silence).
    std::array<const float*, maxRoutedTracks> inputSamples{};
    std::array<bool, maxRoutedTracks> bounceInput{};
    std::array<float*, maxRoutedTracks> outputSamples{};
    std::array<bool, maxRoutedTracks> punchMonitor{};
    std::array<float, maxRoutedTracks> punchMonitorSigned{};
    std::array<const ConsoleMix::StripValues*, maxRoutedTracks> strips{};

    for (int t = 0; t < trackCount; ++t)
    {
        const auto j = (size_t) t;
        const auto code = sourceCode[j];
        strips[j] = &console.getStrip (t);

        if (code >= firstAuxCode)
        {
            const auto* prev = code < firstAuxCode + 2   ? auxPrevious1
                               : code < firstAuxCode + 4 ? auxPrevious2
                                                         : nullptr;
            inputSamples[j] =
                prev != nullptr ? prev->getReadPointer ((code - firstAuxCode) & 1) : nullptr;
        }
        else if (code >= firstTrackCode)
        {
            bounceInput[j] = true;
        }
        else
        {
            inputSamples[j] = console.getTrackInput (t).getReadPointer (0);
        }

        outputSamples[j] = console.getTrackOutput (t).getWritePointer (0);
        punchMonitor[j] =
            strips[j]->mon == 1 && punchMode && ! tapeOnly[j] && ! block.punchMuteMonitor;
        punchMonitorSigned[j] = strips[j]->phase ? -block.punchMonitorGain : block.punchMonitorGain;
    }

    // Bank blocks run in chunks of samples: the inputs of a chunk are gathered
    // into one row per sample first and its outputs written track by track
    // after it. Two dozen block buffers read and written at the same offset
    // every sample lie a power of two apart and fight over the same cache sets.
    constexpr int chunkSamples = 32;
    std::array<float, chunkSamples * maxRoutedTracks> chunkInputs{};
    std::array<float, chunkSamples * maxRoutedTracks> chunkOutputs{};
    std::array<float, chunkSamples> chunkMonitorGain{};

    for (int i = 0; i < n; ++i)
    {
        if (console.isMeasuringLatency())
            console.runLatencyMeasurement (i, trackCount, wearRandom);

        // The drag under track 1's play head as of its last sample.
        const auto trackOneDrag = trackCount > 0 ? tracks[0]->getChannel().getDragAmount() : 0.0f;
        updateDriftForce (rolling, trackOneDrag, block.digitalFinger, block.age, block.degradeOn);

        reelMechanics.setTargetSpeed (transport.nextCurrentSpeed());
        reelMechanics.tick (block.armGrab, block.armAngle, block.brake, block.age, block.wow,
                            block.flutter, block.format, getDriftForce(), block.syncLock);
        const auto speed = reelMechanics.getSpeed();
        const auto flutterOffset = reelMechanics.getFlutterOffset();
        const auto absSpeed = std::abs (speed);

        advanceWear (block.age, block.degradeOn, block.degradeRate, speed, sampleRate);

        // Tape monitoring follows the transport: rolling plays up to nominal
        // level, winding lets a little of the tape through the lifters.
        auto tapeMonitorGain = 1.0f;

        if (rolling)
            tapeMonitorGain = (float) juce::jmin (1.0, absSpeed);
        else if (state != Transport::hand)
            tapeMonitorGain = absSpeed < 1.0 ? (float) absSpeed * 0.3f : 0.3f;

        if (useBank)
        {
            const auto row = i % chunkSamples;
            const auto rows = juce::jmin (chunkSamples, n - (i - row));

            if (row == 0)
                for (int j = 0; j < trackCount; ++j)
                {
                    const auto* source = inputSamples[(size_t) j];

                    for (int r = 0; r < rows; ++r)
                        chunkInputs[(size_t) (r * maxRoutedTracks + j)] =
                            source != nullptr ? source[i + r] : 0.0f;
                }

            tapeBank.processSample (chunkInputs.data() + row * maxRoutedTracks, flutterOffset,
                                    speed, chunkOutputs.data() + row * maxRoutedTracks);
            chunkMonitorGain[(size_t) row] = tapeMonitorGain;

            if (row == rows - 1)
                for (int j = 0; j < trackCount; ++j)
                {
                    const auto jj = (size_t) j;
                    const auto* y = chunkOutputs.data() + j;
                    const auto* x = chunkInputs.data() + j;
                    auto* out = outputSamples[jj] + (i - row);

                    // Times -1 is the exact negation, so the phase switch folds into a factor.
                    const auto sign = strips[jj]->phase ? -1.0f : 1.0f;

                    if (strips[jj]->mon != 1)
                    {
                        for (int r = 0; r < rows; ++r)
                            out[r] = y[r * maxRoutedTracks] * sign;
                    }
                    else if (punchMonitor[jj] && tracks[jj]->isArmed())
                    {
                        const auto p = punchMonitorSigned[jj];

                        for (int r = 0; r < rows; ++r)
                            out[r] = y[r * maxRoutedTracks] * sign * chunkMonitorGain[(size_t) r]
                                     + p * x[r * maxRoutedTracks];
                    }
                    else
                    {
                        for (int r = 0; r < rows; ++r)
                            out[r] = y[r * maxRoutedTracks] * sign * chunkMonitorGain[(size_t) r];
                    }
                }
        }
        else
        {
            for (int j = 0; j < trackCount; ++j)
            {
                const auto jj = (size_t) j;
                float x = 0.0f;

                if (bounceInput[jj])
                {
                    const auto u = sourceCode[jj] - firstTrackCode;

                    if (u != j && juce::isPositiveAndBelow (u, trackCount)
                        && strips[(size_t) u]->audible)
                        x = tracks[(size_t) u]->getLastOutput() * strips[(size_t) u]->vol;
                }
                else if (inputSamples[jj] != nullptr)
                {
                    x = inputSamples[jj][i];
                }

                sampleInputs[jj] = x;

                const auto& s = *strips[jj];
                sampleOutputs[jj] = tracks[jj]->processSample (
                    x, flutterOffset, speed, gapMs[jj], recordEngaged, s.mon, trackRecordOffset[jj],
                    tapeOnly[jj], elastic, s.eqPre, soundOnSound, punchMode);
            }

            for (int j = 0; j < trackCount; ++j)
            {
                const auto jj = (size_t) j;
                const auto& s = *strips[jj];
                auto y = sampleOutputs[jj];

                if (s.phase)
                    y = -y;

                if (s.mon == 1)
                {
                    y *= tapeMonitorGain;

                    if (punchMonitor[jj] && tracks[jj]->isArmed())
                        y += punchMonitorSigned[jj] * sampleInputs[jj];
                }

                outputSamples[jj][i] = y;
            }
        }

        click.addSample (i, flutterOffset, speed, elastic, masterPair);
    }

    if (useBank)
        tapeBank.endBlock();
}
