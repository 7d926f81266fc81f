/*
 * Checks the plug-in menus by building them and turning them into lines of text, without opening
 * them. render() writes out a menu with its submenus and parts() splits the lines after the
 * built-in section, so that the tables can compare each half with one joined string. The last test
 * goes the other way, from a chosen id back to a plug-in after the list has changed. Known
 * plug-ins have ids from 1000 on, by their position in the list given to the menu; the other
 * entries have fixed ids.
 */
#include "pluginscreens/PluginLibraryMenu.h"

#include <gtest/gtest.h>

namespace
{
using Variant = PluginLibraryMenu::Variant;

// Path and id are made from both maker and name, so plug-ins of different makers stay distinct
// even when, as in makers(), they are all called FX.
juce::PluginDescription plug (const juce::String& name, const juce::String& maker,
                              bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.isInstrument = instrument;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/p/" + maker + "/" + name + ".vst3";
    d.uniqueId = (maker + name).hashCode();
    return d;
}

/** The menu as lines: "# header", "---", "id text", "title >" with its items
    indented below; plain items left out when `items` is false. */
void render (const juce::PopupMenu& menu, juce::StringArray& lines, bool items,
             const juce::String& indent = {})
{
    // The iterator is told not to enter submenus itself; the recursion below does that, so that
    // the depth can be shown as an indent.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.isSectionHeader)
            lines.add (indent + "# " + item.text);
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + item.text + " >");
            render (*item.subMenu, lines, items, indent + "  ");
        }
        else if (items)
        {
            // Checked here so that each table case also proves its plain items enabled and
            // unticked, without a word in the expected text.
            EXPECT_TRUE (item.isEnabled && ! item.isTicked) << item.text;
            lines.add (indent + juce::String (item.itemID) + " " + item.text);
        }
    }
}

/** The lines before and after the built-in section's closing separator. */
std::pair<juce::String, juce::String> parts (const juce::PopupMenu& menu, bool items)
{
    juce::StringArray lines;
    render (menu, lines, true);
    // The first separator follows the scan entry and the second closes the built-ins, so the
    // search starts again one line after the first.
    const auto end = lines.indexOf ("---", false, lines.indexOf ("---") + 1);
    juce::StringArray head (lines.begin(), end + 1);

    // Rendered a second time because leaving out plain items moves the lines, so `end` no longer
    // fits and the cut is looked up anew.
    juce::StringArray rest;
    render (menu, rest, items);
    rest.removeRange (0, rest.indexOf ("---", false, rest.indexOf ("---") + 1) + 1);
    return { head.joinIntoString ("|"), rest.joinIntoString ("|") };
}

juce::Array<juce::PluginDescription> makers (const juce::StringArray& names)
{
    juce::Array<juce::PluginDescription> list;
    for (const auto& m : names)
        list.add (plug ("FX", m));
    return list;
}

// The names run A0, H1, Z2, A3 and so on, which fills all three letter groups: 26 plug-ins give 9
// with A, 9 with H and 8 with Z.
juce::Array<juce::PluginDescription> manyPlugins (int count)
{
    juce::Array<juce::PluginDescription> list;
    const char* initials[] = { "A", "H", "Z" };
    for (int i = 0; i < count; ++i)
        list.add (plug (juce::String (initials[i % 3]) + juce::String (i), "M"));
    return list;
}

