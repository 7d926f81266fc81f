/*
 * Runs the instruments and effects of one audio block over buffers sized beforehand, and makes and
 * prepares those devices outside the callback. Incoming MIDI is copied first, then the instruments
 * play it into their pairs of one bus; the input, track, aux and master passes change their audio
 * in place. These passes share one scratch buffer and carry nothing in it from one insert to the
 * next, so they must run one after another. prepare has to come before the first block, and
 * takeIncomingMidi before renderInstruments, which reads the copy it left.
 */
#include "SlotRack.h"

#include <algorithm>
#include <cmath>

namespace
{
// With the block length, this bounds the scratch the callback can ask for, which is why the
// channel counts of hosted plug-ins are clamped to 64 below.
constexpr int scratchChannels = 64;
constexpr int midiBufferBytes = 32768;

/** Resizes a prepared buffer without ever reallocating. Audio thread. */
inline void shrink (juce::AudioBuffer<float>& b, int channels, int samples) noexcept
{
    // The last argument keeps the present allocation while the new size fits in it, so a block
    // must not exceed the maxBlock given to prepare. Old samples are not kept in place, so callers
    // clear or overwrite the channels they use.
    b.setSize (channels, samples, false, false, true);
}

inline void copyMidi (juce::MidiBuffer& destination, const juce::MidiBuffer& source) noexcept
{
    destination.clear();
    destination.addEvents (source, 0, -1, 0);
}

void prepareHosted (juce::AudioPluginInstance* plugin, double rate, int maxBlock)
{
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, maxBlock);
}

using EngineValues::valueOr;

const char* const highLatencyMasterText =
    "Because Tamberlo simulates a true physical tape machine, it does not use digital Delay "
    "Compensation.\n\nWhile this plugin is safe to use on the Master Fader, you may notice the "
    "visual tape head and meters lagging slightly behind the audio coming out of your speakers.";
const char* const highLatencyElsewhereText =
    "Because Tamberlo simulates a true physical tape machine, it does not use digital Delay "
    "Compensation. Using this plugin on an Aux or Track Insert will cause phase cancellation (a "
    "metallic ringing sound).\n\nFor best results, only use high-latency mastering plugins on "
    "the Master Fader.";
} // namespace

//==============================================================================
SlotRack::InsertList* SlotRack::getInsertList (int listCode) noexcept
{
    return listCode == inputInsertList    ? &inputInserts
           : listCode == trackInsertList  ? &trackInserts
           : listCode == masterInsertList ? &masterInserts
                                          : nullptr;
}

// Doubles as the test for a known type: makeBuiltInEffect gives up on nullptr, so a new effect
// needs a name here as well as a case in prepareBuiltInEffect and processBuiltInInsert. Type 0,
// the hosted one, gives nullptr.
const char* SlotRack::builtInEffectName (int type) noexcept
{
    switch (type)
    {
    case analogReverbType:
        return "KVL Analog Reverb";
    case tapeEchoType:
        return "KVL Tape Echo";
    case optoCompressorType:
        return "KVL Opto Comp";
    case lineAmpType:
        return "KVL Line Amp";
    case equalizerType:
        return "KVL Equalizer";
    case multiModulatorType:
        return "KVL Multi-Modulator";
    case fetCompressorType:
        return "KVL Tovrik";
    default:
        return nullptr;
    }
}

const char* SlotRack::builtInInstrumentName (int type) noexcept
{
    switch (type)
    {
    case monoSynthType:
        return "KVL Ostrel Mono Synthesizer";
    case rhythmMachineType:
        return "KVL Kadrilo Rhythm";
    case polySynthType:
        return "KVL Quillan Poly Synthesizer";
    case tannerinType:
        return "KVL Veloura";
    case stageKeyboardType:
        return "KVL Stage Keyboard";
    default:
        return nullptr;
    }
}

