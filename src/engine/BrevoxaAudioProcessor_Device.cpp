#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
constexpr double rampSeconds = 0.02;
constexpr int scratchChannels = 64;
constexpr int instrumentBusChannels = 16;
constexpr int midiBufferBytes = 32768;

// TAPE_LENGTH choices, in seconds.
constexpr double tapeLengthChoices[] = { 300.0, 600.0, 1200.0, 1800.0, 2700.0, 3600.0 };

using EngineValues::valueOr;

void startRamp (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& ramp, int steps,
                float value) noexcept
{
    ramp.reset (steps);
    ramp.setCurrentAndTargetValue (value);
}

void prepareHosted (juce::AudioPluginInstance* plugin, double rate, int maxBlock)
{
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, maxBlock);
}
} // namespace

void BrevoxaAudioProcessor::resetRoutingAndLanes() noexcept
{
    masterL = 0;
    masterR = 1;

    for (int t = 0; t < maxRoutedTracks; ++t)
    {
        inputSource[(size_t) t] = t < 2 ? t : -1;
        outputMap[(size_t) t] = (1 << 0) | (1 << 1);
        preMap[(size_t) t] = 0;
    }

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        laneTouched[(size_t) lane] = false;
        laneGroup[(size_t) lane] = 0;
    }

    inputChannelMap.fill (-1);
    outputChannelMap.fill (-1);
}

int BrevoxaAudioProcessor::getInputChannelMapping (int deviceChannel) const noexcept
{
    return juce::isPositiveAndBelow (deviceChannel, maxRoutedTracks)
               ? inputChannelMap[(size_t) deviceChannel]
               : -1;
}

int BrevoxaAudioProcessor::getOutputChannelMapping (int deviceChannel) const noexcept
{
    return juce::isPositiveAndBelow (deviceChannel, maxRoutedTracks)
               ? outputChannelMap[(size_t) deviceChannel]
               : -1;
}

void BrevoxaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    fadeInGain = 0.0f;
    prepareAutomationLanes(); // the lanes get their points once, at the first preparation
    faderSnapshotTaken = false;

    // A named reel recorded at another rate is no longer that reel: its tracks
    // are about to be re-sized and lose their audio.
    if (auto* first = getTapeTrack (0))
    {
        const auto firstRate = first->getSampleRate();

        if (currentReelName.isNotEmpty() && currentReelName != "Untitled"
            && first->getTapeBuffer().getNumSamples() > 0 && firstRate > 0.0
            && std::abs (firstRate - rate) > 1.0)
        {
            currentReelName = "Untitled";
            setZeroOffset (0.0);

            for (int t = 0; t < trackCount; ++t)
                tracks[(size_t) t]->setDirty (false);

            setTransportState (stopped);
            releaseClickTrack(); // a click rendered for the old rate
        }
    }

    // The mechanics rest and the motor stops; a device change is no shuttle move.
    reelMechanics.prepare (rate);
    commandedSpeed = 0.0;
    currentSpeed = 0.0;
    resyncShuttle();

    // The reel keeps its length in seconds; a reel without audio yet takes TAPE_LENGTH.
    double tapeSeconds = 600.0;

    if (auto* first = getTapeTrack (0); first != nullptr
                                        && first->getTapeBuffer().getNumSamples() > 0
                                        && first->getSampleRate() > 0.0)
    {
        tapeSeconds = first->getTapeBuffer().getNumSamples() / first->getSampleRate();
    }
    else
    {
        const auto choice = (int) valueOr (params.tapeLength, 1.0f);
        tapeSeconds = tapeLengthChoices[juce::jlimit (0, 5, choice)];
    }

    {
        // Reel folder: a track whose length changes gets a new buffer; no
        // background save may be copying the old one meanwhile.
        const juce::ScopedLock sl (saveLock);

        for (int t = 0; t < trackCount; ++t)
        {
            tracks[(size_t) t]->prepare (rate, tapeSeconds);
            tracks[(size_t) t]->setArmed (false);
        }
    }

    // Every routable track gets its buffers, so that a reel loaded later with
    // more tracks never finds one missing.
    trackOutputs.resize ((size_t) maxRoutedTracks);
    trackInputs.resize ((size_t) maxRoutedTracks);

    for (auto& b : trackOutputs)
    {
        b.setSize (1, maxBlock);
        b.clear();
    }

    for (auto& b : trackInputs)
    {
        b.setSize (1, maxBlock);
        b.clear();
    }

    const auto steps = (int) std::floor (rate * rampSeconds);

    for (int t = 0; t < maxRoutedTracks; ++t)
    {
        const auto i = (size_t) t;
        startRamp (gainRamps[i], steps, valueOr (params.vol[i], 1.0f));
        startRamp (panRamps[i], steps, valueOr (params.pan[i], 0.0f));
        startRamp (aux1SendRamps[i], steps, valueOr (params.aux1[i], 0.0f));
        startRamp (aux2SendRamps[i], steps, valueOr (params.aux2[i], 0.0f));
    }

    startRamp (masterRamp, steps, valueOr (params.masterVol, 1.0f));
    startRamp (aux1LevelRamp, steps, valueOr (params.aux1Return, 0.0f));
    startRamp (aux2LevelRamp, steps, valueOr (params.aux2Return, 0.0f));
    startRamp (aux1PanRamp, steps, valueOr (params.aux1Pan, 0.0f));
    startRamp (aux2PanRamp, steps, valueOr (params.aux2Pan, 0.0f));

    instrumentScratch.setSize (scratchChannels, maxBlock);
    insertScratch.setSize (scratchChannels, maxBlock);
    instrumentBus.setSize (instrumentBusChannels, maxBlock);
    masterPair.setSize (2, maxBlock);

    for (auto* b : { &aux1Bus, &aux2Bus, &aux1Previous, &aux2Previous })
    {
        b->setSize (2, maxBlock);
        b->clear();
        // An empty bus means "no previous block yet".
        b->setSize (2, 0, false, false, true);
    }

    for (auto* m : { &instrumentMidi, &slotMidi, &keyboardMidi, &emptyMidi })
    {
        m->clear();
        m->ensureSize (midiBufferBytes);
    }

    keyboardCollector.reset (rate);

    {
        const juce::ScopedLock sl (slotLock);

        for (auto& slot : instrumentSlots)
        {
            prepareHosted (slot->instance.get(), rate, maxBlock);

            if (slot->rhythmMachine != nullptr)
            {
                slot->rhythmMachine->prepare (rate, maxBlock);
                slot->rhythmMachine->loadFactoryPattern (0);
            }

            if (slot->tannerinSynth != nullptr)
                slot->tannerinSynth->prepare (rate, maxBlock);

            if (slot->stageKeyboard != nullptr)
                slot->stageKeyboard->prepare (rate, maxBlock);
        }

        prepareHosted (aux1Plugin.get(), rate, maxBlock);
        prepareHosted (aux2Plugin.get(), rate, maxBlock);
        internalReverb.prepare (rate, maxBlock);
        internalEcho.prepare (rate, maxBlock);

        for (auto* list : { &inputInserts, &trackInserts, &masterInserts })
            for (auto& slot : *list)
            {
                prepareHosted (slot->instance.get(), rate, maxBlock);

                if (slot->type != hostedEffect)
                    prepareBuiltInEffect (*slot, rate, maxBlock);
            }
    }

    inputChannelMap.fill (-1);
    outputChannelMap.fill (-1);

    if (deviceManager == nullptr)
    {
        for (int c = 0; c < maxRoutedTracks; ++c)
        {
            inputChannelMap[(size_t) c] = c;
            outputChannelMap[(size_t) c] = c;
        }
    }
    else if (auto* device = deviceManager->getCurrentAudioDevice())
    {
        deviceLatencySamples =
            device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();

        const auto activeIns = device->getActiveInputChannels();
        const auto activeOuts = device->getActiveOutputChannels();
        int ins = 0, outs = 0;

        for (int c = 0; c < maxRoutedTracks; ++c)
        {
            if (activeIns[c])
                inputChannelMap[(size_t) c] = ins++;

            if (activeOuts[c])
                outputChannelMap[(size_t) c] = outs++;
        }
    }

    preparedSampleRate = rate;
    preparedBlockSize = maxBlock;
    defectRefreshIndex = 0;
    prepareClickTrack(); // at the new rate, once the tracks have their length

    setTransportState (stopped);

    for (int t = 0; t < trackCount; ++t)
        tracks[(size_t) t]->setArmed (false);
}

void BrevoxaAudioProcessor::startLoopbackMeasurement() noexcept
{
    latencyCounter = 0;
    latencyPhase = 1;
    latencyMeasureActive = true;
}

bool BrevoxaAudioProcessor::startLiveBounce (const juce::File& file)
{
    stopLiveBounce();
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    const auto rate = preparedSampleRate > 0.0 ? preparedSampleRate : 44100.0;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    if (! liveBounceThread.isThreadRunning())
        liveBounceThread.startThread();

    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        writer.release(), liveBounceThread, 32768);

    {
        const juce::ScopedLock sl (bounceLock);
        liveBounceWriter = std::move (threaded);
    }

    liveBounceActive = true;
    return true;
}

void BrevoxaAudioProcessor::stopLiveBounce()
{
    if (! liveBounceActive.exchange (false))
        return;

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> old;

    {
        const juce::ScopedLock sl (bounceLock);
        old = std::move (liveBounceWriter);
    }

    // Flushing and closing the file happens outside the lock, so that the
    // callback's try-lock is never held off for a disk write.
    old.reset();
}
