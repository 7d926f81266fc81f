/*
 * Turns one block of device and instrument input into the console's output. Strips are read first,
 * because building inputs uses their trim and mixing uses their levels and audibility; tracks then
 * sum into the master pair, aux buses or direct outputs, and the returns join the master before
 * headroom, volume, fade-in and routing to the device. Ramps carry gains across blocks, so they
 * are advanced by the samples mixed. An offline render takes the same path with its options
 * swapped in. Alongside run a loopback latency measurement and a live bounce, which share atomics,
 * and for the bounce a lock, with the message thread.
 */
#include "ConsoleMix.h"

#include <cmath>
#include <thread>

namespace
{
// The pan law's quarter turn: the tape machine has always used this rounded value.
constexpr float panQuarterTurn = 1.5708f;
// Two levels give the clip lamp hysteresis: a peak above 1.0 lights it, and it goes out once both
// sides are below 0.9. A peak of 0.95 leaves it as it was, so it doesn't flicker around full
// scale.
constexpr float clipOnLevel = 1.0f;
constexpr float clipOffLevel = 0.9f;
constexpr double fadeInSeconds = 0.25;
constexpr int meterStride = 16;
constexpr double rampSeconds = 0.02;

// These counts are in samples since the measurement began, not milliseconds, so their duration
// follows the device rate: at 48 kHz the listening ends after 72000 samples, 1.5 seconds.
constexpr int latencyNoiseSamples = 4000;
constexpr int latencyGiveUpSamples = 72000;
constexpr float latencyThreshold = 0.1f;
// Subtracting the device's reported latency may give a small negative result, which is kept. A
// result below this floor is replaced by 0: -1500 stays, -2500 becomes 0.
constexpr int latencyFloorSamples = -2000;
// The live bounce's writer thread cleans its samples in pieces of this many frames.
constexpr int liveBounceCleanFrames = 8192;

using EngineValues::isOn;
using EngineValues::valueOr;

inline int choice (const std::atomic<float>* value) noexcept
{
    // The cast truncates towards zero: 2.0 gives 2 and 1.9 gives 1.
    return (int) valueOr (value, 0.0f);
}

/** Resizes a prepared buffer without ever reallocating. Audio thread. */
inline void shrink (juce::AudioBuffer<float>& b, int channels, int samples) noexcept
{
    // The final argument keeps the existing memory when the new size fits in it, so sizes must
    // stay within what prepare() allocated. The contents aren't preserved, so callers clear or
    // overwrite the buffer afterwards.
    b.setSize (channels, samples, false, false, true);
}

void startRamp (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& ramp, int steps,
                float value) noexcept
{
    // Sets how long later changes glide, then jumps to the value, so that a restart doesn't slide
    // up from whatever the ramp held before.
    ramp.reset (steps);
    ramp.setCurrentAndTargetValue (value);
}
} // namespace

ConsoleMix::ConsoleMix (const EngineParameters& paramsToUse, EnginePostBox& postBoxToUse)
    : params (paramsToUse), postBox (postBoxToUse)
{
    // Routing gets its defaults here, but the buffers and ramps stay unsized until prepare().
    resetRouting();
}

void ConsoleMix::resetRouting() noexcept
{
    masterL = 0;
    masterR = 1;

    for (int t = 0; t < maxRoutedTracks; ++t)
    {
        inputSource[(size_t) t] = t < 2 ? t : -1;
        // Bits 0 and 1 are the same outputs that masterL and masterR name by default, so a track
        // starts on the panned master pair and has no direct outputs.
        outputMap[(size_t) t] = (1 << 0) | (1 << 1);
        preMap[(size_t) t] = 0;
    }

    inputChannelMap.fill (-1);
    outputChannelMap.fill (-1);
}

int ConsoleMix::getInputChannelMapping (int deviceChannel) const noexcept
{
    // The range check matters because the number may come straight from the routing atomics, which
    // can hold -1 or a number past the table. Both give -1, which callers treat as "not
    // connected".
    return juce::isPositiveAndBelow (deviceChannel, maxRoutedTracks)
               ? inputChannelMap[(size_t) deviceChannel]
               : -1;
}

