#include "BrevoxaAudioProcessor.h"

namespace
{
using EngineValues::isOn;
using EngineValues::valueOr;

bool isRolling (int state) noexcept
{
    return state == Transport::playing || state == Transport::recording;
}

/** The tape parameters of a block. Recording with elastic write off holds the
    tape steady: WOW, FLUTTER and AGE count as 0. */
TapeSection::BlockSettings readTapeSettings (const EngineParameters& params, bool steadyRecord,
                                             float brake) noexcept
{
    TapeSection::BlockSettings s;
    s.headGapMs = valueOr (params.time, 0.0f);
    s.drive = valueOr (params.drive, 0.0f);
    s.age = steadyRecord ? 0.0f : valueOr (params.age, 0.0f);
    s.noise = valueOr (params.noise, 0.0f);
    s.wow = steadyRecord ? 0.0f : valueOr (params.wow, 0.0f);
    s.elastic = ! isOn (params.disableElastic);
    s.format = (int) valueOr (params.format, 0.0f);
    s.flutter =
        steadyRecord ? 0.0f : valueOr (params.flutter, 0.0f) * (s.format == 3 ? 0.7f : 1.0f);
    s.digitalFinger = valueOr (params.digitalFinger, 0.0f);
    s.soundOnSound = isOn (params.soundOnSound);
    s.degradeOn = isOn (params.degradeOn);
    s.degradeRate = valueOr (params.degradeRate, 0.0f);
    s.armGrab = isOn (params.armGrab);
    s.armAngle = valueOr (params.armAngle, 0.0f);
    s.brake = brake;
    return s;
}

/** The block's record and monitoring settings, once the punch has run. */
void readMonitorSettings (TapeSection::BlockSettings& s, const EngineParameters& params, int state,
                          int deviceLatencySamples) noexcept
{
    s.byHand = state == Transport::hand;
    s.punchMode = isOn (params.punchIn) || isOn (params.autoPunch);
    s.recordOffset = juce::jmax (0, (int) valueOr (params.recOffset, 0.0f) + deviceLatencySamples);
    s.directMonitoring = isOn (params.directMon);
    s.punchMuteMonitor = isOn (params.punchMuteMon);
    s.punchMonitorGain = 2.0f * valueOr (params.punchMonVol, 0.0f);
    s.rolling = isRolling (state);
    s.syncLock = isOn (params.syncLock);
}
} // namespace

double BrevoxaAudioProcessor::getCounterSeconds() const noexcept
{
    return tape.trackOnePositionSeconds() - getZeroOffset();
}

void BrevoxaAudioProcessor::runFaderGroupsAndAutomation (int numSamples) noexcept
{
    lanes.runFaderGroupsAndAutomation (
        numSamples, { tape.getNumTracks(), isRolling (getTransportState()), preparedSampleRate,
                      transport.getMechanics().getSpeed(), getCounterSeconds() });
}

void BrevoxaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    processedBlocks.fetch_add (1, std::memory_order_relaxed);
    const Transport::CallbackScope onAudioThread;

    // 1. A busy slot list or suspended processing gives a silent block; the
    //    incoming MIDI goes back out untouched.
    const auto slotGuard = slots.tryHold();

    if (! slotGuard.isLocked() || isSuspended())
    {
        buffer.clear();
        return;
    }

    const auto rendered = buffer.getNumSamples() > preparedBlockSize && preparedBlockSize > 0
                              ? processInSubBlocks (buffer, midi)
                              : processSubBlock (buffer, midi);

    // 23. Load, over the whole device block.
    if (rendered)
        console.measureLoad (startMs, buffer.getNumSamples(), preparedSampleRate);
}

