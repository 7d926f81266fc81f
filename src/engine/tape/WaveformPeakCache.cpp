/*
 * Turns a view of the tape into one peak per pixel column, re-reading as little as it can.
 * update() compares the view and the peaks' layout stamp with those it kept: a difference re-reads
 * every column, otherwise the chunks' change counts pick the columns to read. Both ways go through
 * columnSamples(), columnBins() and readColumn(), so a column gets its value by one rule.
 */
#include "WaveformPeakCache.h"

namespace
{
constexpr juce::int64 binSamples = TapePeaks::binSamples;
} // namespace

bool WaveformPeakCache::View::operator== (const View& other) const noexcept
{
    // Peaks are compared by address, so a new layout inside the same object passes as equal here;
    // update() checks the layout stamp for that.
    return peaks == other.peaks && firstSample == other.firstSample
           && samplesPerColumn == other.samplesPerColumn && width == other.width;
}

juce::Range<juce::int64> WaveformPeakCache::columnSamples (const View& view, int column) noexcept
{
    const auto length = view.peaks != nullptr ? view.peaks->getNumSamples() : 0;
    const auto k = view.samplesPerColumn;
    // Both edges come from the column's index, not a running sum, so columns meet without gap or
    // overlap: from sample 0 at k = 1.5 they are [0, 1), [1, 3), [3, 4).
    const auto from = view.firstSample + (juce::int64) (column * k);
    const auto to = juce::jmin (view.firstSample + (juce::int64) ((column + 1) * k), length);

    if (from >= length || to <= from)
        return {};

    return { from, to };
}

juce::Range<int> WaveformPeakCache::columnBins (const TapePeaks& peaks,
                                                juce::Range<juce::int64> samples) noexcept
{
    if (samples.isEmpty() || peaks.getNumBins() <= 0)
        return {};

    // Bin b's middle, b * 64 + 32, lies in [from, to).
    auto first = (samples.getStart() + binSamples / 2 - 1) / binSamples;
    // For [100, 300) with 64-sample bins, first is 131 / 64 = 2 and last is 331 / 64 - 1 = 4,
    // whose middles are 160 and 288.
    auto last = samples.getEnd() >= peaks.getNumSamples()
                    ? (juce::int64) peaks.getNumBins() - 1
                    : (samples.getEnd() + binSamples / 2 - 1) / binSamples - 1;

    // No middle lies in a narrow range: [100, 110) gives first 2 and last 1, so bin 1, under
    // sample 100, stands in.
    if (last < first)
        first = last = samples.getStart() / binSamples;

    first = juce::jmax ((juce::int64) 0, first);
    last = juce::jmin ((juce::int64) peaks.getNumBins() - 1, last);
    return { (int) first, (int) juce::jmax (first, last + 1) };
}

// Reads through `shown`, so update() must store a view with peaks before calling this.
float WaveformPeakCache::readColumn (int column) const noexcept
{
    const auto bins = columnBins (*shown.peaks, columnSamples (shown, column));
    auto peak = 0.0f;

    for (auto b = bins.getStart(); b < bins.getEnd(); ++b)
        peak = juce::jmax (peak, shown.peaks->getPeak (b));

    return peak;
}

void WaveformPeakCache::update (const View& view)
{
    const auto width = juce::jmax (0, view.width);
    const auto layout = view.peaks != nullptr ? view.peaks->getLayoutStamp() : 0;
    // Must be worked out before `shown` and `columns` are overwritten below.
    const auto whole =
        ! (view == shown) || layout != shownLayout || columns.size() != (size_t) width;

    shown = view;
    shownLayout = layout;
    columns.resize ((size_t) width);

    if (view.peaks == nullptr || width == 0)
    {
        std::fill (columns.begin(), columns.end(), 0.0f);
        chunkChanges.clear();
        return;
    }

    // The chunks under the view, with a bin to spare on either side.
    const auto& peaks = *view.peaks;
    const auto lastSample = view.firstSample + (juce::int64) (width * view.samplesPerColumn);
    const auto chunkOf = [&peaks] (juce::int64 sample)
    {
        const auto bin =
            juce::jlimit ((juce::int64) 0, (juce::int64) peaks.getNumBins(), sample / binSamples);
        return (int) (bin / TapePeaks::chunkBins);
    };
    const auto first = chunkOf (view.firstSample - binSamples);
    const auto count = chunkOf (lastSample + binSamples) - first + 1;

    if (whole || first != firstChunk || (int) chunkChanges.size() != count)
    {
        // The counts before the bins: a chunk written meanwhile shows as changed next time.
        firstChunk = first;
        chunkChanges.resize ((size_t) count);

        for (int c = 0; c < count; ++c)
            chunkChanges[(size_t) c] = peaks.getChunkChanges (first + c);

        for (int p = 0; p < width; ++p)
            columns[(size_t) p] = readColumn (p);

        return;
    }

    chunkChanged.assign ((size_t) count, 0);
    auto anyChanged = false;

    for (int c = 0; c < count; ++c)
    {
        const auto changes = peaks.getChunkChanges (first + c);
        chunkChanged[(size_t) c] = changes != chunkChanges[(size_t) c] ? 1 : 0;
        anyChanged = anyChanged || chunkChanged[(size_t) c] != 0;
        // Stored before the bins are read below, for the same reason as in the full pass.
        chunkChanges[(size_t) c] = changes;
    }

    if (! anyChanged)
        return;

    for (int p = 0; p < width; ++p)
    {
        const auto bins = columnBins (peaks, columnSamples (view, p));

        if (bins.isEmpty())
            continue;

        // Chunk indices here count from `first`, as chunkChanged does.
        const auto from =
            juce::jlimit (0, count - 1, bins.getStart() / TapePeaks::chunkBins - first);
        const auto to =
            juce::jlimit (0, count - 1, (bins.getEnd() - 1) / TapePeaks::chunkBins - first);

        for (auto c = from; c <= to; ++c)
            if (chunkChanged[(size_t) c] != 0)
            {
                // One changed chunk is enough, since this reads all the column's bins again.
                columns[(size_t) p] = readColumn (p);
                break;
            }
    }
}
