/*
 * Sizes a track's tape and turns its settings into the state of its lane in the bank, where the
 * samples are run. The setters check or limit their values and write them at this track's slot of
 * the shared group arrays. Times are converted to samples with the lane's rate at the moment of
 * the call, so prepare has to come before them, and a new rate means setting them again. What
 * recording wrote is gathered as one run of samples, which foldWritten passes to the peaks.
 */
#include "TapeTrack.h"

#include "TapePages.h"
#include "TapeTrackBank.h"
#include "devices/NumericGuards.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e7; // beyond any device
constexpr float maximumRecordRampSeconds = 10.0f;
constexpr float maximumGain = 100.0f; // any gain or drive beyond +40 dB is a fault upstream

// Negative gains are kept, so -150 becomes -100; NaN and infinity become silence.
float limitGain (float g) noexcept
{
    return std::isfinite (g) ? juce::jlimit (-maximumGain, maximumGain, g) : 0.0f;
}
} // namespace

// The lane is taken (and starts as a new track's) before the channel seeds its generator.
TapeTrack::TapeTrack()
    : ownBank (std::make_unique<TapeTrackBank> (1)), bank (*ownBank), lane (0),
      group (bank.attach (0, *this)), slot (0), channel (group, slot)
{
}

// ownBank stays empty here, so the given bank must outlive the track: the destructor still calls
// it.
TapeTrack::TapeTrack (TapeTrackBank& laneBank, int laneIndex)
    : bank (laneBank), lane (laneIndex), group (bank.attach (laneIndex, *this)),
      slot (TapeTrackBank::slotOf (laneIndex)), channel (group, slot)
{
}

TapeTrack::~TapeTrack()
{
    // A bank of the track's own is still alive here, because members are destroyed only after this
    // body.
    bank.detach (lane, *this);
}

bool TapeTrack::isDirty() const noexcept
{
    return bank.isLaneDirty (lane);
}

void TapeTrack::setDirty (bool isNowDirty) noexcept
{
    // Clearing the flag leaves the stamp alone, as the audio has not changed.
    if (isNowDirty)
        noteChanged();

    bank.setLaneDirty (lane, isNowDirty);
}

void TapeTrack::prepare (double newSampleRate, double seconds)
{
    // Unusable rates are replaced before the limit below, which would otherwise turn 0 into 1000
    // Hz.
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 44100.0;

    newSampleRate = juce::jlimit (minimumSampleRate, maximumSampleRate, newSampleRate);
    seconds = juce::jmax (0.0, finiteOr (seconds, 0.0));

    // Worked out and capped as a double, since the buffer counts in int: 50000 s at 48 kHz is
    // 2.4e9 samples, more than an int holds. At the other end, 0 seconds still gives 1024 samples.
    const auto wanted =
        juce::jmin (newSampleRate * seconds, (double) std::numeric_limits<int>::max());
    const auto n = juce::jmax (minimumTapeSamples, (int) wanted);

    // Only the channel and sample counts are compared, so a new rate that gives the same count
    // keeps the audio. Any other count, longer or shorter, drops it.
    if (tape.getNumChannels() != 1 || tape.getNumSamples() != n)
    {
        // Silence without writing it: eight long tapes would commit the better
        // part of a gigabyte here. A buffer marked clear allocates zeroed memory,
        // which for a tape comes fresh from the system, untouched; it stays
        // marked as a blank tape, and its pages are mapped in the background.
        juce::AudioBuffer<float> blank;
        blank.clear();
        blank.setSize (1, n);
        tape = std::move (blank);
        TapePages::touchIn (tape.getReadPointer (0), (size_t) n);
        // Nothing on the new tape has been recorded; a longer extent would send
        // the reel writer past its end.
        recordedExtent.store (0, std::memory_order_relaxed);
        // setSize keeps the bins when the length already matches, so clear() is needed to silence
        // them for the new tape.
        peaks.setSize (n);
        peaks.clear();
    }

    // A kept tape keeps its peaks (a tape sized by a reel reader gets them here).
    peaks.setSize (n);

    channel.prepare (newSampleRate);

    auto& g = group;
    const auto s = slot;
    g.lastOutput[s] = 0.0f;
    g.fadeActive[s] = 0;
    g.fadeCount[s] = 0;
    g.fadeLength[s] = 200;

    // Ramp lengths are whole samples: at 48 kHz the head gap glides over 12000 and the record gain
    // over 2400.
    g.headGap.reset (s, (int) std::floor (0.25 * newSampleRate));
    g.outputGain.reset (s, (int) std::floor (0.01 * newSampleRate));
    g.drive.reset (s, (int) std::floor (0.01 * newSampleRate));
    g.monitorBlend.reset (s, (int) std::floor (0.02 * newSampleRate));
    g.recordGain.reset (s, (int) std::floor (0.05 * newSampleRate));
    // The ramp is 0.05 s again, so a later request for another length must act.
    g.recordRampSeconds[s] = 0.05f;

    g.eqHigh.reset (s);
    g.eqMid.reset (s);
    g.eqLow.reset (s);
    // A track starts out armed, but each prepare disarms it, so arming has to follow.
    setArmed (false);

    // setStripEq compares gains and mid frequency but not the rate. Values of -1 differ from
    // ordinary settings, so the next call designs the filters for the new rate even if the
    // settings are the same.
    for (auto& c : g.eqCache)
        c[s] = -1.0f;
}

