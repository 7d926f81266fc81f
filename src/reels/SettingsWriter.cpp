/*
 * Reads, changes and writes back settings documents, keeping a copy of one that does not parse.
 * setAttribute() leads to setAttributes() and that to update(), which runs readForUpdate(), the
 * caller's change and write() in this order. writeIfMissing() skips the reading and goes straight
 * to write(). No state is kept between calls, so each update starts from what the disk holds.
 */
#include "SettingsWriter.h"

#include "SafeFileWrite.h"
#include "XmlReadGate.h"

std::unique_ptr<juce::XmlElement> SettingsWriter::readForUpdate (const juce::File& file,
                                                                 const juce::String& rootTag)
{
    if (file.existsAsFile())
    {
        // A null from the gate counts as damaged, whatever the cause, and leads to the copy below
        // and a new element.
        if (auto xml = XmlReadGate::parseFile (file, XmlReadGate::appSettings))
            return xml;

        // A copy, not a move: should the new file fail to be written, the
        // damaged one is still where it was.
        file.copyFileTo (file.getSiblingFile (file.getFileName() + badSuffix));
    }

    return std::make_unique<juce::XmlElement> (rootTag);
}

juce::Result SettingsWriter::write (const juce::File& file, const juce::XmlElement& xml)
{
    const auto folder = file.getParentDirectory();

    // The folder is made only when it is not there, and a failure returns before anything of the
    // file is written.
    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("Could not write " + file.getFullPathName()
                                       + ": its folder could not be made (" + made.getErrorMessage()
                                       + ")");

    // The default text format: what these files have always held.
    return SafeFileWrite::write (file, [&xml] (juce::OutputStream& out) { xml.writeTo (out); });
}

juce::Result SettingsWriter::writeIfMissing (const juce::File& file, const juce::XmlElement& xml)
{
    // A folder of that name is the user's: replacing it would delete it.
    return file.exists() ? juce::Result::ok() : write (file, xml);
}

juce::Result SettingsWriter::update (const juce::File& file, const juce::String& rootTag,
                                     const std::function<void (juce::XmlElement&)>& change)
{
    // Never null, so `change` may use the element directly; its edits stay in memory until
    // write().
    auto xml = readForUpdate (file, rootTag);
    change (*xml);
    return write (file, *xml);
}

juce::Result SettingsWriter::setAttributes (const juce::File& file, const juce::String& rootTag,
                                            const juce::NamedValueSet& values)
{
    // Capturing `values` by reference holds because update() calls the function before it returns.
    return update (file, rootTag,
                   [&values] (juce::XmlElement& xml)
                   {
                       for (const auto& value : values)
                       {
                           if (value.value.isBool())
                               xml.setAttribute (value.name, (bool) value.value ? 1 : 0);
                           else
                               xml.setAttribute (value.name, value.value.toString());
                       }
                   });
}

juce::Result SettingsWriter::setAttribute (const juce::File& file, const juce::String& rootTag,
                                           const juce::String& name, const juce::var& value)
{
    juce::NamedValueSet values;
    values.set (name, value);
    return setAttributes (file, rootTag, values);
}
