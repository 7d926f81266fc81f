/*
 * Edits the effect and instrument slots while the engine may be running. A change to a slot list
 * follows one order: build the new slot or check the index first, suspend processing, take the
 * slots' hold, change the list, let go of the hold, resume, then raise reelChanged. Slow work
 * stays outside the hold, so devices are made before it and removed ones are destroyed after it.
 * Settings inside an existing slot, such as bypass or MIDI channel, are written directly, since
 * the list itself stays as it is.
 */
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
    // The list code picks the list to append to; a code without a list ends the call before a
    // device is built.
    auto* list = slots.getInsertList (listCode);

    if (list == nullptr)
        return;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;
    // A master insert belongs to no single track, so its target is stored as -1 whatever the
    // caller passed.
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
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::addBuiltInInstrument (int type)
{
    // Made before processing is suspended, so the gap in the sound lasts for the push_back and not
    // for the construction.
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
    reelChanged.store (true);
}

template <typename Holder>
void BrevoxaAudioProcessor::removeSlot (std::vector<std::shared_ptr<Holder>>& list, int index)
{
    if (! juce::isPositiveAndBelow (index, (int) list.size()))
        return;

    // This second reference keeps the slot alive through the erase, which would otherwise destroy
    // it under the hold if the list had the last one.
    std::shared_ptr<Holder> removed;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        removed = list[(size_t) index];
        list.erase (list.begin() + index);
    }
    suspendProcessing (false);
    reelChanged.store (true);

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
    {
        slots.masterInserts[(size_t) index]->bypass = bypass;
        reelChanged.store (true);
    }
}

void BrevoxaAudioProcessor::setTrackInsertBypass (int index, bool bypass)
{
    if (juce::isPositiveAndBelow (index, (int) slots.trackInserts.size()))
    {
        slots.trackInserts[(size_t) index]->bypass = bypass;
        reelChanged.store (true);
    }
}

void BrevoxaAudioProcessor::setInputInsertTargetTrack (int index, int track)
{
    if (juce::isPositiveAndBelow (index, (int) slots.inputInserts.size()))
    {
        slots.inputInserts[(size_t) index]->targetTrack = track;
        reelChanged.store (true);
    }
}

void BrevoxaAudioProcessor::setInstrumentMidiChannel (int index, int channel)
{
    if (! juce::isPositiveAndBelow (index, (int) slots.instrumentSlots.size()))
        return;

    slots.instrumentSlots[(size_t) index]->midiChannel = channel;
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::swapInsertSlots (int listCode, int a, int b)
{
    auto* list = slots.getInsertList (listCode);

    // Equal or out-of-range indices leave early, so a swap that changes nothing does not mark the
    // reel as changed.
    if (list == nullptr || a == b || ! juce::isPositiveAndBelow (a, (int) list->size())
        || ! juce::isPositiveAndBelow (b, (int) list->size()))
        return;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        std::swap ((*list)[(size_t) a], (*list)[(size_t) b]);
    }
    suspendProcessing (false);
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::removeAuxReturnPlugin (int auxIndex)
{
    if (auxIndex != 0 && auxIndex != 1)
        return;

    // Counts up here and when installHostedPlugin fills the return, so the number differs after
    // either change of plug-in.
    ++auxPluginGeneration[(size_t) auxIndex];
    // Becomes a shared_ptr at the end because callAsync takes a std::function, whose callable must
    // be copyable, and a captured unique_ptr is not.
    std::unique_ptr<juce::AudioPluginInstance> removed;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        // The path and the saved element go along with the plug-in. If the saved element stayed
        // behind, isAuxReturnLoading would report true for a return that has just been emptied.
        removed = std::move (auxIndex == 0 ? slots.aux1Plugin : slots.aux2Plugin);
        (auxIndex == 0 ? slots.aux1CustomPath : slots.aux2CustomPath) = {};
        (auxIndex == 0 ? slots.aux1SavedElement : slots.aux2SavedElement).reset();
    }
    suspendProcessing (false);
    reelChanged.store (true);

    // As removeSlot: its editor may still be closing.
    juce::MessageManager::callAsync (
        [removed = std::shared_ptr<juce::AudioPluginInstance> (std::move (removed))] {});
}

void BrevoxaAudioProcessor::setAuxReturnBuiltIn (int auxIndex, int type)
{
    if (auxIndex != 0 && auxIndex != 1)
        return;

    (auxIndex == 0 ? slots.aux1BuiltIn : slots.aux2BuiltIn).store (type);
    reelChanged.store (true);
}

bool BrevoxaAudioProcessor::isAuxReturnLoading (int auxIndex) const
{
    if (auxIndex != 0 && auxIndex != 1)
        return false;

    const auto& plugin = auxIndex == 0 ? slots.aux1Plugin : slots.aux2Plugin;
    const auto& saved = auxIndex == 0 ? slots.aux1SavedElement : slots.aux2SavedElement;
    // A saved element without an instance counts as loading. Installing a plug-in or removing it
    // resets the element, which ends that state.
    return plugin == nullptr && saved != nullptr;
}
