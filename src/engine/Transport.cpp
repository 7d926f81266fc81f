/*
 * Turns transport keys, the shuttle knob and the loop into a commanded tape speed per block and a
 * decision whether that block records. Key handlers mostly change shared atomics: the transport
 * state, record ready, the loop points and the zero offset. decideBlockSpeed reads those on the
 * audio thread and hands its result to the speed ramp, while runPunchForBlock starts and ends
 * recording at the loop's edges. A pre-roll jump asked for outside the callback waits in
 * pendingPlacement until applyPendingPlacement takes it. Return to zero is no state of its own but
 * a flag on top of the stopped state, which a state change through changeTransportState clears.
 */
#include "Transport.h"

#include "AutomationLanes.h"
#include "ClickTrack.h"
#include "TapeSection.h"

#include "TamberloResources.h"
#include "devices/NumericGuards.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double windSpeed = 45.0;         // rewind and fast forward, times play speed
constexpr double locateTopSpeed = 60.0;    // return to zero at most
constexpr double locateLeastSpeed = 2.5;   // and never slower, so it arrives
// With these numbers a locate runs at top speed until 7.5 s from the mark (60 / 8), then slows in
// proportion, and holds the least speed from about 0.31 s (2.5 / 8).
constexpr double locateGain = 8.0;         // speed per second of distance
constexpr double locateArrival = 0.1;      // seconds from the mark that count as there
constexpr double endPullGain = 45.0;       // pull back per second of overshoot
constexpr double endDamping = 12.0;        // per unit of reel speed
constexpr double endStopDistance = 0.01;   // seconds
constexpr double endStopSpeed = 0.5;       // times play speed
constexpr double endSlowdownSeconds = 2.0; // the reels slow within this of either end
// Stands in for the tape length while no sample rate is set, when samples cannot be turned into
// seconds.
constexpr double unpreparedTapeSeconds = 600.0;
constexpr double loopRepeatDelay = 0.05; // seconds of play after a loop punch-out
constexpr float returnToZeroGain = 0.6f;
constexpr float startSoundShare = 0.4f; // a transport key's start sound is quieter
// Counted in blocks, so the time it spans grows with the block size.
constexpr int shuttleIdleBlocks = 10;

using EngineValues::isOn;
using EngineValues::valueOr;

bool isRolling (int state) noexcept
{
    return state == Transport::playing || state == Transport::recording;
}

// Set while the calling thread runs the callback.
thread_local bool inCallback = false;

// Leaves the target as it was when the resource is absent, unreadable or outside the limits, and
// empties it when the read itself fails, so no half-decoded sound remains.
void decodeSound (juce::AudioFormatManager& formats, const char* name,
                  juce::AudioBuffer<float>& target)
{
    int size = 0;
    const auto* data = TamberloResources::getNamedResource (name, size);

    if (data == nullptr || size <= 0)
        return;

    // The stream reads the resource in place, without a copy, and the reader owns the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

    // A short click, never minutes: a corrupt header must not ask for gigabytes.
    constexpr juce::int64 longestSoundSamples = 10 * 192000;

    if (reader == nullptr || reader->numChannels <= 0 || reader->numChannels > 8
        || reader->lengthInSamples <= 0 || reader->lengthInSamples > longestSoundSamples)
        return;

    const auto length = (int) reader->lengthInSamples;
    target.setSize ((int) reader->numChannels, length);

    if (! reader->read (&target, 0, length, 0, true, true))
        target.setSize (0, 0);
}
} // namespace

