#pragma once

#include <juce_core/juce_core.h>

/** Marks a temporary file as being written, for as long as this object
    lives: an advisory lock on the file, which the system lets go when the
    process ends however it ends. A sweep of leftovers removes only what no
    one holds, so that it never takes a file from a writer still at work (a
    stem beside others, a live bounce) while a killed writer's file goes.

    The lock is taken on the file opened for writing, as network file systems
    ask. Linux only; elsewhere nothing is ever held. Any thread. */
class TemporaryFileLock
{
public:
    /** Creates `file` when it does not exist yet, then holds it. */
    explicit TemporaryFileLock (const juce::File& file);
    ~TemporaryFileLock();

    /** Whether this object holds its file: a writer whose lock did not hold
        must not sweep, as its own file is not safe from other sweeps. */
    bool holds() const noexcept { return held; }

    /** Removes `file` when no living writer, in this process or another,
        holds it, and says whether it went. A file whose state cannot be
        learned (it cannot be opened for writing, or its lock is refused for
        any reason but another's hold) stays. */
    static bool removeIfUnheld (const juce::File& file);

private:
    int fd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFileLock)
};
