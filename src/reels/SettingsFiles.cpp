/*
 * Changes small XML files by reading, modifying and writing back. setAttribute() wraps one value
 * for setAttributes(), which takes the document from readForUpdate(), sets the values on it in
 * memory and hands it to write(). A file that parses is replaced only in that last step, through
 * SafeFileWrite.
 */
#include "SettingsFiles.h"

#include "SafeFileWrite.h"

std::unique_ptr<juce::XmlElement> SettingsFiles::readForUpdate (const juce::File& file,
                                                                const juce::String& rootTag)
{
    if (file.existsAsFile())
    {
        if (auto xml = juce::parseXML (file))
            return xml;

        // The damaged file stays beside the new one for whoever wants to see
        // what it held.
        const auto bad = file.getSiblingFile (file.getFileName() + badSuffix);
        bad.deleteFile();
        file.moveFileTo (bad);
    }

    // Reached for a missing file and for one that did not parse alike, so the caller never gets
    // null.
    return std::make_unique<juce::XmlElement> (rootTag);
}

juce::Result SettingsFiles::write (const juce::File& file, const juce::XmlElement& xml)
{
    if (const auto folder = file.getParentDirectory(); ! folder.createDirectory())
        return juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());

    return SafeFileWrite::write (file, [&xml] (juce::OutputStream& out) { xml.writeTo (out); });
}

juce::Result SettingsFiles::setAttributes (const juce::File& file, const juce::String& rootTag,
                                           const juce::NamedValueSet& values)
{
    auto xml = readForUpdate (file, rootTag);

    for (const auto& value : values)
    {
        // A true value is stored as 1 and a false one as 0; other types go in as their text, so
        // 48000 becomes "48000".
        if (value.value.isBool())
            xml->setAttribute (value.name, (bool) value.value ? 1 : 0);
        else
            xml->setAttribute (value.name, value.value.toString());
    }

    return write (file, *xml);
}

bool SettingsFiles::setAttribute (const juce::File& file, const juce::String& rootTag,
                                  const juce::String& name, const juce::var& value)
{
    juce::NamedValueSet values;
    values.set (name, value);
    return setAttributes (file, rootTag, values).wasOk();
}
