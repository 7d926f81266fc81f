/*
 * Finds names, error reasons and plug-in descriptions in a scanner's text. makeResultBlock writes
 * descriptions as one XML element; parseResultBlock finds and parses such an element, and
 * descriptionsIn reads its children back. The functions share no state.
 */
#include "ScanProtocol.h"

namespace ScanProtocol
{
juce::String displayName (const juce::String& pluginId)
{
    if (pluginId.containsIgnoreCase ("AudioUnit:"))
    {
        juce::StringArray tokens;
        tokens.addTokens (pluginId, ":,", "");

        // "AudioUnit:Synths/aumu,Abcd,Mkr1" splits into four tokens and gives "Abcd (Mkr1)"; with
        // fewer tokens the text after the last colon serves.
        if (tokens.size() >= 4)
            return tokens[2] + " (" + tokens[3] + ")";

        return pluginId.fromLastOccurrenceOf (":", false, false);
    }

    return fileNameOf (pluginId);
}

juce::String fileNameOf (const juce::String& pluginPath)
{
    // A separator that does not occur leaves the text whole, so a bare file name passes unchanged.
    return pluginPath.fromLastOccurrenceOf ("/", false, false)
        .fromLastOccurrenceOf ("\\", false, false);
}

juce::String errorReason (const juce::String& output)
{
    const auto at = output.indexOf ("ERROR:");

    if (at < 0)
        return {};

    // The 6 is the length of "ERROR:"; without a line feed the reason runs to the end of the
    // output.
    return output.substring (at + 6).upToFirstOccurrenceOf ("\n", false, false).trim();
}

std::unique_ptr<juce::XmlElement> parseResultBlock (const juce::String& output)
{
    const auto at = output.indexOf (resultMarker);

    if (at < 0)
        return {};

    return juce::parseXML (output.substring (at));
}

juce::Array<juce::PluginDescription> descriptionsIn (const juce::XmlElement& block)
{
    juce::Array<juce::PluginDescription> found;

    for (auto* child : block.getChildIterator())
    {
        juce::PluginDescription d;
        if (d.loadFromXml (*child))
            found.add (d);
    }

    return found;
}

juce::String makeResultBlock (const juce::Array<juce::PluginDescription>& types)
{
    juce::XmlElement block ("SCAN_RESULT");

    // addChildElement takes ownership, hence the release().
    for (const auto& d : types)
        block.addChildElement (d.createXml().release());

    // No declaration: the scanner writes its own before the block.
    return block.toString (juce::XmlElement::TextFormat().withoutHeader());
}
} // namespace ScanProtocol
