#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One row of the plug-in manager: a plug-in the known list holds, or a
    plug-in file found on disk that no scan has described yet. */
struct PluginManagerEntry
{
    juce::String fileOrIdentifier; // the description's, or the file's full path
    juce::String name;
    juce::String manufacturer;
    juce::String format; // "VST3" or "AU"
    bool isKnown = false;
    bool isSelected = true; // the tick
    bool isVisible = true;  // passes the current filter

    /** The row of a known description: "Unknown Manufacturer" for an empty
        maker, "AU" for an AudioUnit format name (any case). Any thread. */
    static PluginManagerEntry fromDescription (const juce::PluginDescription& description);

    /** The row of an unscanned plug-in file: named by its file name without
        the last extension (a leading dot is no extension), made by
        "Unscanned". The framework hosts VST3 only here. Any thread. */
    static PluginManagerEntry fromFile (const juce::String& path);
};
