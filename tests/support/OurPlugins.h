#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Our test plug-ins carry a framework of their own, built without
// instrumentation: ThreadSanitizer, in a test or in a scanner it starts, sees
// their threads but not their locks and reports races that are not there. The
// tree of ASan and UBSan runs what loads them.
#if defined(__SANITIZE_THREAD__)
constexpr bool pluginThreadsAreInvisible = true;
#else
constexpr bool pluginThreadsAreInvisible = false;
#endif

/** One of the VST3 bundles the build makes in its test plug-in folder. */
struct OurBundle
{
    const char* fileName;
    bool scans; // false: the scanner crashes (Abort) or hangs (Hang) on it
};

/** Our four bundles: two plug-ins that scan, one that aborts, one that hangs. */
inline std::array<OurBundle, 4> ourBundles()
{
    return { { { "Tamberlo Test Sine.vst3", true },
               { "Tamberlo Test Latency.vst3", true },
               { "Tamberlo Test Abort.vst3", false },
               { "Tamberlo Test Hang.vst3", false } } };
}

/** One of our VST3 bundles, from the shared object inside it. */
inline juce::PluginDescription describeOurVst3 (const char* sharedObject)
{
    // <name>.vst3/Contents/<architecture>/<name>.so
    const auto bundle =
        juce::File (sharedObject).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}
