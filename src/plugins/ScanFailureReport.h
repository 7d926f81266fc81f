#pragma once

#include <juce_core/juce_core.h>

/** The plain-text report of the plug-ins a scan skipped and why, written
    where the user sees it. Plain functions, any thread. */
namespace ScanFailureReport
{
static constexpr const char* fileName = "Tamberlo_Failed_Plugins.txt";

/** The report's text, CR LF line ends, ending with an empty line. */
juce::String text (const juce::StringArray& names, const juce::StringArray& reasons);

/** The user's Desktop folder when it exists as a folder, else the home
    folder; a Desktop is never created. */
juce::File folder();

/** Writes the report into `folder` through a temporary file, replacing an
    earlier one. UTF-8 without a byte-order mark. */
juce::Result write (const juce::File& folder, const juce::StringArray& names,
                    const juce::StringArray& reasons);
} // namespace ScanFailureReport