Transport::Transport (juce::AudioProcessorValueTreeState& parameters,
                      const EngineParameters& paramsToUse, TapeSection& tapeToUse,
                      ClickTrack& clickToUse, AutomationLanes& lanesToUse,
                      EnginePostBox& postBoxToUse)
    : params (paramsToUse), tape (tapeToUse), click (clickToUse), lanes (lanesToUse),
      postBox (postBoxToUse)
{
    // Decoding allocates, so it is done once here; a key press then only starts a buffer that is
    // ready.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    decodeSound (formats, "button_click.wav", startSound);
    decodeSound (formats, "solenoid_thunk.wav", thunkSound); // kept, never played
    decodeSound (formats, "button_stop.wav", stopSound);

    // Parameter IDs count from 1 and the array from 0: entry 0 holds MON_1. An unknown ID gives a
    // null entry, which switchMonitorToTape checks for.
    for (int t = 0; t < EngineParameters::numTracks; ++t)
        monitorParameters[(size_t) t] = parameters.getParameter ("MON_" + juce::String (t + 1));
}

// Remembers the earlier value, so that an inner scope on the same thread does not end the outer
// one when it closes.
Transport::CallbackScope::CallbackScope() noexcept : wasInCallback (inCallback)
{
    inCallback = true;
}

Transport::CallbackScope::~CallbackScope()
{
    inCallback = wasInCallback;
}

void Transport::prepare (double rate)
{
    sampleRate.store (rate);
    reelMechanics.prepare (rate);
    speedRamp.prepare (rate);
    resyncShuttle();
}

void Transport::applyPendingPlacement() noexcept
{
    // The exchange takes the request and clears it in one step, so a placement is carried out
    // once. Negative means none; 0 is a real request for the start of the tape.
    if (const auto seconds = pendingPlacement.exchange (-1.0); seconds >= 0.0)
        placeTracksAt (seconds);
}

void Transport::showReadOnlyNotice() noexcept
{
    postBox.post (EnginePostBox::Kind::readOnlyNotice);
}

//==============================================================================
bool Transport::sfxEnabled() const noexcept
{
    return ! isOn (params.disableSfx);
}

// Varies the level a little from press to press, between 0.55 and 0.65: a draw of 0.5 gives 0.6.
// Start sounds scaled by startSoundShare end up between 0.22 and 0.26.
float Transport::drawSoundGain() noexcept
{
    // The framework's generator, stepped on a copy and published with a
    // compare-exchange so that both threads may draw without a lock.
    auto seed = sfxSeed.load();

    for (;;)
    {
        juce::Random random (seed);
        const auto r = random.nextFloat();

        // If the other thread has moved the seed meanwhile, the failed exchange reloads it and the
        // draw is repeated from the new value.
        if (sfxSeed.compare_exchange_weak (seed, random.getSeed()))
            return r * 0.1f - 0.05f + 0.6f;
    }
}

void Transport::playTransportSound (const juce::AudioBuffer<float>& sound, float gain) noexcept
{
    transportVoice.start (sound, gain);
}

void Transport::renderSoundVoices (juce::AudioBuffer<float>& master, int numSamples) noexcept
{
    transportVoice.addTo (master, numSamples);
    uiVoice.addTo (master, numSamples);
}

double Transport::trackOnePositionSeconds() const noexcept
{
    return tape.trackOnePositionSeconds();
}

// Tracks and click move together, so the click keeps its place against the tape.
void Transport::placeTracksAt (double seconds) noexcept
{
    tape.placeTracksAt (seconds);
    click.setPositionSeconds (seconds);
}

void Transport::disarmAfterRecording() noexcept
{
    if (isOn (params.disableAutoDisarm))
        return;

    // Asks for an existing message manager only, as creating one has no place on the audio thread.
    // Without one, the post box route is taken.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const auto onMessageThread =
        messageManager != nullptr && messageManager->isThisTheMessageThread();

    for (int t = 0; t < juce::jmin (tape.getNumTracks(), EngineParameters::numTracks); ++t)
    {
        // Only a track that really was armed has its monitor switched; the others keep their
        // setting.
        if (! tape.disarmTrack (t))
            continue;

        // The host and the editor hear of a parameter change through listeners
        // that may allocate or lock, so the audio thread leaves it to the
        // message thread.
        if (onMessageThread)
            switchMonitorToTape (t);
        else
            postBox.post (EnginePostBox::Kind::monitorToTape, (float) t);
    }
}

