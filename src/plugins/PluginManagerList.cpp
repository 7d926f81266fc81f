/*
 * Works on one vector of rows in which a row's position is its identity. Filtering only sets a
 * flag, so hidden rows keep their place and their tick and still count when the changes are
 * collected. The visible indices translate shown rows into positions, and a Shift click resolves
 * its range through them. Sorting or replacing rows moves positions, so an anchor or index list
 * taken before that no longer points at the same rows.
 */
#include "PluginManagerList.h"

#include <algorithm>
#include <unordered_set>

namespace PluginManagerList
{
void sort (Entries& entries)
{
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const PluginManagerEntry& a, const PluginManagerEntry& b)
                      {
                          const auto aFirst = a.format == "VST3", bFirst = b.format == "VST3";
                          if (aFirst != bFirst)
                              return aFirst;
                          if (a.format != b.format)
                              return false;
                          return a.name.compare (b.name) < 0;
                      });
}

void filter (Entries& entries, const juce::String& query, bool unscannedOnly)
{
    const auto q = query.toLowerCase();

    for (auto& e : entries)
        e.isVisible = (q.isEmpty() || e.name.toLowerCase().contains (q)
                       || e.manufacturer.toLowerCase().contains (q))
                      && ! (unscannedOnly && e.isKnown);
}

std::vector<int> visibleIndices (const Entries& entries)
{
    std::vector<int> visible;
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entries[(size_t) i].isVisible)
            visible.push_back (i);
    return visible;
}

bool click (Entries& entries, const std::vector<int>& visible, int& anchor, int index, bool shift)
{
    if (index < 0 || index >= (int) entries.size())
        return false;

    if (shift && anchor != -1)
    {
        const auto from = std::find (visible.begin(), visible.end(), anchor);
        const auto to = std::find (visible.begin(), visible.end(), index);

        if (from != visible.end() && to != visible.end())
        {
            // Read once before the loop, because the clicked row lies inside the range and is
            // itself overwritten.
            const auto tick = ! entries[(size_t) index].isSelected;
            // The anchor may lie below the clicked row: with visible {0, 2, 5}, anchor 5 and index
            // 0, the ends swap and rows 0, 2 and 5 get the tick.
            const auto [first, last] = std::minmax (from, to);
            for (auto it = first; it <= last; ++it)
                entries[(size_t) *it].isSelected = tick;
        }
    }
    else
    {
        entries[(size_t) index].isSelected = ! entries[(size_t) index].isSelected;
    }

    // Moves even when a hidden anchor made the Shift click tick nothing, so the next Shift click
    // starts from here.
    anchor = index;
    return true;
}

void selectVisible (Entries& entries, bool selected)
{
    for (auto& e : entries)
        if (e.isVisible)
            e.isSelected = selected;
}

Changes changes (const Entries& entries)
{
    Changes c;
    for (const auto& e : entries)
    {
        // A ticked known row and an unticked unscanned one already match the wanted state and go
        // in neither list.
        if (e.isSelected && ! e.isKnown)
            c.toScan.add (e.fileOrIdentifier);
        else if (e.isKnown && ! e.isSelected)
            c.toRemove.add (e.fileOrIdentifier);
    }
    return c;
}

void replaceUnscanned (Entries& entries, const Entries& found)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const PluginManagerEntry& e) { return ! e.isKnown; }),
                   entries.end());
    entries.insert (entries.end(), found.begin(), found.end());
}

Entries fromKnownList (const juce::KnownPluginList& list)
{
    Entries entries;
    const auto types = list.getTypes();
    entries.reserve ((size_t) types.size());
    for (const auto& d : types)
        entries.push_back (PluginManagerEntry::fromDescription (d));
    return entries;
}

juce::StringArray removeAndFindNew (juce::KnownPluginList& list, const juce::StringArray& toScan,
                                    const juce::StringArray& toRemove)
{
    // A copy, so removing types from the list does not disturb this loop.
    const auto types = list.getTypes();

    for (int i = types.size(); --i >= 0;)
        if (toRemove.contains (types.getReference (i).fileOrIdentifier))
            list.removeType (types.getReference (i));

    // Filled only after the removals: an id in both lists is dropped first and then returned for a
    // fresh scan.
    std::unordered_set<juce::String> known;
    for (const auto& d : list.getTypes())
        known.insert (d.fileOrIdentifier);

    juce::StringArray newIds;
    for (const auto& id : toScan)
        if (known.count (id) == 0)
            newIds.add (id);
    return newIds;
}
} // namespace PluginManagerList