bool BrevoxaAudioProcessor::processInSubBlocks (juce::AudioBuffer<float>& buffer,
                                                juce::MidiBuffer& midi) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), subBlockAudio.getNumChannels());

    // Channels the engine was not prepared for are not ours to fill.
    for (int ch = channels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, total);

    subBlockMidiOut.clear();
    auto rendered = false;

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, total - start);
        const auto isFirst = start == 0;
        const auto isLast = start + length >= total;

        subBlockAudio.setSize (channels, length, false, false, true);

        for (int ch = 0; ch < channels; ++ch)
            subBlockAudio.copyFrom (ch, 0, buffer, ch, start, length);

        // The sub-block's events from its own start; one stamped outside the
        // device block goes with the first or the last.
        subBlockMidi.clear();

        for (const auto meta : midi)
        {
            const auto at = meta.samplePosition;

            if ((at >= start || isFirst) && (at < start + length || isLast))
                subBlockMidi.addEvent (meta.data, meta.numBytes, at - start);
        }

        rendered = processSubBlock (subBlockAudio, subBlockMidi) || rendered;

        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, start, subBlockAudio, ch, 0, length);

        for (const auto meta : subBlockMidi)
            subBlockMidiOut.addEvent (meta.data, meta.numBytes, meta.samplePosition + start);
    }

    clearForMidiOut (midi);

    for (const auto meta : subBlockMidiOut)
        midi.addEvent (meta.data, meta.numBytes, meta.samplePosition);

    return rendered;
}

void BrevoxaAudioProcessor::clearForMidiOut (juce::MidiBuffer& midi) noexcept
{
    // The framework's arrays tell no capacity: the room is known by its
    // address. A sub-block's buffer has its own; a device block's that lacks
    // it takes the room while the room is still the engine's.
    const auto* room = midiOutRoomStorage;

    if (&midi != &subBlockMidi && midi.data.getRawDataPointer() != room
        && midiOutRoom.data.getRawDataPointer() == room)
        midi.swapWith (midiOutRoom);

    midi.clear();
    midiOutRoom.clear();
}

