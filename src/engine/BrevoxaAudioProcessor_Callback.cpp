#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
// The pan law's quarter turn: the tape machine has always used this rounded value.
constexpr float panQuarterTurn = 1.5708f;
constexpr float masterHeadroom = 0.35f;
constexpr float clipOnLevel = 1.0f;
constexpr float clipOffLevel = 0.9f;
constexpr double fadeInSeconds = 0.25;
constexpr int meterStride = 16;

constexpr int latencyNoiseSamples = 4000;
constexpr int latencyGiveUpSamples = 72000;
constexpr float latencyThreshold = 0.1f;
constexpr int latencyFloorSamples = -2000;

constexpr int firstInstrumentCode = 100, lastInstrumentCode = 115;
constexpr int firstTrackCode = 200, firstAuxCode = 300;

using EngineValues::isOn;
using EngineValues::valueOr;

inline int choice (const std::atomic<float>* value) noexcept
{
    return (int) valueOr (value, 0.0f);
}

/** Resizes a prepared buffer without ever reallocating. Audio thread. */
inline void shrink (juce::AudioBuffer<float>& b, int channels, int samples) noexcept
{
    b.setSize (channels, samples, false, false, true);
}

inline bool isHardwareSource (int code) noexcept
{
    return code >= 0 && code < 100;
}

inline void copyMidi (juce::MidiBuffer& destination, const juce::MidiBuffer& source) noexcept
{
    destination.clear();
    destination.addEvents (source, 0, -1, 0);
}
} // namespace

double BrevoxaAudioProcessor::getCounterSeconds() const noexcept
{
    const auto position = trackCount > 0 ? tracks[0]->getPositionSeconds() : 0.0;
    return position - getZeroOffset();
}

void BrevoxaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    processedBlocks.fetch_add (1, std::memory_order_relaxed);

    // 1. A busy slot list or suspended processing gives a silent block; the
    //    incoming MIDI goes back out untouched.
    const juce::ScopedTryLock slotGuard (slotLock);

    if (! slotGuard.isLocked() || isSuspended())
    {
        buffer.clear();
        return;
    }

    // 2. Fader groups and automation.
    runFaderGroupsAndAutomation (buffer.getNumSamples());

    // 3. The instruments hear every incoming event; the incoming buffer stays as it came.
    copyMidi (instrumentMidi, midi);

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

    const auto sampleRate = preparedSampleRate;

    // 5.2 The aux buses keep last block's content for tracks fed from a return.
    for (auto [bus, previous] :
         { std::pair{ &aux1Bus, &aux1Previous }, std::pair{ &aux2Bus, &aux2Previous } })
    {
        if (bus->getNumSamples() > 0)
        {
            shrink (*previous, bus->getNumChannels(), bus->getNumSamples());
            previous->makeCopyOf (*bus, true);
        }

        shrink (*bus, 2, n);
        bus->clear();
    }

    // 5.3 Tape parameters.
    const auto steadyRecord = isSteadyRecordBlock();
    const auto headGapParam = valueOr (params.time, 0.0f);
    const auto drive = valueOr (params.drive, 0.0f);
    const auto age = steadyRecord ? 0.0f : valueOr (params.age, 0.0f);
    const auto noise = valueOr (params.noise, 0.0f);
    const auto wow = steadyRecord ? 0.0f : valueOr (params.wow, 0.0f);
    const auto elastic = ! isOn (params.disableElastic);
    const auto format = choice (params.format);
    const auto flutter =
        steadyRecord ? 0.0f : valueOr (params.flutter, 0.0f) * (format == 3 ? 0.7f : 1.0f);
    const auto digitalFinger = valueOr (params.digitalFinger, 0.0f);
    const auto soundOnSound = isOn (params.soundOnSound);
    const auto degradeOn = isOn (params.degradeOn);
    const auto degradeRate = valueOr (params.degradeRate, 0.0f);
    const auto armGrab = isOn (params.armGrab);
    const auto armAngle = valueOr (params.armAngle, 0.0f);
    const auto brake = reelBrake.load (std::memory_order_relaxed);

    // 5.4 Strip values, read once through the cached pointers.
    const auto loopStartSeconds = getLoopStart();
    const auto loopEndSeconds = getLoopEnd();
    const auto loopOn = isLoopActive();
    anySolo = false;

    for (int t = 0; t < trackCount; ++t)
    {
        const auto i = (size_t) t;
        auto& s = strips[i];
        s.vol = valueOr (params.vol[i], 1.0f);
        s.muted = isOn (params.mute[i]);
        s.soloed = isOn (params.solo[i]);
        s.phase = isOn (params.phase[i]);
        s.eqPre = isOn (params.eqPre[i]);
        s.pan = valueOr (params.pan[i], 0.0f);
        s.mon = choice (params.mon[i]);
        s.trim = valueOr (params.trim[i], 1.0f);
        s.aux1 = valueOr (params.aux1[i], 0.0f);
        s.aux2 = valueOr (params.aux2[i], 0.0f);
        anySolo = anySolo || s.soloed;

        auto& track = *tracks[i];
        track.setOutputGain (1.0f);
        track.setGains (s.trim, s.aux1, s.aux2);
        track.setStripEq (sampleRate, valueOr (params.eqHigh[i], 1.0f),
                          valueOr (params.eqMidGain[i], 1.0f),
                          valueOr (params.eqMidFreq[i], 1000.0f), valueOr (params.eqLow[i], 1.0f));
        track.setLoop (loopStartSeconds, loopEndSeconds, loopOn);
    }

    for (int t = 0; t < trackCount; ++t)
    {
        auto& s = strips[(size_t) t];
        s.audible = ! s.muted && (! anySolo || s.soloed);
    }

    // 5.5 The transport decides this block's commanded speed.
    decideBlockSpeed (reelMechanics.getSpeed());

    // 5.6 One track's defect map per block, in turn.
    if (trackCount > 0)
    {
        defectRefreshIndex = (defectRefreshIndex + 1) % trackCount;
        tracks[(size_t) defectRefreshIndex]->getChannel().updateDefectMap();
    }

    // 5.7 The tape model's per-block settings.
    {
        const auto hiss = reelMechanics.getHissAmount() / 0.00015f * noise;
        const auto highCut = reelMechanics.getHighCut();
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
            channel.setParameters (hiss, age, highCut, noisePrint);
            channel.setCalibration (calibration);
            channel.setLowCut (lowCut);
            channel.setTapeFormat (format);
            track.setRecordRamp (autoPunch, crossfade, crossfadeMs);
            track.setDrive (drive);
        }
    }

    // 6. Instruments.
    renderInstruments (n);

    // 7. Track inputs, then the device buffer is free for the outputs.
    buildTrackInputs (buffer, n);
    buffer.clear();
    shrink (masterPair, 2, n);
    masterPair.clear();

    // 8. Auto punch; the block's record and monitoring settings.
    const auto recordEngaged = runPunchForBlock (reelMechanics.getSpeed());
    const auto state = getTransportState();
    const auto punchMode = isOn (params.punchIn) || isOn (params.autoPunch);
    const auto recordOffset =
        juce::jmax (0, (int) valueOr (params.recOffset, 0.0f) + deviceLatencySamples);
    const auto directMonitoring = isOn (params.directMon);
    const auto punchMuteMonitor = isOn (params.punchMuteMon);
    const auto punchMonitorGain = 2.0f * valueOr (params.punchMonVol, 0.0f);
    const auto rolling = state == playing || state == recording;
    const auto syncLock = isOn (params.syncLock);
    runClickForBlock (age, format, noise, sampleRate, recordEngaged, punchMode, headGapParam);

    for (int t = 0; t < trackCount; ++t)
    {
        shrink (trackOutputs[(size_t) t], 1, n);
        trackOutputs[(size_t) t].clear();
    }

    // Per-track constants of the sample loop: how each lane of the tape bank runs.
    std::array<int, maxRoutedTracks> sourceCode{};
    std::array<bool, maxRoutedTracks> tapeOnly{};
    std::array<const float*, maxRoutedTracks> inputSamples{};
    std::array<float*, maxRoutedTracks> outputSamples{};
    std::array<bool, maxRoutedTracks> punchMonitor{};
    std::array<float, maxRoutedTracks> punchMonitorSigned{};

    const auto* auxPrevious1 = aux1Previous.getNumSamples() >= n ? &aux1Previous : nullptr;
    const auto* auxPrevious2 = aux2Previous.getNumSamples() >= n ? &aux2Previous : nullptr;

    for (int t = 0; t < trackCount; ++t)
    {
        const auto i = (size_t) t;
        const auto code = inputSource[i].load (std::memory_order_relaxed);
        const auto hardware = isHardwareSource (code);
        sourceCode[i] = code;
        tapeOnly[i] = hardware && directMonitoring;

        auto gap = punchMode ? 0.0f : headGapParam;

        if (recordEngaged)
            gap = tracks[i]->isArmed()
                      ? (punchMode ? 1.5f : (headGapParam < 0.1f ? 2.5f : headGapParam))
                      : 0.0f;

        TapeTrack::Controls controls;
        controls.headGapMs = gap;
        controls.recordEnable = recordEngaged;
        controls.monitorMode = strips[i].mon;
        controls.recordOffset = hardware ? recordOffset : 0;
        controls.tapeOnly = tapeOnly[i];
        controls.elastic = elastic;
        controls.eqPreTape = strips[i].eqPre;
        controls.soundOnSound = soundOnSound;
        controls.punchDuck = punchMode;
        tapeBank.setControls (t, controls);

        // A track bounce hears its source track's output of the same instant
        // (the bank runs the source first), through the source's fader.
        auto bounceSource = -1;

        if (code >= firstAuxCode)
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

            if (u != t && juce::isPositiveAndBelow (u, trackCount) && strips[(size_t) u].audible)
                bounceSource = u;
        }
        else
        {
            inputSamples[i] = trackInputs[i].getReadPointer (0);
        }

        tapeBank.setBounce (t, bounceSource,
                            bounceSource >= 0 ? strips[(size_t) bounceSource].vol : 0.0f);

        outputSamples[i] = trackOutputs[i].getWritePointer (0);
        punchMonitor[i] = strips[i].mon == 1 && punchMode && ! tapeOnly[i] && ! punchMuteMonitor;
        punchMonitorSigned[i] = strips[i].phase ? -punchMonitorGain : punchMonitorGain;
    }

    if (clickTrack != nullptr)
    {
        // The click sounds through the same tape as the reel, with flat EQ and no input.
        TapeTrack::Controls controls;
        controls.headGapMs = clickGapMs;
        controls.monitorMode = 1;
        controls.elastic = elastic;
        tapeBank.setControls (clickLane, controls);
    }

    tapeBank.beginBlock();

    // The bank runs in chunks of samples: the inputs of a chunk are gathered
    // into one row per sample first and its outputs written track by track
    // after it. Two dozen block buffers read and written at the same offset
    // every sample lie a power of two apart and fight over the same cache sets.
    constexpr int chunkSamples = 32;
    std::array<float, chunkSamples * bankLanes> chunkInputs{};
    std::array<float, chunkSamples * bankLanes> chunkOutputs{};
    std::array<float, chunkSamples> chunkMonitorGain{};

    // 9. Samples.
    for (int i = 0; i < n; ++i)
    {
        if (latencyMeasureActive.load (std::memory_order_relaxed))
            runLatencyMeasurement (i);

        // The drag under track 1's play head as of its last sample.
        const auto trackOneDrag = trackCount > 0 ? tracks[0]->getChannel().getDragAmount() : 0.0f;
        updateDriftForce (rolling, trackOneDrag, digitalFinger, age, degradeOn);

        reelMechanics.setTargetSpeed (nextCurrentSpeed());
        reelMechanics.tick (armGrab, armAngle, brake, age, wow, flutter, format, getDriftForce(),
                            syncLock);
        const auto speed = reelMechanics.getSpeed();
        const auto flutterOffset = reelMechanics.getFlutterOffset();
        const auto absSpeed = std::abs (speed);

        advanceWear (age, degradeOn, degradeRate, speed, sampleRate);

        // Tape monitoring follows the transport: rolling plays up to nominal
        // level, winding lets a little of the tape through the lifters.
        auto tapeMonitorGain = 1.0f;

        if (rolling)
            tapeMonitorGain = (float) juce::jmin (1.0, absSpeed);
        else if (state != hand)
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
            const auto sign = strips[jj].phase ? -1.0f : 1.0f;

            if (strips[jj].mon != 1)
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

        if (clickTrack != nullptr)
            for (int r = 0; r < rows; ++r)
            {
                const auto y = chunkOutputs[(size_t) (r * bankLanes + clickLane)] * clickVolume;
                masterPair.addSample (0, first + r, y);
                masterPair.addSample (1, first + r, y);
            }
    }

    tapeBank.endBlock();

    // 10. Track inserts.
    runTrackInserts (n);

    // 11. Mix to the master pair, the aux buses and the direct outputs.
    mixTracks (buffer, n);

    // 12. Aux returns.
    processAuxReturn (aux1Plugin.get(), aux1BuiltIn.load (std::memory_order_relaxed), aux1Bus,
                      aux1LevelRamp, valueOr (params.aux1Return, 0.0f), isOn (params.aux1Mute),
                      aux1PanRamp, valueOr (params.aux1Pan, 0.0f), midi, n);
    processAuxReturn (aux2Plugin.get(), aux2BuiltIn.load (std::memory_order_relaxed), aux2Bus,
                      aux2LevelRamp, valueOr (params.aux2Return, 0.0f), isOn (params.aux2Mute),
                      aux2PanRamp, valueOr (params.aux2Pan, 0.0f), midi, n);

    // 13. Headroom.
    masterPair.applyGain (0, n, masterHeadroom);

    // 14. Master inserts.
    for (auto& holder : masterInserts)
    {
        auto& slot = *holder;

        if (slot.bypass.load (std::memory_order_relaxed))
            continue;

        auto* plugin = slot.instance.get();

        if (plugin == nullptr && slot.type <= 0)
            continue;

        const auto masterChannels = masterPair.getNumChannels();
        const auto ins = plugin != nullptr ? plugin->getTotalNumInputChannels() : masterChannels;
        const auto outs = plugin != nullptr ? plugin->getTotalNumOutputChannels() : masterChannels;
        const auto c = juce::jlimit (1, 64, juce::jmax (masterChannels, ins, outs));
        shrink (insertScratch, c, n);
        insertScratch.clear();

        for (int ch = 0; ch < juce::jmin (c, masterChannels); ++ch)
            insertScratch.copyFrom (ch, 0, masterPair, ch, 0, n);

        if (plugin != nullptr)
            runHostedPlugin (*plugin, insertScratch, emptyMidi);
        else
            processBuiltInInsert (slot, insertScratch);

        for (int ch = 0; ch < juce::jmin (c, masterChannels); ++ch)
            masterPair.copyFrom (ch, 0, insertScratch, ch, 0, n);
    }

    // 15. Master volume.
    masterRamp.setTargetValue (valueOr (params.masterVol, 1.0f));

    if (masterRamp.isSmoothing())
    {
        auto* l = masterPair.getWritePointer (0);
        auto* r = masterPair.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const auto g = masterRamp.getNextValue();
            l[i] *= g;
            r[i] *= g;
        }
    }
    else
    {
        masterPair.applyGain (0, n, masterRamp.getCurrentValue());
    }

    // 16. Meters, from every 16th sample.
    {
        float peakL = 0.0f, peakR = 0.0f;
        const auto* l = masterPair.getReadPointer (0);
        const auto* r = masterPair.getReadPointer (masterPair.getNumChannels() > 1 ? 1 : 0);

        for (int i = 0; i < n; i += meterStride)
        {
            peakL = juce::jmax (peakL, std::abs (l[i]));
            peakR = juce::jmax (peakR, std::abs (r[i]));
        }

        masterPeakLeft.store (peakL, std::memory_order_relaxed);
        masterPeakRight.store (peakR, std::memory_order_relaxed);

        if (peakL > clipOnLevel || peakR > clipOnLevel)
            masterClip.store (true, std::memory_order_relaxed);
        else if (peakL < clipOffLevel && peakR < clipOffLevel)
            masterClip.store (false, std::memory_order_relaxed);
    }

    // 17. Fade-in after preparation.
    if (fadeInGain < 1.0f)
    {
        const auto g0 = fadeInGain;
        const auto g1 = (float) juce::jmin (1.0, g0 + n / (sampleRate * fadeInSeconds));
        fadeInGain = g1;

        for (int ch = 0; ch < masterPair.getNumChannels(); ++ch)
            masterPair.applyGainRamp (ch, 0, n, g0, g1);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, 0, n, g0, g1);
    }

    // 18. Listening room.
    if (auto* room = listeningRoom.load (std::memory_order_acquire))
        room->addPlaybackToBuffer (masterPair);

    // 19. Live bounce; a busy lock only loses this block from the file.
    if (liveBounceActive.load (std::memory_order_relaxed))
    {
        const juce::ScopedTryLock bounceGuard (bounceLock);

        if (bounceGuard.isLocked() && liveBounceWriter != nullptr
            && masterPair.getNumChannels() > 0)
        {
            const float* channels[] = { masterPair.getReadPointer (0),
                                        masterPair.getReadPointer (
                                            masterPair.getNumChannels() > 1 ? 1 : 0) };
            liveBounceWriter->write (channels, n);
        }
    }

    // 20. Transport and button sounds.
    renderSoundVoices (masterPair, n);

    // 21. Master pair to its device outputs.
    {
        const auto left = masterL.load (std::memory_order_relaxed);
        const auto right = masterR.load (std::memory_order_relaxed);

        for (auto [output, source] : { std::pair{ left, 0 }, std::pair{ right, 1 } })
        {
            const auto device = getOutputChannelMapping (output);

            if (device >= 0 && device < buffer.getNumChannels())
                buffer.addFrom (device, 0, masterPair, source, 0, n);
        }
    }

    // 22. Nothing unsafe reaches the device.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const auto v = d[i];
            d[i] = std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
        }
    }

    // 23. Load.
    const auto blockMs = buffer.getNumSamples() / juce::jmax (sampleRate, 1.0) * 1000.0;

    if (blockMs > 0.0)
    {
        const auto usedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        const auto previous = dspLoadPercent.load (std::memory_order_relaxed);
        dspLoadPercent.store ((float) (usedMs / blockMs * 100.0 * 0.1 + previous * 0.9),
                              std::memory_order_relaxed);
    }

    // 24. The engine's own MIDI goes out.
    midi.clear();
    sendTapePositionMessage (midi);
    runMidiClock (midi, buffer.getNumSamples());
}

