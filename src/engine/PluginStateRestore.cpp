#include "PluginStateRestore.h"

#include "BrevoxaAudioProcessor.h"

PluginStateRestore::PluginStateRestore (BrevoxaAudioProcessor& e, juce::MemoryBlock s,
                                        juce::String p, SlotRack::HostedSlot k, Done d)
    : engine (&e), state (std::move (s)), path (std::move (p)), kind (k), done (std::move (d))
{
}

void PluginStateRestore::start (std::unique_ptr<PluginStateRestore> restore,
                                juce::AudioPluginFormatManager& formats,
                                const juce::PluginDescription& description, double rate,
                                int blockSize)
{
    // The framework keeps a copy of its callback: the restore is shared by them
    // and goes with the last.
    std::shared_ptr<PluginStateRestore> shared (std::move (restore));
    formats.createPluginInstanceAsync (
        description, rate, blockSize,
        [shared] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String&)
        { shared->finish (std::move (instance)); });
}

void PluginStateRestore::finish (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    auto* e = engine.get();

    if (e == nullptr)
        return;

    if (instance != nullptr)
    {
        instance->setPlayHead (e);
        SlotRack::negotiateBuses (*instance, kind);

        // The state goes in before preparing: a plug-in may size itself from it.
        if (state.getSize() > 0)
            instance->setStateInformation (state.getData(), (int) state.getSize());

        instance->prepareToPlay (e->slotSampleRate(), e->slotBlockSize());

        if (kind == SlotRack::HostedSlot::trackInsert)
            instance->enableAllBuses();
    }

    if (done != nullptr)
        done (std::move (instance), path);

    e->postConsoleRefresh();
}
