/*
 * Covers loading, writing and looking up keyboard shortcuts through ShortcutTable. The file tests
 * put a SHORTCUTS document, or something that isn't one, in a temporary folder, call load() and
 * then check both the table in memory and the file it leaves behind. The last test needs no file:
 * it fills a table with the defaults, adds clashing keys and asks findAction() which action a key
 * press belongs to.
 */
#include "editor/ShortcutTable.h"
#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Lists the action of each child of the root in file order, whatever the child's tag. A file that
// can't be parsed gives an empty list, and a child without the attribute gives an empty string.
juce::StringArray bindingActions (const juce::File& file)
{
    juce::StringArray actions;

    if (auto xml = juce::parseXML (file))
        for (auto* child : xml->getChildIterator())
            actions.add (child->getStringAttribute ("action"));

    return actions;
}
} // namespace

TEST (ShortcutTable, DefaultsAreWrittenInTheFrameworksTextFormatAndTableOrder)
{
    TempFolder root;
    const auto file = (root / "appdata").getChildFile (ShortcutTable::fileName);
    ShortcutTable table;
    table.load (file);

    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (
        text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SHORTCUTS>\r\n"))
        << text;
    // Once each CR LF pair is removed, a line feed that is left over must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (bindingActions (file),
               juce::StringArray ({ "Play / Stop", "Record Arm", "Toggle Full Screen" }));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Key codes of the three default actions in file order: space, capital R and F11. JUCE's codes
    // for function keys differ between platforms, so the last number is tied to the platform,
    // while the F11Key comparison below is not.
    const int codes[] = { 32, 82, 268435656 };

    for (int i = 0; i < 3; ++i)
    {
        auto* binding = xml->getChildElement (i);
        EXPECT_TRUE (binding->hasTagName ("BINDING"));
        EXPECT_EQ (binding->getAttributeName (0), "action");
        EXPECT_EQ (binding->getAttributeName (1), "code");
        EXPECT_EQ (binding->getAttributeName (2), "mods");
        EXPECT_EQ (binding->getIntAttribute ("code"), codes[i]);
        EXPECT_EQ (binding->getIntAttribute ("mods"), 0);
    }

    EXPECT_EQ (table.get ("Toggle Full Screen"), juce::KeyPress (juce::KeyPress::F11Key));
}

TEST (ShortcutTable, AMissingOrForeignFileGivesTheDefaults)
{
    struct Case
    {
        const char* name;
        juce::String content;
        bool folder = false; // a folder of the file's name
    };

    std::vector<Case> cases = {
        { "settings root",
          "<SETTINGS><BINDING action=\"RTZ\" code=\"65\" mods=\"0\"/></SETTINGS>" },
        { "not XML", "shortcuts" },
        { "empty", "" },
        { "folder", {}, true },
    };

    // Cut short, a file of our own holds no bindings however much of it was written.
    for (const auto& form : CutShortXml::formsOf (
             "<SHORTCUTS><BINDING action=\"RTZ\" code=\"65\" mods=\"0\"/></SHORTCUTS>\r\n"))
        cases.push_back ({ form.name, form.text });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder root;
        const auto file = root / ShortcutTable::fileName;

        if (! c.folder)
            ASSERT_TRUE (file.replaceWithText (c.content));
        else
            ASSERT_TRUE (file.createDirectory());

        ShortcutTable table;
        // Bound before load() and also named in some of the files. Its absence afterwards shows
        // that load() dropped the old table and took nothing from a file it rejected.
        table.set ("RTZ", juce::KeyPress ('q'));
        table.load (file);

        EXPECT_EQ (table.getMap().size(), 3u);
        EXPECT_FALSE (table.contains ("RTZ"));
        EXPECT_EQ (table.get ("Play / Stop"), juce::KeyPress (juce::KeyPress::spaceKey));

        // With a folder in the file's place there is no file to read back, so that case checks the
        // table in memory alone.
        if (! c.folder)
        {
            EXPECT_EQ (bindingActions (file).size(), 3) << "rewritten with the defaults";
        }
    }
}

TEST (ShortcutTable, ReadsEveryChildWithAnAction)
{
    TempFolder root;
    const auto file = root / ShortcutTable::fileName;
    // Five children give two entries. The tag isn't looked at, so OTHER counts, while a missing or
    // empty action is passed over. RTZ comes twice, and 69 with mods 1 replaces 65 with mods 2.
    // Rewind has no mods, which reads as 0.
    ASSERT_TRUE (file.replaceWithText ("<SHORTCUTS>"
                                       "<BINDING action=\"RTZ\" code=\"65\" mods=\"2\"/>"
                                       "<OTHER action=\"Rewind\" code=\"66\"/>"
                                       "<BINDING code=\"67\" mods=\"0\"/>"
                                       "<BINDING action=\"\" code=\"68\"/>"
                                       "<BINDING action=\"RTZ\" code=\"69\" mods=\"1\"/>"
                                       "</SHORTCUTS>"));
    ShortcutTable table;
    table.load (file);

    EXPECT_EQ (table.getMap().size(), 2u);
    EXPECT_EQ (table.get ("RTZ").getKeyCode(), 69) << "the last of a repeated action wins";
    EXPECT_EQ (table.get ("RTZ").getModifiers().getRawFlags(), 1);
    EXPECT_EQ (table.get ("Rewind").getKeyCode(), 66);
    EXPECT_EQ (table.get ("Rewind").getModifiers().getRawFlags(), 0);
    EXPECT_EQ (table.get ("Rewind").getTextCharacter(), 0);
    EXPECT_EQ (table.keyText ("Rewind"), "B");
    // A valid file isn't topped up with defaults: Play / Stop isn't in it, so it has no key.
    EXPECT_EQ (table.keyText ("Play / Stop"), "None");
}

TEST (ShortcutTable, LookupUsesTheFrameworksKeyEqualityInTableOrder)
{
    ShortcutTable table;
    table.setDefaults();
    table.set ("Rewind", juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0));
    // JUCE ignores case when it compares key codes below 256, so this is the same key as Record
    // Arm's default capital R. Two actions now share it, and findAction() returns the first in
    // table order.
    table.set ("RTZ", juce::KeyPress ('r'));

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        const char* action;
    };

    // A key matches when the modifiers are equal, the codes agree apart from case, and the text
    // characters agree or one of them is 0. So 'Q' with Ctrl finds the binding made with 'q', but
    // Shift+R finds neither action on R. No match gives an empty name.
    for (const auto& c :
         { Case{ "lower-case r", juce::KeyPress ('r', 0, 'r'),
                 "RTZ" }, // "RTZ" sorts before "Record Arm"
           Case{ "space", juce::KeyPress (' ', 0, ' '), "Play / Stop" },
           Case{ "Ctrl+Q", juce::KeyPress ('Q', juce::ModifierKeys::ctrlModifier, 0), "Rewind" },
           Case{ "Q without Ctrl", juce::KeyPress ('q'), "" },
           Case{ "Shift+R", juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 'R'), "" },
           Case{ "F11", juce::KeyPress (juce::KeyPress::F11Key), "Toggle Full Screen" } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (table.findAction (c.key), juce::String (c.action));
    }
}
