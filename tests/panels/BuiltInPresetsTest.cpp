/*
 * Tests the preset menu of the built-in panels, from the file format and the listing to choosing,
 * deleting and saving. The fixture holds what a panel would hold, a button, the current name and a
 * folder, and hands them over as a Target. A choice is made by calling a PresetMenuCallback with
 * an item's number, so no menu is opened. Outcomes are read from the files, the button and current
 * name, the elements collected in applied, and the notices on screen. Notices outlive the call
 * that raised them, so they have to be closed between cases, and TearDown closes what is left.
 */
#include "panels/BuiltInPresets.h"

#include "reels/SettingsWriter.h"
#include "support/AlertWindows.h"
#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
const juce::File dataFolder = juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("presets");

/** The menu's items as "id:text" with a trailing "*" when ticked; "-" for a separator. */
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator
                       ? juce::String ("-")
                       : juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : ""));
    }

    return items;
}

/** Closes every notice shown; returns their messages. */
juce::StringArray closeNotices()
{
    juce::StringArray messages;

    // Each alert is deleted before the next search, so two with the same title are both found and
    // the loop comes to an end.
    for (const auto* title :
         { BuiltInPresets::saveTitle, BuiltInPresets::loadTitle, BuiltInPresets::deleteTitle })
        while (auto* alert = findAlert (title))
        {
            messages.add (alert->getProperties()["bodyText"].toString());
            delete alert;
        }

    return messages;
}

void writeFile (const juce::File& file, const juce::String& text)
{
    // Parents are made as needed, so a name such as sub/Inner.xml also creates its folder.
    file.getParentDirectory().createDirectory();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE (file.replaceWithText (text));
}
} // namespace

class BuiltInPresetsTest : public ::testing::Test
{
protected:
    void TearDown() override { closeNotices(); }

    /** A choice as the menu would hand it over, the menu listing `folder`. */
    void choose (int id)
    {
        // Each applied element is recorded as its tag and its number of attributes, for example
        // PRESET 2.
        BuiltInPresets::PresetMenuCallback (
            target(), BuiltInPresets::listNames (folder), nullptr,
            [this] (const juce::XmlElement& e)
            { applied.add (e.getTagName() + " " + juce::String (e.getNumAttributes())); }) (id);
    }

    BuiltInPresets::Target target() { return { &button, &current, folder }; }

    // Must stay ahead of folder, which is initialised from it.
    TempFolder root;
    juce::File folder = root / "Presets/PolySynth";
    juce::TextButton button{ "Default" };
    std::unique_ptr<juce::TextButton> closing; // a panel's button that may go
    juce::String current{ "Default" };
    juce::StringArray applied;
};

TEST_F (BuiltInPresetsTest, WritesTheFrameworkTextFormatAndReadsItBack)
{
    juce::XmlElement element ("PRESET");
    element.setAttribute ("octave", -1);
    element.setAttribute ("wave", 3);
    // The float 0.3f widened to double is not 0.3, so the file has to carry enough digits for the
    // reading below to give the same float.
    element.setAttribute ("cutoff", (double) 0.3f);
    element.setAttribute ("level", 2.0);
    element.setAttribute ("zero", 0.0);
    element.setAttribute ("tiny", 1.0e-7);
    element.setAttribute ("huge", 1.0e6);
    element.setAttribute ("sample", "Kits/Rock & \"Roll\".wav");
    element.setAttribute ("steps", "x...x...x...x...");

    const auto file = folder.getChildFile ("Format.xml");
    ASSERT_TRUE (SettingsWriter::write (file, element).wasOk());

    juce::MemoryBlock written, expected;
    ASSERT_TRUE (file.loadFileAsData (written));
    ASSERT_TRUE (dataFolder.getChildFile ("format.xml").loadFileAsData (expected));
    // The whole text is compared, so spacing and number format count too.
    EXPECT_EQ (written.toString(), expected.toString());

    const auto back = juce::parseXML (file);
    ASSERT_NE (back, nullptr);
    // Passing false makes the order of the attributes count as well.
    EXPECT_TRUE (back->isEquivalentTo (&element, false));
    EXPECT_FLOAT_EQ ((float) back->getDoubleAttribute ("cutoff"), 0.3f);
}

