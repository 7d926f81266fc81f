#include "LoungeSettings.h"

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

bool LoungeSettings::setUserName (const juce::String& name)
{
    properties.setValue ("lounge_username", name);
    properties.getFile().getParentDirectory().createDirectory();
    return properties.save();
}

juce::String LoungeSettings::getInstallId()
{
    auto id = properties.getValue ("lounge_install_id");

    if (id.isEmpty())
    {
        id = juce::Uuid().toDashedString();
        properties.setValue ("lounge_install_id", id);
        properties.getFile().getParentDirectory().createDirectory();
        properties.save();
    }

    return id;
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
