#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** The one writer of the small XML files in the application-data folder:
    global_settings.xml, audio_device_settings.xml, modern_theme.xml,
    shortcuts.xml, midi_map.xml, known_plugins.xml and the presets. Each is
    written whole in the framework's XML text format (the header, CRLF line
    ends, attributes wrapped at 60 columns), through a temporary file that
    replaces the old one only once it is complete (SafeFileWrite). A failure
    leaves the old file and returns a result that names the file and the
    reason, for the caller to tell. Plain functions, any thread; two threads
    never write the same file. */
namespace SettingsWriter
{
/** Suffix of the copy kept of a file that could not be parsed. */
static constexpr const char* badSuffix = ".bad";

/** The document to change: the file's element whatever its root name; a new
    `rootTag` element when the file is missing. A file that exists but cannot
    be parsed is copied to <name>.bad (replacing an older copy) first, so that
    a damaged file is never overwritten without trace. */
std::unique_ptr<juce::XmlElement> readForUpdate (const juce::File& file,
                                                 const juce::String& rootTag);

/** Writes `xml` whole over `file`, creating its folder first. */
juce::Result write (const juce::File& file, const juce::XmlElement& xml);

/** Writes `xml` only when nothing of the file's name exists (a file of any
    content or a folder stays as it is, and that is no failure). */
juce::Result writeIfMissing (const juce::File& file, const juce::XmlElement& xml);

/** readForUpdate, then `change`, then write: every attribute and child that
    `change` leaves alone survives, and so does the root's name. */
juce::Result update (const juce::File& file, const juce::String& rootTag,
                     const std::function<void (juce::XmlElement&)>& change);

/** update() that sets every named value (a bool as "1" or "0"); an attribute
    that exists keeps its place. */
juce::Result setAttributes (const juce::File& file, const juce::String& rootTag,
                            const juce::NamedValueSet& values);

/** One attribute, as setAttributes. */
juce::Result setAttribute (const juce::File& file, const juce::String& rootTag,
                           const juce::String& name, const juce::var& value);
} // namespace SettingsWriter