int ConsoleMix::getOutputChannelMapping (int deviceChannel) const noexcept
{
    return juce::isPositiveAndBelow (deviceChannel, maxRoutedTracks)
               ? outputChannelMap[(size_t) deviceChannel]
               : -1;
}

void ConsoleMix::prepare (double rate, int maxBlock, juce::AudioDeviceManager* deviceManager)
{
    // The output rises from silence after a preparation; applyFadeIn carries this gain upwards
    // block by block.
    fadeInGain = 0.0f;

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

    startRamps (rate);

    masterPair.setSize (2, maxBlock);

    for (auto* b : { &aux1Bus, &aux2Bus, &aux1Previous, &aux2Previous })
    {
        // The full size is allocated first and the length then cut to zero, so that the audio
        // thread can grow the bus back to a block's length without allocating.
        b->setSize (2, maxBlock);
        b->clear();
        // An empty bus means "no previous block yet".
        b->setSize (2, 0, false, false, true);
    }

    inputChannelMap.fill (-1);
    outputChannelMap.fill (-1);

    // Without a manager, channels map to themselves. With a manager but no open device, neither
    // branch runs and the maps stay at -1, so no device input is read and nothing is routed out.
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

        // The callback's buffer holds the active channels packed together, so the maps count them
        // as they are met. With device inputs 0 and 2 active, input 0 maps to channel 0, input 2
        // to channel 1, and input 1 stays at -1.
        for (int c = 0; c < maxRoutedTracks; ++c)
        {
            if (activeIns[c])
                inputChannelMap[(size_t) c] = ins++;

            if (activeOuts[c])
                outputChannelMap[(size_t) c] = outs++;
        }
    }
}

void ConsoleMix::startRamps (double rate) noexcept
{
    rampRate = rate;
    // The ramp length in whole samples: at 48000 Hz, 48000 * 0.02 gives 960 steps.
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
}

void ConsoleMix::setRenderOptions (const RenderOptions* options) noexcept
{
    // The pointer is kept, not a copy, and the mixing methods read it in later blocks. The ramps
    // then restart at the controls' values at the last prepared rate, so a render doesn't begin in
    // the middle of a live glide.
    render = options;
    startRamps (rampRate);

    // A render starts its returns from silence, as a preparation does.
    for (auto* b : { &aux1Bus, &aux2Bus, &aux1Previous, &aux2Previous })
    {
        b->clear();
        shrink (*b, 2, 0);
    }
}

void ConsoleMix::startLoopbackMeasurement() noexcept
{
    latencyCounter = 0;
    // Phase 1 sends the burst while listening, phase 2 only listens, and phase 0 is idle.
    // runLatencyMeasurement makes the later changes.
    latencyPhase = 1;
    latencyMeasureActive = true;
}

void ConsoleMix::postMeasuredLatency (float measuredSamples) noexcept
{
    // A full ring would lose the result and leave the measurement running for
    // good; end it here instead, without a result.
    if (! postBox.post (EnginePostBox::Kind::measuredLatency, measuredSamples))
        latencyMeasureActive.store (false);
}

void ConsoleMix::runLatencyMeasurement (int i, int trackCount, juce::Random& noiseSource) noexcept
{
    // Called once per sample, so the counter is the time since the start; the first call sees 1.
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
        // The device's own input and output latency is taken off, leaving what it didn't report: a
        // return at count 1300 with 512 samples reported gives 788.
        auto measured = counter - deviceLatencySamples;

        if (measured < latencyFloorSamples)
            measured = 0;

        latencyPhase.store (0, std::memory_order_relaxed);
        postMeasuredLatency ((float) measured);
        return;
    }

    if (phase == 1)
    {
        const auto noise = (noiseSource.nextFloat() * 2.0f - 1.0f) * 0.8f;
        masterPair.addSample (0, i, noise);
        masterPair.addSample (1, i, noise);

        // Noise is added before this test, so a burst that isn't heard lasts 4001 samples: the
        // counter must pass 4000 for the phase to change.
        if (counter > latencyNoiseSamples)
            latencyPhase.store (2, std::memory_order_relaxed);
    }
    else if (counter > latencyGiveUpSamples)
    {
        // Nothing came back in time. The measurement ends without posting a result.
        latencyPhase.store (0, std::memory_order_relaxed);
        latencyMeasureActive.store (false, std::memory_order_relaxed);
    }
}