// The new slot is in no list yet, so its device can be built and prepared without the slot lock;
// adding it to instrumentSlots needs hold(). A type without a name returns before anything is
// allocated.
std::shared_ptr<SlotRack::InstrumentPlugin> SlotRack::makeBuiltInInstrument (int type, double rate,
                                                                             int maxBlock)
{
    const auto* name = builtInInstrumentName (type);

    if (name == nullptr)
        return {};

    auto slot = std::make_shared<InstrumentPlugin>();
    slot->type = type;
    slot->name = name;

    switch (type)
    {
    case monoSynthType:
        slot->monoSynth = std::make_unique<MonoSynth>();
        slot->monoSynth->prepare (rate, maxBlock);
        break;
    case rhythmMachineType:
        // A new machine starts on the first factory pattern; later preparations
        // keep whatever grid the user has made since.
        slot->rhythmMachine = std::make_unique<RhythmMachine>();
        slot->rhythmMachine->prepare (rate, maxBlock);
        slot->rhythmMachine->loadFactoryPattern (0);
        break;
    case polySynthType:
        slot->polySynth = std::make_unique<PolySynth>();
        slot->polySynth->prepare (rate, maxBlock);
        break;
    case tannerinType:
        slot->tannerinSynth = std::make_unique<TannerinSynth>();
        slot->tannerinSynth->prepare (rate, maxBlock);
        break;
    case stageKeyboardType:
        slot->stageKeyboard = std::make_unique<StageKeyboard>();
        slot->stageKeyboard->prepare (rate, maxBlock);
        break;
    default:
        break;
    }

    return slot;
}

bool SlotRack::negotiateBuses (juce::AudioPluginInstance& plugin, HostedSlot slot)
{
    if (slot == HostedSlot::instrument || plugin.getBusCount (true) != 1
        || plugin.getBusCount (false) != 1)
        return false;

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    std::vector<std::pair<juce::AudioChannelSet, juce::AudioChannelSet>> candidates;

    switch (slot)
    {
    case HostedSlot::masterInsert:
    case HostedSlot::inputInsert:
        candidates = { { stereo, stereo }, { mono, stereo }, { mono, mono } };
        break;
    case HostedSlot::trackInsert:
        candidates = { { stereo, stereo }, { mono, mono } };
        break;
    case HostedSlot::auxReturn:
        candidates = { { stereo, stereo } };
        break;
    case HostedSlot::instrument:
        break;
    }

    // The order of the candidates is the order of preference, and the first one both supported and
    // accepted wins. A master insert that refuses stereo to stereo but takes mono to stereo ends
    // on the second pair.
    for (const auto& [in, out] : candidates)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);

        if (plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout))
            return true;
    }

    return false;
}

juce::String SlotRack::highLatencyNotice (HostedSlot slot, const juce::String& pluginName,
                                          int latencySamples, double rate)
{
    if (slot == HostedSlot::instrument || rate <= 0.0)
        return {};

    // 480 samples at 48000 Hz are 10 ms and give a notice, while 240 samples are exactly 5 ms and
    // give none.
    const auto ms = latencySamples / rate * 1000.0;

    // Written as a negated test so that a value that is not a number also gives empty text.
    if (! (ms > highLatencyLimitMs))
        return {};

    return pluginName + " requires " + juce::String (ms, 1) + "ms of lookahead processing.\n\n"
           + (slot == HostedSlot::masterInsert ? highLatencyMasterText : highLatencyElsewhereText);
}

// Returns a slot outside the lists, its effect values at the defaults of InsertPlugin. The target
// is stored as given: the input and track passes skip a number that matches no track, and the
// master pass does not read it.
std::shared_ptr<SlotRack::InsertPlugin> SlotRack::makeBuiltInEffect (int type, int targetTrack,
                                                                     double rate, int maxBlock)
{
    const auto* name = builtInEffectName (type);

    if (name == nullptr)
        return {};

    auto slot = std::make_shared<InsertPlugin>();
    slot->type = type;
    slot->name = name;
    slot->targetTrack = targetTrack;
    prepareBuiltInEffect (*slot, rate, maxBlock);
    return slot;
}

