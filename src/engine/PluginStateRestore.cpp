/*
 * Carries a hosted plug-in's saved state across its creation, then sets up the arriving instance
 * in a fixed order and hands it to the completion.
 */
#include "PluginStateRestore.h"

PluginStateRestore::PluginStateRestore (juce::MemoryBlock s, juce::String p, SlotRack::HostedSlot k,
                                        Done d)
    : state (std::move (s)), path (std::move (p)), kind (k), done (std::move (d))
{
}

void PluginStateRestore::finish (std::unique_ptr<juce::AudioPluginInstance> instance,
                                 juce::AudioPlayHead& playHead, double rate, int blockSize)
{
    if (instance != nullptr)
    {
        instance->setPlayHead (&playHead);
        SlotRack::negotiateBuses (*instance, kind);

        // The state goes in before preparing: a plug-in may size itself from it.
        if (state.getSize() > 0)
            instance->setStateInformation (state.getData(), (int) state.getSize());

        instance->prepareToPlay (rate, blockSize);

        if (kind == SlotRack::HostedSlot::trackInsert)
            instance->enableAllBuses();
    }

    // Reached with a null instance too, so a failed creation is still reported; the instance moves
    // out here and must not be used afterwards.
    if (done != nullptr)
        done (std::move (instance), path);
}
