#pragma once

#include <juce_core/juce_core.h>

/** How an offline render ended: the samples it wrote of those its range
    holds, whether a cancel ended it early (its file keeps what was written),
    and whether a quit's stop ended it (its file was dropped, as at the
    engine's end, which the render's result tells as a failure).
    A render that wrote every sample is finished, whatever was asked after
    it. Written by the render's thread; read once that thread has ended. */
struct RenderTally
{
    juce::int64 written = 0, due = 0;
    bool cancelled = false, stopped = false;
    /** A cancelled render that was to replace a file dropped its own: the
        target holds what it held before, byte for byte. */
    bool targetKept = false;
    /** A cancelled stem export's files by name: those it left as they were
        (it would have replaced them) and the new ones holding what was written. */
    juce::StringArray filesKept, filesCut;

    bool wroteEverySample() const noexcept { return due > 0 && written >= due; }

    /** Whether a render's file, cut short by its cancel, is dropped rather
        than finished: only where it would replace a file (`replacesAFile`),
        which then stays byte for byte. A new file keeps what was written. */
    bool dropsOnCancel (bool replacesAFile) const noexcept
    {
        return cancelled && ! wroteEverySample() && replacesAFile;
    }

    /** The part of the range the file holds, from its start (0 to 1). */
    double fractionWritten() const noexcept
    {
        return due > 0 ? juce::jlimit (0.0, 1.0, (double) written / (double) due) : 0.0;
    }
};
