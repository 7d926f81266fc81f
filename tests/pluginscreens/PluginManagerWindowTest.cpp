/*
 * Drives a real plug-in manager window over a catalogue kept in a temporary folder, and checks
 * what the window shows as well as what reaches the settings and known-list files. Tests put
 * plug-ins and folders into the catalogue before opening a window on it. Button clicks and text
 * changes arrive as posted messages, so the helpers run the message loop before a result is read.
 * Progress and notices go to a recording object, while questions such as the one about removing
 * plug-ins are real alert windows that a test finds and answers.
 */
#include "pluginscreens/PluginManagerWindow.h"
#include "look/CustomLookAndFeel.h"
#include "look/ModernLookAndFeel.h"
#include "plugins/BlockedPluginsFile.h"
#include "plugins/PluginCatalogue.h"
#include "support/AlertWindows.h"
#include "support/OurPlugins.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop for a fixed time, so that messages already posted are delivered before the
// caller looks at their effect.
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the message loop until `done`; the bound only keeps a broken run from hanging. */
bool pumpUntil (const std::function<bool()>& done)
{
    // 1200 turns of 50 ms make the bound about 60 seconds. The condition is asked before each
    // turn, so one that already holds costs no wait.
    for (int i = 0; i < 1200 && ! done(); ++i)
        pump (50);
    // Asked once more, so a condition met during the last turn still counts and a timeout comes
    // back as false.
    return done();
}

// Takes the place of the scan's dialogs and writes each call down as one line of text, in call
// order, so a test can compare the whole sequence at once.
struct RecordingPrompts : ScanPrompts
{
    // Keeps the title alone. The callback is dropped, so nothing can be triggered through this
    // object.
    void openProgress (const juce::String& title, const juce::String&,
                       std::function<void()>) override
    {
        events.add ("open " + title);
    }
    // Left out of the events, so a comparison does not depend on how often the progress text
    // changes.
    void setProgressText (const juce::String&) override {}
    void closeProgress() override { events.add ("close"); }
    void showNotice (Icon icon, const juce::String& title, const juce::String& text) override
    {
        // An icon other than info is written down as a warning.
        events.add (juce::String (icon == Icon::info ? "info " : "warning ") + title + ": " + text);
    }

    juce::StringArray events;
};

juce::PluginDescription describe (const juce::String& name, const juce::String& maker = "Maker")
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = "VST3";
    // Path and id both come from the name, because KnownPluginList tells types apart by these two.
    // Describing the same name twice would replace one entry instead of adding a second.
    d.fileOrIdentifier = "/known/" + name + ".vst3";
    d.uniqueId = name.hashCode();
    return d;
}