ConsoleMix::LiveBounceStart ConsoleMix::startLiveBounce (const juce::File& file, double rate)
{
    LiveBounceStart start;
    // The running bounce must end before liveBounceFile is overwritten, since stopLiveBounce
    // reports that name. If the new file then fails to open, the old bounce has still ended and
    // its outcome is returned along with the failure.
    start.ended = stopLiveBounce();
    liveBounceFile = file;

    // The chosen file stays as it is until the new one is whole.
    juce::WavAudioFormat wav;
    auto out = std::make_unique<RenderFile> (wav, file, rate, liveBounceCleanFrames);

    if (out->getResult().failed())
    {
        start.result = out->getResult();
        return start;
    }

    auto fifoWriter = std::make_unique<RenderFileWriter> (std::move (out));

    {
        const juce::ScopedLock sl (bounceLock);
        liveBounceWriter = std::move (fifoWriter);
    }

    liveBounceRate = rate;
    // A new number and a zero loss go in as one store. If bounce 3 lost 512 samples, the word is
    // (3 << 48) + 512 and becomes 4 << 48, so a late block still holding number 3 no longer
    // matches.
    const auto number = (liveBounceLoss.load() >> liveBounceLossShift) + 1;
    liveBounceLoss = number << liveBounceLossShift;
    // Raised last, so that a block that sees the bounce running finds the writer in place and the
    // new number already set.
    liveBounceActive = true;
    return start;
}

ConsoleMix::LiveBounceEnd ConsoleMix::stopLiveBounce()
{
    LiveBounceEnd end;

    // The exchange lets one call do the finishing; a further call, or one with no bounce running,
    // returns with wasRunning false.
    if (! liveBounceActive.exchange (false))
        return end;

    std::unique_ptr<RenderFileWriter> old;

    {
        // Taking the lock waits for a callback that is in the middle of a push, so the writer
        // isn't pulled away under it. Later blocks find the flag clear or the pointer empty.
        const juce::ScopedLock sl (bounceLock);
        old = std::move (liveBounceWriter);
    }

    // Draining and closing the file happens outside the lock, so that the
    // callback's try-lock is never held off for a disk write. A short file
    // never replaces the old one.
    end.wasRunning = true;
    end.file = liveBounceFile;
    end.result = old != nullptr ? old->finish() : juce::Result::ok();
    old.reset();
    // The mask strips the bounce number from the top 16 bits, leaving the lost samples.
    end.droppedSamples = (juce::int64) (liveBounceLoss.load() & liveBounceLossMask);
    end.sampleRate = liveBounceRate;
    return end;
}

//==============================================================================
void ConsoleMix::beginAuxBuses (int n) noexcept
{
    for (auto [bus, previous] :
         { std::pair{ &aux1Bus, &aux1Previous }, std::pair{ &aux2Bus, &aux2Previous } })
    {
        // The copy must come before the bus is resized and cleared, which would lose the last
        // block. What is copied has already been through mixAuxReturn, so a track fed from a
        // return gets it after level, mute and pan.
        if (bus->getNumSamples() > 0)
        {
            shrink (*previous, bus->getNumChannels(), bus->getNumSamples());
            previous->makeCopyOf (*bus, true);
        }

        shrink (*bus, 2, n);
        bus->clear();
    }
}

