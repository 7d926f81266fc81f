/*
 * Keeps the details of the reels found by the last read() and derives rows from them without
 * touching the disk. rows() copies the entries that matches() accepts and sorts the copy, so
 * `everything` stays in scan order.
 */
#include "TapeListing.h"

void TapeListing::read (const juce::File& library)
{
    everything.clearQuick();

    for (const auto& entry : scanReelLibrary (library))
        everything.add (TapeInfo::read (entry));
}

juce::Array<TapeInfo> TapeListing::rows (const juce::String& searchText, Order order) const
{
    const auto search = searchText.trim();
    juce::Array<TapeInfo> kept;
    kept.ensureStorageAllocated (everything.size());

    for (const auto& tape : everything)
        if (matches (tape.name, search))
            kept.add (tape);

    sort (kept, order);
    return kept;
}

bool TapeListing::matches (const juce::String& name, const juce::String& searchText)
{
    const auto search = searchText.trim();
    return search.isEmpty() || name.containsIgnoreCase (search);
}

void TapeListing::sort (juce::Array<TapeInfo>& tapes, Order order)
{
    // The library's own orders, on keys that remember each row's place.
    juce::Array<ShelfEntry> keys;
    keys.ensureStorageAllocated (tapes.size());

    // Each key carries its row's index, as the sort functions reorder keys, not rows. Rows B, A
    // sorted by name give keys with slots 1, 0, and the loop below moves row 1 out first, then row
    // 0.
    for (int i = 0; i < tapes.size(); ++i)
        keys.add ({ tapes.getReference (i).name, {}, tapes.getReference (i).modificationTime, i });

    if (order == Order::name)
        sortShelfByName (keys);
    else
        sortShelfNewestFirst (keys);

    juce::Array<TapeInfo> sorted;
    sorted.ensureStorageAllocated (tapes.size());

    for (const auto& key : keys)
        sorted.add (std::move (tapes.getReference (key.shelfSlot)));

    tapes.swapWith (sorted);
}
