#pragma once

#include "TapePeaks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The tape strip's waveform: a peak for each pixel column of its view, read
    from a track's peak bins (TapePeaks), never from the tape, which the
    callback may be writing.

    Column p spans the tape's samples from firstSample + (int) (p k) up to
    firstSample + (int) ((p + 1) k), k samples per column, cut at the tape's
    end; a column that starts at or past the end has no peak. It shows the
    highest of the bins whose middle lies among its samples (at the tape's end,
    every bin left), or at a zoom finer than a bin the bin under its first
    sample, so that every column of every zoom is drawn; a loud sample shows at
    most half a bin from its own column.

    Only what changed is read again: a new view, track or tape reads every
    column, a chunk of bins whose change count moved the columns over it.

    Message thread. */
class WaveformPeakCache
{
public:
    /** What the strip shows. */
    struct View
    {
        const TapePeaks* peaks = nullptr;
        juce::int64 firstSample = 0;   // at column 0's left edge
        double samplesPerColumn = 0.0; // k
        int width = 0;                 // columns

        bool operator== (const View& other) const noexcept;
    };

    /** Brings the columns up to date with `view`: cheap when nothing changed. */
    void update (const View& view);

    /** A peak for every column of the last update's view, 0 to 1 (0 where
        there is none). */
    const std::vector<float>& getColumns() const noexcept { return columns; }

    /** The samples of a column of `view`, empty at or past the tape's end. */
    static juce::Range<juce::int64> columnSamples (const View& view, int column) noexcept;

    /** The bins the rule above gives a column over `samples` (none when empty). */
    static juce::Range<int> columnBins (const TapePeaks& peaks,
                                        juce::Range<juce::int64> samples) noexcept;

private:
    float readColumn (int column) const noexcept;

    View shown;
    juce::uint64 shownLayout = 0;
    int firstChunk = 0;
    std::vector<std::uint32_t> chunkChanges; // as read, from firstChunk on
    std::vector<char> chunkChanged;
    std::vector<float> columns;
};