void BrevoxaAudioProcessor::runLatencyMeasurement (int i) noexcept
{
    const auto counter = latencyCounter.load (std::memory_order_relaxed) + 1;
    latencyCounter.store (counter, std::memory_order_relaxed);
    const auto phase = latencyPhase.load (std::memory_order_relaxed);

    if (phase == 0)
        return;

    // Listen from the burst's first sample: a loop shorter than the burst
    // brings it back while it is still being sent, and waiting for the burst to
    // end would measure the burst instead of the loop.
    if (trackCount > 0 && std::abs (trackInputs[0].getSample (0, i)) > latencyThreshold)
    {
        auto measured = counter - deviceLatencySamples;

        if (measured < latencyFloorSamples)
            measured = 0;

        latencyPhase.store (0, std::memory_order_relaxed);
        postMeasuredLatency ((float) measured);
        return;
    }

    if (phase == 1)
    {
        const auto noise = (wearRandom.nextFloat() * 2.0f - 1.0f) * 0.8f;
        masterPair.addSample (0, i, noise);
        masterPair.addSample (1, i, noise);

        if (counter > latencyNoiseSamples)
            latencyPhase.store (2, std::memory_order_relaxed);
    }
    else if (counter > latencyGiveUpSamples)
    {
        latencyPhase.store (0, std::memory_order_relaxed);
        latencyMeasureActive.store (false, std::memory_order_relaxed);
    }
}

