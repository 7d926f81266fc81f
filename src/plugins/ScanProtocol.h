#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a scanner child says and how its words are read: the result block,
    the error lines, the failure reasons and the names shown for a plug-in.
    Plain functions, any thread. */
namespace ScanProtocol
{
/** The marker that opens a result block; case-sensitive. */
static constexpr const char* resultMarker = "<SCAN_RESULT>";

/** Failure reasons, as the failure report shows them. */
static constexpr const char* reasonScannerMissing = "Scanner engine missing.";
static constexpr const char* reasonLaunchFailed = "Failed to launch scanner process.";
static constexpr const char* reasonTimedOut = "Crashed or hung during initialization (Timeout).";
static constexpr const char* reasonFailed =
    "Failed to instantiate (Missing license, missing dependencies, or incompatible architecture).";
static constexpr const char* reasonUnreadableResult =
    "Scanner result could not be read (malformed XML).";

/** The name a plug-in id is shown by: the file name with its extension, or
    for a component-style id "Type:Kind/code,Code,Maker" the code and maker. */
juce::String displayName (const juce::String& pluginId);

/** The file name of a plug-in path: the text after its last '/' or '\'. */
juce::String fileNameOf (const juce::String& pluginPath);

/** The text after the first "ERROR:" up to the next line feed, trimmed; empty
    when the output holds no error line. */
juce::String errorReason (const juce::String& output);

/** The result block that starts at the first marker, parsed; null when the
    output holds no marker or the text from it on is not well-formed XML. */
std::unique_ptr<juce::XmlElement> parseResultBlock (const juce::String& output);

/** Every child of a result block that reads as a plug-in description. */
juce::Array<juce::PluginDescription> descriptionsIn (const juce::XmlElement& block);

/** The result block for these descriptions, without an XML declaration. */
juce::String makeResultBlock (const juce::Array<juce::PluginDescription>& types);
} // namespace ScanProtocol
