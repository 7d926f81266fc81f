/*
 * Builds the manager's rows from either a stored description or a bare path, leaving tick and
 * visibility at their defaults, both on.
 */
#include "PluginManagerEntry.h"

PluginManagerEntry PluginManagerEntry::fromDescription (const juce::PluginDescription& d)
{
    PluginManagerEntry e;
    e.fileOrIdentifier = d.fileOrIdentifier;
    e.name = d.name;
    e.manufacturer =
        d.manufacturerName.isEmpty() ? juce::String ("Unknown Manufacturer") : d.manufacturerName;
    e.format = d.pluginFormatName.containsIgnoreCase ("AudioUnit") ? "AU" : "VST3";
    e.isKnown = true;
    return e;
}

PluginManagerEntry PluginManagerEntry::fromFile (const juce::String& path)
{
    PluginManagerEntry e;
    e.fileOrIdentifier = path;
    e.format = "VST3";
    e.manufacturer = "Unscanned";

    auto name = path.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');
    // "Synth.v2.vst3" loses only its last part and becomes "Synth.v2"; ".hidden" has its dot at
    // index 0 and stays whole.
    if (dot >= 1)
        name = name.substring (0, dot);

    e.name = name;
    return e;
}