void BrevoxaAudioProcessor::renderInstruments (int n) noexcept
{
    shrink (instrumentBus, instrumentBus.getNumChannels(), n);
    instrumentBus.clear();
    keyboardMidi.clear();
    keyboardCollector.removeNextBlockOfMessages (keyboardMidi, n);

    const auto target = keyboardTargetSlot.load (std::memory_order_relaxed);
    const auto rolling = getTransportState() == playing || getTransportState() == recording;
    const auto slots = juce::jmin ((int) instrumentSlots.size(), maxInstrumentSlots);

    for (int s = 0; s < slots; ++s)
    {
        auto& slot = *instrumentSlots[(size_t) s];
        auto* plugin = slot.instance.get();
        const auto channels = plugin != nullptr
                                  ? juce::jlimit (2, 64,
                                                  juce::jmax (2, plugin->getTotalNumInputChannels(),
                                                              plugin->getTotalNumOutputChannels()))
                                  : 2;
        shrink (instrumentScratch, channels, n);
        instrumentScratch.clear();

        const auto channel = slot.midiChannel.load (std::memory_order_relaxed);

        if (channel == 0)
        {
            copyMidi (slotMidi, instrumentMidi);
        }
        else
        {
            slotMidi.clear();

            for (const auto meta : instrumentMidi)
            {
                const auto status = meta.numBytes > 0 ? meta.data[0] : 0;
                const auto isSysEx = status == 0xf0;
                const auto isChannelMessage = status >= 0x80 && status < 0xf0;

                if (isSysEx || (isChannelMessage && (status & 0x0f) + 1 == channel))
                    slotMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
            }
        }

        if (target == -1 || target == s)
            slotMidi.addEvents (keyboardMidi, 0, -1, 0);

        if (plugin != nullptr)
        {
            runHostedPlugin (*plugin, instrumentScratch, slotMidi);
        }
        else
        {
            switch (slot.type)
            {
            case rhythmMachineType:
                if (slot.rhythmMachine != nullptr)
                    slot.rhythmMachine->processBlock (instrumentScratch, slotMidi,
                                                      getProjectTempo(), rolling,
                                                      getCounterSeconds());
                break;
            case tannerinType:
                if (slot.tannerinSynth != nullptr)
                    slot.tannerinSynth->processBlock (instrumentScratch, slotMidi);
                break;
            case stageKeyboardType:
                if (slot.stageKeyboard != nullptr)
                    slot.stageKeyboard->processBlock (instrumentScratch, slotMidi);
                break;
            default:
                break;
            }
        }

        instrumentBus.copyFrom (2 * s, 0, instrumentScratch, 0, 0, n);
        instrumentBus.copyFrom (2 * s + 1, 0, instrumentScratch, juce::jmin (1, channels - 1), 0,
                                n);
    }
}