void ConsoleMix::readStrips (int trackCount) noexcept
{
    anySolo = false;

    // Two passes are needed: whether a track is audible depends on the solos of the others,
    // including those later in the list.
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
    }

    const auto excluded = render != nullptr ? render->excludedTracks : 0u;

    for (int t = 0; t < trackCount; ++t)
    {
        auto& s = strips[(size_t) t];
        // Mute wins over solo. A soloed track silences the others even when it is itself muted or
        // excluded from the render.
        s.audible = ! s.muted && (! anySolo || s.soloed) && (excluded & (1u << t)) == 0;

        if (render != nullptr && render->tapeMonitoring)
            s.mon = 1;
    }
}

void ConsoleMix::buildTrackInputs (const juce::AudioBuffer<float>& device, int n, int trackCount,
                                   const ConstChannelView& instruments) noexcept
{
    const auto tracksWithInputs = juce::jmin (trackCount, (int) trackInputs.size());

    for (int t = 0; t < tracksWithInputs; ++t)
    {
        auto& input = trackInputs[(size_t) t];
        shrink (input, 1, n);
        // Cleared first, so that a track stays silent when its source is none, an inactive channel
        // or a missing instrument. Codes from 200 up, for tracks and returns, match neither branch
        // below and are also left silent here.
        input.clear();

        const auto code = inputSource[(size_t) t].load (std::memory_order_relaxed);
        const auto trim = strips[(size_t) t].trim;

        if (code >= 0 && code < maxRoutedTracks)
        {
            const auto ch = getInputChannelMapping (code);

            if (ch >= 0 && ch < device.getNumChannels())
                input.copyFrom (0, 0, device.getReadPointer (ch), n, trim);
        }
        else if (code >= firstInstrumentCode && code <= lastInstrumentCode
                 && code - firstInstrumentCode < instruments.numChannels)
        {
            // Instrument codes count single channels of the view: code 103 reads channel 3,
            // provided the view has at least four.
            input.copyFrom (0, 0, instruments[code - firstInstrumentCode], n, trim);
        }
    }
}

ChannelView ConsoleMix::getTrackInputs (int trackCount, int n) noexcept
{
    // The view points into trackInputs, so an insert that writes through it changes what
    // getTrackInput returns. Call it after buildTrackInputs has set the block's length.
    return ChannelView::of (juce::jmin (trackCount, (int) trackInputs.size()), n,
                            [this] (int t) { return trackInputs[(size_t) t].getWritePointer (0); });
}

ChannelView ConsoleMix::getTrackOutputs (int trackCount, int n) noexcept
{
    return ChannelView::of (juce::jmin (trackCount, (int) trackOutputs.size()), n,
                            [this] (int t)
                            { return trackOutputs[(size_t) t].getWritePointer (0); });
}

void ConsoleMix::clearMasterPair (int n) noexcept
{
    shrink (masterPair, 2, n);
    masterPair.clear();
}

const juce::AudioBuffer<float>* ConsoleMix::getAuxPrevious (int which, int n) const noexcept
{
    // Counts the returns from 0, whereas getAuxBus counts them from 1.
    const auto& previous = which == 0 ? aux1Previous : aux2Previous;
    // A kept block of 256 frames can't serve a block of 512, so the caller gets nullptr, as it
    // does before the first block has been kept.
    return previous.getNumSamples() >= n ? &previous : nullptr;
}

