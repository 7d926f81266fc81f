#include "LoungeSettings.h"

#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

namespace
{
juce::PropertiesFile::Options optionsFor()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KVL_Lounge";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // written when asked, never by a timer
    return options;
}

// The framework's properties-file layout, which the file has always had.
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";

// Made at most once per run: an unwritable file must not give every room a new identity.
juce::String& identifierOfThisRun()
{
    static juce::String id;
    return id;
}
} // namespace

LoungeSettings::LoungeSettings (const juce::File& file) : properties (file, optionsFor())
{
    // The framework's own read takes a file cut short inside a tag for a whole
    // one; a file cut short holds no settings, as one that is not XML.
    if (file.existsAsFile() && XmlReadGate::parseFile (file, XmlReadGate::appSettings) == nullptr)
        properties.clear();
}

juce::File LoungeSettings::roomFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KVL/Tamberlo/Lounge");
}

juce::String LoungeSettings::getUserName() const
{
    return properties.getValue ("lounge_username");
}

juce::Result LoungeSettings::setUserName (const juce::String& name)
{
    return store ("lounge_username", name);
}

juce::String LoungeSettings::getInstallId()
{
    auto id = properties.getValue ("lounge_install_id");

    if (id.isEmpty())
    {
        auto& made = identifierOfThisRun();
        if (made.isEmpty())
            made = juce::Uuid().toDashedString();
        id = made;
        // Unwritable, the identifier still holds for this run.
        store ("lounge_install_id", id);
    }

    return id;
}

juce::Result LoungeSettings::store (const juce::String& key, const juce::String& value)
{
    properties.setValue (key, value);
    // The framework would write the file again on its own when it goes.
    properties.setNeedsToBeSaved (false);

    return SettingsWriter::update (properties.getFile(), rootTag,
                                   [&key, &value] (juce::XmlElement& xml)
                                   {
                                       auto* entry = xml.getChildByAttribute ("name", key);
                                       if (entry == nullptr || ! entry->hasTagName (valueTag))
                                       {
                                           entry = xml.createNewChildElement (valueTag);
                                           entry->setAttribute ("name", key);
                                       }
                                       entry->deleteAllChildElements();
                                       entry->setAttribute ("val", value);
                                   });
}

juce::String LoungeSettings::userIdFor (const juce::String& accountId)
{
    return accountId.isNotEmpty() ? accountId : getInstallId();
}

juce::String LoungeSettings::displayNameFor (const juce::String& typedName)
{
    return typedName.isNotEmpty() ? typedName : "Guest";
}

juce::String LoungeSettings::artistFor (const juce::String& typedName)
{
    return typedName.isNotEmpty() ? typedName : "Anonymous";
}
