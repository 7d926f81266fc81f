#pragma once

#include "SlotRack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** One hosted plug-in of a reel's rack on its way back: what its creation
    carries to the framework's completion (the saved state, the plug-in's path,
    the slot kind and the slot's completion), and the work done there once the
    engine has made sure it is still alive. */
class PluginStateRestore
{
public:
    /** Told the instance (or none) and the path; an instance it does not take
        is destroyed. Message thread. */
    using Done =
        std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String& path)>;

    PluginStateRestore (juce::MemoryBlock state, juce::String path, SlotRack::HostedSlot kind,
                        Done done);

    /** The creation's outcome, for an engine that is still there: an instance
        gets `playHead`, an insert or aux plug-in its slot's buses, the saved
        state (when not empty), and is prepared at `rate` and `blockSize` (the
        engine's as the instance arrives); then the completion is told.
        Message thread. */
    void finish (std::unique_ptr<juce::AudioPluginInstance> instance, juce::AudioPlayHead& playHead,
                 double rate, int blockSize);

private:
    juce::MemoryBlock state;
    juce::String path;
    SlotRack::HostedSlot kind;
    Done done;

    JUCE_DECLARE_NON_COPYABLE (PluginStateRestore)
};
