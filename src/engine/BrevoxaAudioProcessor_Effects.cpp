#include "BrevoxaAudioProcessor.h"

namespace
{
// A slot added before the first preparation still gets working devices; the
// next preparation sets the device's rate.
constexpr double fallbackRate = 44100.0;
constexpr int fallbackBlock = 4096;
} // namespace

void BrevoxaAudioProcessor::addBuiltInEffect (int type, int targetTrack, int listCode)
{
    auto* list = slots.getInsertList (listCode);

    if (list == nullptr)
        return;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;
    auto slot =
        SlotRack::makeBuiltInEffect (type, listCode == masterInsertList ? -1 : targetTrack, rate,
                                     getBlockSize() > 0 ? getBlockSize() : fallbackBlock);

    if (slot == nullptr)
        return;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        list->push_back (std::move (slot));
    }
    suspendProcessing (false);
}

void BrevoxaAudioProcessor::addBuiltInInstrument (int type)
{
    auto slot = SlotRack::makeBuiltInInstrument (
        type, getSampleRate() > 0.0 ? getSampleRate() : fallbackRate,
        getBlockSize() > 0 ? getBlockSize() : fallbackBlock);

    if (slot == nullptr)
        return;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        slots.instrumentSlots.push_back (std::move (slot));
    }
    suspendProcessing (false);
}

template <typename Holder>
void BrevoxaAudioProcessor::removeSlot (std::vector<std::shared_ptr<Holder>>& list, int index)
{
    if (! juce::isPositiveAndBelow (index, (int) list.size()))
        return;

    std::shared_ptr<Holder> removed;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        removed = list[(size_t) index];
        list.erase (list.begin() + index);
    }
    suspendProcessing (false);

    // A hosted plug-in or a device state can take a while to tear down, and its
    // panel may still be closing: it goes once this call is over, when the
    // message carrying it is disposed of.
    juce::MessageManager::callAsync ([removed = std::move (removed)] {});
}

void BrevoxaAudioProcessor::removeInstrument (int index)
{
    removeSlot (slots.instrumentSlots, index);
}

void BrevoxaAudioProcessor::removeInputInsert (int index)
{
    removeSlot (slots.inputInserts, index);
}

void BrevoxaAudioProcessor::removeTrackInsert (int index)
{
    removeSlot (slots.trackInserts, index);
}

void BrevoxaAudioProcessor::removeMasterInsert (int index)
{
    removeSlot (slots.masterInserts, index);
}

void BrevoxaAudioProcessor::setMasterInsertBypass (int index, bool bypass)
{
    if (juce::isPositiveAndBelow (index, (int) slots.masterInserts.size()))
        slots.masterInserts[(size_t) index]->bypass = bypass;
}

void BrevoxaAudioProcessor::setTrackInsertBypass (int index, bool bypass)
{
    if (juce::isPositiveAndBelow (index, (int) slots.trackInserts.size()))
        slots.trackInserts[(size_t) index]->bypass = bypass;
}

void BrevoxaAudioProcessor::setInputInsertTargetTrack (int index, int track)
{
    if (juce::isPositiveAndBelow (index, (int) slots.inputInserts.size()))
        slots.inputInserts[(size_t) index]->targetTrack = track;
}

void BrevoxaAudioProcessor::setInstrumentMidiChannel (int index, int channel)
{
    if (! juce::isPositiveAndBelow (index, (int) slots.instrumentSlots.size()))
        return;

    slots.instrumentSlots[(size_t) index]->midiChannel = channel;
    reelChanged.store (true);
}
