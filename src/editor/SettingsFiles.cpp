/*
 * Changes one attribute of a small XML file by altering the parsed document in memory and writing
 * it back.
 */
#include "SettingsFiles.h"

bool SettingsFiles::setAttribute (const juce::File& file, const juce::String& rootTag,
                                  const juce::String& name, const juce::var& value)
{
    auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        xml = std::make_unique<juce::XmlElement> (rootTag);

    if (value.isBool())
        xml->setAttribute (name, (bool) value ? 1 : 0);
    else
        xml->setAttribute (name, value.toString());

    // When the folder cannot be made, nothing is written.
    return file.getParentDirectory().createDirectory() && xml->writeTo (file);
}
