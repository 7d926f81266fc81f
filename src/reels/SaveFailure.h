#pragma once

#include <juce_core/juce_core.h>

/** A reel write that failed, told as the user can act on it: which reel and
    which of its copies, the disk the write went to (the library folder, the
    mount that holds it and the room left there), the system's reasons and
    what was kept. The writer's own messages name the folders a save stages
    in beside the reel; those mean nothing to the user and the next save
    clears them, so only the reel's file names and the reasons are kept.
    Any thread. */
namespace SaveFailure
{
/** What a failed write left of the slot it was writing. */
enum class Kept
{
    lastSave,     // the slot as it was before this write
    finishedLater // the write was committed and is finished by the next save or load
};

/** The user's text for a failed write into `slot` (-1 to 4) of the reel
    `reelName` in `library`. `problems` are the writer's messages, each of the
    form "<what> <path>[: <reason>]" for a path in `reelFolder`, or any other
    text, which is kept whole. */
juce::String describe (const juce::String& reelName, int slot, const juce::File& library,
                       const juce::File& reelFolder, const juce::StringArray& problems, Kept kept);

/** One writer message as the user reads it: the system's reason (or what
    failed, when it gives none), and the reel file it hit when the path names
    one; the folders inside the reel folder and the writer's temporary names
    are left out. A message that names nothing in `reelFolder` is kept whole. */
struct Problem
{
    juce::String reason, file;
};
Problem problemOf (const juce::String& message, const juce::File& reelFolder);

/** The folder the disk holding `file` is mounted at (the root where the
    system tells no mounts apart); `file` need not exist. */
juce::File mountOf (const juce::File& file);
} // namespace SaveFailure
