#include "TapeSection.h"

#include "ClickTrack.h"
#include "ConsoleMix.h"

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
    tapeBank.prepare (clickLane + 1);
}

//==============================================================================
void TapeSection::createTracks (int count)
{
    count = juce::jlimit (0, maxTracks, count);

    // No save copies a buffer while it goes. The old tracks free their lanes of
    // the bank before the new ones take them.
    const juce::ScopedLock sl (saveLock);
    tracks.clear();
    trackCount = 0;
    tracks.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
        tracks.push_back (makeTrack (i));

    trackCount = count;
}

void TapeSection::trackListReplaced()
{
    trackCount = (int) tracks.size();

    // The whole reel is new to the screens. Processing is suspended while a
    // reader replaces the list, so these reads meet no write; the reader left
    // every tape silent past its recorded extent.
    for (auto& track : tracks)
        if (track != nullptr)
            track->refreshLoadedPeaks();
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

double TapeSection::trackOnePublishedSeconds() const noexcept
{
    return trackCount > 0 && tracks[0]->getSampleRate() > 0.0
               ? tracks[0]->getPublishedPositionSamples() / tracks[0]->getSampleRate()
               : 0.0;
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
        tracks[(size_t) t]->noteChanged(); // the tape may be a new, silent one
    }
}

