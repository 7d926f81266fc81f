#include "PluginCatalogue.h"

#include "BlockedPluginsFile.h"
#include "ScanProtocol.h"
#include "reels/SettingsWriter.h"

#include <unordered_set>

PluginCatalogue::PluginCatalogue (juce::File appDataFolder) : appData (std::move (appDataFolder)) {}

void PluginCatalogue::readKnownPluginList()
{
    const auto file = appData.getChildFile (knownListFileName);

    if (! file.existsAsFile())
        return;

    if (auto xml = juce::parseXML (file))
        knownPluginList.recreateFromXml (*xml);
}

juce::Result PluginCatalogue::saveKnownPluginList() const
{
    const auto xml = knownPluginList.createXml();

    if (xml == nullptr)
        return juce::Result::ok();

    return SettingsWriter::write (appData.getChildFile (knownListFileName), *xml);
}

void PluginCatalogue::readCustomPluginFolders()
{
    if (auto xml = juce::parseXML (appData.getChildFile (settingsFileName)))
    {
        customFolder1 = xml->getStringAttribute ("customFolder1");
        customFolder2 = xml->getStringAttribute ("customFolder2");
    }
}

juce::StringArray
PluginCatalogue::findAllPluginFiles (juce::AudioPluginFormatManager& formats) const
{
    return findPluginFiles (formats, { customFolder1, customFolder2 });
}

juce::StringArray PluginCatalogue::findPluginFiles (juce::AudioPluginFormatManager& formats,
                                                    const juce::StringArray& customFolders)
{
    juce::StringArray found;

    for (auto* format : formats.getFormats())
    {
        auto locations = format->getDefaultLocationsToSearch();

        for (const auto& folder : customFolders)
            if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                && juce::File (folder).isDirectory())
                locations.add (juce::File (folder));

        found.addArray (format->searchPathsForPlugins (locations, true, true));
    }

    const auto isAbsolute = [] (const juce::String& p)
    { return p.startsWithChar ('/') || p.startsWithChar ('\\') || p[1] == ':'; };

    juce::StringArray result;
    // A set, not a search of the result per file: thousands of files would
    // cost a quadratic pass.
    std::unordered_set<juce::String> seen;

    for (const auto& entry : found)
    {
        if ((! isAbsolute (entry) && entry.containsIgnoreCase ("appl"))
            || entry.containsIgnoreCase (".vst3/") || entry.containsIgnoreCase (".component/")
            || ! seen.insert (entry).second)
            continue;

        result.add (entry);
    }

    return result;
}

juce::Result PluginCatalogue::saveCustomPluginFolders() const
{
    return SettingsWriter::update (appData.getChildFile (settingsFileName), "SETTINGS",
                                   [this] (juce::XmlElement& xml)
                                   {
                                       xml.setAttribute ("customFolder1", customFolder1);
                                       xml.setAttribute ("customFolder2", customFolder2);
                                   });
}

void PluginCatalogue::readUseCustomFoldersOnly()
{
    if (auto xml = juce::parseXML (appData.getChildFile (settingsFileName)))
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
