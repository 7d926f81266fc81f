#include "PluginCatalogue.h"

#include "BlockedPluginsFile.h"
#include "ScanProtocol.h"
#include "reels/SettingsWriter.h"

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
    juce::StringArray found;

    for (auto* format : formats.getFormats())
    {
        auto locations = format->getDefaultLocationsToSearch();

        for (const auto& folder : { customFolder1, customFolder2 })
            if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                && juce::File (folder).isDirectory())
                locations.add (juce::File (folder));

        found.addArray (format->searchPathsForPlugins (locations, true, true));
    }

    const auto isAbsolute = [] (const juce::String& p)
    { return p.startsWithChar ('/') || p.startsWithChar ('\\') || p[1] == ':'; };

    juce::StringArray result;

    for (const auto& entry : found)
    {
        if ((! isAbsolute (entry) && entry.containsIgnoreCase ("appl"))
            || entry.containsIgnoreCase (".vst3/") || entry.containsIgnoreCase (".component/")
            || result.contains (entry))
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

bool PluginCatalogue::isBlocked (const juce::String& fileOrIdentifier) const
{
    if (knownPluginList.getBlacklistedFiles().contains (fileOrIdentifier))
        return true;

    const auto name = ScanProtocol::fileNameOf (fileOrIdentifier);
    return name.isEmpty() || BlockedPluginsFile (appData).contains (name);
}