void Transport::switchMonitorToTape (int trackIndex)
{
    if (! juce::isPositiveAndBelow (trackIndex, EngineParameters::numTracks))
        return;

    // The host call takes the normalised value, hence the conversion from the parameter's own
    // range.
    if (auto* monitor = monitorParameters[(size_t) trackIndex])
        monitor->setValueNotifyingHost (monitor->convertTo0to1 (1.0f)); // TAPE
}

//==============================================================================
void Transport::setTransportState (int newState)
{
    changeTransportState (newState, DisarmAfterRecording::yes);
}

void Transport::changeTransportState (int newState, DisarmAfterRecording disarm)
{
    // Relies on stopped being the lowest state value and hand the highest.
    if (newState < stopped || newState > hand)
        return;

    const auto current = transportState.load();

    // A repeated state is ignored, without a sound. The exception is stop during a return to zero:
    // the state is already stopped then, and the key must still get through to cancel the locate.
    if (newState == current && ! (newState == stopped && locatingToZero.load()))
        return;

    if (sfxEnabled() && newState != hand && current != hand)
    {
        const auto gain = drawSoundGain();

        if (newState == stopped)
            playTransportSound (stopSound, gain);
        else
            playTransportSound (startSound, gain * startSoundShare);
    }

    switch (newState)
    {
    case recording:
        locatingToZero.store (false);

        // A read-only reel plays where it would record, and record ready stays as it was.
        if (readOnlyReel.load())
        {
            transportState.store (playing);
        }
        else
        {
            // Stays set through a punch-out with loop repeat, which is what lets runPunchForBlock
            // record the next pass.
            recordReady.store (true);
            transportState.store (recording);
        }
        break;

    case playing:
        locatingToZero.store (false);

        // Only play from a standstill looks at record ready. With auto punch on it starts as plain
        // playing, even when ready, and runPunchForBlock switches to recording inside the loop.
        if (current == stopped)
        {
            const auto autoPunch = isOn (params.autoPunch);

            if (autoPunch && recordReady.load() && isOn (params.preRoll))
            {
                // Loop start 10 s with a roll time of 2 s starts at 8 s; loop start 1 s is held at
                // 0.
                const auto preRollStart =
                    juce::jmax (0.0, loopStart.load() - (double) valueOr (params.rollTime, 0.0f));

                // The callback advances the heads: only the audio thread may move
                // them, so a key from any other thread leaves it to the next block.
                if (inCallback)
                    placeTracksAt (preRollStart);
                else
                    pendingPlacement.store (preRollStart);
            }

            transportState.store (recordReady.load() && ! autoPunch ? recording : playing);
        }
        else
        {
            // Play pressed while recording is a punch-out: the tape rolls on and the tracks are
            // disarmed, unless the caller keeps them armed for another take.
            if (current == recording && disarm == DisarmAfterRecording::yes)
                disarmAfterRecording();

            transportState.store (playing);
        }
        break;

    case stopped:
        // A stop also cancels a planned punch stop and a pre-roll jump not yet carried out;
        // otherwise the heads would still jump after the stop.
        punchStopAt.store (-1.0);
        pendingPlacement.store (-1.0);

        if (current == recording)
            disarmAfterRecording();

        transportState.store (stopped);
        recordReady.store (false);
        locatingToZero.store (false);
        lanes.latchWriteLanes (tape.getNumTracks());
        break;

    default: // rewind, fast forward, hand
        // Winding switches the loop off; moving the reel by hand keeps it for the next play.
        if (newState != hand)
            loopActive.store (false);

        transportState.store (newState);
        locatingToZero.store (false);
        break;
    }
}