float TapeTrack::processSample (float in, double readOffset, double speed,
                                const Controls& controls) noexcept
{
    return bank.runLane (lane, in, readOffset, speed, controls);
}

void TapeTrack::setOutputGain (float gain) noexcept
{
    // A bad value is ignored and the ramp keeps its last target, whereas setGains turns one into
    // 0.
    if (std::isfinite (gain))
        group.outputGain.setTargetValue (slot, limitGain (gain));
}

void TapeTrack::setDrive (float newDrive) noexcept
{
    if (std::isfinite (newDrive))
        group.drive.setTargetValue (slot, limitGain (newDrive));
}

void TapeTrack::setGains (float input, float aux1, float aux2) noexcept
{
    group.inputGain[slot] = limitGain (input);
    group.aux1Send[slot] = limitGain (aux1);
    group.aux2Send[slot] = limitGain (aux2);
}

void TapeTrack::setStripEq (double rate, float highGain, float midGain, float midHz,
                            float lowGain) noexcept
{
    auto* cache = group.eqCache;

    if (highGain == cache[0][slot] && midGain == cache[1][slot] && midHz == cache[2][slot]
        && lowGain == cache[3][slot])
        return;

    // Rejected before the cache is written, so the cache goes on describing the filters in use.
    if (! (std::isfinite (highGain) && std::isfinite (midGain) && std::isfinite (midHz)
           && std::isfinite (lowGain)))
        return;

    cache[0][slot] = highGain;
    cache[1][slot] = midGain;
    cache[2][slot] = midHz;
    cache[3][slot] = lowGain;

    if (! std::isfinite (rate) || rate <= 0.0)
        rate = getSampleRate();

    const auto filters = designStripEq (rate, highGain, midGain, midHz, lowGain);
    group.eqHigh.setCoefficients (slot, filters[0]);
    group.eqMid.setCoefficients (slot, filters[1]);
    group.eqLow.setCoefficients (slot, filters[2]);
}

std::array<juce::IIRCoefficients, 3> TapeTrack::designStripEq (double rate, float highGain,
                                                               float midGain, float midHz,
                                                               float lowGain) noexcept
{
    rate = juce::jlimit (minimumSampleRate, maximumSampleRate,
                         std::isfinite (rate) ? rate : minimumSampleRate);

    // A gain of 0 or below has no shelf or peak; -80 to +40 dB is plenty.
    auto gain = [] (float g)
    { return juce::jlimit (1.0e-4f, 100.0f, std::isfinite (g) ? g : 1.0f); };
    // Keeps every corner below half the rate, where the filter designs hold: at a rate of 1000 Hz
    // the 10 kHz shelf is placed at 490 Hz.
    auto hz = [rate] (double f)
    { return juce::jlimit (1.0, rate * 0.49, std::isfinite (f) ? f : 1000.0); };

    return { juce::IIRCoefficients::makeHighShelf (rate, hz (10000.0), 0.707, gain (highGain)),
             juce::IIRCoefficients::makePeakFilter (rate, hz (midHz), 1.0, gain (midGain)),
             juce::IIRCoefficients::makeLowShelf (rate, hz (100.0), 0.707, gain (lowGain)) };
}