void BrevoxaAudioProcessor::buildTrackInputs (const juce::AudioBuffer<float>& device,
                                              int n) noexcept
{
    const auto tracksWithInputs = juce::jmin (trackCount, (int) trackInputs.size());

    for (int t = 0; t < tracksWithInputs; ++t)
    {
        auto& input = trackInputs[(size_t) t];
        shrink (input, 1, n);
        input.clear();

        const auto code = inputSource[(size_t) t].load (std::memory_order_relaxed);
        const auto trim = strips[(size_t) t].trim;

        if (code >= 0 && code < maxRoutedTracks)
        {
            const auto ch = getInputChannelMapping (code);

            if (ch >= 0 && ch < device.getNumChannels())
                input.copyFrom (0, 0, device.getReadPointer (ch), n, trim);
        }
        else if (code >= firstInstrumentCode && code <= lastInstrumentCode)
        {
            input.copyFrom (0, 0, instrumentBus.getReadPointer (code - firstInstrumentCode), n,
                            trim);
        }

        for (auto& holder : inputInserts)
        {
            auto& slot = *holder;

            if (slot.targetTrack.load (std::memory_order_relaxed) != t
                || slot.bypass.load (std::memory_order_relaxed)
                || (slot.instance == nullptr && slot.type <= 0))
                continue;

            shrink (masterPair, 2, n);
            masterPair.copyFrom (0, 0, input, 0, 0, n);
            masterPair.copyFrom (1, 0, input, 0, 0, n);

            if (slot.instance != nullptr)
                runHostedPlugin (*slot.instance, masterPair, emptyMidi);
            else
                processBuiltInInsert (slot, masterPair);

            input.copyFrom (0, 0, masterPair.getReadPointer (0), n, 0.5f);
            input.addFrom (0, 0, masterPair, 1, 0, n, 0.5f);
        }
    }
}

