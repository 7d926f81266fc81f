/*
 * Checks how settings files are written, changed and read back. write must give the same bytes as
 * the framework's own writer, and on failure name the file and the reason while the old content
 * stays. setAttribute changes one value in a file and writes it again, keeping an unreadable file
 * under another name; writeIfMissing writes only when nothing has the name. The last test goes the
 * whole way round, from a written file into the engine's parameter.
 */
#include "reels/SettingsWriter.h"
#include "reels/SafeFileWrite.h"
#include "support/CutShortXml.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
// The result of the load is not looked at, so a file that cannot be read gives an empty string and
// two such files would compare equal; the caller asserts first that both writes worked.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace

TEST (SettingsWriter, WritesTheFrameworksTextFormatByteForByte)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> fill;
        const char* expected; // nullptr: compared with the framework's own file writer only
    };

    const Case cases[] = {
        { "attributes wrapped past 60 columns",
          [] (juce::XmlElement& xml)
          {
              // The line breaks once more than 60 characters of attributes stand on it, leading
              // spaces counted: 23 + 22 + 17 = 62 after midiClockOut, so customFolder1 starts the
              // next line, right under the first attribute.
              xml.setAttribute ("momentaryTransport", 1);
              xml.setAttribute ("disableAutoDisarm", 0);
              xml.setAttribute ("midiClockOut", 1);
              xml.setAttribute ("customFolder1", "/a");
          },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SETTINGS momentaryTransport=\"1\" "
          "disableAutoDisarm=\"0\" midiClockOut=\"1\"\r\n          customFolder1=\"/a\"/>\r\n" },
        { "children",
          [] (juce::XmlElement& xml)
          {
              auto* binding = xml.createNewChildElement ("BINDING");
              binding->setAttribute ("action", "Play / Stop");
              binding->setAttribute ("code", 32);
          },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SETTINGS>\r\n  <BINDING "
          "action=\"Play / Stop\" code=\"32\"/>\r\n</SETTINGS>\r\n" },
        { "escapes and many attributes",
          [] (juce::XmlElement& xml)
          {
              // Quotes, an ampersand, angle brackets and a line feed need escaping inside an
              // attribute; the thirty values after them force several line breaks. The framework's
              // output is the only measure here.
              xml.setAttribute ("path", "C:\\Users\\\"me\" & <you>\n");
              for (int i = 0; i < 30; ++i)
                  xml.setAttribute ("value" + juce::String (i), i * 0.125);
          },
          nullptr },
    };

    TempFolder root;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement xml ("SETTINGS");
        c.fill (xml);

        const auto ours = root / "ours.xml";
        const auto framework = root / "framework.xml";
        ASSERT_TRUE (SettingsWriter::write (ours, xml).wasOk());
        ASSERT_TRUE (xml.writeTo (framework)); // the plain write these files had before

        EXPECT_EQ (bytesOf (ours), bytesOf (framework));
        if (c.expected != nullptr)
        {
            EXPECT_EQ (bytesOf (ours), juce::String (c.expected));
        }
    }

    // The folder is made when missing, and nothing temporary stays beside the file.
    const auto nested = root / "a/b/settings.xml";
    ASSERT_TRUE (SettingsWriter::write (nested, juce::XmlElement ("SETTINGS")).wasOk());
    EXPECT_EQ (
        nested.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SettingsWriter, AFailedWriteNamesTheFileAndTheReasonAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        // Puts the obstacle in place; false when this machine cannot make it.
        std::function<bool (const juce::File& target)> block;
    };

    const Case cases[] = {
        { "the folder is a file",
          [] (const juce::File& target)
          {
              target.getParentDirectory().deleteRecursively();
              return target.getParentDirectory().replaceWithText ("a file, not a folder");
          } },
        { "a folder stands where the temporary file goes",
          [] (const juce::File& target) {
              // The child keeps the folder from being empty, so a simple delete cannot clear the
              // way for the temporary file; create also makes the folder itself.
              return SafeFileWrite::temporaryFor (target).getChildFile ("inside").create().wasOk();
          } },
        { "the file is a folder",
          [] (const juce::File& target)
          {
              // A folder with something in it cannot be replaced by renaming a file onto it, so a
              // finished temporary file has nowhere to go.
              target.deleteFile();
              return target.getChildFile ("inside").create().wasOk();
          } },
        { "a read-only folder",
          [] (const juce::File& target)
          {
              const auto folder = target.getParentDirectory();
              chmod (folder.getFullPathName().toRawUTF8(), 0555);
              // Root writes whatever the mode says: then this case cannot be made.
              const auto probe = folder.getChildFile ("probe");
              if (probe.create().wasOk())
              {
                  probe.deleteFile();
                  chmod (folder.getFullPathName().toRawUTF8(), 0755);
                  return false;
              }
              return true;
          } },
    };

    const juce::String oldText = "<SETTINGS midiClockOut=\"1\"/>";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder root;
        const auto target = root / "appdata/global_settings.xml";
        target.getParentDirectory().createDirectory();
        ASSERT_TRUE (target.replaceWithText (oldText));

        if (! c.block (target))
            continue;

        juce::XmlElement xml ("SETTINGS");
        xml.setAttribute ("midiClockOut", 0);
        const auto result = SettingsWriter::write (target, xml);
        // The folder is made writable again before the first assertion, because a failing
        // ASSERT_TRUE leaves the test at once and would leave behind a folder whose content an
        // ordinary user cannot delete.
        chmod (target.getParentDirectory().getFullPathName().toRawUTF8(), 0755);

        ASSERT_TRUE (result.failed());
        const auto message = result.getErrorMessage();
        EXPECT_TRUE (message.contains (target.getFullPathName())) << message;
        // fromFirstOccurrenceOf gives an empty string when the path and its colon are not found,
        // so this fails for a missing separator as well as for a missing reason.
        EXPECT_TRUE (message.fromFirstOccurrenceOf (target.getFullPathName() + ": ", false, false)
                         .trim()
                         .isNotEmpty())
            << message;

        // Two of the obstacles remove the old file themselves; then there is no text to compare.
        if (target.existsAsFile())
        {
            EXPECT_EQ (target.loadFileAsString(), oldText);
        }
        if (target.getParentDirectory().isDirectory())
        {
            // existsAsFile and not exists, because in one case the test itself has put a folder at
            // that path.
            EXPECT_FALSE (SafeFileWrite::temporaryFor (target).existsAsFile());
        }
    }
}