bool BrevoxaAudioProcessor::processSubBlock (juce::AudioBuffer<float>& buffer,
                                             juce::MidiBuffer& midi,
                                             const OfflinePass* offline) noexcept
{
    // An offline render runs the same chain on its own thread with processing
    // suspended; what only a live tape does is left out, and the console reads
    // its lanes from the render's options instead of the faders.
    const auto live = offline == nullptr;

    if (live)
    {
        // The heads go where a key pressed off the audio thread asked, before
        // anything reads a position.
        transport.applyPendingPlacement();

        // 2. Fader groups and automation.
        runFaderGroupsAndAutomation (buffer.getNumSamples());

        // 3. Remote commands, MIDI learn and learned controls take their events;
        //    the instruments hear the rest. The incoming buffer stays as it came.
        runMidiIntake (midi);
    }

    // 4. Block guard.
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return false;

    juce::ScopedNoDenormals noDenormals;

    // Before the first preparation nothing is sized for the block.
    if ((live && isSuspended()) || buffer.getNumSamples() > preparedBlockSize)
    {
        buffer.clear();
        return false;
    }

    const auto n = buffer.getNumSamples();
    const double sampleRate = preparedSampleRate;
    const auto trackCount = tape.getNumTracks();
    const auto tempo = click.getTempo();
    auto& mechanics = transport.getMechanics();

    // 5.2 The aux buses keep last block's content for tracks fed from a return.
    console.beginAuxBuses (n);

    // 5.3 Tape parameters.
    auto tapeBlock =
        readTapeSettings (params, live && transport.isSteadyRecordBlock(),
                          live ? transport.reelBrake.load (std::memory_order_relaxed) : 0.0f);

    if (! live)
    {
        tapeBlock.armGrab = false;
        tapeBlock.offline = true;
        tapeBlock.wear = offline->wear;

        if (offline->bounce)
            tapeBlock.headGapMs = 0.0f;

        // A mixdown started while the tape rewinds or fast-forwards hears
        // every track at a tenth, as the lifted tape gives it.
        const auto state = getTransportState();

        if (offline->winding && (state == rewinding || state == fastForwarding))
            tapeBlock.renderWindingGain = 0.1f;
    }

    // 5.4 Strip values, read once through the cached pointers, into the tracks.
    console.readStrips (trackCount);
    tape.setStripsForBlock (params, console, sampleRate, getLoopStart(), getLoopEnd(),
                            isLoopActive());

    // 5.5 The transport decides this block's commanded speed; a render's
    //     speed is fixed, without the motor's ramp.
    if (live)
    {
        transport.decideBlockSpeed (mechanics.getSpeed());
    }
    else
    {
        transport.getSpeedRamp().setCommanded (offline->speed);
        transport.getSpeedRamp().setCurrent (offline->speed);
    }

    // 5.6 One track's defect map per block, in turn.
    tape.refreshNextDefectMap();

    // 5.7 The tape model's per-block settings.
    tape.setTapeForBlock (params, tapeBlock, mechanics.getHissAmount(), mechanics.getHighCut());

    if (live)
    {
        // 6. Instruments.
        slots.renderInstruments (n, tempo, isRolling (getTransportState()), getCounterSeconds());

        // 7. Track inputs through their input inserts, then the device buffer is
        //    free for the outputs.
        console.buildTrackInputs (buffer, n, trackCount, slots.getInstrumentOutputs (n));
        slots.runInputInserts (console.getTrackInputs (trackCount, n), tempo);
    }

    buffer.clear();
    console.clearMasterPair (n);

    // 8. Auto punch; the block's record and monitoring settings; the click's tape.
    //    A render plays, never records.
    tapeBlock.recordEngaged = live && transport.runPunchForBlock (mechanics.getSpeed());
    readMonitorSettings (tapeBlock, params, live ? getTransportState() : (int) Transport::playing,
                         console.getDeviceLatencySamples());

    if (live)
        click.beginBlock (params, mechanics.getHissAmount(), mechanics.getHighCut(), tapeBlock.age,
                          tapeBlock.format, tapeBlock.noise, sampleRate, getLoopStart(),
                          getLoopEnd(), isLoopActive(), tapeBlock.recordEngaged,
                          tapeBlock.punchMode, tapeBlock.headGapMs, tapeBlock.elastic);

    tape.clearTrackOutputs (console, n);

    // 9. Samples: reel mechanics, every track's tape and the click.
    tape.runSamples (tapeBlock, n, sampleRate, transport.getSpeedRamp(), mechanics, console, click);

    if (live)
        tape.publishMeters();

    // 10. Track inserts.
    slots.runTrackInserts (console.getTrackOutputs (trackCount, n), tempo);

    // 11. Mix to the master pair, the aux buses and the direct outputs.
    console.mixTracks (buffer, n, trackCount);

    // 12. Aux returns: their effects, then their level and pan into the master pair.
    //     A render's returns hear no MIDI.
    if (! live)
        midi.clear();

    for (int aux : { 1, 2 })
        slots.processAuxEffect (aux, console.getAuxBus (aux, n), midi, params, tempo);

    console.mixAuxReturns (n);

    // 13. Headroom.
    console.applyHeadroom (n);

    // 14. Master inserts.
    slots.runMasterInserts (console.getMasterPair(), n, tempo);

    // 15. Master volume.
    console.applyMasterVolume (n);

    // A render takes the master pair from here.
    if (! live)
        return true;

    // 16. Meters, from every 16th sample.
    console.updateMeters (n);

    // 17. Fade-in after preparation.
    console.applyFadeIn (buffer, n, sampleRate);

    // 18. Listening room.
    console.addListeningRoom();

    // 19. Live bounce; a busy lock only loses this block from the file.
    console.writeLiveBounce (n, getTotalNumOutputChannels());

    // 20. Transport and button sounds.
    transport.renderSoundVoices (console.getMasterPair(), n);

    // 21. Master pair to its device outputs; 22. nothing unsafe reaches the device.
    console.routeMasterToDevice (buffer, n);

    // 24. The engine's own MIDI goes out.
    clearForMidiOut (midi);
    midiClock.sendTapePositionMessage (midi, getCounterSeconds());
    const auto state = getTransportState();
    midiClock.run (midi, n,
                   { getCounterSeconds(), isRolling (state), state == recording, sampleRate,
                     click.getTempo() });
    return true;
}
