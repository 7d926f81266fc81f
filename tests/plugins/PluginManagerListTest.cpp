/*
 * Tests the plug-in manager's list logic as plain functions on a vector of entries, without a
 * window. Entries come from known descriptions or from files found on disk, are sorted, filtered
 * and ticked, and finally become the ids to scan and to remove, which are applied to a
 * KnownPluginList. Visibility and tick are separate flags: filtering decides what is shown, clicks
 * change ticks, and the final lists go by the ticks even of hidden entries.
 */
#include "plugins/PluginManagerList.h"

#include <gtest/gtest.h>

namespace
{
using Entries = PluginManagerList::Entries;

// Leaves isSelected and isVisible at their defaults. The tests below count on both being true: the
// click outside the list, for one, expects "xxxxx" from untouched entries.
PluginManagerEntry known (const char* name, const char* maker = "Maker")
{
    PluginManagerEntry e;
    e.fileOrIdentifier = juce::String ("/k/") + name + ".vst3";
    e.name = name;
    e.manufacturer = maker;
    e.format = "VST3";
    e.isKnown = true;
    return e;
}

// Takes its name from the path, so "/f/New.vst3" becomes "New". The folder /f/ keeps these ids
// apart from the /k/ ones of known entries.
PluginManagerEntry found (const char* name)
{
    return PluginManagerEntry::fromFile (juce::String ("/f/") + name + ".vst3");
}

juce::String names (const Entries& entries)
{
    juce::StringArray out;
    for (const auto& e : entries)
        out.add (e.name);
    return out.joinIntoString (",");
}

// Writes one character per entry in list order, hidden ones included, so a position in the string
// is an index into the list.
juce::String ticks (const Entries& entries)
{
    juce::String out;
    for (const auto& e : entries)
        out << (e.isSelected ? "x" : ".");
    return out;
}

TEST (PluginManagerList, EntriesOfKnownDescriptionsAndFiles)
{
    juce::PluginDescription d;
    d.fileOrIdentifier = "/p/Chorus.vst3";
    d.name = "Chorus";
    d.pluginFormatName = "VST3";

    // No maker was set on the description, so this also covers the fallback text.
    auto e = PluginManagerEntry::fromDescription (d);
    EXPECT_EQ (e.manufacturer, "Unknown Manufacturer");
    EXPECT_EQ (e.format, "VST3");
    EXPECT_TRUE (e.isKnown && e.isSelected && e.isVisible);

    struct Case
    {
        const char* path;
        const char* name;
    };
    // Only the last extension goes, so "Synth.Pro.vst3" keeps "Synth.Pro", and a leading dot does
    // not start an extension. The comma row shows that paths are not split as if they were lists.
    const Case cases[] = { { "/p/Synth.Pro.vst3", "Synth.Pro" },
                           { "/p/Synth", "Synth" },
                           { "/p/.hidden", ".hidden" },
                           { "/p,q/A, B.vst3", "A, B" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto f = PluginManagerEntry::fromFile (c.path);
        EXPECT_EQ (f.name, c.name);
        EXPECT_EQ (f.manufacturer, "Unscanned");
        EXPECT_EQ (f.format, "VST3");
        EXPECT_FALSE (f.isKnown);
        EXPECT_TRUE (f.isSelected);
    }
}

TEST (PluginManagerList, SortsByCodePointsAndKeepsEqualNamesInOrder)
{
    // Capitals come before small letters by code point, so "Zeta" sorts ahead of "alpha"; a sort
    // that ignores case would put it last. The makers tell the two equal names apart and show that
    // the sort must be stable.
    Entries entries{ known ("alpha", "first"), known ("Zeta"), known ("alpha", "second"),
                     known ("Beta") };
    PluginManagerList::sort (entries);
    EXPECT_EQ (names (entries), "Beta,Zeta,alpha,alpha");
    EXPECT_EQ (entries[2].manufacturer, "first");
    EXPECT_EQ (entries[3].manufacturer, "second");
}

TEST (PluginManagerList, FiltersByNameOrMakerInAnyCaseAndUnscannedOnly)
{
    struct Case
    {
        const char* name;
        const char* query;
        bool unscannedOnly;
        const char* shown;
    };

    const Case cases[] = {
        { "empty query", "", false, "Reverb,Delay,Echo" },
        { "name, other case", "REV", false, "Reverb" },
        { "maker", "acme", false, "Delay" },
        { "unscanned only", "", true, "Echo" },
        { "unscanned only and a query it fails", "rev", true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Entries entries{ known ("Reverb"), known ("Delay", "ACME Audio"), found ("Echo") };
        // Echo is unticked so that "unscanned only" has to go by isKnown: a filter that looked at
        // ticks would lose it.
        entries[2].isSelected = false;
        PluginManagerList::filter (entries, c.query, c.unscannedOnly);

        Entries shown;
        // The indices point into the full list, not into the shown rows, so they can be used on
        // entries directly.
        for (auto i : PluginManagerList::visibleIndices (entries))
            shown.push_back (entries[(size_t) i]);
        EXPECT_EQ (names (shown), c.shown);
    }
}

TEST (PluginManagerList, ClicksTickRowsAndShiftTicksTheShownRange)
{
    struct Case
    {
        const char* name;
        // One character per entry, so the string must be as long as the list of five.
        const char* hidden; // 'h': filtered out after the first click
        std::vector<std::pair<int, bool>> clicks;
        const char* ticks;
        int anchor;
    };

    // In the shift range row, the first click clears B, giving "x.xxx" and anchor 1. The shift
    // click finds D ticked, so B to D are all set to unticked: "x...x". Flipping each row instead
    // would tick B again, giving "xx..x". In the hidden row, index 3 still means D although C is
    // not shown, so clicks carry indices of the full list.
    const Case cases[] = {
        { "plain click flips", ".....", { { 1, false } }, "x.xxx", 1 },
        { "shift range takes the clicked row's opposite",
          ".....",
          { { 1, false }, { 3, true } },
          "x...x",
          3 },
        { "shift range upwards", ".....", { { 3, false }, { 1, true } }, "x...x", 1 },
        { "shift skips hidden rows", "..h..", { { 1, false }, { 3, true } }, "x.x.x", 3 },
        { "anchor filtered out: nothing ticked, anchor moves",
          "h....",
          { { 0, false }, { 3, true } },
          ".xxxx",
          3 },
        { "shift without an anchor flips one", ".....", { { 2, true } }, "xx.xx", 2 },
        { "index outside does nothing", ".....", { { 7, false } }, "xxxxx", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Entries entries{ known ("A"), known ("B"), known ("C"), known ("D"), known ("E") };
        // -1 stands for no anchor yet. A click on a shown row moves the anchor there, while a
        // click outside leaves it alone.
        int anchor = -1;
        bool first = true;

        for (const auto& [index, shift] : c.clicks)
        {
            // The first click sees all rows and later ones see the filtered list, which is how an
            // anchor can end up on a hidden row.
            for (size_t i = 0; i < entries.size(); ++i)
                entries[i].isVisible = first || c.hidden[i] != 'h';
            first = false;

            PluginManagerList::click (entries, PluginManagerList::visibleIndices (entries), anchor,
                                      index, shift);
        }

        EXPECT_EQ (ticks (entries), c.ticks);
        EXPECT_EQ (anchor, c.anchor);
    }
}

// The query "e" matches all three names, so Reverb is hidden by hand afterwards. It keeps the
// unticked state from the first call while the two shown entries are ticked again.
TEST (PluginManagerList, SelectAllTicksOnlyTheShownEntries)
{
    Entries entries{ known ("Reverb"), known ("Delay"), found ("Echo") };
    PluginManagerList::selectVisible (entries, false);
    PluginManagerList::filter (entries, "e", false);
    entries[0].isVisible = false;
    PluginManagerList::selectVisible (entries, true);
    EXPECT_EQ (ticks (entries), ".xx");
}

// The filter leaves only Keep on show, yet both lists are complete: New is unknown and ticked, so
// it is scanned; Drop is known and unticked, so it is removed. Keep and Skipped already match
// their ticks and appear in neither.
TEST (PluginManagerList, ApplyListsCoverHiddenEntries)
{
    Entries entries{ known ("Keep"), known ("Drop"), found ("New"), found ("Skipped") };
    entries[1].isSelected = false;
    entries[3].isSelected = false;
    PluginManagerList::filter (entries, "keep", false);

    const auto changes = PluginManagerList::changes (entries);
    EXPECT_EQ (changes.toScan, juce::StringArray ("/f/New.vst3"));
    EXPECT_EQ (changes.toRemove, juce::StringArray ("/k/Drop.vst3"));
}

// The unticked state of Kept has to survive a new search. Searching twice with the same result
// shows that New is replaced, not added a second time.
TEST (PluginManagerList, ASearchReplacesTheUnscannedEntriesOnly)
{
    Entries entries{ found ("Old"), known ("Kept") };
    entries[1].isSelected = false;
    PluginManagerList::replaceUnscanned (entries, { found ("New") });
    PluginManagerList::replaceUnscanned (entries, { found ("New") });
    EXPECT_EQ (names (entries), "Kept,New");
    EXPECT_EQ (ticks (entries), ".x");
}

TEST (PluginManagerList, RemovesFromTheListAndScansOnlyWhatItDoesNotKnow)
{
    struct Case
    {
        const char* name;
        juce::StringArray toScan, toRemove;
        int left;
        juce::StringArray newIds;
    };

    // Ids match exactly, so "/k/a.vst3" leaves A in place and all 3 types remain. The last row
    // fixes the order of work: A must be removed before the list is asked what it knows, or it
    // would count as known and never be scanned again.
    const Case cases[] = {
        { "remove two", {}, { "/k/A.vst3", "/k/C.vst3" }, 1, {} },
        { "a toRemove matching nothing", {}, { "/k/a.vst3", "/nowhere" }, 3, {} },
        { "a known toScan is not scanned", { "/k/B.vst3", "/f/N.vst3" }, {}, 3, { "/f/N.vst3" } },
        { "a removed one scans again", { "/k/A.vst3" }, { "/k/A.vst3" }, 2, { "/k/A.vst3" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::KnownPluginList list;
        for (const auto* n : { "A", "B", "C" })
        {
            juce::PluginDescription d;
            d.name = n;
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = juce::String ("/k/") + n + ".vst3";
            list.addType (d);
        }

        // The call changes the list it is given as well as returning the new ids, so the count is
        // taken after it.
        EXPECT_EQ (PluginManagerList::removeAndFindNew (list, c.toScan, c.toRemove), c.newIds);
        EXPECT_EQ (list.getNumTypes(), c.left);
    }
}
} // namespace
