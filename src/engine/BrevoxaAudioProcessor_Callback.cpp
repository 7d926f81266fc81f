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
    s.state = state;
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

    // The heads go where a key pressed off the audio thread asked, before
    // anything reads a position.
    transport.applyPendingPlacement();

    // 2. Fader groups and automation.
    runFaderGroupsAndAutomation (buffer.getNumSamples());

    // 3. Remote commands, MIDI learn and learned controls take their events;
    //    the instruments hear the rest. The incoming buffer stays as it came.
    runMidiIntake (midi);

    // 4. Block guard.
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    if (isSuspended())
    {
        buffer.clear();
        return;
    }

    const auto n = juce::jmin (buffer.getNumSamples(), preparedBlockSize);

    // Anything past the prepared length is not ours to fill.
    if (buffer.getNumSamples() > n)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, n, buffer.getNumSamples() - n);

    if (n <= 0)
        return;

    const double sampleRate = preparedSampleRate;
    const auto trackCount = tape.getNumTracks();
    const auto tempo = click.getTempo();
    auto& mechanics = transport.getMechanics();

    // 5.2 The aux buses keep last block's content for tracks fed from a return.
    console.beginAuxBuses (n);

    // 5.3 Tape parameters.
    auto tapeBlock = readTapeSettings (params, transport.isSteadyRecordBlock(),
                                       transport.reelBrake.load (std::memory_order_relaxed));

    // 5.4 Strip values, read once through the cached pointers, into the tracks.
    console.readStrips (trackCount);
    tape.setStripsForBlock (params, console, sampleRate, getLoopStart(), getLoopEnd(),
                            isLoopActive());

    // 5.5 The transport decides this block's commanded speed.
    transport.decideBlockSpeed (mechanics.getSpeed());

    // 5.6 One track's defect map per block, in turn.
    tape.refreshNextDefectMap();

    // 5.7 The tape model's per-block settings.
    tape.setTapeForBlock (params, tapeBlock, mechanics.getHissAmount(), mechanics.getHighCut());

    // 6. Instruments.
    slots.renderInstruments (n, tempo, isRolling (getTransportState()), getCounterSeconds());

    // 7. Track inputs, then the device buffer is free for the outputs.
    console.buildTrackInputs (buffer, n, trackCount, slots, tempo);
    buffer.clear();
    console.clearMasterPair (n);

    // 8. Auto punch; the block's record and monitoring settings; the click's tape.
    tapeBlock.recordEngaged = transport.runPunchForBlock (mechanics.getSpeed());
    readMonitorSettings (tapeBlock, params, getTransportState(), console.getDeviceLatencySamples());
    click.beginBlock (params, mechanics.getHissAmount(), mechanics.getHighCut(), tapeBlock.age,
                      tapeBlock.format, tapeBlock.noise, sampleRate, getLoopStart(), getLoopEnd(),
                      isLoopActive(), tapeBlock.recordEngaged, tapeBlock.punchMode,
                      tapeBlock.headGapMs, tapeBlock.elastic);
    tape.clearTrackOutputs (console, n);

    // 9. Samples: reel mechanics, every track's tape and the click.
    tape.runSamples (tapeBlock, n, sampleRate, transport, console, click);
    tape.publishMeters();

    // 10. Track inserts.
    slots.runTrackInserts (console, trackCount, n, tempo);

    // 11. Mix to the master pair, the aux buses and the direct outputs.
    console.mixTracks (buffer, n, trackCount);

    // 12. Aux returns.
    console.processAuxReturns (slots, midi, n, tempo);

    // 13. Headroom.
    console.applyHeadroom (n);

    // 14. Master inserts.
    slots.runMasterInserts (console.getMasterPair(), n, tempo);

    // 15. Master volume.
    console.applyMasterVolume (n);

    // 16. Meters, from every 16th sample.
    console.updateMeters (n);

    // 17. Fade-in after preparation.
    console.applyFadeIn (buffer, n, sampleRate);

    // 18. Listening room.
    console.addListeningRoom();

    // 19. Live bounce; a busy lock only loses this block from the file.
    console.writeLiveBounce (n);

    // 20. Transport and button sounds.
    transport.renderSoundVoices (console.getMasterPair(), n);

    // 21. Master pair to its device outputs; 22. nothing unsafe reaches the device.
    console.routeMasterToDevice (buffer, n);

    // 23. Load.
    console.measureLoad (startMs, buffer.getNumSamples(), sampleRate);

    // 24. The engine's own MIDI goes out.
    midi.clear();
    sendTapePositionMessage (midi);
    const auto state = getTransportState();
    midiClock.run (midi, buffer.getNumSamples(),
                   { getCounterSeconds(), isRolling (state), state == recording, sampleRate,
                     click.getTempo() });
}
