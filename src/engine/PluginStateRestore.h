#pragma once

#include "SlotRack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class BrevoxaAudioProcessor;

/** One hosted plug-in of a reel's rack on its way back: what its creation
    carries to the framework's completion (the engine, the saved state, the
    plug-in's path, the slot kind and the slot's completion), and the work
    done there. It lives in the framework's callback and goes once that has
    run, with or without an instance. */
class PluginStateRestore
{
public:
    /** Told the instance (or none) and the path; an instance it does not take
        is destroyed. Message thread. */
    using Done =
        std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String& path)>;

    PluginStateRestore (BrevoxaAudioProcessor& engine, juce::MemoryBlock state, juce::String path,
                        SlotRack::HostedSlot kind, Done done);

    /** Asks `formats` to make the plug-in asynchronously at `rate` and
        `blockSize`; the restore finishes on the message thread later.
        Message thread. */
    static void start (std::unique_ptr<PluginStateRestore> restore,
                       juce::AudioPluginFormatManager& formats,
                       const juce::PluginDescription& description, double rate, int blockSize);

    /** The creation's outcome. With an instance and the engine still there:
        the engine becomes its play head, an insert or aux plug-in gets its
        slot's buses, it gets the saved state (when not empty) and is prepared
        at the engine's rate; then the completion is told and the console
        refresh posted. An engine that has gone gets nothing and tells nothing.
        Message thread. */
    void finish (std::unique_ptr<juce::AudioPluginInstance> instance);

private:
    juce::WeakReference<BrevoxaAudioProcessor> engine;
    juce::MemoryBlock state;
    juce::String path;
    SlotRack::HostedSlot kind;
    Done done;

    JUCE_DECLARE_NON_COPYABLE (PluginStateRestore)
};
