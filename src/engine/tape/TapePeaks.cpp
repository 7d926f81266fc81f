/*
 * Reduces a tape to 16-bit peaks that other threads can read while the tape is being written. All
 * peaks taken from samples pass through foldBins, which stores the bins and then raises the counts
 * of the chunks they lie in. Operations on the whole tape also take a new layout stamp, and
 * silencing bins is announced by that stamp alone, so a reader has to watch both the stamp and the
 * chunk counts.
 */
#include "TapePeaks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
juce::uint64 nextLayoutStamp() noexcept
{
    // One counter serves all instances, so two tracks never hold the same stamp. The first value
    // handed out is 1, which leaves 0 for an object that has had no layout yet.
    static std::atomic<juce::uint64> counter{ 0 };
    return ++counter;
}
} // namespace

void TapePeaks::setSize (juce::int64 newNumSamples)
{
    newNumSamples = juce::jmax ((juce::int64) 0, newNumSamples);

    if (newNumSamples != numSamples)
    {
        // Both divisions round up: 100 samples need (100 + 63) / 64 = 2 bins, and 1025 bins need 2
        // chunks.
        const auto newBins = (int) ((newNumSamples + binSamples - 1) / binSamples);
        const auto newChunks = (newBins + chunkBins - 1) / chunkBins;

        // Value-initialised: every bin silent, every count 0.
        bins.reset (newBins > 0 ? new std::atomic<std::uint16_t>[(size_t) newBins]() : nullptr);
        chunks.reset (newChunks > 0 ? new std::atomic<std::uint32_t>[(size_t) newChunks]()
                                    : nullptr);
        numSamples = newNumSamples;
        numBins = newBins;
        numChunks = newChunks;
    }

    // Taken even when the size is the same and the bins were kept.
    newLayout();
}

void TapePeaks::refresh (const float* tape) noexcept
{
    if (tape == nullptr)
        return clear();

    // With no bins the last index is -1, and foldBins returns at once.
    foldBins (tape, 0, numBins - 1);
    newLayout();
}

void TapePeaks::refresh (const float* tape, juce::int64 heldSamples) noexcept
{
    if (tape == nullptr)
        return clear();

    const auto held = juce::jlimit ((juce::int64) 0, numSamples, heldSamples);
    // Rounded up so that a partly held bin is still read: 100 held samples give 2 bins, read up to
    // sample 127.
    const auto heldBins = (int) ((held + binSamples - 1) / binSamples);
    foldBins (tape, 0, heldBins - 1);

    for (int b = heldBins; b < numBins; ++b)
        bins[(size_t) b].store (0, std::memory_order_relaxed);

    newLayout();
}

void TapePeaks::clear() noexcept
{
    for (int b = 0; b < numBins; ++b)
        bins[(size_t) b].store (0, std::memory_order_relaxed);

    newLayout();
}

void TapePeaks::fold (const float* tape, juce::int64 length, juce::int64 first,
                      juce::int64 last) noexcept
{
    // A tape that is not the size the bins were made for is read only as far as both go.
    first = juce::jmax (first, (juce::int64) 0);
    last = juce::jmin (last, juce::jmin (length, numSamples) - 1);

    if (tape == nullptr || first > last)
        return;

    foldBins (tape, (int) (first / binSamples), (int) (last / binSamples));
}

void TapePeaks::foldBins (const float* tape, int firstBin, int lastBin) noexcept
{
    firstBin = juce::jmax (0, firstBin);
    lastBin = juce::jmin (numBins - 1, lastBin);

    if (firstBin > lastBin)
        return;

    for (int b = firstBin; b <= lastBin; ++b)
    {
        const auto start = (juce::int64) b * binSamples;
        // The last bin may be short: with 1000 samples, bin 15 starts at 960 and covers 40. The
        // bin is recomputed rather than merged with its old value, so a quieter take lowers it.
        const auto count = (int) juce::jmin ((juce::int64) binSamples, numSamples - start);
        const auto range = juce::FloatVectorOperations::findMinAndMax (tape + start, count);
        bins[(size_t) b].store (encode (juce::jmax (-range.getStart(), range.getEnd())),
                                std::memory_order_relaxed);
    }

    // After the bins: a reader that sees the new count finds them.
    for (auto c = firstBin / chunkBins; c <= lastBin / chunkBins; ++c)
        chunks[(size_t) c].store (chunks[(size_t) c].load (std::memory_order_relaxed) + 1,
                                  std::memory_order_release);
}

// The negated test also sends NaN to fullScale. A peak just under 1 can round up to 65536, which
// the limit brings back to 65535 so that it fits 16 bits.
std::uint16_t TapePeaks::encode (float peak) noexcept
{
    // Rounded up, so that a bin never shows less than its loudest sample; a
    // peak of n / 65536 comes back exactly.
    if (! (peak < 1.0f))
        return fullScale;

    return (std::uint16_t) juce::jlimit (0.0f, (float) fullScale, std::ceil (peak * 65536.0f));
}

void TapePeaks::swapWith (TapePeaks& other) noexcept
{
    std::swap (bins, other.bins);
    std::swap (chunks, other.chunks);
    std::swap (numSamples, other.numSamples);
    std::swap (numBins, other.numBins);
    std::swap (numChunks, other.numChunks);
    // The chunk counts travel with the bins and may equal those a reader remembers from the other
    // track, so both sides need a new stamp.
    newLayout();
    other.newLayout();
}

void TapePeaks::newLayout() noexcept
{
    // Release pairs with the acquire in getLayoutStamp: a reader that sees this stamp also sees
    // the bins stored before it.
    layoutStamp.store (nextLayoutStamp(), std::memory_order_release);
}
