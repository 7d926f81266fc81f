#pragma once

#include "PluginManagerEntry.h"

#include <vector>

/** The plug-in manager's list as plain functions over its entries, so that
    sorting, filtering, ticking and the apply lists are tested without a
    window. Any thread; the manager calls them on the message thread. */
namespace PluginManagerList
{
using Entries = std::vector<PluginManagerEntry>;

/** Stable: "VST3" entries first, then by name in code-point order (every
    upper-case letter before every lower-case one). */
void sort (Entries& entries);

/** Sets each entry's `isVisible`: the name or the maker contains `query`
    (any case; an empty query passes all), and with `unscannedOnly` the
    entry is not known. */
void filter (Entries& entries, const juce::String& query, bool unscannedOnly);

/** The index of every visible entry, in order. */
std::vector<int> visibleIndices (const Entries& entries);

/** A click on the row of entry `index`. With Shift and an anchor, every row
    shown from the anchor to the clicked one gets the opposite of the clicked
    entry's tick; an anchor that is not shown ticks nothing. Otherwise the
    entry's tick flips. The anchor becomes `index`. False for an index
    outside the list (nothing changes). */
bool click (Entries& entries, const std::vector<int>& visible, int& anchor, int index, bool shift);

/** Ticks or unticks every visible entry. */
void selectVisible (Entries& entries, bool selected);

struct Changes
{
    juce::StringArray toScan;   // ticked files found on disk, shown or not
    juce::StringArray toRemove; // unticked known plug-ins, shown or not
};

/** What "Apply Changes" asks for, in list order. */
Changes changes (const Entries& entries);

/** Drops every unknown entry and appends `found` in its order. */
void replaceUnscanned (Entries& entries, const Entries& found);

/** The entries of `list`'s descriptions, in the list's order. */
Entries fromKnownList (const juce::KnownPluginList& list);

/** Removes from `list` the descriptions whose id is in `toRemove` (exactly),
    from the last down, and returns the ids of `toScan` that the list then
    does not hold, in order: the ones to scan. */
juce::StringArray removeAndFindNew (juce::KnownPluginList& list, const juce::StringArray& toScan,
                                    const juce::StringArray& toRemove);
} // namespace PluginManagerList
