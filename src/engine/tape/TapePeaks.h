#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** A track's tape in brief, for the screens: the peak magnitude of every run
    of binSamples samples, so that the tape strip draws the waveform without
    reading a tape that the callback may be writing.

    Whoever writes the tape folds what it wrote into the bins, on its own
    thread: the callback after each run of recorded samples, which it has at
    hand (a loop recording rewrites the same stretch every pass, so a copy that
    the message thread made from the tape could always meet a write); the
    message thread after it changed a tape with processing suspended. The
    screens read only the bins and their change counts, which are atomics.

    A bin holds the peak as a fraction of full scale in 16 bits, rounded up;
    fullScale stands for full scale and louder, which the strip draws at its
    full height anyway. 64 samples a bin leave a bin or more in every column of
    the strip's finest zoom (2 s over 681 columns: 141 samples at 48 kHz, 130
    at 44.1 kHz). That is 2 bytes per 64 samples, 1/128 of the tape: 24 tracks
    of an hour at 48 kHz (16.6 GB of tape) keep 130 MB of bins.

    Every chunkBins bins share a change count, raised after their bins are
    stored: a reader that reads a chunk's count before its bins reads them
    again once the count has moved, and so never keeps a stale bin. */
class TapePeaks
{
public:
    static constexpr int binSamples = 64;
    static constexpr int chunkBins = 1024;
    static constexpr int fullScale = 65535;

    TapePeaks() = default;

    /** Room for a tape of `numSamples`: a new size makes every bin silent,
        the same size keeps them. Allocates: message thread, with
        processing suspended. */
    void setSize (juce::int64 numSamples);

    /** The tape length the bins cover, their count and their chunks' count.
        Any thread; they change only where setSize may be called. */
    juce::int64 getNumSamples() const noexcept { return numSamples; }
    int getNumBins() const noexcept { return numBins; }
    int getNumChunks() const noexcept { return numChunks; }

    /** Every bin from `tape` (of getNumSamples() samples) again. Message
        thread, with processing suspended. */
    void refresh (const float* tape) noexcept;
    /** As refresh, for a tape known silent from `heldSamples` on: only the
        bins over the samples before are read, the others become silent, so a
        long tape that holds a short take is not read whole. Message thread,
        with processing suspended. */
    void refresh (const float* tape, juce::int64 heldSamples) noexcept;
    /** Every bin silent. Message thread, with processing suspended. */
    void clear() noexcept;

    /** Samples first to last (inclusive, clipped to the tape) of `tape`, of
        `length` samples, were written: the bins over them are folded from it
        again and their chunks' counts raised. On the thread that writes the
        tape. */
    void fold (const float* tape, juce::int64 length, juce::int64 first, juce::int64 last) noexcept;

    /** A bin's peak, 0 to 1 (1 for full scale and louder), 0 outside the
        tape. Any thread. */
    float getPeak (int bin) const noexcept
    {
        return juce::isPositiveAndBelow (bin, numBins)
                   ? decode (bins[(size_t) bin].load (std::memory_order_relaxed))
                   : 0.0f;
    }

    /** How often a chunk's bins changed (0 outside the tape). Read it before
        the bins. Any thread. */
    std::uint32_t getChunkChanges (int chunk) const noexcept
    {
        return juce::isPositiveAndBelow (chunk, numChunks)
                   ? chunks[(size_t) chunk].load (std::memory_order_acquire)
                   : 0u;
    }

    /** A number unique in the process that changes whenever every bin may
        have: a new size, a refresh, a clear, a swap. Any thread. */
    juce::uint64 getLayoutStamp() const noexcept
    {
        return layoutStamp.load (std::memory_order_acquire);
    }

    /** A peak as a bin holds it, and back: the pair the bins round with. */
    static std::uint16_t encode (float peak) noexcept;
    static float decode (std::uint16_t q) noexcept
    {
        return q >= fullScale ? 1.0f : (float) q * (1.0f / 65536.0f);
    }

    /** Exchanges the bins with another track's, for a tape swap. Message
        thread, with processing suspended. */
    void swapWith (TapePeaks& other) noexcept;

private:
    void foldBins (const float* tape, int firstBin, int lastBin) noexcept;
    void newLayout() noexcept;

    std::unique_ptr<std::atomic<std::uint16_t>[]> bins;
    std::unique_ptr<std::atomic<std::uint32_t>[]> chunks;
    juce::int64 numSamples = 0;
    int numBins = 0, numChunks = 0;
    std::atomic<juce::uint64> layoutStamp{ 0 };

    static_assert (std::atomic<std::uint16_t>::is_always_lock_free);
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
    static_assert (std::atomic<juce::uint64>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (TapePeaks)
};