TEST_F (BuiltInPresetsTest, MenuListsTheFolderAsTheTableSays)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;
        const char* current;
        std::vector<const char*> items;
    };

    // Numbers 1, 2 and 10 are fixed, and files count up from 100 in sorted order. Delete is
    // offered only when the current name is not Default, and the tick goes to files alone.
    const Case cases[] = {
        { "empty folder", {}, "Default", { "1:Save Preset...", "-", "10:Default" } },
        { "empty folder, named current",
          {},
          "Lead",
          { "1:Save Preset...", "2:Delete Current Preset", "-", "10:Default" } },
        { "names sort ignoring case, the current ticked",
          { "pad.xml", "Lead.xml", "bass.xml" },
          "Lead",
          { "1:Save Preset...", "2:Delete Current Preset", "-", "10:Default", "100:bass",
            "101:Lead*", "102:pad" } },
        { "a dotted name keeps its dot",
          { "Warm.Pad.xml" },
          "Default",
          { "1:Save Preset...", "-", "10:Default", "100:Warm.Pad" } },
        { "a file named Default is an item, ticked; Default never is",
          { "Default.xml" },
          "Default",
          { "1:Save Preset...", "-", "10:Default", "100:Default*" } },
        { "subfolders and other files are not listed",
          { "sub/Inner.xml", "notes.txt", "Keep.xml", "Folder.xml/x.xml" },
          "Default",
          { "1:Save Preset...", "-", "10:Default", "100:Keep" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A folder for each case, so that no file of an earlier one is listed.
        TempFolder caseRoot;
        const auto caseFolder = caseRoot.get();

        // writeFile makes Folder.xml a folder here, to show that the ending alone does not make an
        // item.
        for (const auto* name : c.files)
            writeFile (caseFolder.getChildFile (name), "<PRESET/>");

        juce::StringArray expected;

        for (const auto* item : c.items)
            expected.add (item);

        EXPECT_EQ (
            itemsOf (BuiltInPresets::buildMenu (BuiltInPresets::listNames (caseFolder), c.current))
                .joinIntoString ("|"),
            expected.joinIntoString ("|"));
    }
}

TEST_F (BuiltInPresetsTest, ChoicesApplyOnlyWhatCouldBeRead)
{
    writeFile (folder.getChildFile ("Bright.xml"), "<PRESET a=\"1\" b=\"2\"/>");
    writeFile (folder.getChildFile ("Foreign.xml"), "<SOMETHING a=\"1\"/>");
    writeFile (folder.getChildFile ("Broken.xml"), "not a preset at all");

    struct Case
    {
        const char* name;
        int id;
        // Deleted after the menu is built and before the choice, or nullptr.
        const char* removeFirst;
        const char* applied;
        const char* current;
        bool notice;
        juce::String brightHolds = {}; // Bright.xml's text for the case, when given
    };

    // Names sort: Bright 100, Broken 101, Foreign 102.
    std::vector<Case> cases = {
        { "dismissed", 0, nullptr, "", "Lead", false },
        { "an unknown id below 100", 7, nullptr, "", "Lead", false },
        { "Default applies an empty element", 10, nullptr, "PRESET 0", "Default", false },
        { "a file applies its element", 100, nullptr, "PRESET 2", "Bright", false },
        { "another root tag applies", 102, nullptr, "SOMETHING 1", "Foreign", false },
        { "a broken file changes nothing", 101, nullptr, "", "Lead", true },
        { "a vanished file changes nothing", 100, "Bright.xml", "", "Lead", true },
        { "past the list", 120, nullptr, "", "Lead", false },
    };

    // A file cut short is no preset, however much of its first tag it holds.
    for (const auto& form :
         CutShortXml::formsOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                               "<PRESET a=\"1\" b=\"2\"/>\r\n"))
        cases.push_back ({ form.name, 100, nullptr, "", "Lead", true, form.text });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written anew each time, since the case before may have left a damaged text in it.
        writeFile (folder.getChildFile ("Bright.xml"),
                   c.brightHolds.isNotEmpty() ? c.brightHolds : "<PRESET a=\"1\" b=\"2\"/>");
        current = "Lead";
        button.setButtonText ("Lead");
        applied.clear();
        // Numbers refer to this listing: 100 is Bright even after Bright.xml is gone, so the
        // choice fails with a notice and does not slide on to Broken.
        const auto names = BuiltInPresets::listNames (folder);

        // The copy goes outside the preset folder and is moved back at the end of the case, so
        // that later cases find the file again.
        if (c.removeFirst != nullptr)
            folder.getChildFile (c.removeFirst).copyFileTo (root / "moved.xml");

        // Built before the file is removed, like a menu that is still open while the folder
        // changes.
        BuiltInPresets::PresetMenuCallback callback (
            target(), names, nullptr,
            [this] (const juce::XmlElement& e)
            { applied.add (e.getTagName() + " " + juce::String (e.getNumAttributes())); });

        if (c.removeFirst != nullptr)
            folder.getChildFile (c.removeFirst).deleteFile();

        callback (c.id);

        EXPECT_EQ (applied.joinIntoString (","), c.applied);
        EXPECT_EQ (current, c.current);
        // Button and current name have to move together or not at all.
        EXPECT_EQ (button.getButtonText(), c.current);
        const auto notices = closeNotices();
        EXPECT_EQ (notices.size(), c.notice ? 1 : 0);

        if (c.notice)
        {
            EXPECT_TRUE (notices[0].contains (folder.getFullPathName())) << notices[0];
        }

        if (c.removeFirst != nullptr)
            (root / "moved.xml").moveFileTo (folder.getChildFile (c.removeFirst));
    }
}

