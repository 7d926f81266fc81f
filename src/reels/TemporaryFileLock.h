#pragma once

#include <juce_core/juce_core.h>

/** Marks a temporary file as being written, for as long as this object
    lives: an advisory lock on the file, which the system lets go when the
    process ends however it ends. A sweep of leftovers removes only what no
    one holds, so that it never takes a file from a writer still at work (a
    stem beside others, a live bounce) while a killed writer's file goes.

    Linux only; elsewhere nothing is ever held. Any thread. */
class TemporaryFileLock
{
public:
    /** Creates `file` when it does not exist yet, then holds it. */
    explicit TemporaryFileLock (const juce::File& file);
    ~TemporaryFileLock();

    /** Whether this object holds its file. */
    bool holds() const noexcept { return held; }

    /** Whether a living writer, in this process or another, holds `file`. */
    static bool isHeld (const juce::File& file);

private:
    int fd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFileLock)
};