// Gives each test its own folder, catalogue and prompts, and one window at a time. The window may
// delete itself during a test, so it is held by a pointer that notices this.
class PluginManagerWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Null when the test has already closed the window, and deleting null does nothing.
        delete window.getComponent();
        // A test that stopped early can leave alerts on the desktop, where the next test would
        // find them by title. The search starts afresh after each deletion, since a deleted alert
        // leaves the desktop and shifts the indices.
        while (auto* alert = findAnyAlert())
            delete alert;
        // Lets messages that are still queued run while the catalogue and the prompts exist.
        pump (20);
    }

    // Takes the first alert whatever its title; null is what ends the loop in TearDown.
    static SafeAlertWindow* findAnyAlert()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<SafeAlertWindow*> (desktop.getComponent (i)))
                return alert;
        return nullptr;
    }

    PluginManagerWindow& open (PluginManagerWindow::ApplyAction action = {})
    {
        // Overwrites the pointer without deleting what it held, so an earlier window must be gone
        // before this is called again.
        window = new PluginManagerWindow (catalogue, std::move (action));
        return *window;
    }

    /** A manager whose apply action is the real one, telling `prompts`. */
    PluginManagerWindow& openApplying (PluginManagerApplyCallback::Notice notice,
                                       SafePluginScanner::Options options = {})
    {
        // The options are a copy, so a test can pass the same ones to a second window.
        options.prompts = prompts;
        return open (PluginManagerApplyCallback (catalogue, notice, std::move (options)));
    }

    // Gives a place in getEntries(), not a row on screen. Callers use the result as a subscript
    // unchecked, so the name must be listed: -1 cast to size_t would read far outside the vector.
    int indexOf (const juce::String& name) const
    {
        const auto& entries = window->getEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return (int) i;
        return -1;
    }

    // Joins the entries in their stored order and ignores the search filter, so it shows sorting
    // but not hiding.
    juce::String entryNames() const
    {
        juce::StringArray names;
        for (const auto& e : window->getEntries())
            names.add (e.name);
        return names.joinIntoString (",");
    }

    // Finds the button by its present caption, which for a folder button changes with the folder.
    // triggerClick() posts the click, so nothing happens until the loop runs. A failed ASSERT
    // leaves this helper, not the test that called it.
    void click (const juce::String& caption)
    {
        auto* button = window->getButton (caption);
        ASSERT_NE (button, nullptr) << caption;
        button->triggerClick();
        pump (20);
    }

    /** Clicks "Scan Folders" (or another button that searches) and waits for the result. */
    void search (const juce::String& caption = "Scan Folders")
    {
        click (caption);
        // The search counts as over once its alert has left the desktop. One that already ended
        // inside click() passes at once.
        ASSERT_TRUE (pumpUntil ([] { return findAlert ("Searching...") == nullptr; }));
        pump (20);
    }

    juce::File settingsFile() const
    {
        return (temp / "appdata").getChildFile (PluginCatalogue::settingsFileName);
    }

    TempFolder temp;
    // Built from `temp`, so it must be declared after it. The same order destroys the catalogue
    // before its folder goes.
    PluginCatalogue catalogue{ temp / "appdata" };
    // Shared with the apply action's options, so the events can still be read after the window and
    // its action are gone.
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    // Turns null when the window is deleted, which is how the tests see that it has closed.
    juce::Component::SafePointer<PluginManagerWindow> window;
};