float SlotRack::echoDriveGain (float decibels) noexcept
{
    // -6 dB gives about 0.501, 0 dB gives 1 and 20 dB gives 10. The cut at -100 gives true zero
    // instead of the 0.00001 the formula would leave.
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

// The slot's type picks the effect object, and one already there is prepared again instead of
// replaced, so a change of rate keeps it. prepare calls this under the slot lock for slots in the
// lists; makeBuiltInEffect calls it for a slot not yet in one. A type outside 1 to 7 changes
// nothing.
void SlotRack::prepareBuiltInEffect (InsertPlugin& slot, double rate, int maxBlock)
{
    switch (slot.type)
    {
    case analogReverbType:
        if (slot.analogReverb == nullptr)
            slot.analogReverb = std::make_unique<AnalogReverb>();
        slot.analogReverb->prepare (rate, maxBlock);
        break;
    case tapeEchoType:
        if (slot.tapeEcho == nullptr)
            slot.tapeEcho = std::make_unique<TapeEcho>();
        slot.tapeEcho->prepare (rate, maxBlock);
        break;
    case optoCompressorType:
        if (slot.optoCompressor == nullptr)
            slot.optoCompressor = std::make_unique<OptoCompressor>();
        slot.optoCompressor->prepare (rate, maxBlock);
        break;
    case lineAmpType:
        if (slot.lineAmp == nullptr)
            slot.lineAmp = std::make_unique<LineAmp>();
        slot.lineAmp->prepare (rate, maxBlock);
        break;
    case equalizerType:
        if (slot.equalizer == nullptr)
            slot.equalizer = std::make_unique<FiveBandEqualizer>();
        slot.equalizer->prepare (rate, maxBlock);
        break;
    case multiModulatorType:
        if (slot.multiModulator == nullptr)
            slot.multiModulator = std::make_unique<MultiModulator>();
        slot.multiModulator->prepare (rate, maxBlock);
        break;
    case fetCompressorType:
        if (slot.fetCompressor == nullptr)
            slot.fetCompressor = std::make_unique<FetCompressor>();
        slot.fetCompressor->prepare (rate, maxBlock);
        break;
    default:
        break;
    }
}

void SlotRack::prepare (double rate, int maxBlock)
{
    // These are the sizes shrink later works within: 64 scratch channels and 16 bus channels of
    // maxBlock samples, allocated here so that the callback need not.
    instrumentScratch.setSize (scratchChannels, maxBlock);
    insertScratch.setSize (scratchChannels, maxBlock);
    instrumentBus.setSize (instrumentBusChannels, maxBlock);

    for (auto* m : { &instrumentMidi, &slotMidi, &keyboardMidi, &emptyMidi })
    {
        m->clear();
        m->ensureSize (midiBufferBytes);
    }

    {
        const juce::ScopedLock sl (slotLock);

        for (auto& slot : instrumentSlots)
        {
            prepareHosted (slot->instance.get(), rate, maxBlock);

            if (slot->monoSynth != nullptr)
                slot->monoSynth->prepare (rate, maxBlock);

            // The grid stays: it is the user's.
            if (slot->rhythmMachine != nullptr)
                slot->rhythmMachine->prepare (rate, maxBlock);

            if (slot->polySynth != nullptr)
                slot->polySynth->prepare (rate, maxBlock);

            if (slot->tannerinSynth != nullptr)
                slot->tannerinSynth->prepare (rate, maxBlock);

            if (slot->stageKeyboard != nullptr)
                slot->stageKeyboard->prepare (rate, maxBlock);
        }

        prepareHosted (aux1Plugin.get(), rate, maxBlock);
        prepareHosted (aux2Plugin.get(), rate, maxBlock);
        // Both are prepared even where a return hosts a plug-in, so that they are ready when it
        // goes back to its built-in effect.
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
}

//==============================================================================
void SlotRack::processBuiltInInsert (InsertPlugin& slot, juce::AudioBuffer<float>& buffer,
                                     double tempo) noexcept
{
    // The panels write the values while blocks run: each is read once here.
    const auto get = [] (const auto& value) { return value.load (std::memory_order_relaxed); };

    // Values go into the effect before it processes, so a knob moved after that is heard from the
    // next block on. They are loaded one at a time: when a panel writes several during the loads,
    // some may be heard now and the rest one block later.
    switch (slot.type)
    {
    case analogReverbType:
        if (auto* reverb = slot.analogReverb.get())
        {
            reverb->setParameters (get (slot.revType) + 1, get (slot.revDecay), get (slot.revDamp),
                                   get (slot.revMix), get (slot.revPan));
            reverb->process (buffer);
        }
        break;
    case tapeEchoType:
        if (auto* echo = slot.tapeEcho.get())
        {
            // The drive is stored in decibels and handed over as a linear gain, the default of -6
            // as about 0.5. echoAge is passed one higher than stored, as the reverb type is above.
            echo->setParameters (get (slot.echoTime), get (slot.echoFb), get (slot.echoAge) + 1,
                                 get (slot.echoMix), get (slot.echoPan), get (slot.echoSync), tempo,
                                 echoDriveGain (get (slot.echoDrive)));
            echo->process (buffer);
        }
        break;
    case optoCompressorType:
        if (auto* opto = slot.optoCompressor.get())
        {
            opto->setParameters (get (slot.laGain), get (slot.laReduction), get (slot.laMode) != 0);
            opto->process (buffer);
        }
        break;
    case lineAmpType:
        // The amp glides to a new gain so a moved knob does not click.
        if (auto* amp = slot.lineAmp.get())
        {
            amp->setGainDecibels (get (slot.gainLevel));
            amp->process (buffer);
        }
        break;
    case equalizerType:
        if (auto* eq = slot.equalizer.get())
        {
            float freq[5], gain[5], q[5];

            for (size_t band = 0; band < 5; ++band)
            {
                freq[band] = get (slot.eqFreq[band]);
                gain[band] = get (slot.eqGain[band]);
                q[band] = get (slot.eqQ[band]);
            }

            eq->setParameters (freq, gain, q);
            eq->process (buffer);
        }
        break;
    case multiModulatorType:
        if (auto* mfx = slot.multiModulator.get())
        {
            mfx->setParameters (get (slot.mfxType), get (slot.mfxP1), get (slot.mfxP2),
                                get (slot.mfxSync), tempo);
            mfx->process (buffer);
        }
        break;
    case fetCompressorType:
        if (auto* fet = slot.fetCompressor.get())
        {
            fet->setParameters (get (slot.fetInput), get (slot.fetOutput), get (slot.fetAttack),
                                get (slot.fetRelease), get (slot.fetRatio));
            fet->process (buffer);
        }
        break;
    default:
        break;
    }
}

void SlotRack::targetKeyboardAt (const std::shared_ptr<InstrumentPlugin>& slot) noexcept
{
    // Slots are compared by identity, so two instruments of the same type are told apart. The
    // result is a position: the third slot gives 2, and if a slot before it is removed later, that
    // number points at another instrument until this is called again.
    const auto found = std::find (instrumentSlots.begin(), instrumentSlots.end(), slot);

    if (slot != nullptr && found != instrumentSlots.end())
        keyboardTargetSlot.exchange ((int) (found - instrumentSlots.begin()));
}

void SlotRack::takeIncomingMidi (const juce::MidiBuffer& midi) noexcept
{
    // Replaces the previous block's events. renderInstruments does not clear them, so without this
    // call the same notes would play again.
    copyMidi (instrumentMidi, midi);
}

void SlotRack::renderInstruments (int n, double tempo, bool rolling, double counterSeconds) noexcept
{
    shrink (instrumentBus, instrumentBus.getNumChannels(), n);
    instrumentBus.clear();
    keyboardMidi.clear();
    // The queue is drained once per block into keyboardMidi, since with a target of -1 several
    // slots need the same events.
    keyboardNotes.removeNextBlockOfMessages (keyboardMidi);

    // Read once, so that a change of target during the loop cannot give the notes to two slots or
    // to none.
    const auto target = keyboardTargetSlot.load (std::memory_order_relaxed);
    // Slot s writes channels 2s and 2s + 1, so a ninth slot would land on 16 and 17, past the bus.
    const auto slots = juce::jmin ((int) instrumentSlots.size(), maxInstrumentSlots);

    for (int s = 0; s < slots; ++s)
    {
        auto& slot = *instrumentSlots[(size_t) s];
        auto* plugin = slot.instance.get();
        // The scratch must hold the plug-in's inputs and outputs alike: 2 in and 6 out need 6
        // channels. The floor of 2 gives even a mono plug-in a pair to copy from.
        const auto channels = plugin != nullptr
                                  ? juce::jlimit (2, 64,
                                                  juce::jmax (2, plugin->getTotalNumInputChannels(),
                                                              plugin->getTotalNumOutputChannels()))
                                  : 2;
        shrink (instrumentScratch, channels, n);
        instrumentScratch.clear();

        const auto channel = slot.midiChannel.load (std::memory_order_relaxed);

        // slotMidi is rebuilt from instrumentMidi for each slot, so what a plug-in does to its
        // buffer does not reach the next slot.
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

                // The low four bits hold the channel counted from 0, while the slot counts from 1:
                // a status of 0x93 is on channel 4. SysEx has no channel and passes regardless;
                // other system messages, 0xf1 and up, are left out.
                if (isSysEx || (isChannelMessage && (status & 0x0f) + 1 == channel))
                    slotMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
            }
        }

        // Added after the channel filter, so keyboard notes reach the target slot whatever channel
        // it listens to.
        if (target == -1 || target == s)
            slotMidi.addEvents (keyboardMidi, 0, -1, 0);

        // A plug-in takes precedence over the type. A slot with neither a plug-in nor the device
        // of its type leaves its pair silent.
        if (plugin != nullptr)
        {
            runHostedPlugin (*plugin, instrumentScratch, slotMidi);
        }
        else
        {
            switch (slot.type)
            {
            case monoSynthType:
                if (slot.monoSynth != nullptr)
                    slot.monoSynth->processBlock (instrumentScratch, slotMidi);
                break;
            case polySynthType:
                if (slot.polySynth != nullptr)
                    slot.polySynth->processBlock (instrumentScratch, slotMidi);
                break;
            case rhythmMachineType:
                if (slot.rhythmMachine != nullptr)
                    slot.rhythmMachine->processBlock (instrumentScratch, slotMidi, tempo, rolling,
                                                      counterSeconds);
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

        // The first two scratch channels go to the bus; further outputs of a wide plug-in are
        // dropped.
        instrumentBus.copyFrom (2 * s, 0, instrumentScratch, 0, 0, n);
        instrumentBus.copyFrom (2 * s + 1, 0, instrumentScratch, juce::jmin (1, channels - 1), 0,
                                n);
    }
}

ConstChannelView SlotRack::getInstrumentOutputs (int n) const noexcept
{
    // The pointers lead into the bus itself, so make the view after renderInstruments, with the
    // same n, and let it go before the next block reshapes the bus.
    return ConstChannelView::of (instrumentBus.getNumChannels(), n,
                                 [this] (int ch) { return instrumentBus.getReadPointer (ch); });
}

void SlotRack::runInputInserts (const ChannelView& trackInputs, double tempo) noexcept
{
    const auto n = trackInputs.numSamples;

    // Writing back into the input lets the next insert of the same track hear the result of the
    // one before, so list order matters.
    for (int t = 0; t < trackInputs.numChannels; ++t)
    {
        auto* input = trackInputs[t];

        for (auto& holder : inputInserts)
        {
            auto& slot = *holder;

            // An unassigned insert holds -1, which equals no track number. The last test passes
            // over a hosted slot whose plug-in has not arrived, leaving the signal as it was.
            if (slot.targetTrack.load (std::memory_order_relaxed) != t
                || slot.bypass.load (std::memory_order_relaxed)
                || (slot.instance == nullptr && slot.type <= 0))
                continue;

            shrink (insertScratch, 2, n);
            insertScratch.copyFrom (0, 0, input, n);
            insertScratch.copyFrom (1, 0, input, n);

            if (slot.instance != nullptr)
                runHostedPlugin (*slot.instance, insertScratch, emptyMidi);
            else
                processBuiltInInsert (slot, insertScratch, tempo);

            // The pair is folded to mono as an average: 0.8 left and 0.4 right give 0.6, and two
            // equal sides come back at their own level rather than doubled.
            juce::FloatVectorOperations::copyWithMultiply (input, insertScratch.getReadPointer (0),
                                                           0.5f, n);
            juce::FloatVectorOperations::addWithMultiply (input, insertScratch.getReadPointer (1),
                                                          0.5f, n);
        }
    }
}

void SlotRack::setHostedNonRealtime (bool nonRealtime) noexcept
{
    for (auto* list : { &trackInserts, &masterInserts })
        for (auto& slot : *list)
            if (slot != nullptr && slot->instance != nullptr)
                slot->instance->setNonRealtime (nonRealtime);

    for (auto* plugin : { aux1Plugin.get(), aux2Plugin.get() })
        if (plugin != nullptr)
            plugin->setNonRealtime (nonRealtime);
}

void SlotRack::runTrackInserts (const ChannelView& trackOutputs, double tempo) noexcept
{
    const auto n = trackOutputs.numSamples;

    // One pass over the list is enough here, since the target gives the channel directly; inserts
    // that share a track still run in list order.
    for (auto& holder : trackInserts)
    {
        auto& slot = *holder;
        // Loaded once, because another thread may move the target: the range check and the channel
        // access below must see the same number.
        const auto t = slot.targetTrack.load (std::memory_order_relaxed);
        auto* plugin = slot.instance.get();

        if (slot.bypass.load (std::memory_order_relaxed) || (plugin == nullptr && slot.type <= 0)
            || ! juce::isPositiveAndBelow (t, trackOutputs.numChannels))
            continue;

        const auto ins = plugin != nullptr ? plugin->getTotalNumInputChannels() : 2;
        const auto outs = plugin != nullptr ? plugin->getTotalNumOutputChannels() : 2;
        // The scratch fits the larger side: 1 in and 2 out give 2 channels, with the track on the
        // first and silence on the second.
        const auto c = juce::jlimit (1, 64, juce::jmax (ins, outs));
        shrink (insertScratch, c, n);
        insertScratch.clear();

        auto* output = trackOutputs[t];

        if (ins > 0)
            insertScratch.copyFrom (0, 0, output, n);

        if (ins > 1 && c > 1)
            insertScratch.copyFrom (1, 0, output, n);

        if (plugin != nullptr)
            runHostedPlugin (*plugin, insertScratch, emptyMidi);
        else
            processBuiltInInsert (slot, insertScratch, tempo);

        if (c > 1)
        {
            juce::FloatVectorOperations::copyWithMultiply (output, insertScratch.getReadPointer (0),
                                                           0.5f, n);
            juce::FloatVectorOperations::addWithMultiply (output, insertScratch.getReadPointer (1),
                                                          0.5f, n);
        }
        else
        {
            juce::FloatVectorOperations::copy (output, insertScratch.getReadPointer (0), n);
        }
    }
}

void SlotRack::processAuxEffect (int aux, const ChannelView& auxView, juce::MidiBuffer& midi,
                                 const EngineParameters& params, double tempo) noexcept
{
    auto* plugin = aux == 1 ? aux1Plugin.get() : aux2Plugin.get();
    const auto builtInType =
        (aux == 1 ? aux1BuiltIn : aux2BuiltIn).load (std::memory_order_relaxed);
    const auto n = auxView.numSamples;

    // Two channels refer to the console's bus without allocating.
    juce::AudioBuffer<float> auxBus (auxView.channels.data(), auxView.numChannels, n);

    if (plugin != nullptr)
    {
        const auto c =
            juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

        // Wider than the stereo bus, so the plug-in runs on the scratch: further channels start
        // silent, and the first two go back. With 6 outputs, 4 channels are dropped. One or two
        // channels fit the bus and run in place.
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
        processInternalAuxEffect (builtInType, auxBus, params, tempo);
    }
}

void SlotRack::processInternalAuxEffect (int builtInType, juce::AudioBuffer<float>& auxBus,
                                         const EngineParameters& params, double tempo) noexcept
{
    // The return's type may be one that has no branch here, such as a compressor's; the bus then
    // keeps its unprocessed signal.
    if (builtInType == analogReverbType)
    {
        internalReverb.setParameters (
            (int) valueOr (params.intRevType, 0.0f) + 1, valueOr (params.intRevDecay, 0.5f),
            valueOr (params.intRevDamp, 0.5f), valueOr (params.intRevMix, 0.5f),
            valueOr (params.intRevPan, 0.0f));
        internalReverb.process (auxBus);
    }
    else if (builtInType == tapeEchoType)
    {
        internalEcho.setParameters (
            valueOr (params.intEchoTime, 300.0f), valueOr (params.intEchoFb, 0.4f),
            (int) valueOr (params.intEchoAge, 0.0f) + 1, valueOr (params.intEchoMix, 0.5f),
            valueOr (params.intEchoPan, 0.0f), EngineValues::isOn (params.intEchoSync), tempo,
            echoDriveGain (valueOr (params.intEchoDrive, -6.0f)));
        internalEcho.process (auxBus);
    }
}

void SlotRack::runMasterInserts (juce::AudioBuffer<float>& masterPair, int n, double tempo) noexcept
{
    for (auto& holder : masterInserts)
    {
        auto& slot = *holder;

        if (slot.bypass.load (std::memory_order_relaxed))
            continue;

        auto* plugin = slot.instance.get();

        if (plugin == nullptr && slot.type <= 0)
            continue;

        const auto masterChannels = masterPair.getNumChannels();
        // A built-in effect runs on the master's own channels. A plug-in with more, such as 6
        // outputs on a stereo master, gets silent extras that are not copied back.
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
            processBuiltInInsert (slot, insertScratch, tempo);

        for (int ch = 0; ch < juce::jmin (c, masterChannels); ++ch)
            masterPair.copyFrom (ch, 0, insertScratch, ch, 0, n);
    }
}

// The instrument pass hands in slotMidi and the insert passes hand in emptyMidi. processAuxEffect
// calls its plug-in directly, as it works with the caller's MIDI buffer.
void SlotRack::runHostedPlugin (juce::AudioPluginInstance& plugin,
                                juce::AudioBuffer<float>& scratch,
                                juce::MidiBuffer& pluginMidi) noexcept
{
    plugin.processBlock (scratch, pluginMidi);
    // Whatever a plug-in leaves in the shared empty buffer must not reach the next one.
    emptyMidi.clear();
}