void BrevoxaAudioProcessor::runTrackInserts (int n) noexcept
{
    for (auto& holder : trackInserts)
    {
        auto& slot = *holder;
        const auto t = slot.targetTrack.load (std::memory_order_relaxed);
        auto* plugin = slot.instance.get();

        if (slot.bypass.load (std::memory_order_relaxed) || (plugin == nullptr && slot.type <= 0)
            || ! juce::isPositiveAndBelow (t, trackCount)
            || trackOutputs[(size_t) t].getNumSamples() < n)
            continue;

        const auto ins = plugin != nullptr ? plugin->getTotalNumInputChannels() : 2;
        const auto outs = plugin != nullptr ? plugin->getTotalNumOutputChannels() : 2;
        const auto c = juce::jlimit (1, 64, juce::jmax (ins, outs));
        shrink (insertScratch, c, n);
        insertScratch.clear();

        auto& output = trackOutputs[(size_t) t];

        if (ins > 0)
            insertScratch.copyFrom (0, 0, output, 0, 0, n);

        if (ins > 1 && c > 1)
            insertScratch.copyFrom (1, 0, output, 0, 0, n);

        if (plugin != nullptr)
            runHostedPlugin (*plugin, insertScratch, emptyMidi);
        else
            processBuiltInInsert (slot, insertScratch);

        if (c > 1)
        {
            output.copyFrom (0, 0, insertScratch.getReadPointer (0), n, 0.5f);
            output.addFrom (0, 0, insertScratch, 1, 0, n, 0.5f);
        }
        else
        {
            output.copyFrom (0, 0, insertScratch, 0, 0, n);
        }
    }
}

