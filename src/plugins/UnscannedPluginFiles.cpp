/*
 * Finds plug-in files on disk that the catalogue has no record of. A Snapshot taken from the
 * catalogue carries all the later steps need; findUnscannedPluginFiles lists the files and select
 * filters them against it. Take the snapshot first, on the message thread; the search can then run
 * elsewhere.
 */
#include "UnscannedPluginFiles.h"

#include <algorithm>
#include <unordered_set>

namespace UnscannedPluginFiles
{
Snapshot snapshot (const PluginCatalogue& catalogue)
{
    Snapshot s;

    for (const auto index : { 1, 2 })
        if (const auto folder = catalogue.getCustomFolder (index); folder.isNotEmpty())
            s.customFolders.add (folder);

    s.customFoldersOnly = catalogue.useCustomFoldersOnly.load();

    for (const auto& d : catalogue.knownPluginList.getTypes())
        s.knownIds.add (d.fileOrIdentifier);

    s.blockedIds = catalogue.knownPluginList.getBlacklistedFiles();
    return s;
}

std::vector<PluginManagerEntry> select (const juce::StringArray& files, const Snapshot& s)
{
    // Hash sets make the exact, case-sensitive tests cheap for each file; the prefix test further
    // down ignores case.
    std::unordered_set<juce::String> known (s.knownIds.begin(), s.knownIds.end());
    std::unordered_set<juce::String> blocked (s.blockedIds.begin(), s.blockedIds.end());

    // An id may name a file and a plug-in inside it ("<file>-<suffix>"): sorted
    // in lower case, the ids starting with "<file>-" follow its lower bound.
    std::vector<juce::String> lowerIds;
    lowerIds.reserve ((size_t) s.knownIds.size());
    for (const auto& id : s.knownIds)
        lowerIds.push_back (id.toLowerCase());
    std::sort (lowerIds.begin(), lowerIds.end());

    std::vector<juce::File> folders;
    // juce::File needs a full path, so other entries are dropped. If none remain under the
    // restriction, no file passes.
    for (const auto& f : s.customFolders)
        if (juce::File::isAbsolutePath (f))
            folders.emplace_back (f);

    std::vector<PluginManagerEntry> found;

    for (const auto& file : files)
    {
        if (s.customFoldersOnly)
        {
            const juce::File asFile (file);
            // Compares whole path parts: "/plugins" holds "/plugins/a.vst3" but not
            // "/plugins-old/a.vst3".
            if (std::none_of (folders.begin(), folders.end(),
                              [&] (const juce::File& folder)
                              { return asFile.isAChildOf (folder); }))
                continue;
        }

        if (known.count (file) != 0 || blocked.count (file) != 0)
            continue;

        const auto prefix = file.toLowerCase() + "-";
        // One look is enough: for "/p/Foo.vst3" the prefix is "/p/foo.vst3-", and if an id such as
        // "/p/foo.vst3-1a" exists, the first id not below the prefix starts with it.
        const auto next = std::lower_bound (lowerIds.begin(), lowerIds.end(), prefix);
        if (next != lowerIds.end() && next->startsWith (prefix))
            continue;

        found.push_back (PluginManagerEntry::fromFile (file));
    }

    return found;
}

std::vector<PluginManagerEntry> findUnscannedPluginFiles (const Snapshot& s)
{
    // Restricted to custom folders with none set, select would refuse every file, so the disk is
    // not searched.
    if (s.customFoldersOnly && s.customFolders.isEmpty())
        return {};

    juce::AudioPluginFormatManager formats;
    // The format manager takes ownership of the format.
    formats.addFormat (new juce::VST3PluginFormat());
    return select (PluginCatalogue::findPluginFiles (formats, s.customFolders), s);
}
} // namespace UnscannedPluginFiles
