#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Writing a file so that a crash, a full disk or a kill half-way never
    leaves it damaged: the new content goes to a temporary file beside the
    target, named with our own prefix, which replaces the target only once it
    was written and flushed to the disk. Because the names are ours, whatever a
    killed write left behind is found and removed by the next write or read of
    that folder. Plain functions, any thread. */
namespace SafeFileWrite
{
/** Every temporary file we write starts with this; stored on disk. */
// Not a leading "~": the framework reads that as the home folder.
static constexpr const char* temporaryPrefix = "_saving.";

/** The temporary file that stands in for `target` while it is written. */
juce::File temporaryFor (const juce::File& target);

/** What begins the name of a render's temporary file, before its tag; stored
    on disk. A render writes into the user's folders, where other systems put
    companion files of their own beside the user's ("._" and the file's name):
    the program's name and a fixed-width tag keep the form apart from theirs. */
static constexpr const char* renderTemporaryPrefix = ".tamberlo-render-";

/** Hexadecimal digits (lower case) in a render temporary's tag, always all of them. */
static constexpr int renderTagDigits = 16;

/** A hidden temporary file for `target`, named apart from any other, for a
    writer that keeps it open a long time beside others in the same folder (a
    render): the prefix, the tag, a dot and the target's name. The writer
    holds it with a TemporaryFileLock meanwhile. */
juce::File uniqueHiddenTemporaryFor (const juce::File& target);

/** Whether `name` has exactly the form uniqueHiddenTemporaryFor gives. */
bool isUniqueHiddenTemporary (const juce::String& name);

/** Writes `target` through its temporary file. On failure (a write the disk
    cut short included) the old file stays, the temporary one goes, and the
    result names the file and the reason. */
juce::Result write (const juce::File& target,
                    const std::function<void (juce::OutputStream&)>& writer);

/** Removes every temporary file a killed write may have left directly in
    `folder`: ours (hidden or not), and those that the framework's
    temporary-file writer of earlier versions made for the files named in
    `targets` (`<stem>_temp<hex>` with the target's extension, hidden or not).
    A file that a living writer holds (TemporaryFileLock) stays; the reel
    saves' callers hold the save lock besides, so no write is in progress
    there; a file whose hold cannot be learned stays too. Only for a folder
    whose every file of those names is ours (a reel's slot folder). Returns
    how many were removed. */
int sweepTemporaries (const juce::File& folder, const juce::StringArray& targets);
} // namespace SafeFileWrite