void Transport::recordButtonPressed()
{
    if (readOnlyReel.load())
    {
        showReadOnlyNotice();
        return;
    }

    if (sfxEnabled())
        playTransportSound (startSound, drawSoundGain());

    switch (transportState.load())
    {
    // Record at a standstill only toggles readiness; the next play key acts on it.
    case stopped:
        recordReady.store (! recordReady.load());
        break;

    case playing:
        // With auto punch the key arms or cancels the coming punch, and recording itself waits for
        // the loop.
        if (isOn (params.autoPunch))
            recordReady.store (! recordReady.load());
        else
            setTransportState (recording);
        break;

    case recording:
        setTransportState (playing);
        // Cleared after the punch-out, because with auto punch on, tracks still armed and the head
        // still inside the loop, the next block would start recording again.
        recordReady.store (false);
        break;

    default:
        break;
    }
}

void Transport::returnToZero()
{
    loopActive.store (false);
    setTransportState (stopped);

    // On the same voice, so it replaces the stop sound that the stop just started.
    if (sfxEnabled())
        playTransportSound (startSound, returnToZeroGain);

    // Must follow the stop, which clears this flag. decideBlockSpeed then moves the tape although
    // the state says stopped.
    locatingToZero.store (true);
}

double Transport::setZeroPoint()
{
    if (sfxEnabled())
        playTransportSound (startSound, drawSoundGain());

    // Uses the published position, which any thread may read, not the one a running block is
    // moving.
    const auto zero = tape.trackOnePublishedSeconds();
    zeroOffset.store (zero);
    return zero;
}

void Transport::setZeroOffset (double seconds) noexcept
{
    zeroOffset.store (finiteOrZero (seconds));
}

void Transport::setLoopPoints (double startSeconds, double endSeconds, bool active) noexcept
{
    loopStart.store (finiteOrZero (startSeconds));
    loopEnd.store (finiteOrZero (endSeconds));
    loopActive.store (active);
}

void Transport::setLoopInHere()
{
    loopStart.store (juce::jmax (0.0, tape.trackOnePublishedSeconds()));
}

void Transport::setLoopOutHere()
{
    loopEnd.store (tape.trackOnePublishedSeconds());

    // Pressing out before the in point swaps the two: in at 12 s and out at 9 s give a loop from 9
    // to 12 s.
    if (loopStart.load() > loopEnd.load())
    {
        const auto start = loopStart.load();
        loopStart.store (loopEnd.load());
        loopEnd.store (start);
    }
}

void Transport::clearLoop()
{
    loopStart.store (0.0);
    loopEnd.store (0.0);
    loopActive.store (false);
}

void Transport::toggleLoop()
{
    loopActive.store (! loopActive.load());
}

