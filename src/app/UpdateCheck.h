#pragma once

#include "engine/AppVersion.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The once-per-run question to the project's web service whether a newer
    version exists. The engine runs checkForUpdate on a one-shot job of its
    own and stores the notes on the message thread while it lives. */
namespace UpdateCheck
{
/** No reply is read beyond this; the version file is a few lines. */
inline constexpr int maxReplyBytes = 64 * 1024;

/** What the notes read when the file has none. */
inline constexpr const char* defaultNotes = "Bug fixes and performance improvements.";

/** The request: "version.txt" under the service address, with the query
    "nocache=" and the millisecond counter, which keeps caches from answering.
    Any thread. */
juce::URL requestUrl (const juce::String& serviceUrl, juce::uint32 millisecondCounter);

/** True when `candidate` is a dotted number ("3.1", "10.0.2") of fewer than
    10 characters that is greater than `running`, part by part (a missing
    part counts as 0). Any thread. */
bool isNewerVersion (const juce::String& candidate, const juce::String& running);

/** The release notes a reply announces: only a reply of status 200 whose
    first line is a newer version does. The notes are the further lines,
    trimmed, blank ones left out, one per line; defaultNotes when there are
    none. Any thread. */
std::optional<juce::String> notesFromReply (int statusCode, const juce::String& text,
                                            const juce::String& runningVersion);

/** Asks the service (a blocking GET, at most maxReplyBytes read) and judges
    the reply; nothing without a service, on any failure or when no newer
    version is named. Any thread but the message thread (the check's job). */
std::optional<juce::String> checkForUpdate (const juce::String& serviceUrl,
                                            const juce::String& runningVersion = AppVersion::text);
} // namespace UpdateCheck
