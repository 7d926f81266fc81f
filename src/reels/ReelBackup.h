#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Backups: a whole reel folder, every slot included, packed into one stored
    (uncompressed) zip archive with the ".reel" extension, and the import that
    unpacks such an archive into the library as a new reel. GUI-free. */
namespace ReelBackup
{
/** Writes the archive of `<library>/<reelName>` to `target`: one stored entry
    per file under the reel folder (hidden files included, folders get none),
    named by its '/'-separated path relative to the reel folder, with the
    file's modification time, streamed from the files; ZIP64 records where the
    sizes need them. Written beside the target under a temporary name and
    renamed when complete, so a failed or stopped backup leaves no partial
    archive (an earlier file at `target` stays). `progress` runs from 0 to 1 as
    it goes; `shouldStop` is polled while writing. A target inside the reel
    folder is refused. The failure names the file and the reason. Any thread
    but the audio thread. */
juce::Result zipReelFolder (const juce::File& library, const juce::String& reelName,
                            const juce::File& target, double& progress,
                            std::function<bool()> shouldStop = {});

/** True when `file` is a zip archive with at least one entry (a backup, as
    opposed to a pointer file). Any thread. */
bool isReelBackupArchive (const juce::File& file);

/** Unpacks `archive` into a new reel folder of the library and returns the new
    reel's name; empty text when nothing was imported, with `problem` (when
    given) saying which entry and why.

    The folder is named after the archive's file name up to its last "." (or
    "Imported Tape" when that is no valid new reel name), with " (2)", " (3)"...
    while the name is taken. Every entry is checked before anything is
    written: absolute names, "..", symbolic links, names landing outside the
    new folder, and declared sizes beyond the free space of the library's disk
    (`freeBytesOf`, by default the volume's free bytes) refuse the archive. An
    entry that holds more than it declares, or any failed write, removes the
    new folder again. Files take the archive's modification times; the
    reel's pointer file takes the new folder's name. Nothing is written outside
    the new folder. Any thread but the audio thread. */
juce::String importReelBackupZip (const juce::File& library, const juce::File& archive,
                                  juce::String* problem = nullptr,
                                  std::function<juce::int64 (const juce::File&)> freeBytesOf = {});
} // namespace ReelBackup