//==============================================================================
void Transport::decideBlockSpeed (double mechanicsSpeed) noexcept
{
    // Works in a fixed order: the shuttle may change the state, the state or a locate gives a
    // command, the loop and the tape ends correct it, and the ramp receives it last. A loop wrap
    // or an arrival at zero updates x along with the heads, so that the later steps judge the new
    // position.
    auto x = trackOnePositionSeconds();
    const auto v = finiteOrZero (mechanicsSpeed);

    // The shuttle knob: its travel wraps, so a step across its end is a small move.
    const auto scrub = valueOr (params.scrub, 0.0f);

    if (shuttleResync.exchange (false))
        scrubLast = scrub;

    // The knob's travel is 1 long, so the shorter way round counts: from 0.98 to 0.03 is -0.95,
    // which becomes +0.05.
    auto delta = scrub - scrubLast;

    if (delta > 0.5f)
        delta -= 1.0f;
    else if (delta < -0.5f)
        delta += 1.0f;

    scrubLast = scrub;

    if (std::abs (delta) > 0.005f)
    {
        transportState.store (hand);
        handOnReel.store (false);
        // Speed grows faster than the movement: a step of 0.01 gives 3.5 times play speed, a step
        // of 0.05 gives 57.5. The sign of the step sets the direction.
        shuttleSpeed.store ((std::abs (delta) * 20000.0f + 150.0f) * delta);
        scrubIdleBlocks = 0;
    }
    else if (! handOnReel.load())
    {
        // The shuttle speed holds between knob steps; the eleventh block in a row without one
        // stops the tape. The count is capped there, so it cannot overflow. A hand resting on the
        // reel suspends this timeout.
        scrubIdleBlocks = juce::jmin (scrubIdleBlocks + 1, shuttleIdleBlocks + 1);

        if (scrubIdleBlocks > shuttleIdleBlocks && transportState.load() == hand)
        {
            shuttleSpeed.store (0.0f);
            transportState.store (stopped);
        }
    }

    // The command.
    const auto state = transportState.load();
    const auto reverse = isOn (params.reverse);
    auto command = 0.0;
    auto currentSpeed = speedRamp.getCurrent();
    steadyRecordBlock = false;

    if (state == recording && isOn (params.disableElastic))
    {
        // Recording with elastic disabled ignores varispeed. Setting the current speed equal to
        // the command leaves the ramp nothing to cover, so the block runs at exactly play speed.
        command = reverse ? -1.0 : 1.0;
        currentSpeed = command;
        steadyRecordBlock = true;
    }
    else if (locatingToZero.load())
    {
        const auto zero = zeroOffset.load();
        const auto distance = zero - x;

        if (std::abs (distance) < locateArrival)
        {
            // Close enough counts as arrived; the heads are then set exactly on the mark, so the
            // remaining distance of under 0.1 s does not stay as an error.
            locatingToZero.store (false);
            transportState.store (stopped);
            currentSpeed = 0.0;
            placeTracksAt (zero);
            x = zero;
        }
        else
        {
            // The sign of the distance gives the direction: 20 s past the mark is limited to -60,
            // 5 s past gives -40, and 0.2 s past gives -1.6, raised to -2.5.
            command = juce::jlimit (-locateTopSpeed, locateTopSpeed, distance * locateGain);

            if (std::abs (command) < locateLeastSpeed)
                command = command < 0.0 ? -locateLeastSpeed : locateLeastSpeed;

            currentSpeed = command;
        }
    }
    else
    {
        switch (state)
        {
        case playing:
        case recording:
            command = (double) valueOr (params.varispeed, 0.0f) * (reverse ? -1.0 : 1.0);
            break;
        case rewinding:
            command = -windSpeed;
            break;
        case fastForwarding:
            command = windSpeed;
            break;
        case hand:
            command = (double) shuttleSpeed.load();
            // A hand moves the tape directly, without the ramp that playing and winding go
            // through.
            currentSpeed = command;
            break;
        default:
            break;
        }
    }

    command = finiteOrZero (command);

    // Loop wrap, only for a loop that has a length.
    const auto start = loopStart.load();
    const auto end = loopEnd.load();

    if (loopActive.load() && isRolling (transportState.load()) && end > start)
    {
        if (x >= end && command > 0.0)
        {
            // The distance run past the edge is carried over, so the loop keeps its length: in a
            // loop from 4 to 8 s, 8.01 becomes 4.01, and in reverse 3.99 becomes 7.99.
            x = start + (x - end);
            placeTracksAt (x);
        }
        else if (x <= start && command < 0.0)
        {
            x = end - (start - x);
            placeTracksAt (x);
        }
    }

    // The tape ends.
    const auto rate = sampleRate.load();
    const auto tapeSeconds =
        rate > 0.0 ? tape.trackOneLengthSamples() / rate : unpreparedTapeSeconds;

    if (transportState.load() == hand)
    {
        // By hand the tape stops dead at either end, with no spring; turning back the other way
        // remains possible.
        if ((x <= 0.0 && command < 0.0) || (x >= tapeSeconds && command > 0.0))
        {
            const auto stopAt = x <= 0.0 ? 0.0 : tapeSeconds;
            command = 0.0;
            shuttleSpeed.store (0.0f);

            tape.placeTracksAt (stopAt);
        }
    }
    else if (x < 0.0 || x > tapeSeconds)
    {
        const auto beforeStart = x < 0.0;
        const auto overshoot = beforeStart ? x : x - tapeSeconds;
        // Past an end, only the part of the command that leads back onto the tape is kept. A pull
        // proportional to the overshoot is added, and the reel speed damps it. Playing 0.2 s past
        // the end with the reels at rest gives -9; 0.1 s before the start gives +4.5.
        const auto kept = beforeStart ? juce::jmax (0.0, command) : juce::jmin (0.0, command);
        command =
            juce::jlimit (-windSpeed, windSpeed, kept - endPullGain * overshoot - endDamping * v);

        // Both must hold: a reel that is near the end but still fast has to be braked first.
        // Placing the heads exactly on the end puts the next block back inside the tape.
        if (std::abs (overshoot) < endStopDistance && std::abs (v) < endStopSpeed)
        {
            command = 0.0;
            currentSpeed = 0.0;
            placeTracksAt (beforeStart ? 0.0 : tapeSeconds);
        }
    }
    else
    {
        // Slows with the square of the remaining distance: rewinding 1 s from the start is cut to
        // a quarter, -11.25, and reaches 0 at the very start.
        if (x < endSlowdownSeconds && command < 0.0)
            command *= juce::square (x / endSlowdownSeconds);

        if (x > tapeSeconds - endSlowdownSeconds && command > 0.0)
            command *= juce::square ((tapeSeconds - x) / endSlowdownSeconds);
    }

    speedRamp.setCommanded (finiteOrZero (command));
    speedRamp.setCurrent (finiteOrZero (currentSpeed));
}

