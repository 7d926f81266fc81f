#pragma once

#include "PluginCatalogue.h"
#include "PluginManagerEntry.h"

#include <functional>
#include <vector>

/** The manager's disk search: every plug-in file on disk that the known list
    neither describes nor blocks, as ticked, unscanned entries.

    The search takes a copy of what it needs from the catalogue on the
    message thread and looks with a VST3 format of its own, so it runs on any
    thread without touching the engine, which may be gone before it ends. */
namespace UnscannedPluginFiles
{
struct Snapshot
{
    juce::StringArray customFolders; // the ones set, full paths
    bool customFoldersOnly = false;
    juce::StringArray knownIds; // the known descriptions' ids
    juce::StringArray blockedIds;
};

/** Copies the folders, the restriction and the known and blocked ids.
    Message thread. */
Snapshot snapshot (const PluginCatalogue& catalogue);

/** The entries of `files` (in order) that are new: inside a custom folder
    when restricted to those (compared as folders, not as text), not known
    (an id equal to the file, or starting with the file and "-", any case),
    not blocked (exactly). Any thread. */
std::vector<PluginManagerEntry> select (const juce::StringArray& files, const Snapshot& snapshot);

/** Lists the plug-in files of the default locations and the custom folders
    and selects the new ones. Any thread. */
std::vector<PluginManagerEntry> findUnscannedPluginFiles (const Snapshot& snapshot);
} // namespace UnscannedPluginFiles
