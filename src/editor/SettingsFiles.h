#pragma once

#include <juce_core/juce_core.h>

/** The small settings files in the application-data folder (modern_theme.xml,
    global_settings.xml): one attribute changed at a time, every other
    attribute kept. Message thread. */
namespace SettingsFiles
{
/** Reads `file` (a new `rootTag` element when it is missing, unreadable or
    has another root), sets `name` to `value` and writes the whole document
    back in the framework's text format. False when it cannot be written. */
bool setAttribute (const juce::File& file, const juce::String& rootTag, const juce::String& name,
                   const juce::var& value);
} // namespace SettingsFiles
