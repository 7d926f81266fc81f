/*
 * Sends numbered menu commands to the editor and checks what they leave behind in the engine, its
 * lanes, the transport and the XML files of the app data folder. The fixture owns the editor and
 * engine, so a test builds the editor first, acts through performMenuAction and then reads state
 * back. Tests on files seed or break them after the editor exists, which shows that a command
 * works from what is on disk at that moment. The second argument is -1 throughout, as no command
 * here needs a separate track.
 */
#include "EditorFixture.h"

#include "appscreens/SystemTab.h"

class EditorCommandsTest : public EditorTest
{
protected:
    AutomationLanes& lanes() { return engine->getLanes(); }
    juce::File appFile (const char* name) { return folders.appData.getChildFile (name); }
};

TEST_F (EditorCommandsTest, AssignsTracksToGroupsAndBackOut)
{
    auto& e = makeEditor (4);
    // Packs group and lane into one command id: group 2 and lane 2 give 7202, group 5 and lane 2
    // give 7502. The track part is the index into laneGroup, counted from zero.
    const auto assign = [&e] (int group, int track)
    { e.performMenuAction (7000 + 100 * group + track, -1); };

    assign (2, 2);
    EXPECT_EQ (lanes().laneGroup[2].load(), 2);
    EXPECT_TRUE (engine->hasUnsavedChanges());
    // The same command again takes the lane out of its group; 0 in laneGroup means no group.
    assign (2, 2);
    EXPECT_EQ (lanes().laneGroup[2].load(), 0);
    // Moving from group 2 to group 5 takes one command, with no need to leave group 2 first.
    assign (2, 2);
    assign (5, 2);
    EXPECT_EQ (lanes().laneGroup[2].load(), 5);

    // A track part past the lanes changes nothing.
    e.performMenuAction (7226, -1);
    // 7226 reads as group 2 with track part 26. The highest group handed out above is 5, so no
    // lane may hold a larger number.
    for (const auto& group : lanes().laneGroup)
        EXPECT_LE (group.load(), 5);
}

TEST_F (EditorCommandsTest, GroupFlagsFlipOnlyForGroupsOneToTwelve)
{
    auto& e = makeEditor();
    // The starting value is read rather than assumed, because 9207 flips the pan link of group 7
    // whichever way it stood.
    const auto before = lanes().groupLinkPan[7].load();

    e.performMenuAction (9207, -1);
    EXPECT_NE (lanes().groupLinkPan[7].load(), before);
    e.performMenuAction (9003, -1);
    EXPECT_TRUE (lanes().groupEnabled[3].load());

    // Thirteen slots because groups count from 1 to 12 and index 0 is there but is no group. The
    // copy is taken after the valid flips, so group 3 is stored as enabled.
    std::array<bool, 13> enabled{};
    for (size_t g = 0; g < enabled.size(); ++g)
        enabled[g] = lanes().groupEnabled[g].load();

    // 9000 would be group 0, 9013 is one past group 12 and 9099 is the end of that hundred. None
    // of them may reach a flag.
    for (const auto id : { 9000, 9013, 9099 })
        e.performMenuAction (id, -1);

    for (size_t g = 0; g < enabled.size(); ++g)
        EXPECT_EQ (lanes().groupEnabled[g].load(), enabled[g]) << g;
}

TEST_F (EditorCommandsTest, DeleteAllGroupsKeepsNamesAndLinksMuteAndSolo)
{
    auto& e = makeEditor (4);
    engine->setGroupName (4, "Drums");
    // These give group 4 changed flags and put lane 1 into it (7401 is group 4, lane 1), so that
    // deleting has something to undo.
    e.performMenuAction (9004, -1);
    e.performMenuAction (9104, -1);
    e.performMenuAction (7401, -1);

    e.performMenuAction (34, -1);

    EXPECT_EQ (engine->getGroupName (4), "Drums");
    EXPECT_EQ (lanes().laneGroup[1].load(), 0);

    for (int g = 1; g <= 12; ++g)
    {
        EXPECT_FALSE (engine->isGroupEnabled (g));
        // Deleting leaves the mute and solo link on for all twelve groups, including group 4,
        // whose flags were touched above.
        EXPECT_TRUE (lanes().groupLinkMuteSolo[(size_t) g].load());
    }
}