void TapeTrack::setRecordRamp (bool autoPunch, bool crossfade, float crossfadeMs) noexcept
{
    // Without auto-punch the fade is 50 ms; with it, the crossfade's own length, or 1 ms when
    // crossfading is off.
    auto length = ! autoPunch ? 0.05f : crossfade ? crossfadeMs / 1000.0f : 0.001f;

    if (! std::isfinite (length))
        return;

    length = juce::jlimit (0.0f, maximumRecordRampSeconds, length);

    // This is called once per block, so a length within 0.1 ms of the present one must not restart
    // the ramp.
    if (std::abs (length - group.recordRampSeconds[slot]) <= 0.0001f)
        return;

    group.recordRampSeconds[slot] = length;
    auto& ramp = group.recordGain;
    // Read before the reset and put back after it, so that a fade caught midway keeps its level
    // and its goal and only its length changes.
    const auto current = ramp.current[slot];
    const auto target = ramp.target[slot];
    ramp.reset (slot, (int) std::floor (length * getSampleRate()));
    ramp.setCurrentAndTargetValue (slot, current);
    ramp.setTargetValue (slot, target);
}

void TapeTrack::setLoop (double startSeconds, double endSeconds, bool active) noexcept
{
    group.loopStart[slot] = finiteOr (startSeconds, 0.0) * getSampleRate();
    group.loopEnd[slot] = finiteOr (endSeconds, 0.0) * getSampleRate();
    group.loopActive[slot] = active ? -1 : 0;
}

void TapeTrack::setPositionSeconds (double seconds) noexcept
{
    // Must come before the jump. If writes at 1000 and then at 900000 shared one run, the next
    // fold would reread about 14,000 bins on the audio thread.
    foldWritten();
    // The limit also catches a product that overflows: 1e308 seconds becomes infinite and ends at
    // 1e12 samples.
    group.position[slot] =
        juce::jlimit (-1.0e12, 1.0e12, finiteOr (seconds, 0.0) * getSampleRate());
    publishedPosition.store (group.position[slot], std::memory_order_relaxed);
}

void TapeTrack::publishForScreens() noexcept
{
    foldWritten();
    publishedPosition.store (group.position[slot], std::memory_order_relaxed);
}

void TapeTrack::foldWritten() noexcept
{
    auto& first = group.writtenFirst[slot];
    auto& last = group.writtenLast[slot];

    if (first <= last && tape.getNumChannels() > 0)
        peaks.fold (tape.getReadPointer (0), tape.getNumSamples(), first, last);

    // Leaves first above last, which the test above takes as nothing written. This is done even
    // without a tape, so no old run is left for a later one.
    first = TapeLaneGroup::noWrites;
    last = -TapeLaneGroup::noWrites;
}

void TapeTrack::refreshPeaks()
{
    const auto length = tape.getNumChannels() > 0 ? tape.getNumSamples() : 0;
    // Sized first because refresh reads as many samples as the peaks cover; bins for a longer tape
    // would make it read past this one's end.
    peaks.setSize (length);

    // A tape marked clear is silent without being read.
    if (length > 0 && ! tape.hasBeenCleared())
        peaks.refresh (tape.getReadPointer (0));
    else
        peaks.clear();
}

void TapeTrack::refreshLoadedPeaks()
{
    const auto length = tape.getNumChannels() > 0 ? tape.getNumSamples() : 0;
    peaks.setSize (length);

    // The recorded extent must be set before this call, since sound beyond it would show as
    // silence.
    if (length > 0 && ! tape.hasBeenCleared())
        peaks.refresh (tape.getReadPointer (0), getRecordedExtent());
    else
        peaks.clear();
}

void TapeTrack::setRecordedExtent (int extent) noexcept
{
    // An extent past the end is cut to the tape, so 5000 on 1024 samples is stored as 1024; with
    // no tape it is 0.
    recordedExtent.store (juce::jlimit (0, juce::jmax (0, tape.getNumSamples()), extent),
                          std::memory_order_relaxed);
}

void TapeTrack::swapTapeWith (TapeTrack& other) noexcept
{
    std::swap (tape, other.tape);
    peaks.swapWith (other.peaks);
    // The exchange takes several separate steps, so nothing may record on either track meanwhile.
    // Positions, dirty flags and change stamps stay with their tracks.
    const auto extent = recordedExtent.load (std::memory_order_relaxed);
    recordedExtent.store (other.recordedExtent.load (std::memory_order_relaxed),
                          std::memory_order_relaxed);
    other.recordedExtent.store (extent, std::memory_order_relaxed);
}