// Checks the layout function by itself at two sizes, then that a real window opens at the first
// size and places its controls by it.
TEST_F (PluginManagerWindowTest, LaysOutItsControlsByTheTable)
{
    struct Case
    {
        const char* name;
        int width, height;
        std::map<juce::String, juce::Rectangle<int>> bounds;
    };

    // The bottom row runs from 45 to 755, so it is 710 wide and centred in 800. In a width of 300
    // it would start at (300 - 710) / 2 = -205: the first folder button ends at -55 and is lost,
    // the second spans -45 to 105 and keeps 105 pixels, and "Scan Folders" starts at 235 and keeps
    // 65. Heights follow the same way: the list gets 650 - 175 = 475, or 200 - 175 = 25.
    const Case cases[] = {
        { "default size",
          800,
          650,
          { { "search", { 10, 10, 300, 30 } },
            { "Unscanned Only", { 320, 10, 125, 30 } },
            { "Select All", { 615, 10, 80, 30 } },
            { "Deselect All", { 700, 10, 90, 30 } },
            { "list", { 10, 50, 780, 475 } },
            { "Use Custom VST Folders Only", { 225, 530, 210, 25 } },
            { "Clear Folders", { 455, 530, 120, 25 } },
            { "+ VST Folder 1", { 45, 565, 150, 40 } },
            { "+ VST Folder 2", { 205, 565, 150, 40 } },
            { "Rescan Failed", { 365, 565, 110, 40 } },
            { "Scan Folders", { 485, 565, 140, 40 } },
            { "Apply Changes", { 635, 565, 120, 40 } },
            { "note", { 10, 615, 780, 20 } } } },
        { "narrow: cut at the edges",
          300,
          200,
          { { "search", { 10, 10, 280, 30 } },
            { "list", { 10, 50, 280, 25 } },
            { "+ VST Folder 1", { 0, 0, 0, 0 } },
            { "+ VST Folder 2", { 0, 115, 105, 40 } },
            { "Scan Folders", { 235, 115, 65, 40 } },
            { "Apply Changes", { 0, 0, 0, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto l = PluginManagerWindow::layoutFor (c.width, c.height);
        // Keyed by caption, so a case can list just the pieces it cares about. A name missing here
        // would make at() throw.
        const std::map<juce::String, juce::Rectangle<int>> got{
            { "search", l.search },
            { "Unscanned Only", l.unscannedOnly },
            { "Select All", l.selectAll },
            { "Deselect All", l.deselectAll },
            { "list", l.list },
            { "Use Custom VST Folders Only", l.customOnly },
            { "Clear Folders", l.clearFolders },
            { "+ VST Folder 1", l.folder1 },
            { "+ VST Folder 2", l.folder2 },
            { "Rescan Failed", l.rescanFailed },
            { "Scan Folders", l.scanFolders },
            { "Apply Changes", l.apply },
            { "note", l.note },
        };
        for (const auto& [name, expected] : c.bounds)
        {
            SCOPED_TRACE (name);
            // An empty rectangle in the table means the control is cut away altogether. Its
            // position then has no meaning, so only emptiness is compared.
            if (expected.isEmpty())
                EXPECT_TRUE (got.at (name).isEmpty()) << got.at (name).toString();
            else
                EXPECT_EQ (got.at (name), expected);
        }
    }

    auto& w = open();
    ASSERT_NE (w.getContentComponent(), nullptr);
    EXPECT_EQ (w.getContentComponent()->getWidth(), 800);
    EXPECT_EQ (w.getContentComponent()->getHeight(), 650);
    EXPECT_EQ (w.getButton ("Apply Changes")->getBounds(),
               juce::Rectangle<int> (635, 565, 120, 40));
    EXPECT_EQ (w.getListViewport().getBounds(), juce::Rectangle<int> (10, 50, 780, 475));
    EXPECT_EQ (w.getNoteLabel().getText(), PluginManagerWindow::noteText);
    EXPECT_EQ (w.getName(), "Plugin Manager");
}

TEST_F (PluginManagerWindowTest, OpensInListOrderAndSortsOnTheFirstKeystroke)
{
    for (const auto* name : { "zeta", "Alpha", "beta", "Gamma" })
        catalogue.knownPluginList.addType (describe (name));

    // The expected order is read back from the list rather than written out, so the test does not
    // rely on how KnownPluginList stores its types.
    juce::StringArray listOrder;
    for (const auto& d : catalogue.knownPluginList.getTypes())
        listOrder.add (d.name);

    auto& w = open();
    EXPECT_EQ (entryNames(), listOrder.joinIntoString (","));
    ASSERT_EQ (w.getNumRows(), 4);
    EXPECT_EQ (w.getRow (0)->getEntry()->name, listOrder[0]);

    // The field tells its change by a posted message, as when typed.
    w.getSearchField().setText ("a");
    pump (20);
    // All four names contain an "a", so nothing is hidden and the change is in the order alone:
    // capitals sort before small letters, which puts Gamma ahead of beta.
    EXPECT_EQ (entryNames(), "Alpha,Gamma,beta,zeta");
    EXPECT_EQ (w.getVisibleEntryIndices().size(), 4u);

    w.getSearchField().setText ("amm");
    pump (20);
    ASSERT_EQ (w.getVisibleEntryIndices().size(), 1u);
    ASSERT_EQ (w.getNumRows(), 1);
    // Gamma is entry 1 of the sorted list but sits in row 0, so a row has to find its entry
    // through the visible indices.
    EXPECT_EQ (w.getRow (0)->getEntry()->name, "Gamma");
}

TEST_F (PluginManagerWindowTest, MakesRowsOnlyForTheEntriesInView)
{
    for (int i = 0; i < 2000; ++i)
        catalogue.knownPluginList.addType (describe ("Plug " + juce::String (i)));

    auto& w = open();
    // 475 pixels of list show 17 rows of 28, the last one in part.
    EXPECT_EQ (w.getNumRows(), 17);
    EXPECT_EQ (w.getVisibleEntryIndices().size(), 2000u);

    // An exact multiple of the row height puts entry 1000 at the top edge, so the count of rows
    // stays at 17.
    w.getListViewport().setViewPosition (0, 28 * 1000);
    EXPECT_EQ (w.getNumRows(), 17);
    // Row 0 is the first row that exists, not the first entry, so after scrolling it stands for
    // visible entry 1000.
    EXPECT_EQ (w.getRow (0)->getEntryIndex(), w.getVisibleEntryIndices()[1000]);
    // The position is measured in the scrolled content, hence 28000 and not 0.
    EXPECT_EQ (w.getRow (0)->getY(), 28 * 1000);

    // A click on a row in view ticks its entry.
    const auto index = w.getRow (0)->getEntryIndex();
    w.getRow (0)->mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {}, {}, {}, w.getRow (0),
        w.getRow (0), juce::Time(), {}, juce::Time(), 1, false));
    // A known entry starts out ticked, so a single click leaves it unticked.
    EXPECT_FALSE (w.getEntries()[(size_t) index].isSelected);
}

TEST_F (PluginManagerWindowTest, FolderButtonsShowTheirFolderAndRightClickClearsOne)
{
    EXPECT_EQ (PluginManagerWindow::folderButtonText ("/p/VST3", 1), "VST3");
    // The backslash path gives the same caption on every platform, so the name is not taken by the
    // system's own separator alone.
    EXPECT_EQ (PluginManagerWindow::folderButtonText ("D:\\Plugins\\VST3", 1), "VST3");
    EXPECT_EQ (PluginManagerWindow::folderButtonText ({}, 2), "+ VST Folder 2");
    EXPECT_EQ (PluginManagerWindow::folderButtonTooltip ("/p/VST3"),
               "/p/VST3\nRight-click to clear.");
    EXPECT_EQ (PluginManagerWindow::folderButtonTooltip ({}), "Click to set custom VST folder");

    const auto one = temp / "one", two = temp / "two";
    one.createDirectory();
    two.createDirectory();
    catalogue.setCustomFolder (1, one.getFullPathName());
    catalogue.useCustomFoldersOnly = true;
    (temp / "appdata").createDirectory();
    // The file starts with the switch on and no folders, so the checks at the end can tell what
    // the clicks wrote from what they left alone.
    ASSERT_TRUE (settingsFile().replaceWithText ("<SETTINGS useCustomFoldersOnly=\"1\"/>"));

    auto& w = open();
    EXPECT_EQ (w.getButton ("one")->getTooltip(),
               one.getFullPathName() + "\nRight-click to clear.");
    EXPECT_TRUE (w.getButton ("Use Custom VST Folders Only")->getToggleState());

    // A folder that does not exist is refused, and the button keeps its placeholder caption.
    w.folderChosen (2, temp / "missing");
    EXPECT_NE (w.getButton ("+ VST Folder 2"), nullptr);
    w.folderChosen (2, two);
    ASSERT_NE (w.getButton ("two"), nullptr);
    EXPECT_EQ (catalogue.getCustomFolder (2), two.getFullPathName());

    // Passing the modifiers directly stands for a right click, so no folder chooser is needed.
    w.folderButtonClicked (2, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (w.getButton ("+ VST Folder 2"), nullptr);
    EXPECT_EQ (w.getButton ("+ VST Folder 2")->getTooltip(), "Click to set custom VST folder");
    EXPECT_EQ (catalogue.getCustomFolder (1), one.getFullPathName());
    EXPECT_TRUE (catalogue.getCustomFolder (2).isEmpty());
    // Clearing one folder leaves the switch on, while "Clear Folders" in the next test turns it
    // off.
    EXPECT_TRUE (catalogue.useCustomFoldersOnly.load());

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("customFolder1"), one.getFullPathName());
    // getStringAttribute() also gives "" for an attribute that is absent, so either form of a
    // cleared folder passes.
    EXPECT_EQ (xml->getStringAttribute ("customFolder2"), "");
    EXPECT_EQ (xml->getStringAttribute ("useCustomFoldersOnly"), "1");
}

TEST_F (PluginManagerWindowTest, ClearFoldersWritesTheSwitchOffAndKeepsTheOtherSettings)
{
    struct Case
    {
        const char* name;
        const char* before; // nullptr: no file
        // Whether the old file is expected beside the new one, under its name with ".bad" added.
        bool keptAsBad;
    };

    const Case cases[] = {
        { "no file", nullptr, false },
        { "other settings", "<SETTINGS midiClockOut=\"1\" useCustomFoldersOnly=\"1\"/>", false },
        { "damaged", "not xml", true },
    };

    // Each turn empties the folder first; otherwise the settings or the ".bad" copy of one case
    // would be seen by the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        (temp / "appdata").deleteRecursively();
        (temp / "appdata").createDirectory();
        if (c.before != nullptr)
        {
            ASSERT_TRUE (settingsFile().replaceWithText (c.before));
        }

        catalogue.setCustomFolder (1, "/p/VST3");
        auto& w = open();
        click ("Clear Folders");

        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("useCustomFoldersOnly"), "0");
        EXPECT_EQ (xml->getStringAttribute ("customFolder1"), "");
        // The foreign setting can survive only from a file that could be parsed: it is expected
        // for "other settings", but not for "no file" or "damaged".
        EXPECT_EQ (xml->hasAttribute ("midiClockOut"), c.before != nullptr && ! c.keptAsBad);
        EXPECT_EQ (
            settingsFile().getSiblingFile (settingsFile().getFileName() + ".bad").existsAsFile(),
            c.keptAsBad);
        EXPECT_NE (w.getButton ("+ VST Folder 1"), nullptr);
        EXPECT_NE (w.getButton ("+ VST Folder 2"), nullptr);
        EXPECT_FALSE (w.getButton ("Use Custom VST Folders Only")->getToggleState());
        // "Clear Folders" leaves the window open, and the next open() would lose the pointer to
        // it, so it is deleted here.
        delete window.getComponent();
    }
}