void ConsoleMix::mixTracks (juce::AudioBuffer<float>& device, int n, int trackCount) noexcept
{
    const auto left = masterL.load (std::memory_order_relaxed);
    const auto right = masterR.load (std::memory_order_relaxed);
    auto* masterLeft = masterPair.getWritePointer (0);
    auto* masterRight = masterPair.getWritePointer (1);
    auto* aux1L = aux1Bus.getWritePointer (0);
    auto* aux1R = aux1Bus.getWritePointer (1);
    auto* aux2L = aux2Bus.getWritePointer (0);
    auto* aux2R = aux2Bus.getWritePointer (1);

    // Everything here is added to what the destinations already hold, so the master pair and aux
    // buses must have been cleared for this block.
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

        const auto* faderValues = render != nullptr ? render->faderValues[kk] : nullptr;
        auto* stem = render != nullptr ? render->stems[kk] : nullptr;
        // A stem replaces the master pair as destination, but the track's aux sends still go to
        // the shared buses.
        auto* toMasterLeft = stem != nullptr ? stem->getWritePointer (0) : masterLeft;
        auto* toMasterRight = stem != nullptr ? stem->getWritePointer (1) : masterRight;

        if (faderValues != nullptr)
            gainRamp.setTargetValue (faderValues[0]);

        const auto map = (std::uint32_t) outputMap[kk].load (std::memory_order_relaxed);
        const auto pre = (std::uint32_t) preMap[kk].load (std::memory_order_relaxed);
        auto toLeft = false, toRight = false;
        float* direct[maxRoutedTracks];
        bool directPre[maxRoutedTracks];
        int numDirect = 0;

        // Outputs named by masterL or masterR take the panned signal; others below 24 become
        // direct outputs, which a render leaves out. With masters 0 and 1, a map of 19 (bits 0, 1
        // and 4) feeds both master sides and output 4.
        for (int b = 0; b < 32; ++b)
        {
            if ((map & (1u << b)) == 0)
                continue;

            if (b == left || b == right)
            {
                toLeft = toLeft || b == left;
                toRight = toRight || b == right;
            }
            else if (b < maxRoutedTracks && render == nullptr)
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

        // A stem takes the track whatever its routing.
        if (stem != nullptr)
            toLeft = toRight = true;

        const auto* out = trackOutputs[kk].getReadPointer (0);
        const auto audible = s.audible;

        // Steady ramps (the usual case) let the pan law be worked out once per block.
        const auto steady = ! gainRamp.isSmoothing() && ! panRamp.isSmoothing()
                            && ! send1.isSmoothing() && ! send2.isSmoothing()
                            && faderValues == nullptr;

        if (steady)
        {
            // Skipping a silent track is possible here because its ramps are at their targets and
            // have nothing to advance. The per-sample loop below must still run for one, or its
            // glides would stop.
            if (! audible)
                continue;

            const auto g = gainRamp.getCurrentValue();
            // Pan -1 to 1 becomes 0 to 1 of a quarter turn, which keeps the power constant: centre
            // gives q = 0.5 and about 0.707 on each side, hard left gives 1 and about 0.
            const auto q = (panRamp.getCurrentValue() + 1.0f) * 0.5f;
            const auto gl = std::cos (q * panQuarterTurn) * g;
            const auto gr = std::sin (q * panQuarterTurn) * g;
            // Sends come after the fader but ignore pan: a send of 0.5 with the fader at 0.8 puts
            // 0.4 of the track on both sides of the bus.
            const auto a1 = send1.getCurrentValue() * g;
            const auto a2 = send2.getCurrentValue() * g;

            if (toLeft)
                juce::FloatVectorOperations::addWithMultiply (toMasterLeft, out, gl, n);

            if (toRight)
                juce::FloatVectorOperations::addWithMultiply (toMasterRight, out, gr, n);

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
            // The lane sets a new target for each sample and the ramp glides towards it, so a jump
            // in the lane is smoothed rather than heard as a step.
            if (faderValues != nullptr)
                gainRamp.setTargetValue (faderValues[i]);

            const auto g = gainRamp.getNextValue();
            const auto a1 = send1.getNextValue();
            const auto a2 = send2.getNextValue();
            const auto p = panRamp.getNextValue();
            const auto x = audible ? out[i] : 0.0f;
            const auto post = x * g;
            const auto q = (p + 1.0f) * 0.5f;

            if (toLeft)
                toMasterLeft[i] += std::cos (q * panQuarterTurn) * post;

            if (toRight)
                toMasterRight[i] += std::sin (q * panQuarterTurn) * post;

            // A pre-fader output takes the track at full level but still falls silent with mute or
            // another track's solo, since x is zero then.
            for (int d = 0; d < numDirect; ++d)
                direct[d][i] += directPre[d] ? x : post;

            aux1L[i] += post * a1;
            aux1R[i] += post * a1;
            aux2L[i] += post * a2;
            aux2R[i] += post * a2;
        }
    }
}