void BrevoxaAudioProcessor::mixTracks (juce::AudioBuffer<float>& device, int n) noexcept
{
    const auto left = masterL.load (std::memory_order_relaxed);
    const auto right = masterR.load (std::memory_order_relaxed);
    auto* masterLeft = masterPair.getWritePointer (0);
    auto* masterRight = masterPair.getWritePointer (1);
    auto* aux1L = aux1Bus.getWritePointer (0);
    auto* aux1R = aux1Bus.getWritePointer (1);
    auto* aux2L = aux2Bus.getWritePointer (0);
    auto* aux2R = aux2Bus.getWritePointer (1);

    for (int k = 0; k < trackCount; ++k)
    {
        const auto kk = (size_t) k;
        const auto& s = strips[kk];
        auto& gainRamp = gainRamps[kk];
        auto& panRamp = panRamps[kk];
        auto& send1 = aux1SendRamps[kk];
        auto& send2 = aux2SendRamps[kk];
        gainRamp.setTargetValue (s.vol);
        send1.setTargetValue (s.aux1);
        send2.setTargetValue (s.aux2);
        panRamp.setTargetValue (s.pan);

        const auto map = (std::uint32_t) outputMap[kk].load (std::memory_order_relaxed);
        const auto pre = (std::uint32_t) preMap[kk].load (std::memory_order_relaxed);
        auto toLeft = false, toRight = false;
        float* direct[maxRoutedTracks];
        bool directPre[maxRoutedTracks];
        int numDirect = 0;

        for (int b = 0; b < 32; ++b)
        {
            if ((map & (1u << b)) == 0)
                continue;

            if (b == left || b == right)
            {
                toLeft = toLeft || b == left;
                toRight = toRight || b == right;
            }
            else if (b < maxRoutedTracks)
            {
                const auto ch = getOutputChannelMapping (b);

                if (ch >= 0 && ch < device.getNumChannels())
                {
                    direct[numDirect] = device.getWritePointer (ch);
                    directPre[numDirect] = (pre & (1u << b)) != 0;
                    ++numDirect;
                }
            }
        }

        const auto* out = trackOutputs[kk].getReadPointer (0);
        const auto audible = s.audible;

        // Steady ramps (the usual case) let the pan law be worked out once per block.
        const auto steady = ! gainRamp.isSmoothing() && ! panRamp.isSmoothing()
                            && ! send1.isSmoothing() && ! send2.isSmoothing();

        if (steady)
        {
            if (! audible)
                continue;

            const auto g = gainRamp.getCurrentValue();
            const auto q = (panRamp.getCurrentValue() + 1.0f) * 0.5f;
            const auto gl = std::cos (q * panQuarterTurn) * g;
            const auto gr = std::sin (q * panQuarterTurn) * g;
            const auto a1 = send1.getCurrentValue() * g;
            const auto a2 = send2.getCurrentValue() * g;

            if (toLeft)
                juce::FloatVectorOperations::addWithMultiply (masterLeft, out, gl, n);

            if (toRight)
                juce::FloatVectorOperations::addWithMultiply (masterRight, out, gr, n);

            if (a1 != 0.0f)
            {
                juce::FloatVectorOperations::addWithMultiply (aux1L, out, a1, n);
                juce::FloatVectorOperations::addWithMultiply (aux1R, out, a1, n);
            }

            if (a2 != 0.0f)
            {
                juce::FloatVectorOperations::addWithMultiply (aux2L, out, a2, n);
                juce::FloatVectorOperations::addWithMultiply (aux2R, out, a2, n);
            }

            for (int d = 0; d < numDirect; ++d)
                juce::FloatVectorOperations::addWithMultiply (direct[d], out,
                                                              directPre[d] ? 1.0f : g, n);

            continue;
        }

        for (int i = 0; i < n; ++i)
        {
            const auto g = gainRamp.getNextValue();
            const auto a1 = send1.getNextValue();
            const auto a2 = send2.getNextValue();
            const auto p = panRamp.getNextValue();
            const auto x = audible ? out[i] : 0.0f;
            const auto post = x * g;
            const auto q = (p + 1.0f) * 0.5f;

            if (toLeft)
                masterLeft[i] += std::cos (q * panQuarterTurn) * post;

            if (toRight)
                masterRight[i] += std::sin (q * panQuarterTurn) * post;

            for (int d = 0; d < numDirect; ++d)
                direct[d][i] += directPre[d] ? x : post;

            aux1L[i] += post * a1;
            aux1R[i] += post * a1;
            aux2L[i] += post * a2;
            aux2R[i] += post * a2;
        }
    }
}

