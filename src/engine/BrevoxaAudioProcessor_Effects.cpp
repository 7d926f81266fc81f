#include "BrevoxaAudioProcessor.h"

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

void BrevoxaAudioProcessor::prepareBuiltInEffect (InsertPlugin& slot, double rate, int maxBlock)
{
    switch (slot.type)
    {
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
    switch (slot.type)
    {
    case optoCompressorType:
        if (auto* opto = slot.optoCompressor.get())
        {
            opto->setParameters (slot.laGain, slot.laReduction, slot.laMode != 0);
            opto->process (buffer);
        }
        break;
    case lineAmpType:
        // The amp glides to a new gain so a moved knob does not click.
        if (auto* amp = slot.lineAmp.get())
        {
            amp->setGainDecibels (slot.gainLevel);
            amp->process (buffer);
        }
        break;
    case equalizerType:
        if (auto* eq = slot.equalizer.get())
        {
            eq->setParameters (slot.eqFreq, slot.eqGain, slot.eqQ);
            eq->process (buffer);
        }
        break;
    case multiModulatorType:
        if (auto* mfx = slot.multiModulator.get())
        {
            mfx->setParameters (slot.mfxType, slot.mfxP1, slot.mfxP2, slot.mfxSync,
                                projectTempo.load (std::memory_order_relaxed));
            mfx->process (buffer);
        }
        break;
    case fetCompressorType:
        if (auto* fet = slot.fetCompressor.get())
        {
            fet->setParameters (slot.fetInput, slot.fetOutput, slot.fetAttack, slot.fetRelease,
                                slot.fetRatio);
            fet->process (buffer);
        }
        break;
    default:
        break;
    }
}