TEST_F (BuiltInPresetsTest, DeleteRemovesOnlyAPlainNamesFileInTheFolder)
{
    writeFile (folder.getChildFile ("Lead.xml"), "<PRESET/>");
    writeFile (root / "Presets/Outside.xml", "<PRESET/>");
    writeFile (folder.getChildFile (".xml"), "<PRESET/>");

    struct Case
    {
        const char* name;
        const char* current;
        juce::File survivor;
    };

    // The name ../Outside would lead to Presets/Outside.xml beside the folder if it were simply
    // joined to it. An empty survivor marks the one case whose file may go.
    const Case cases[] = {
        { "a path out of the folder", "../Outside", root / "Presets/Outside.xml" },
        { "a leading dot", ".", folder.getChildFile (".xml") },
        { "a plain name", "Lead", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        current = c.current;
        choose (BuiltInPresets::deleteId);

        // The question is answered where it is asked, but not demanded: what counts is that the
        // survivors outlast even a yes.
        if (findAlert (BuiltInPresets::deleteTitle) != nullptr)
            answerAlert (BuiltInPresets::deleteTitle, "Delete");

        // The name is given up in every case, also when no file was deleted.
        EXPECT_EQ (current, "Default");
        EXPECT_EQ (button.getButtonText(), "Default");

        if (c.survivor != juce::File())
        {
            EXPECT_TRUE (c.survivor.existsAsFile());
        }
    }

    EXPECT_FALSE (folder.getChildFile ("Lead.xml").exists());
}

TEST_F (BuiltInPresetsTest, DeleteAsksFirstAndOnlyTheDeleteButtonDeletes)
{
    const auto lead = folder.getChildFile ("Lead.xml");

    struct Case
    {
        const char* name;
        std::function<void()> answer;
        bool deleted;
    };

    // Escape and Return both count as a no, even though Return often confirms a dialog; only the
    // last case may delete.
    const Case cases[] = {
        { "Cancel", [] { answerAlert (BuiltInPresets::deleteTitle, "Cancel"); }, false },
        { "Escape", [] { pressOnAlert (BuiltInPresets::deleteTitle, juce::KeyPress::escapeKey); },
          false },
        { "Return", [] { pressOnAlert (BuiltInPresets::deleteTitle, juce::KeyPress::returnKey); },
          false },
        { "the panel closed meanwhile",
          [this]
          {
              // The question outlives the panel's button; a yes given after that must leave both
              // the file and the name alone.
              closing.reset();
              answerAlert (BuiltInPresets::deleteTitle, "Delete");
          },
          false },
        { "Delete", [] { answerAlert (BuiltInPresets::deleteTitle, "Delete"); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeFile (lead, "<PRESET a=\"1\"/>");
        closing = std::make_unique<juce::TextButton> ("Lead");
        current = "Lead";
        BuiltInPresets::Target t{ closing.get(), &current, folder };
        // No function for applying is passed, as deleting works without one.
        BuiltInPresets::PresetMenuCallback (t, BuiltInPresets::listNames (folder), nullptr,
                                            nullptr) (BuiltInPresets::deleteId);

        // Nothing goes before the answer.
        auto* question = findAlert (BuiltInPresets::deleteTitle);
        ASSERT_NE (question, nullptr);
        EXPECT_TRUE (
            question->getProperties()["bodyText"].toString().contains (lead.getFullPathName()));
        EXPECT_TRUE (lead.existsAsFile());
        EXPECT_EQ (current, "Lead");

        c.answer();

        EXPECT_EQ (findAlert (BuiltInPresets::deleteTitle), nullptr);
        EXPECT_EQ (lead.existsAsFile(), ! c.deleted);
        EXPECT_EQ (current, c.deleted ? "Default" : "Lead");

        // Null in the case that closes the panel.
        if (closing != nullptr)
        {
            EXPECT_EQ (closing->getButtonText(), current);
        }
    }

    // A name without a file loses nothing: no question, the name goes at once.
    lead.deleteFile();
    current = "Lead";
    choose (BuiltInPresets::deleteId);
    EXPECT_EQ (findAlert (BuiltInPresets::deleteTitle), nullptr);
    EXPECT_EQ (current, "Default");
}

TEST_F (BuiltInPresetsTest, GoneButtonIgnoresEveryChoice)
{
    // The Target is made while the button lives and used after its end, so it has to notice the
    // deletion instead of following a stale pointer.
    auto gone = std::make_unique<juce::TextButton>();
    BuiltInPresets::Target t{ gone.get(), &current, folder };
    gone.reset();
    current = "Lead";

    // Save, delete, Default and the first file: one of each kind of choice.
    for (const auto id : { 1, 2, 10, 100 })
        BuiltInPresets::PresetMenuCallback (
            t, { "Lead" }, nullptr, [this] (const juce::XmlElement&) { applied.add ("x"); }) (id);

    EXPECT_EQ (current, "Lead");
    EXPECT_TRUE (applied.isEmpty());
    EXPECT_EQ (findAlert (BuiltInPresets::saveTitle), nullptr);
}

TEST_F (BuiltInPresetsTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    struct Case
    {
        const char* name;
        juce::String typed;
        bool refused;
    };

    // The limit counts UTF-8 bytes and not letters: 100 letters of two bytes make 200 and pass,
    // 101 make 202 and are refused. Default is a permitted name, and a file called that is listed
    // as an ordinary item.
    const Case cases[] = {
        { "plain", "Warm Pad", false },
        { "dotted inside", "Warm.Pad", false },
        { "Default", "Default", false },
        { "slash", "a/b", true },
        { "backslash", "a\\b", true },
        { "control character", juce::String ("a") + juce::String::charToString (7) + "b", true },
        { "tab", "a\tb", true },
        { "dot", ".", true },
        { "dot dot", "..", true },
        { "leading dot", ".hidden", true },
        { "200 bytes", juce::String::repeatedString ("a", 200), false },
        { "201 bytes", juce::String::repeatedString ("a", 201), true },
        { "200 bytes of two-byte letters",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100), false },
        { "202 bytes of two-byte letters",
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 101), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BuiltInPresets::nameRefusal (c.typed).isNotEmpty(), c.refused);
    }
}

TEST_F (BuiltInPresetsTest, SaveDialogProposesTrimsAndRefuses)
{
    // The name Default is not proposed back; a preset already named is, so that it can be saved
    // again.
    EXPECT_EQ (BuiltInPresets::proposedName ("Default"), "My Preset");
    EXPECT_EQ (BuiltInPresets::proposedName ("Lead"), "Lead");

    struct Case
    {
        const char* name;
        juce::String typed;
        int result;
        const char* file;    // written, or nullptr
        const char* current; // afterwards
        bool notice;
    };

    // Result 1 saves and 0 cancels, so the name Cancelled is typed but not written. Blanks are
    // trimmed to nothing and end without a notice, while a refused name gives one.
    const Case cases[] = {
        { "trimmed", "  Warm Pad \t", 1, "Warm Pad.xml", "Warm Pad", false },
        { "blanks only save nothing", "   ", 1, nullptr, "Default", false },
        { "cancelled", "Cancelled", 0, nullptr, "Default", false },
        { "a path is refused", "../Escape", 1, nullptr, "Default", true },
        { "a hidden name is refused", ".secret", 1, nullptr, "Default", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset so that the dialog proposes My Preset in each case, whatever the last one saved.
        current = "Default";
        auto* dialog = BuiltInPresets::showSaveDialog (
            target(), [] { return std::make_unique<juce::XmlElement> ("PRESET"); });
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
        dialog->getTextEditor ("name")->setText (c.typed);
        dialog->exitModalState (c.result);
        // Leaving the modal state only queues the result; the name is checked and saved while
        // these messages run. The dialog pointer is not used after this.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (findAlert (BuiltInPresets::saveTitle) != nullptr, c.notice);
        closeNotices();
        EXPECT_EQ (current, c.current);

        if (c.file != nullptr)
        {
            EXPECT_TRUE (folder.getChildFile (c.file).existsAsFile());
        }

        // The name ../Escape would have come out one level above the folder, in Presets.
        EXPECT_FALSE ((root / "Presets/Escape.xml").exists());
        EXPECT_FALSE (folder.getChildFile (".secret.xml").exists());
    }
}

TEST_F (BuiltInPresetsTest, FailedWriteKeepsTheNameAndSaysWhy)
{
    // The category folder is a file: nothing can be written inside it.
    writeFile (folder, "not a folder");
    current = "Lead";
    button.setButtonText ("Lead");

    // A failed write is told twice, by the result and by a notice, and the name and the button
    // stay as they were.
    EXPECT_FALSE (BuiltInPresets::save (target(), "Bass", juce::XmlElement ("PRESET")));
    EXPECT_EQ (current, "Lead");
    EXPECT_EQ (button.getButtonText(), "Lead");

    const auto notices = closeNotices();
    // This has to be an ASSERT, because the next line reads the first notice.
    ASSERT_EQ (notices.size(), 1);
    EXPECT_TRUE (notices[0].contains ("Bass.xml")) << notices[0];
}
