#include "PluginCatalogue.h"

#include "BlockedPluginsFile.h"
#include "ScanProtocol.h"
#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <unordered_set>
#include <vector>

PluginCatalogue::PluginCatalogue (juce::File appDataFolder) : appData (std::move (appDataFolder)) {}

void PluginCatalogue::readKnownPluginList()
{
    const auto file = appData.getChildFile (knownListFileName);

    if (! file.existsAsFile())
        return;

    if (auto xml = XmlReadGate::parseFile (file, XmlReadGate::knownPlugins))
        knownPluginList.recreateFromXml (*xml);
}

juce::Result PluginCatalogue::saveKnownPluginList() const
{
    const auto xml = knownPluginList.createXml();

    if (xml == nullptr)
        return juce::Result::ok();

    return SettingsWriter::write (appData.getChildFile (knownListFileName), *xml);
}

juce::String PluginCatalogue::getCustomFolder (int index) const
{
    const juce::SpinLock::ScopedLockType lock (folderLock);
    return index == 1 ? customFolder1 : customFolder2;
}

void PluginCatalogue::setCustomFolder (int index, const juce::String& path)
{
    const juce::SpinLock::ScopedLockType lock (folderLock);
    (index == 1 ? customFolder1 : customFolder2) = path;
}

void PluginCatalogue::readCustomPluginFolders (const juce::XmlElement& settings)
{
    setCustomFolder (1, settings.getStringAttribute ("customFolder1"));
    setCustomFolder (2, settings.getStringAttribute ("customFolder2"));
}

juce::StringArray
PluginCatalogue::findAllPluginFiles (juce::AudioPluginFormatManager& formats) const
{
    return findPluginFiles (formats, { getCustomFolder (1), getCustomFolder (2) });
}

namespace
{
bool hasVst3Extension (const char* name)
{
    const auto length = std::strlen (name);

    for (size_t i = 0; i < length; ++i)
        if ((unsigned char) name[i] >= 0x80)
            // Outside ASCII the framework's case folding decides.
            return juce::String::fromUTF8 (name).endsWithIgnoreCase (".vst3");

    return length >= 5 && strcasecmp (name + length - 5, ".vst3") == 0;
}

/** The framework's VST3 search on Linux in one walk: every entry whose name
    ends in ".vst3" (any case) and exists is a bundle, file or folder, and is
    not entered; every other folder, hidden or reached through a link, is
    searched, depth first in the folder's own order. Names made of dots only
    are skipped. The framework asks the disk about each entry three times;
    this asks only when the folder listing leaves the type open (a link). */
void findVst3Bundles (const juce::String& folder, juce::StringArray& found)
{
    auto* dir = opendir (folder.toRawUTF8());

    if (dir == nullptr)
        return;

    const auto prefix = juce::File::addTrailingSeparator (folder);
    // Read to the end before going down, so one folder is open at a time.
    std::vector<std::pair<juce::String, bool>> entries; // path, is a bundle

    while (const auto* entry = readdir (dir))
    {
        const auto* name = entry->d_name;

        if (std::strspn (name, ".") == std::strlen (name))
            continue;

        const auto bundleName = hasVst3Extension (name);
        const auto typeOpen = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;

        if (! bundleName && ! typeOpen && entry->d_type != DT_DIR)
            continue;

        auto path = prefix + juce::String::fromUTF8 (name);
        auto isFolder = entry->d_type == DT_DIR;

        if (typeOpen)
        {
            struct stat info;
            if (stat (path.toRawUTF8(), &info) != 0)
                continue;
            isFolder = S_ISDIR (info.st_mode);
        }

        if (bundleName || isFolder)
            entries.emplace_back (std::move (path), bundleName);
    }

    closedir (dir);

    for (const auto& [path, isBundle] : entries)
    {
        if (isBundle)
            found.add (path);
        else
            findVst3Bundles (path, found);
    }
}
} // namespace

juce::StringArray PluginCatalogue::findPluginFiles (juce::AudioPluginFormatManager& formats,
                                                    const juce::StringArray& customFolders)
{
    const auto isAbsolute = [] (const juce::String& p)
    { return p.startsWithChar ('/') || p.startsWithChar ('\\') || p[1] == ':'; };

    juce::StringArray result;
    // A set, not a search of the result per file: thousands of files would
    // cost a quadratic pass.
    std::unordered_set<juce::String> seen;

    // What a location gives is kept unless it lies inside a bundle below that
    // location: the location's own path may hold ".vst3/" (the user's folder
    // on Linux is ~/.vst3) without anything in it being inside a bundle.
    const auto keep = [&] (const juce::StringArray& found, const juce::String& location)
    {
        const auto prefix = juce::File::addTrailingSeparator (location);

        for (const auto& entry : found)
        {
            const auto below =
                entry.startsWith (prefix) ? entry.substring (prefix.length()) : entry;

            if ((! isAbsolute (entry) && entry.containsIgnoreCase ("appl"))
                || below.containsIgnoreCase (".vst3/") || below.containsIgnoreCase (".component/")
                || ! seen.insert (entry).second)
                continue;

            result.add (entry);
        }
    };

    for (auto* format : formats.getFormats())
    {
        auto locations = format->getDefaultLocationsToSearch();

        for (const auto& folder : customFolders)
            if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                && juce::File (folder).isDirectory())
                locations.add (juce::File (folder));

        const auto isVst3 = dynamic_cast<juce::VST3PluginFormat*> (format) != nullptr;

        for (int i = 0; i < locations.getNumPaths(); ++i)
        {
            const auto location = locations[i].getFullPathName();
            juce::StringArray found;

            if (isVst3)
                findVst3Bundles (location, found);
            else
                found = format->searchPathsForPlugins (juce::FileSearchPath (location), true, true);

            keep (found, location);
        }
    }

    return result;
}

juce::Result PluginCatalogue::saveCustomPluginFolders() const
{
    return SettingsWriter::update (appData.getChildFile (settingsFileName), "SETTINGS",
                                   [this] (juce::XmlElement& xml)
                                   {
                                       xml.setAttribute ("customFolder1", getCustomFolder (1));
                                       xml.setAttribute ("customFolder2", getCustomFolder (2));
                                   });
}

void PluginCatalogue::readUseCustomFoldersOnly()
{
    if (auto xml = XmlReadGate::parseFile (appData.getChildFile (settingsFileName),
                                           XmlReadGate::appSettings))
        useCustomFoldersOnly = xml->getBoolAttribute ("useCustomFoldersOnly", false);
}

juce::Result PluginCatalogue::saveUseCustomFoldersOnly() const
{
    return SettingsWriter::setAttribute (appData.getChildFile (settingsFileName), "SETTINGS",
                                         "useCustomFoldersOnly", useCustomFoldersOnly.load());
}

bool PluginCatalogue::isBlocked (const juce::String& fileOrIdentifier) const
{
    if (knownPluginList.getBlacklistedFiles().contains (fileOrIdentifier))
        return true;

    const auto name = ScanProtocol::fileNameOf (fileOrIdentifier);
    return name.isEmpty() || BlockedPluginsFile (appData).contains (name);
}
