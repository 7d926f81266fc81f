#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The small settings files in the application-data folder (modern_theme.xml,
    global_settings.xml): read, changed in the writer's own attributes and
    written back whole, so that every other attribute (and the file's root
    name) survives. Message thread. */
namespace SettingsFiles
{
/** Suffix of the copy kept of a file that could not be parsed. */
static constexpr const char* badSuffix = ".bad";

/** The document to change: the file's element whatever its root name; a new
    `rootTag` element when the file is missing. A file that exists but cannot
    be parsed is renamed to <name>.bad (replacing an older copy) before a new
    element is given, so that a damaged file is never overwritten without
    trace. */
std::unique_ptr<juce::XmlElement> readForUpdate (const juce::File& file,
                                                 const juce::String& rootTag);

/** Writes `xml` whole in the framework's text format (header, CRLF, wrapped
    attributes) through a temporary file, creating the folder first. */
juce::Result write (const juce::File& file, const juce::XmlElement& xml);

/** Sets every named value (a bool as "1" or "0") on the file's document and
    writes it back; an attribute that exists keeps its place. */
juce::Result setAttributes (const juce::File& file, const juce::String& rootTag,
                            const juce::NamedValueSet& values);

/** One attribute, as setAttributes. False when it cannot be written. */
bool setAttribute (const juce::File& file, const juce::String& rootTag, const juce::String& name,
                   const juce::var& value);
} // namespace SettingsFiles
