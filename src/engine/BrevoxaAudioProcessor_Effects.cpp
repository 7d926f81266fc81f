#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
// A slot added before the first preparation still gets working effects; the
// next preparation sets the device's rate.
constexpr double fallbackRate = 44100.0;
constexpr int fallbackBlock = 4096;

const char* builtInEffectName (int type) noexcept
{
    switch (type)
    {
    case BrevoxaAudioProcessor::analogReverbType:
        return "KVL Analog Reverb";
    case BrevoxaAudioProcessor::tapeEchoType:
        return "KVL Tape Echo";
    case BrevoxaAudioProcessor::optoCompressorType:
        return "KVL Opto Comp";
    case BrevoxaAudioProcessor::lineAmpType:
        return "KVL Line Amp";
    case BrevoxaAudioProcessor::equalizerType:
        return "KVL Equalizer";
    case BrevoxaAudioProcessor::multiModulatorType:
        return "KVL Multi-Modulator";
    case BrevoxaAudioProcessor::fetCompressorType:
        return "KVL Tovrik";
    default:
        return nullptr;
    }
}
} // namespace

float BrevoxaAudioProcessor::echoDriveGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

void BrevoxaAudioProcessor::processInternalAuxEffect (int builtInType,
                                                      juce::AudioBuffer<float>& auxBus) noexcept
{
    using EngineValues::valueOr;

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
            valueOr (params.intEchoPan, 0.0f), EngineValues::isOn (params.intEchoSync),
            projectTempo.load (std::memory_order_relaxed),
            echoDriveGain (valueOr (params.intEchoDrive, -6.0f)));
        internalEcho.process (auxBus);
    }
}

void BrevoxaAudioProcessor::prepareBuiltInEffect (InsertPlugin& slot, double rate, int maxBlock)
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

void BrevoxaAudioProcessor::addBuiltInEffect (int type, int targetTrack, int listCode)
{
    const auto* name = builtInEffectName (type);
    auto* list = listCode == inputInsertList    ? &inputInserts
                 : listCode == trackInsertList  ? &trackInserts
                 : listCode == masterInsertList ? &masterInserts
                                                : nullptr;

    if (name == nullptr || list == nullptr)
        return;

    auto slot = std::make_shared<InsertPlugin>();
    slot->type = type;
    slot->name = name;
    slot->targetTrack = listCode == masterInsertList ? -1 : targetTrack;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;
    prepareBuiltInEffect (*slot, rate, getBlockSize() > 0 ? getBlockSize() : fallbackBlock);

    suspendProcessing (true);
    {
        const juce::ScopedLock sl (slotLock);
        list->push_back (std::move (slot));
    }
    suspendProcessing (false);
}

void BrevoxaAudioProcessor::processBuiltInInsert (InsertPlugin& slot,
                                                  juce::AudioBuffer<float>& buffer) noexcept
{
    // The panels write the values while blocks run: each is read once here.
    const auto get = [] (const auto& value) { return value.load (std::memory_order_relaxed); };
    const auto tempo = projectTempo.load (std::memory_order_relaxed);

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
