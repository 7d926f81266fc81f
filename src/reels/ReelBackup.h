#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Backups: a whole reel folder, every slot included, packed into one stored
    (uncompressed) zip archive with the ".reel" extension, and the import that
    unpacks such an archive into the library as a new reel. GUI-free. */
namespace ReelBackup
{
/** Writes the archive of `<library>/<reelName>` to `target`: written beside it
    under a temporary name and renamed when complete, so a failed or stopped
    backup leaves no partial archive. `progress` runs from 0 to 1 as it goes;
    `shouldStop` is polled while writing. The failure names the file and the
    reason. Any thread but the audio thread. */
juce::Result zipReelFolder (const juce::File& library, const juce::String& reelName,
                            const juce::File& target, double& progress,
                            std::function<bool()> shouldStop = {});

/** True when `file` is a zip archive with at least one entry (a backup, as
    opposed to a pointer file). Any thread. */
bool isReelBackupArchive (const juce::File& file);

/** Unpacks `archive` into a new reel folder of the library and returns the new
    reel's name; empty text when nothing was imported, with `problem` (when
    given) saying which entry and why. Nothing is written outside the new
    folder. Any thread but the audio thread. */
juce::String importReelBackupZip (const juce::File& library, const juce::File& archive,
                                  juce::String* problem = nullptr);
} // namespace ReelBackup