TEST_F (EditorCommandsTest, ClearLoopPointsLeavesTheLoopOffAtZero)
{
    auto& e = makeEditor();
    // Starts from an active loop with both ends away from zero, so that each of the three resets
    // below can be seen.
    engine->getTransport().setLoopPoints (3.0, 9.0, true);

    e.performMenuAction (9, -1);

    EXPECT_EQ (engine->getTransport().getLoopStart(), 0.0);
    EXPECT_EQ (engine->getTransport().getLoopEnd(), 0.0);
    EXPECT_FALSE (engine->isLoopActive());
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

TEST_F (EditorCommandsTest, SettingsCommandsKeepForeignAttributes)
{
    auto& e = makeEditor();
    // Written after the editor was made, so keepMe survives only if the commands read the file
    // again before writing it.
    ASSERT_TRUE (appFile ("global_settings.xml").replaceWithText ("<SETTINGS keepMe=\"7\"/>"));

    e.performMenuAction (51, -1);
    e.performMenuAction (52, -1);

    auto xml = juce::parseXML (appFile ("global_settings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("keepMe"), 7);
    // The fallback of -1 tells a missing attribute from one stored as 0.
    EXPECT_EQ (xml->getIntAttribute ("disableAutoDisarm", -1), 1);
    EXPECT_EQ (xml->getIntAttribute ("momentaryTransport", -1), 1);
}

TEST_F (EditorCommandsTest, EveryGlobalSettingsWriterKeepsTheOthersAttributes)
{
    // One way of writing the settings file: a label for failure messages, the attribute it must
    // add, and the action itself.
    struct Case
    {
        const char* name;
        const char* written;
        std::function<void()> write;
    };

    // Holds none of the attributes the cases write. Values such as "yes" would change if a writer
    // parsed them as numbers and wrote them back, so the checks below compare strings.
    constexpr const char* foreignSettings =
        "<?xml version=\"1.0\"?>\n<SETTINGS enable3rdPartyPlugins=\"1\" customFolder1=\"/a\" "
        "useCustomFoldersOnly=\"yes\" varispeedMusicalSnap=\"1\" reelTouchIsFlange=\"0\" "
        "fromAnotherVersion=\"42\"/>\n";

    makeEditor();
    const auto file = appFile ("global_settings.xml");
    SystemTab page (*engine);

    const Case cases[] = {
        { "auto-disarm command", "disableAutoDisarm", [&] { editor->performMenuAction (51, -1); } },
        { "momentary wind command", "momentaryTransport",
          [&] { editor->performMenuAction (52, -1); } },
        { "system page", "midiClockOut", [&] { page.findToggle ("MIDI_CLOCK")->triggerClick(); } },
        { "custom plug-in folders", "customFolder2",
          [&]
          {
              auto& catalogue = engine->getPluginCatalogue();
              // Folder 1 gets the value the seeded file already has, so the shared customFolder1
              // check also holds if this writer stores that folder again.
              catalogue.setCustomFolder (1, "/a");
              catalogue.setCustomFolder (2, "/b");
              EXPECT_TRUE (catalogue.saveCustomPluginFolders().wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the same file; otherwise an attribute left by an earlier writer
        // could pass for this one's work.
        ASSERT_TRUE (file.replaceWithText (foreignSettings));
        c.write();
        // triggerClick posts its click as a message, so the loop has to run before the file is
        // read.
        runMessageLoop (20);

        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasAttribute (c.written));
        EXPECT_EQ (xml->getStringAttribute ("enable3rdPartyPlugins"), "1");
        EXPECT_EQ (xml->getStringAttribute ("customFolder1"), "/a");
        EXPECT_EQ (xml->getStringAttribute ("useCustomFoldersOnly"), "yes");
        EXPECT_EQ (xml->getStringAttribute ("varispeedMusicalSnap"), "1");
        EXPECT_EQ (xml->getStringAttribute ("fromAnotherVersion"), "42");
        // Read by the engine, written by nothing.
        EXPECT_EQ (xml->getStringAttribute ("reelTouchIsFlange"), "0");
    }
}

TEST_F (EditorCommandsTest, AFailedWriteOfItsSettingsThemeOrKeysIsToldAsANotice)
{
    struct Case
    {
        const char* name;
        const char* title;
        std::function<void()> write;
    };

    auto& e = makeEditor();
    juce::StringArray texts;
    // Takes over from the fixture's notice handling to keep the text as well as the title.
    e.setNoticeFunction (
        [&] (const juce::String& title, const juce::String& text)
        {
            notices.add (title);
            texts.add (text);
        });
    // The files' folder becomes a file: no write can succeed there, not even as root.
    ASSERT_TRUE (folders.appData.deleteRecursively());
    ASSERT_TRUE (folders.appData.replaceWithText ("not a folder"));

    const Case cases[] = {
        { "a settings command", "Settings Not Saved", [&] { e.performMenuAction (51, -1); } },
        { "plug-in hosting", "Settings Not Saved", [&] { e.setPluginsEnabled (false); } },
        { "the dust cover", "Theme Not Saved", [&] { e.performMenuAction (21, -1); } },
        { "the shortcuts", "Shortcuts Not Saved", [&] { e.resetDefaultShortcuts(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        notices.clear();
        texts.clear();
        c.write();
        // Compares with a list of one title, so a second notice for the same failure fails the
        // case too.
        EXPECT_EQ (notices, juce::StringArray (c.title));
        // The text has to name the folder that could not be written.
        EXPECT_TRUE (texts.joinIntoString ("").contains (folders.appData.getFullPathName()))
            << texts.joinIntoString ("\n");
    }
}

TEST_F (EditorCommandsTest, TheDustCoverAndTheLookSwitchWriteTheThemeFile)
{
    auto& e = makeEditor();
    // The same pointer is used again after both look switches, so the editor has to keep this
    // component alive throughout.
    auto* cover = e.getDustCover();
    ASSERT_NE (cover, nullptr);
    ASSERT_TRUE (cover->isVisible());

    e.performMenuAction (21, -1);
    EXPECT_TRUE (cover->isLifting());
    EXPECT_EQ (juce::parseXML (appFile ("modern_theme.xml"))->getIntAttribute ("showDustCover"), 0);

    // To the flat machine: the cover command does nothing there.
    e.performMenuAction (26, -1);
    EXPECT_TRUE (e.isModernUI());
    EXPECT_EQ (juce::parseXML (appFile ("modern_theme.xml"))->getIntAttribute ("useModernUI"), 1);
    e.performMenuAction (21, -1);
    // Still 0: had the command acted as a toggle here, the file would now say 1.
    EXPECT_EQ (juce::parseXML (appFile ("modern_theme.xml"))->getIntAttribute ("showDustCover"), 0);

    // Back on the normal machine the cover is on again.
    e.performMenuAction (26, -1);
    EXPECT_FALSE (e.isModernUI());
    // The cover shows although the file said 0 before the switch back.
    EXPECT_TRUE (cover->isVisible());
}

TEST_F (EditorCommandsTest, LightAndDarkTwiceRestoreTheColoursInUse)
{
    writeTheme (folders.appData, true);
    auto& e = makeEditor();
    // The cast throws if the editor did not come up with the modern look, which is why the theme
    // is written before makeEditor.
    auto& look = dynamic_cast<ModernLookAndFeel&> (e.getCurrentLook());
    // A custom accent beside an untouched background: both have to return after the trip through
    // light.
    look.setThemeColour (ModernLookAndFeel::accent, juce::Colour (0xff123456));
    const auto background = look.getThemeColour (ModernLookAndFeel::bg);

    e.performMenuAction (28, -1);
    EXPECT_GT (look.getThemeColour (ModernLookAndFeel::bg).getBrightness(), 0.5f);
    e.performMenuAction (28, -1);

    EXPECT_EQ (look.getThemeColour (ModernLookAndFeel::bg), background);
    EXPECT_EQ (look.getThemeColour (ModernLookAndFeel::accent), juce::Colour (0xff123456));
    // The dark accent is kept in the file under its own key, as eight hex digits with alpha first.
    EXPECT_EQ (juce::parseXML (appFile ("modern_theme.xml"))->getStringAttribute ("dark_cAccent"),
               "ff123456");
}

TEST_F (EditorCommandsTest, MaskingTapeSnapAndPunchSettingsAct)
{
    auto& e = makeEditor();
    ASSERT_TRUE (appFile ("global_settings.xml").replaceWithText ("<SETTINGS keepMe=\"7\"/>"));

    e.performMenuAction (20, -1);
    EXPECT_TRUE (engine->getShowMaskingTape());
    EXPECT_TRUE (e.getConsole()->isMaskingTapeVisible());

    e.performMenuAction (53, -1);
    EXPECT_TRUE (engine->isMusicalVarispeedSnap());
    const auto settings = juce::parseXML (appFile ("global_settings.xml"));
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getIntAttribute ("varispeedMusicalSnap", -1), 1);
    EXPECT_EQ (settings->getIntAttribute ("keepMe"), 7);

    e.performMenuAction (56, -1);
    auto* punch = e.getPunchWindow();
    ASSERT_NE (punch, nullptr);
    e.performMenuAction (56, -1);
    // A second command reuses the punch window rather than building another.
    EXPECT_EQ (e.getPunchWindow(), punch);
}