void BrevoxaAudioProcessor::processAuxReturn (juce::AudioPluginInstance* plugin, int builtInType,
                                              juce::AudioBuffer<float>& auxBus, Ramp& levelRamp,
                                              float level, bool muted, Ramp& panRamp, float pan,
                                              juce::MidiBuffer& midi, int n) noexcept
{
    if (plugin != nullptr)
    {
        const auto c =
            juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

        if (c > 2)
        {
            const auto channels = juce::jmin (64, c);
            shrink (insertScratch, channels, n);
            insertScratch.clear();
            insertScratch.copyFrom (0, 0, auxBus, 0, 0, n);
            insertScratch.copyFrom (1, 0, auxBus, 1, 0, n);
            plugin->processBlock (insertScratch, midi);
            auxBus.copyFrom (0, 0, insertScratch, 0, 0, n);
            auxBus.copyFrom (1, 0, insertScratch, 1, 0, n);
        }
        else
        {
            plugin->processBlock (auxBus, midi);
        }
    }
    else
    {
        processInternalAuxEffect (builtInType, auxBus);
    }

    levelRamp.setTargetValue (muted ? 0.0f : level);
    panRamp.setTargetValue (pan);

    auto* l = auxBus.getWritePointer (0);
    auto* r = auxBus.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto g = levelRamp.getNextValue();
        const auto h = panRamp.getNextValue();
        l[i] *= g * (h < 0.0f ? 1.0f : 1.0f - h);
        r[i] *= g * (h > 0.0f ? 1.0f : 1.0f + h);
    }

    for (int ch = 0; ch < juce::jmin (masterPair.getNumChannels(), auxBus.getNumChannels()); ++ch)
        masterPair.addFrom (ch, 0, auxBus, ch, 0, n);
}

void BrevoxaAudioProcessor::runHostedPlugin (juce::AudioPluginInstance& plugin,
                                             juce::AudioBuffer<float>& scratch,
                                             juce::MidiBuffer& pluginMidi) noexcept
{
    plugin.processBlock (scratch, pluginMidi);
    // Whatever a plug-in leaves in the shared empty buffer must not reach the next one.
    emptyMidi.clear();
}
