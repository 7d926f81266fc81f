/*
 * Checks that writing one setting leaves the rest of a settings XML file as it was, and that the
 * engine reads booleans from such a file by their first character. Each test puts chosen text into
 * the fixture's appData folder, runs a writer or the engine's reader, and then parses the file
 * again or looks at the engine's parameter. The file on disk is what links the two halves, so each
 * case writes its starting text anew.
 */
#include "EditorFixture.h"

#include "appscreens/SystemTab.h"
#include "reels/SettingsFiles.h"

using SettingsFilesTest = EditorTest;

namespace
{
// Holds none of the attributes the cases write, so finding one afterwards proves the write. The
// "yes" is deliberate: a writer that read booleans and wrote them back as 0 or 1 would fail the
// text comparison.
constexpr const char* foreignSettings =
    "<?xml version=\"1.0\"?>\n<SETTINGS enable3rdPartyPlugins=\"1\" customFolder1=\"/a\" "
    "useCustomFoldersOnly=\"yes\" varispeedMusicalSnap=\"1\" reelTouchIsFlange=\"0\" "
    "fromAnotherVersion=\"42\"/>\n";
}

TEST_F (SettingsFilesTest, EveryGlobalSettingsWriterKeepsTheOthersAttributes)
{
    struct Case
    {
        const char* name;
        const char* written;
        std::function<void()> write;
    };

    makeEditor();
    const auto file = folders.appData.getChildFile ("global_settings.xml");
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
              // The value the file already holds, so the shared check of customFolder1 fits this
              // case too, whether or not the save writes that attribute.
              catalogue.customFolder1 = "/a";
              catalogue.customFolder2 = "/b";
              catalogue.saveCustomPluginFolders();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Put back before each writer, so that an attribute left by the previous case can't
        // satisfy the check.
        ASSERT_TRUE (file.replaceWithText (foreignSettings));
        c.write();
        // JUCE's triggerClick() only posts a message. Without this the file would be parsed before
        // the toggle had acted.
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

TEST_F (SettingsFilesTest, SettingsFileBooleansReadByTheirFirstCharacter)
{
    const auto file = folders.appData.getChildFile ("global_settings.xml");
    folders.appData.createDirectory();

    // The leading space in " yes" is skipped. The false cases follow the true ones, so "0" also
    // has to switch off a parameter that "1" has just switched on.
    for (const auto& [text, on] :
         { std::pair{ " yes", true }, std::pair{ "True", true }, std::pair{ "1", true },
           std::pair{ "0", false }, std::pair{ "no", false }, std::pair{ "", false } })
    {
        SCOPED_TRACE (text);
        juce::XmlElement xml ("SETTINGS");
        xml.setAttribute ("midiClockOut", text);
        ASSERT_TRUE (xml.writeTo (file));
        engine->readGlobalSettings();
        EXPECT_EQ (engine->parameters.getRawParameterValue ("MIDI_CLOCK")->load() > 0.5f, on);
    }
}

TEST_F (SettingsFilesTest, AnUnreadableFileIsKeptBesideTheNewOne)
{
    const auto file = folders.appData.getChildFile ("global_settings.xml");
    const auto bad = folders.appData.getChildFile ("global_settings.xml.bad");
    folders.appData.createDirectory();
    // An older copy is already in the way, so keeping the torn file has to replace it.
    ASSERT_TRUE (bad.replaceWithText ("an older damaged copy"));
    ASSERT_TRUE (file.replaceWithText ("<SETTINGS midiClockOut=\"1\" <<< torn"));

    ASSERT_TRUE (SettingsFiles::setAttribute (file, "SETTINGS", "momentaryTransport", true));

    EXPECT_EQ (bad.loadFileAsString(), "<SETTINGS midiClockOut=\"1\" <<< torn");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("SETTINGS"));
    // Nothing is salvaged from the torn text: midiClockOut is gone and just the new attribute is
    // there.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("momentaryTransport"), "1");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n")); // the framework's text form

    // A missing file is simply made; a foreign root stays.
    const auto theme = folders.appData.getChildFile ("modern_theme.xml");
    ASSERT_TRUE (SettingsFiles::setAttribute (theme, "THEME", "showDustCover", false));
    EXPECT_FALSE (folders.appData.getChildFile ("modern_theme.xml.bad").exists());
    ASSERT_TRUE (theme.replaceWithText ("<OLDTHEME cBg=\"ff101010\"/>"));
    // This file parses, so it counts as readable in spite of its root. The attribute joins cBg on
    // OLDTHEME, and the tag name passed in isn't used to rename it.
    ASSERT_TRUE (SettingsFiles::setAttribute (theme, "THEME", "showDustCover", false));
    const auto kept = juce::parseXML (theme);
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->hasTagName ("OLDTHEME"));
    EXPECT_EQ (kept->getStringAttribute ("cBg"), "ff101010");
    EXPECT_EQ (kept->getStringAttribute ("showDustCover"), "0");
}