bool TapeSection::hasDirtyTrack() const noexcept
{
    // The flags sit in the bank's lanes, which outlive every track list: no
    // lock, so the screens never wait for a save or a load that holds one.
    // A free lane's flag is clear, and the click's lane is no track of the reel.
    for (int lane = 0; lane < maxTracks; ++lane)
        if (tapeBank.isLaneDirty (lane))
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
            track.refreshPeaks();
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
    ++wearDefects;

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
                              SpeedRamp& speedRamp, TapeTransport& reelMechanics,
                              ConsoleMix& console, ClickTrack& click) noexcept
{
    constexpr auto firstTrackCode = ConsoleMix::firstTrackCode;
    constexpr auto firstAuxCode = ConsoleMix::firstAuxCode;

    const auto punchMode = block.punchMode;
    const auto headGapParam = block.headGapMs;
    auto& masterPair = console.getMasterPair();

    const auto* auxPrevious1 = console.getAuxPrevious (0, n);
    const auto* auxPrevious2 = console.getAuxPrevious (1, n);

    // How each track's lane of the bank runs this block, where its input comes
    // from and where its output goes.
    std::array<const float*, maxTracks> inputSamples{};
    std::array<float*, maxTracks> outputSamples{};
    std::array<bool, maxTracks> punchMonitor{};
    std::array<float, maxTracks> punchMonitorSigned{};
    std::array<const ConsoleMix::StripValues*, maxTracks> strips{};

    for (int t = 0; t < trackCount; ++t)
    {
        const auto i = (size_t) t;
        const auto code = console.getInputSource (t);
        const auto hardware = ConsoleMix::isHardwareSource (code);
        const auto tapeOnly = hardware && block.directMonitoring;
        strips[i] = &console.getStrip (t);

        auto gap = punchMode ? 0.0f : headGapParam;

        if (block.recordEngaged)
            gap = tracks[i]->isArmed()
                      ? (punchMode ? 1.5f : (headGapParam < 0.1f ? 2.5f : headGapParam))
                      : 0.0f;

        TapeTrack::Controls controls;
        controls.headGapMs = gap;
        controls.recordEnable = block.recordEngaged;
        controls.monitorMode = strips[i]->mon;
        controls.recordOffset = hardware ? block.recordOffset : 0;
        controls.tapeOnly = tapeOnly;
        controls.elastic = block.elastic;
        controls.eqPreTape = strips[i]->eqPre;
        controls.soundOnSound = block.soundOnSound;
        controls.punchDuck = punchMode;
        tapeBank.setControls (t, controls);

        // A track bounce hears its source track's output of the same instant
        // (the bank runs the source first), through the source's fader.
        auto bounceSource = -1;

        if (block.offline)
        {
            inputSamples[i] = nullptr;
        }
        else if (code >= firstAuxCode)
        {
            const auto* prev = code < firstAuxCode + 2   ? auxPrevious1
                               : code < firstAuxCode + 4 ? auxPrevious2
                                                         : nullptr;
            inputSamples[i] =
                prev != nullptr ? prev->getReadPointer ((code - firstAuxCode) & 1) : nullptr;
        }
        else if (code >= firstTrackCode)
        {
            const auto u = code - firstTrackCode;

            if (u != t && juce::isPositiveAndBelow (u, trackCount) && console.getStrip (u).audible)
                bounceSource = u;
        }
        else
        {
            inputSamples[i] = console.getTrackInput (t).getReadPointer (0);
        }

        tapeBank.setBounce (t, bounceSource,
                            bounceSource >= 0 ? console.getStrip (bounceSource).vol : 0.0f);

        outputSamples[i] = console.getTrackOutput (t).getWritePointer (0);
        punchMonitor[i] =
            strips[i]->mon == 1 && punchMode && ! tapeOnly && ! block.punchMuteMonitor;
        punchMonitorSigned[i] = strips[i]->phase ? -block.punchMonitorGain : block.punchMonitorGain;
    }

    tapeBank.beginBlock();

    // What the reel mechanics take from the block; the drift force moves per sample.
    TapeTransport::Controls mechanics;
    mechanics.grab = block.armGrab;
    mechanics.targetAngle = block.armAngle;
    mechanics.brakeInput = block.brake;
    mechanics.age = block.age;
    mechanics.wowAmount = block.wow;
    mechanics.flutterAmount = block.flutter;
    mechanics.format = block.format;
    mechanics.syncLock = block.syncLock;

    // The bank runs in chunks of samples: the inputs of a chunk are gathered
    // into one row per sample first and its outputs written track by track
    // after it. Two dozen block buffers read and written at the same offset
    // every sample lie a power of two apart and fight over the same cache sets.
    constexpr int chunkSamples = 32;
    std::array<float, chunkSamples * bankLanes> chunkInputs{};
    std::array<float, chunkSamples * bankLanes> chunkOutputs{};
    std::array<float, chunkSamples> chunkMonitorGain{};

    for (int i = 0; i < n; ++i)
    {
        if (! block.offline && console.isMeasuringLatency())
            console.runLatencyMeasurement (i, trackCount, wearRandom);

        // The drag under track 1's play head as of its last sample.
        const auto trackOneDrag = trackCount > 0 ? tracks[0]->getChannel().getDragAmount() : 0.0f;
        updateDriftForce (block.rolling, trackOneDrag, block.digitalFinger, block.age,
                          block.degradeOn);

        reelMechanics.setTargetSpeed (speedRamp.next (block.byHand));
        mechanics.drift = getDriftForce();
        reelMechanics.tick (mechanics);
        const auto speed = reelMechanics.getSpeed();
        const auto flutterOffset = reelMechanics.getFlutterOffset();
        const auto absSpeed = std::abs (speed);

        if (block.wear)
            advanceWear (block.age, block.degradeOn, block.degradeRate, speed, sampleRate);

        // Tape monitoring follows the transport: rolling plays up to nominal
        // level, winding lets a little of the tape through the lifters. A
        // render rolls; one started while the tape winds hears that winding.
        auto tapeMonitorGain = 1.0f;

        if (block.rolling)
            tapeMonitorGain = (float) juce::jmin (1.0, absSpeed) * block.renderWindingGain;
        else if (! block.byHand)
            tapeMonitorGain = absSpeed < 1.0 ? (float) absSpeed * 0.3f : 0.3f;

        const auto row = i % chunkSamples;
        const auto rows = juce::jmin (chunkSamples, n - (i - row));

        if (row == 0)
            for (int j = 0; j < trackCount; ++j)
            {
                const auto* source = inputSamples[(size_t) j];

                for (int r = 0; r < rows; ++r)
                    chunkInputs[(size_t) (r * bankLanes + j)] =
                        source != nullptr ? source[i + r] : 0.0f;
            }

        tapeBank.processSample (chunkInputs.data() + row * bankLanes, flutterOffset, speed,
                                chunkOutputs.data() + row * bankLanes);
        chunkMonitorGain[(size_t) row] = tapeMonitorGain;

        if (row != rows - 1)
            continue;

        const auto first = i - row;

        for (int j = 0; j < trackCount; ++j)
        {
            const auto jj = (size_t) j;
            const auto* y = chunkOutputs.data() + j;
            const auto* x = chunkInputs.data() + j;
            auto* out = outputSamples[jj] + first;

            // Times -1 is the exact negation, so the phase switch folds into a factor.
            const auto sign = strips[jj]->phase ? -1.0f : 1.0f;

            if (strips[jj]->mon != 1)
            {
                for (int r = 0; r < rows; ++r)
                    out[r] = y[r * bankLanes] * sign;
            }
            else if (punchMonitor[jj] && tracks[jj]->isArmed())
            {
                const auto p = punchMonitorSigned[jj];

                for (int r = 0; r < rows; ++r)
                    out[r] = y[r * bankLanes] * sign * chunkMonitorGain[(size_t) r]
                             + p * x[r * bankLanes];
            }
            else
            {
                for (int r = 0; r < rows; ++r)
                    out[r] = y[r * bankLanes] * sign * chunkMonitorGain[(size_t) r];
            }
        }

        if (click.isEnabled() && ! block.offline)
        {
            const auto volume = click.getVolume();

            for (int r = 0; r < rows; ++r)
            {
                const auto y = chunkOutputs[(size_t) (r * bankLanes + clickLane)] * volume;
                masterPair.addSample (0, first + r, y);
                masterPair.addSample (1, first + r, y);
            }
        }
    }

    tapeBank.endBlock();

    // Background copies compare the tracks' stamps with the ones they wrote;
    // every track counts, so that an arm switched during the block is no gap.
    if (block.recordEngaged)
        for (int t = 0; t < trackCount; ++t)
            tracks[(size_t) t]->noteChanged();

    // The screens draw the peaks of what the block recorded (a record ramp
    // still writes after the transport stopped recording) from where the heads are.
    for (int t = 0; t < trackCount; ++t)
        tracks[(size_t) t]->publishForScreens();
}

void TapeSection::publishMeters() noexcept
{
    for (int i = 0; i < maxTracks; ++i)
        publishedMeters[(size_t) i].store (i < trackCount ? tracks[(size_t) i]->getMeter() : 0.0f,
                                           std::memory_order_relaxed);
}

float TapeSection::getPublishedMeter (int index) const noexcept
{
    if (! juce::isPositiveAndBelow (index, juce::jmin (trackCount, maxTracks)))
        return 0.0f;

    return publishedMeters[(size_t) index].load (std::memory_order_relaxed);
}

void TapeSection::eraseTape (int index) noexcept
{
    auto* track = getTrack (index);

    if (track == nullptr)
        return;

    track->getTapeBuffer().clear();
    track->setRecordedExtent (0);
    track->refreshPeaks();
    track->setDirty (true);
}