TEST (PluginLibraryMenu, HeadsListTheManagerAndTheBuiltInsOfEachWindow)
{
    const juce::String effects = "# Built-In Effects|10 KVL Analog Reverb|11 KVL Tape Echo";
    // Menu order is not id order: 16 stands between 12 and 13, so an id cannot be worked out from
    // an item's place.
    const juce::String inserts = "|12 KVL Opto Comp|16 KVL Tovrik Comp|13 KVL Line Amp (Gain)|14 "
                                 "KVL Equalizer|15 KVL Multi-Modulator";
    struct Case
    {
        const char* name;
        Variant variant;
        int target;
        juce::String head;
    };

    // In the rack the target picks the built-ins: 0 gives the instruments, 1 all effects and 3
    // just reverb and echo. The scan entry has id 1 there but 9999 in the master and track
    // windows.
    const Case cases[] = {
        { "rack instrument", Variant::rack, 0,
          "# Plugin Library|1 Scan / Manage Plugins...|---|# Built-In Instruments|20 KVL Ostrel "
          "Mono Synthesizer|21 KVL Kadrilo Rhythm Machine|22 KVL Quillan Poly Synthesizer|23 KVL "
          "Veloura|24 KVL Stage Keyboard|---" },
        { "rack input insert", Variant::rack, 1,
          "# Plugin Library|1 Scan / Manage Plugins...|---|" + effects + inserts + "|---" },
        { "rack aux return", Variant::rack, 3,
          "# Plugin Library|1 Scan / Manage Plugins...|---|" + effects + "|---" },
        { "master", Variant::master, 0,
          "# Plugin Library|9999 Scan / Manage Plugins...|---|" + effects + inserts + "|---" },
        { "track", Variant::track, 0,
          "# Plugin Library|9999 Scan / Manage Plugins...|---|" + effects + inserts + "|---" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (
            parts (PluginLibraryMenu (juce::Array<juce::PluginDescription>(), c.variant, c.target)
                       .build(),
                   true)
                .first,
            c.head);
    }
}

TEST (PluginLibraryMenu, GroupsKnownPluginsByMakerAndLetter)
{
    // Chorus is the one instrument and has index 0. Effect menus leave it out yet still start at
    // 1001, because ids count positions in the whole list and not the items shown.
    const juce::Array<juce::PluginDescription> mixed{ plug ("Chorus (VST3)", "Acme", true),
                                                      plug ("Delay", "Acme"), plug ("Room", "") };

    struct Case
    {
        const char* name;
        juce::Array<juce::PluginDescription> list;
        Variant variant;
        int target;
        bool items;
        juce::String plugins;
    };

    // The eleventh maker brings letter groups for makers, and a maker's 26th plug-in brings them
    // for its plug-ins. Maker groups that would be empty are left out. Grouping ignores case, so b
    // falls in A - D, while a digit or a letter outside A to Z, such as Ñ, goes to Other.
    const Case cases[] = {
        { "rack instruments only, tag without a blank", mixed, Variant::rack, 0, true,
          "Acme >|  1000 Chorus[VST3]" },
        { "rack effects, an empty maker is Unknown", mixed, Variant::rack, 2, true,
          "Acme >|  1001 Delay[VST3]|Unknown >|  1002 Room[VST3]" },
        { "track window: no instruments, an empty maker as it is", mixed, Variant::track, 0, true,
          " >|  1002 Room[VST3]|Acme >|  1001 Delay[VST3]" },
        { "names sorted ignoring case",
          { plug ("beta", "M"), plug ("Alpha", "M"), plug ("Gamma (VST3)", "M") },
          Variant::master,
          0,
          true,
          "M >|  1001 Alpha[VST3]|  1000 beta[VST3]|  1002 Gamma[VST3]" },
        { "makers sorted ignoring case", makers ({ "b", "C", "A" }), Variant::master, 0, false,
          "A >|b >|C >" },
        { "ten makers flat", makers ({ "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" }),
          Variant::master, 0, false, "A >|B >|C >|D >|E >|F >|G >|H >|I >|J >" },
        { "eleven makers A to K",
          makers ({ "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K" }), Variant::master, 0,
          false,
          "A - D >|  A >|  B >|  C >|  D >|E - K >|  E >|  F >|  G >|  H >|  I >|  J >|  K >" },
        { "a digit maker in Other",
          makers ({ "9Lives", "b", "C", "D", "E", "F", "Ñu", "Stu", "Lo", "Wave", "A" }),
          Variant::master, 0, false,
          "A - D >|  A >|  b >|  C >|  D >|E - K >|  E >|  F >|L - R >|  Lo >|S - Z >|  Stu >|  "
          "Wave >|Other >|  9Lives >|  Ñu >" },
        { "25 plug-ins flat", manyPlugins (25), Variant::master, 0, false, "M >" },
        { "26 plug-ins in letter groups", manyPlugins (26), Variant::master, 0, false,
          "M >|  A - F >|  G - P >|  Q - Z / Other >" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (parts (PluginLibraryMenu (c.list, c.variant, c.target).build(), c.items).second,
                   c.plugins);
    }

    juce::StringArray lines;
    render (PluginLibraryMenu::buildManufacturerMenu (manyPlugins (26), "M", Variant::rack, 1),
            lines, true);
    // 26 plug-ins plus 3 group titles make 29 lines. The groups stand at the top level, since this
    // call builds the inside of one maker's submenu.
    EXPECT_EQ (lines.size(), 26 + 3);
    EXPECT_EQ (lines[0], "A - F >");
    EXPECT_EQ (lines[1], "  1000 A0[VST3]");
}

TEST (PluginLibraryMenu, AChoiceMadeInAStaleMenuLoadsOnlyThePluginItShowed)
{
    juce::KnownPluginList list;
    list.addType (plug ("Delay", "Acme"));
    list.addType (plug ("Chorus", "Acme"));
    const PluginLibraryMenu menu (list, Variant::track);
    // These are the menu's own descriptions, fixed when it was built, so 1000 and 1001 keep their
    // meaning while the list changes. Using them instead of names also avoids assuming the order
    // in which the list keeps its plug-ins.
    const auto& shown = menu.getDescriptions();

    // A scan and an apply change the list while the menu is open.
    list.removeType (shown[0]);
    list.addType (plug ("Flanger", "Acme"));

    // The plug-in behind 1000 has gone. Using the id as an index into the changed list would load
    // another one that the user never picked, so the answer must be empty.
    EXPECT_FALSE (menu.chosenPlugin (1000, list).has_value());
    const auto second = menu.chosenPlugin (1001, list);
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->name, shown[1].name);
    // 0 is a dismissed menu, 1 and 9999 are the scan entries and 20 is a built-in, while 999 and
    // 1002 lie just outside the menu's two plug-ins at 1000 and 1001.
    for (const auto id : { 0, 1, 20, 999, 1002, 9999 })
        EXPECT_FALSE (menu.chosenPlugin (id, list).has_value()) << id;
}
} // namespace