TEST (SettingsWriter, AnUnreadableFileIsKeptBesideTheNewOne)
{
    TempFolder root;
    const auto appData = root / "appdata";
    const auto file = appData.getChildFile ("global_settings.xml");
    const auto bad = appData.getChildFile ("global_settings.xml.bad");
    appData.createDirectory();

    // Torn, or cut short however much of it was written.
    std::vector<CutShortXml::Form> unreadable = { { "torn",
                                                    "<SETTINGS midiClockOut=\"1\" <<< torn" } };
    for (const auto& form : CutShortXml::formsOf ("<SETTINGS midiClockOut=\"1\"/>\r\n"))
        unreadable.push_back (form);

    for (const auto& c : unreadable)
    {
        SCOPED_TRACE (c.name);
        // Both files are laid down anew each round: the older copy must give way to the newly
        // damaged text, which is looked for under the .bad name below.
        ASSERT_TRUE (bad.replaceWithText ("an older damaged copy"));
        ASSERT_TRUE (file.replaceWithText (c.text));

        ASSERT_TRUE (
            SettingsWriter::setAttribute (file, "SETTINGS", "momentaryTransport", true).wasOk());

        EXPECT_EQ (bad.loadFileAsString(), c.text);
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("SETTINGS"));
        // A count of one means the new file starts empty: midiClockOut is not rescued from the
        // damaged text.
        EXPECT_EQ (xml->getNumAttributes(), 1);
        EXPECT_EQ (xml->getStringAttribute ("momentaryTransport"), "1");
        EXPECT_TRUE (file.loadFileAsString().contains ("\r\n")); // the framework's text form
    }

    // A missing file is simply made; a foreign root stays.
    const auto theme = appData.getChildFile ("modern_theme.xml");
    ASSERT_TRUE (SettingsWriter::setAttribute (theme, "THEME", "showDustCover", false).wasOk());
    EXPECT_FALSE (appData.getChildFile ("modern_theme.xml.bad").exists());
    ASSERT_TRUE (theme.replaceWithText ("<OLDTHEME cBg=\"ff101010\"/>"));
    // The tag name passed in serves only a file that has to be made anew; a readable root with
    // another name is kept along with its attributes.
    ASSERT_TRUE (SettingsWriter::setAttribute (theme, "THEME", "showDustCover", false).wasOk());
    const auto kept = juce::parseXML (theme);
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->hasTagName ("OLDTHEME"));
    EXPECT_EQ (kept->getStringAttribute ("cBg"), "ff101010");
    EXPECT_EQ (kept->getStringAttribute ("showDustCover"), "0");
}

TEST (SettingsWriter, WriteIfMissingLeavesWhateverHasTheName)
{
    TempFolder root;
    const auto written = root / "new.xml";
    const auto usersFile = root / "users.xml";
    const auto usersFolder = root / "folder.xml";
    ASSERT_TRUE (usersFile.replaceWithText ("not even xml"));
    ASSERT_TRUE (usersFolder.createDirectory());

    const juce::XmlElement preset ("PRESET");

    // All three calls succeed, also the two that find something there and leave it: a taken name
    // is no error, even when a folder has it.
    for (const auto& file : { written, usersFile, usersFolder })
        EXPECT_TRUE (SettingsWriter::writeIfMissing (file, preset).wasOk()) << file.getFileName();

    EXPECT_EQ (parse (written.loadFileAsString())->getTagName(), "PRESET");
    EXPECT_EQ (usersFile.loadFileAsString(), "not even xml");
    EXPECT_TRUE (usersFolder.isDirectory());
}

using SettingsWriterReadBack = EngineFixture;

TEST_F (SettingsWriterReadBack, SettingsFileBooleansReadByTheirFirstCharacter)
{
    const auto file = folders.appData.getChildFile ("global_settings.xml");
    folders.appData.createDirectory();

    // Leading space is skipped and the first letter decides, so " yes" and "True" turn the
    // parameter on, while "no" and an empty value turn it off. The same engine reads every row and
    // the on-values come first, so "0" has to switch off a setting that was on.
    for (const auto& [text, on] :
         { std::pair{ " yes", true }, std::pair{ "True", true }, std::pair{ "1", true },
           std::pair{ "0", false }, std::pair{ "no", false }, std::pair{ "", false } })
    {
        SCOPED_TRACE (text);
        juce::XmlElement xml ("SETTINGS");
        xml.setAttribute ("midiClockOut", text);
        ASSERT_TRUE (SettingsWriter::write (file, xml).wasOk());
        engine->readGlobalSettings();
        EXPECT_EQ (engine->parameters.getRawParameterValue ("MIDI_CLOCK")->load() > 0.5f, on);
    }
}