bool Transport::runPunchForBlock (double mechanicsSpeed) noexcept
{
    // Returns whether this block records, after carrying out any punch in, punch out or planned
    // stop that is due at track 1's position.
    const auto p = trackOnePositionSeconds();
    const auto start = loopStart.load();
    const auto end = loopEnd.load();
    const auto punchLoop = isOn (params.punchLoop);
    auto state = transportState.load();

    if (isOn (params.autoPunch) && state != stopped)
    {
        if (state == playing && recordReady.load())
        {
            // The out point is outside the range: a loop from 4 to 8 s records at 4 but no longer
            // at 8, matching the punch-out test below.
            if (start <= p && p < end)
            {
                if (tape.isAnyTrackArmed())
                    setTransportState (recording);
            }
        }
        else if (state == recording && (p < start || p >= end))
        {
            // With loop repeat the next pass is another take, so the armed
            // tracks stay armed; disarming them here would let it record nothing.
            changeTransportState (playing,
                                  punchLoop ? DisarmAfterRecording::no : DisarmAfterRecording::yes);

            // Without loop repeat one pass is all, so running into the loop again does not record.
            if (! punchLoop)
                recordReady.store (false);

            // Post-roll takes precedence over the short repeat delay: a punch-out at 8 s with a
            // roll time of 2 s stops at 10 s. With neither option no stop is planned and the tape
            // plays on.
            if (isOn (params.postRoll))
                punchStopAt.store (p + (double) valueOr (params.rollTime, 0.0f));
            else if (punchLoop)
                punchStopAt.store (p + loopRepeatDelay);
        }
    }

    const auto stopAt = punchStopAt.load();
    // Read again, since the punch above may have changed it.
    state = transportState.load();

    if (stopAt > 0.0 && (p >= stopAt || state == stopped))
    {
        // The next pass begins without leaving the playing state: loop start 4 s with a pre-roll
        // of 2 s goes back to 2 s, and the punch-in follows at 4 s if record ready is still set.
        if (punchLoop && state == playing)
            placeTracksAt (juce::jmax (
                0.0,
                start - (isOn (params.preRoll) ? (double) valueOr (params.rollTime, 0.0f) : 0.0)));
        else
            setTransportState (stopped);

        // Cleared on either path, or the same stop would be due again when the next pass reaches
        // that position.
        punchStopAt.store (-1.0);
    }

    // Recording starts only once the reels have come up to the commanded speed.
    return transportState.load() == recording
           && std::abs (finiteOrZero (mechanicsSpeed)) > 0.95 * std::abs (getCommandedSpeed());
}