// An empty catalogue has nothing to scan or remove, so no question comes up, yet the action is
// still called once, with two empty lists.
TEST_F (PluginManagerWindowTest, ApplyingNothingCallsTheActionAndCloses)
{
    juce::StringArray calls;
    open ([&] (const juce::StringArray& s, const juce::StringArray& r)
          { calls.add (juce::String (s.size()) + "/" + juce::String (r.size())); });
    click ("Apply Changes");
    pump (50);
    EXPECT_EQ (calls, juce::StringArray ("0/0"));
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (PluginManagerWindowTest, EscapeClosesWithoutApplying)
{
    int calls = 0;
    auto& w = open ([&] (const juce::StringArray&, const juce::StringArray&) { ++calls; });
    // The search field hands Escape on to the window.
    EXPECT_FALSE (w.getSearchField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Calling keyPressed() directly skips the usual passing of an unused key to the parent, so the
    // test hands the key to the window itself.
    w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump (50);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (calls, 0);
}

TEST_F (PluginManagerWindowTest, RemovingAsksWithTheCountAndCancelKeepsTheTicks)
{
    for (const auto* name : { "Keep", "DropA", "DropB" })
        catalogue.knownPluginList.addType (describe (name));

    auto& w = openApplying (PluginManagerApplyCallback::Notice::show);
    // Known entries start ticked, so each of these clicks unticks one and thereby marks it for
    // removal.
    w.rowClicked (indexOf ("DropA"), {});
    w.rowClicked (indexOf ("DropB"), {});

    click ("Apply Changes");
    auto* question = findAlert ("Remove Plugins");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "You are about to remove 2 plugins from Tamberlo.\nAre you sure you want to do "
               "this?");
    EXPECT_NE (findButton (*question, "Remove"), nullptr);

    answerAlert ("Remove Plugins", "Cancel");
    ASSERT_NE (window.getComponent(), nullptr);
    // Cancel leaves the marks as they were, so the next "Apply Changes" asks again without any new
    // clicks.
    EXPECT_FALSE (w.getEntries()[(size_t) indexOf ("DropA")].isSelected);
    EXPECT_EQ (catalogue.knownPluginList.getNumTypes(), 3);

    click ("Apply Changes");
    // Return answers the question like its "Remove" button.
    pressOnAlert ("Remove Plugins", juce::KeyPress::returnKey);
    pump (50);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (catalogue.knownPluginList.getNumTypes(), 1);
    EXPECT_EQ (
        prompts->events,
        juce::StringArray ("info Plugins Updated: Your plugin list was updated successfully."));

    // A second catalogue on the same folder sees only what was written to disk, which proves that
    // the removal was saved and not just made in memory.
    PluginCatalogue reread (temp / "appdata");
    reread.readKnownPluginList();
    EXPECT_EQ (reread.knownPluginList.getNumTypes(), 1);
}

// Runs the apply action without a window, once for each kind of notice: a failed save is told
// under both, a successful one under `show` alone.
TEST_F (PluginManagerWindowTest, AListThatCannotBeSavedIsToldInsteadOfUpdated)
{
    for (const auto notice :
         { PluginManagerApplyCallback::Notice::show, PluginManagerApplyCallback::Notice::none })
    {
        prompts->events.clear();
        const auto list = (temp / "appdata").getChildFile (PluginCatalogue::knownListFileName);
        list.deleteRecursively();
        // A folder with something in it stands where the list file belongs, so the list cannot be
        // written there until the folder is deleted.
        ASSERT_TRUE (list.getChildFile ("in the way").create().wasOk());

        PluginManagerApplyCallback apply (catalogue, notice,
                                          [this]
                                          {
                                              SafePluginScanner::Options o;
                                              o.prompts = prompts;
                                              return o;
                                          }());
        // Nothing to scan and nothing to remove still leads to a save, which is what fails here.
        apply ({}, {});
        ASSERT_EQ (prompts->events.size(), 1);
        EXPECT_TRUE (prompts->events[0].startsWith ("warning Plugin List Not Saved: "));
        EXPECT_TRUE (prompts->events[0].contains (list.getFullPathName()));
        list.deleteRecursively();

        apply ({}, {});
        // With the folder gone the same action saves. `show` adds its success notice and makes two
        // events, `none` stays at the one warning.
        EXPECT_EQ (prompts->events.size(),
                   notice == PluginManagerApplyCallback::Notice::show ? 2 : 1);
    }
}

TEST_F (PluginManagerWindowTest, ScreenshotsOfKnownAndFoundEntries)
{
    for (const auto flat : { false, true })
    {
        SCOPED_TRACE (flat ? "flat" : "vintage");
        CustomLookAndFeel vintage;
        ModernLookAndFeel modern;
        modern.setDarkMode (false);
        // The default look is global and is not owned by the setter, so it has to be reset before
        // these two local objects go out of scope.
        juce::LookAndFeel::setDefaultLookAndFeel (flat ? static_cast<juce::LookAndFeel*> (&modern)
                                                       : &vintage);

        catalogue.knownPluginList.clear();
        for (const auto& [name, maker] : { std::pair{ "Chorus", "Blue Cat" },
                                           { "Compressor", "Tamberlo Tests" },
                                           { "Delay", "Acme Audio" },
                                           { "Room Reverb", "Acme Audio" } })
            catalogue.knownPluginList.addType (describe (name, maker));

        const auto found = temp / "found";
        // An empty file inside each bundle is enough, since the search lists bundles without
        // loading them.
        for (const auto* bundle : { "Echo Box.vst3", "Tape Saturator.vst3" })
            found.getChildFile (bundle).getChildFile ("Contents/x86_64-linux/x.so").create();
        catalogue.setCustomFolder (1, found.getFullPathName());
        catalogue.useCustomFoldersOnly = true;

        auto& w = open();
        search();
        w.rowClicked (indexOf ("Delay"), {});
        w.getSearchField().setText ("e");
        pump (50);

        auto* content = w.getContentComponent();
        const auto image = content->createComponentSnapshot (content->getLocalBounds());
        EXPECT_TRUE (Screenshots::save (image, flat ? "plugin-manager-flat" : "plugin-manager"));
        // Counts the entries, not the rows left by the filter: four known plus two found.
        EXPECT_EQ (w.getEntries().size(), 6u);

        // The window goes first, while the look it paints with still exists.
        delete window.getComponent();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

#if defined(TAMBERLO_TEST_PLUGINS_DIR) && defined(TAMBERLO_KVL_SCANNER)
TEST_F (PluginManagerWindowTest, FindsScansAndBlocksOurPluginsInACustomFolder)
{
    const auto custom = temp / "my plugins";
    for (const auto& bundle : ourBundles())
        ASSERT_TRUE (juce::File (TAMBERLO_TEST_PLUGINS_DIR)
                         .getChildFile (bundle.fileName)
                         .copyDirectoryTo (custom.getChildFile (bundle.fileName)));
    catalogue.setCustomFolder (1, custom.getFullPathName());

    bool scanned = false;
    SafePluginScanner::Options options;
    options.installedScanner = juce::File (TAMBERLO_KVL_SCANNER);
    options.reportFolder = temp / "desktop";
    options.reportFolder.createDirectory();
    // Long enough for an instrumented scanner to load a good plug-in on a busy
    // machine; only the hanging one runs into it.
    options.timeoutMs = 10000;
    // Both windows get a copy of this callback, so the flag it refers to is declared ahead of the
    // options and outlives them.
    options.onFinished = [&scanned] { scanned = true; };

    auto* w = &openApplying (PluginManagerApplyCallback::Notice::show, options);
    click ("Use Custom VST Folders Only");
    EXPECT_TRUE (catalogue.useCustomFoldersOnly.load());
    search();

    ASSERT_EQ (w->getEntries().size(), 4u) << entryNames();
    for (const auto& e : w->getEntries())
        EXPECT_TRUE (! e.isKnown && e.isSelected && e.manufacturer == "Unscanned") << e.name;

    click ("Apply Changes");
    answerAlert ("Plugin Scanner", "Start Scan");
    // The hanging plug-in takes its full 10 seconds, well within the 60 that pumpUntil() allows.
    ASSERT_TRUE (pumpUntil ([&] { return scanned; }));
    EXPECT_EQ (window.getComponent(), nullptr);

    juce::StringArray blocked;
    for (const auto& bundle : ourBundles())
        if (! bundle.scans)
            blocked.add (custom.getChildFile (bundle.fileName).getFullPathName());
    EXPECT_EQ (catalogue.knownPluginList.getNumTypes(), 2);
    auto blockedNow = catalogue.knownPluginList.getBlacklistedFiles();
    blockedNow.sort (false);
    // Only the catalogue's list is sorted here, so ourBundles() must name its failing bundles in
    // sorted order for the two to match.
    EXPECT_EQ (blockedNow, blocked);

    w = &openApplying (PluginManagerApplyCallback::Notice::show, options);
    search();
    // The folder still holds four bundles, but the two blocked ones are left out of a normal
    // search.
    EXPECT_EQ (w->getEntries().size(), 2u) << entryNames();
    for (const auto& e : w->getEntries())
        EXPECT_TRUE (e.isKnown) << e.name;

    // Takes the failed bundles off the blocked list and searches again, so they come back as
    // unscanned entries.
    search ("Rescan Failed");
    EXPECT_TRUE (catalogue.knownPluginList.getBlacklistedFiles().isEmpty());
    juce::StringArray back;
    for (const auto& e : w->getEntries())
        if (! e.isKnown)
            back.add (e.fileOrIdentifier);
    back.sort (false);
    EXPECT_EQ (back, blocked);

    click ("Deselect All");
    click ("Apply Changes");
    ASSERT_NE (findAlert ("Remove Plugins"), nullptr);
    // Four entries are unticked but the question counts two: an unscanned entry without a tick is
    // merely not scanned, while a known one is removed.
    EXPECT_TRUE (findAlert ("Remove Plugins")
                     ->getProperties()["bodyText"]
                     .toString()
                     .startsWith ("You are about to remove 2 plugins"));
    answerAlert ("Remove Plugins", "Cancel");
    for (const auto& e : w->getEntries())
        EXPECT_FALSE (e.isSelected) << e.name;

    click ("Apply Changes");
    answerAlert ("Remove Plugins", "Remove");
    EXPECT_EQ (window.getComponent(), nullptr);
    PluginCatalogue reread (temp / "appdata");
    reread.readKnownPluginList();
    EXPECT_EQ (reread.knownPluginList.getNumTypes(), 0);
    // The unblocking has to be on disk too, or the failed bundles would be blocked again at the
    // next start.
    EXPECT_TRUE (reread.knownPluginList.getBlacklistedFiles().isEmpty());
}
#endif
} // namespace