ChannelView ConsoleMix::getAuxBus (int aux, int n) noexcept
{
    auto& bus = aux == 1 ? aux1Bus : aux2Bus;
    return ChannelView::of (bus.getNumChannels(), n,
                            [&bus] (int ch) { return bus.getWritePointer (ch); });
}

void ConsoleMix::mixAuxReturns (int n) noexcept
{
    const auto* levels1 = render != nullptr ? render->returnLevels[0] : nullptr;
    const auto* levels2 = render != nullptr ? render->returnLevels[1] : nullptr;
    mixAuxReturn (aux1Bus, aux1LevelRamp, valueOr (params.aux1Return, 0.0f), levels1,
                  isOn (params.aux1Mute), aux1PanRamp, valueOr (params.aux1Pan, 0.0f), n);
    mixAuxReturn (aux2Bus, aux2LevelRamp, valueOr (params.aux2Return, 0.0f), levels2,
                  isOn (params.aux2Mute), aux2PanRamp, valueOr (params.aux2Pan, 0.0f), n);
}

void ConsoleMix::mixAuxReturn (juce::AudioBuffer<float>& auxBus, Ramp& levelRamp, float level,
                               const float* levels, bool muted, Ramp& panRamp, float pan,
                               int n) noexcept
{
    // Mute is a glide to zero, not a cut, and it overrides a render's level lane, which is ignored
    // below while muted.
    levelRamp.setTargetValue (muted ? 0.0f : level);
    panRamp.setTargetValue (pan);

    auto* l = auxBus.getWritePointer (0);
    auto* r = auxBus.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (levels != nullptr && ! muted)
            levelRamp.setTargetValue (levels[i]);

        const auto g = levelRamp.getNextValue();
        const auto h = panRamp.getNextValue();
        // Pan works as a balance: it turns one side down and leaves the other alone. At 0.5 the
        // left is halved and the right untouched; at centre both pass at full level.
        l[i] *= g * (h < 0.0f ? 1.0f : 1.0f - h);
        r[i] *= g * (h > 0.0f ? 1.0f : 1.0f + h);
    }

    // The bus has been scaled in place and the ramps advanced by now, so the return is still there
    // for the next block's feeds though it stays out of the master.
    if (render != nullptr && render->masterBusOnly)
        return;

    for (int ch = 0; ch < juce::jmin (masterPair.getNumChannels(), auxBus.getNumChannels()); ++ch)
        masterPair.addFrom (ch, 0, auxBus, ch, 0, n);
}

void ConsoleMix::applyHeadroom (int n) noexcept
{
    // A full-scale sum of 1.0 leaves here at 0.35, so several loud tracks can add up before the
    // master inserts reach full scale.
    masterPair.applyGain (0, n, masterHeadroom);
}

void ConsoleMix::applyMasterVolume (int n) noexcept
{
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
        // A settled ramp has nothing to advance, so one gain serves the whole block.
        masterPair.applyGain (0, n, masterRamp.getCurrentValue());
    }
}

