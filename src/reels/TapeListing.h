#pragma once

#include "reels/TapeInfo.h"

/** The tape room's rows: every reel of the library as last read from disk,
    and the rows a search text and an order leave of them. A refresh reads the
    disk; a search keystroke only filters what the last read found, so typing
    stays quick in a large library. GUI-free; message thread. */
class TapeListing
{
public:
    enum class Order
    {
        recent, // newest folder first
        name    // by name, letter case ignored, A first
    };

    /** Scans the library (scanReelLibrary) and reads every reel's details. */
    void read (const juce::File& library);

    /** The reels that the search text (trimmed; empty keeps all) finds in
        their names ignoring case, in `order`. */
    juce::Array<TapeInfo> rows (const juce::String& searchText, Order order) const;

    /** Every reel of the last read, in scan order (oldest first). */
    const juce::Array<TapeInfo>& all() const noexcept { return everything; }

    /** True when `name` is kept by a search for `searchText`. Any thread. */
    static bool matches (const juce::String& name, const juce::String& searchText);

    /** Sorts rows in place. Any thread. */
    static void sort (juce::Array<TapeInfo>& tapes, Order order);

private:
    juce::Array<TapeInfo> everything;
};
