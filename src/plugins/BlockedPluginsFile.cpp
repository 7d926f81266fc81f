#include "BlockedPluginsFile.h"

BlockedPluginsFile::BlockedPluginsFile (const juce::File& appDataFolder)
    : file (appDataFolder.getChildFile (fileName))
{
}

bool BlockedPluginsFile::contains (const juce::String& pluginFileName) const
{
    if (pluginFileName.isEmpty() || ! file.existsAsFile())
        return false;

    // Whole lines: a name that is part of a longer listed name is not listed.
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    return lines.contains (pluginFileName);
}

bool BlockedPluginsFile::add (const juce::String& pluginFileName) const
{
    if (pluginFileName.isEmpty() || pluginFileName.containsAnyOf ("\r\n"))
        return false;

    if (contains (pluginFileName))
        return true;

    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file, 16384); // appends at the end

    if (out.failedToOpen())
        return false;

    out << pluginFileName << "\r\n";
    out.flush();
    return out.getStatus().wasOk();
}