void ConsoleMix::updateMeters (int n) noexcept
{
    {
        float peakL = 0.0f, peakR = 0.0f;
        const auto* l = masterPair.getReadPointer (0);
        const auto* r = masterPair.getReadPointer (masterPair.getNumChannels() > 1 ? 1 : 0);

        for (int i = 0; i < n; i += meterStride)
        {
            // Peaks are those of this block alone, with no hold or decay: a block of 480 frames
            // compares 30 samples per side.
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
}

void ConsoleMix::applyFadeIn (juce::AudioBuffer<float>& buffer, int n, double sampleRate) noexcept
{
    if (fadeInGain < 1.0f)
    {
        const auto g0 = fadeInGain;
        // The gain grows by the block's share of a quarter second, up to 1: at 48 kHz, 480 frames
        // are 480 / 12000, or 0.04, so the rise takes about 25 blocks.
        const auto g1 = (float) juce::jmin (1.0, g0 + n / (sampleRate * fadeInSeconds));
        fadeInGain = g1;

        for (int ch = 0; ch < masterPair.getNumChannels(); ++ch)
            masterPair.applyGainRamp (ch, 0, n, g0, g1);

        // Direct outputs are already in the device buffer, while the master pair is added later by
        // routeMasterToDevice, so both need the same ramp.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, 0, n, g0, g1);
    }
}

void ConsoleMix::setListeningRoom (ListeningRoom* room) noexcept
{
    // Sequentially consistent on both sides: a block that read the old room
    // counted itself in before reading, so it is seen here until it leaves.
    listeningRoom.store (room);

    // The count doesn't tell rooms apart, so a block already inside the new room also holds up the
    // return until it leaves.
    while (callbacksInRoom.load() != 0)
        std::this_thread::yield();
}

void ConsoleMix::addListeningRoom() noexcept
{
    callbacksInRoom.fetch_add (1);

    if (auto* room = listeningRoom.load())
        room->addPlaybackToBuffer (masterPair);

    callbacksInRoom.fetch_sub (1);
}

void ConsoleMix::writeLiveBounce (int n, int deviceChannels) noexcept
{
    // Read before the bounce is known to run: a new start changes it first.
    const auto number = liveBounceLoss.load() >> liveBounceLossShift;

    if (! liveBounceActive.load())
        return;

    const juce::ScopedTryLock bounceGuard (bounceLock);
    auto written = false;

    if (bounceGuard.isLocked() && liveBounceWriter != nullptr && masterPair.getNumChannels() > 0)
    {
        // A mono device plays the left channel alone; the file holds what it plays.
        const auto right = deviceChannels > 1 && masterPair.getNumChannels() > 1 ? 1 : 0;
        written = liveBounceWriter->push (masterPair.getReadPointer (0),
                                          masterPair.getReadPointer (right), n);
    }

    if (! written)
        countLiveBounceLoss (number, n);
}

void ConsoleMix::countLiveBounceLoss (std::uint64_t number, int n) noexcept
{
    // A stop clears the flag before it takes the lock or the writer, so a
    // block that met a stop finds it clear: that block was past the bounce's
    // end, not lost from it.
    if (! liveBounceActive.load())
        return;

    auto loss = liveBounceLoss.load();

    // A failed exchange reloads the word, so the number is checked again before the next try. The
    // loop ends when the samples are added or another bounce has taken over.
    while ((loss >> liveBounceLossShift) == number
           && ! liveBounceLoss.compare_exchange_weak (loss, loss + (std::uint64_t) n))
    {
    }
}

void ConsoleMix::routeMasterToDevice (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    {
        const auto left = masterL.load (std::memory_order_relaxed);
        const auto right = masterR.load (std::memory_order_relaxed);

        // Both sides may name the same output and then add together there. A side whose output is
        // inactive is dropped, so with output 1 inactive the default routing plays just the left.
        for (auto [output, source] : { std::pair{ left, 0 }, std::pair{ right, 1 } })
        {
            const auto device = getOutputChannelMapping (output);

            if (device >= 0 && device < buffer.getNumChannels())
                buffer.addFrom (device, 0, masterPair, source, 0, n);
        }
    }

    // Nothing unsafe reaches the device.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const auto v = d[i];
            // The finite test has to come first, because a NaN fails both comparisons of a clamp
            // and would pass through. NaN and infinity become silence, while 1.7 becomes 1.0.
            d[i] = std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
        }
    }
}

void ConsoleMix::measureLoad (double startMs, int blockSamples, double sampleRate) noexcept
{
    // The rate is held to at least 1, so a rate of zero can't divide by zero.
    const auto blockMs = blockSamples / juce::jmax (sampleRate, 1.0) * 1000.0;

    if (blockMs > 0.0)
    {
        const auto usedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        const auto previous = dspLoadPercent.load (std::memory_order_relaxed);
        // A tenth of the new reading is blended with nine tenths of the old. If 5 ms of a 10 ms
        // block were used and the figure stood at 20, it becomes 5 + 18 = 23 percent.
        dspLoadPercent.store ((float) (usedMs / blockMs * 100.0 * 0.1 + previous * 0.9),
                              std::memory_order_relaxed);
    }
}
