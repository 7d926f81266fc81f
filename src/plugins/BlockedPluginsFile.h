#pragma once

#include <juce_core/juce_core.h>

/** The load check's list of blocked plug-ins, `BlockedPlugins.txt` in the
    application-data folder: one plug-in file name per line, each ended by
    CR LF. Deleting the file lifts every block. The check and the plug-in
    manager use it from one thread at a time; it has no lock of its own. */
class BlockedPluginsFile
{
public:
    static constexpr const char* fileName = "BlockedPlugins.txt";

    explicit BlockedPluginsFile (const juce::File& appDataFolder);

    /** True when a whole line of the file equals `pluginFileName`. Any thread. */
    bool contains (const juce::String& pluginFileName) const;

    /** Appends the name and CR LF, creating the file when missing; an empty
        name is refused and leaves the file alone. Any thread. */
    bool add (const juce::String& pluginFileName) const;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
