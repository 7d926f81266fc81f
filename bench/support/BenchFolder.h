#pragma once

#include <juce_core/juce_core.h>

/** A benchmark's scratch folder, by name, in the system's temporary folder. */
inline juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}
