/*
 * Checks the main window's menu bar against an engine: which menus and items it builds, what a
 * chosen item changes, and which dialogs leave a reel untouched. The tests ask the bar for a menu
 * anew after changing the engine, and hand choices straight to menuItemSelected by item id, so no
 * popup has to open. The base fixture owns the window and the bar and tears them down in reverse
 * order. One derived fixture compares snapshots of the visible state around each item; the other
 * loads the demo reel and runs audio between its steps.
 */
#include "app/MainAppMenuBar.h"
#include "app/AudioDeviceStartup.h"
#include "app/MainWindow.h"
#include "appscreens/AudioTab.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/EditorLayout.h"
#include "editor/SaveReelThread.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "reels/DemoReelInstall.h"
#include "support/AlertWindows.h"
#include "support/CutShortXml.h"
#include "support/EngineFixture.h"
#include "support/HeldSave.h"

#include <DemoReelArchive.h>

#include <optional>
#include <thread>

namespace
{
/** Every item of a menu and its submenus, by id. */
std::map<int, juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    // Keyed by id, so an id that occurs twice keeps the item met last. The map also gives the ids
    // back in ascending order, which is the order in which the table test chooses them.
    std::map<int, juce::PopupMenu::Item> items;

    // The `true` makes the iterator go down into submenus. Separators and other entries that
    // cannot be chosen have the id 0 and are left out.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items[it.getItem().itemID] = it.getItem();

    return items;
}

// Top level only, in menu order and with separators kept, so that one list can describe a short
// menu with its layout.
juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);

    return texts;
}
} // namespace

// The base of the menu tests: a 24-track engine, a main window and a bar built on both. The bar is
// not set into the window here; tests ask it for menus and give it choices directly.
class MainAppMenuBarTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (24);
        // Has to be set before the window is made: the window takes its editor as it is built, and
        // without a factory it has no content.
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });
        window = std::make_unique<MainWindow> ("Tamberlo", *engine);
        bar = std::make_unique<MainAppMenuBar> (*engine, *window);
    }

    void TearDown() override
    {
        // The bar was made on the window, and both on the engine, so they go in reverse order
        // before the base fixture ends.
        bar.reset();
        window.reset();
        EngineFixture::TearDown();
    }

    // Every name goes with index 0, so the bar has to tell its menus apart by name alone.
    juce::PopupMenu menu (const juce::String& name) { return bar->getMenuForIndex (0, name); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainAppMenuBar> bar;
};

TEST_F (MainAppMenuBarTest, WithoutAReelOnlyFileSetupAndHelp)
{
    // The reel name "Untitled" stands for having no reel and leaves three menus. Another name,
    // such as "Session" below, brings all eight and changes the first item of Setup.
    engine->setCurrentReelName ("Untitled");
    EXPECT_EQ (bar->getMenuBarNames(), juce::StringArray ({ "File", "Setup", "Help" }));
    EXPECT_EQ (textsOf (menu ("File")), juce::StringArray ({ "Open Reel...", "---", "Quit" }));
    EXPECT_EQ (textsOf (menu ("Setup"))[0], "Audio Device Settings...");

    engine->setCurrentReelName ("Session");
    EXPECT_EQ (bar->getMenuBarNames().size(), 8);
    EXPECT_EQ (textsOf (menu ("Setup"))[0], "Settings...");

    const auto file = itemsOf (menu ("File"));
    // The expected text comes from JUCE, because the command modifier is Ctrl on Windows and Linux
    // but Cmd on macOS, and a written-out text would fit only one of them.
    EXPECT_EQ (
        file.at (6).shortcutKeyDescription,
        juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 0).getTextDescriptionWithIcons());
    EXPECT_TRUE (file.at (5).shortcutKeyDescription.isNotEmpty());
    EXPECT_TRUE (itemsOf (menu ("Setup")).at (8001).isEnabled);
}

TEST_F (MainAppMenuBarTest, TheNoDeviceNoticeNamesTheWayToTheDeviceSettingsAsTheMenuShowsIt)
{
    // A device manager that was never initialised has no current device, which is the state the
    // notice is for.
    juce::AudioDeviceManager withoutDevice;
    const auto notice = noDeviceNotice (withoutDevice, {});
    ASSERT_TRUE (notice.has_value());
    const auto& text = notice->second;

    // The Setup menu's first item, without a reel and with one.
    for (const auto* reel : { "Untitled", "Session" })
    {
        SCOPED_TRACE (reel);
        engine->setCurrentReelName (reel);
        // The path is put together from the menu as built, so renaming the item without changing
        // the notice fails here. One notice has to hold both "Setup > Audio Device Settings..."
        // and "Setup > Settings...".
        EXPECT_TRUE (text.contains ("Setup > " + textsOf (menu ("Setup"))[0])) << text;
    }

    // With a reel it opens the settings, whose audio page has the button.
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    AudioTab page (*editor);
    EXPECT_TRUE (text.contains (page.getConfigureButton().getButtonText())) << text;
}

TEST_F (MainAppMenuBarTest, ManagePluginsOpensOneManagerThatGoesWithTheBar)
{
    const auto managers = []
    {
        auto& desktop = juce::Desktop::getInstance();
        // Safe pointers turn null when their window is deleted, so the list can still be asked
        // after the bar has gone.
        std::vector<juce::Component::SafePointer<PluginManagerWindow>> found;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<PluginManagerWindow*> (desktop.getComponent (i)))
                found.emplace_back (w);
        return found;
    };

    // Chosen twice on purpose: a second manager left open beside the first would make the count
    // below 2.
    bar->menuItemSelected (8001, 0);
    bar->menuItemSelected (8001, 0);
    const auto open = managers();
    ASSERT_EQ (open.size(), 1u);
    EXPECT_TRUE (open[0]->isVisible());

    // The manager must not outlive the bar that opened it.
    bar.reset();
    EXPECT_EQ (open[0].getComponent(), nullptr);
}

TEST_F (MainAppMenuBarTest, LoadItemsFollowTheSlotsOnDisk)
{
    engine->setCurrentReelName ("Session");
    juce::File slot3;
    ASSERT_TRUE (ReelFiles::slotFolder (engine->getLibraryFolder(), "Session", 3, slot3).wasOk());
    // An empty file is enough, and create() also makes the folders above it. Item 15 is slot 1, so
    // slot 3 is item 15 + 2 = 17; that one is enabled, while 15 and 18, whose slots have no such
    // file, stay off.
    slot3.getChildFile ("settings.xml").create();

    const auto items = itemsOf (menu ("Edit"));
    EXPECT_TRUE (items.at (3000).isEnabled);
    EXPECT_FALSE (items.at (15).isEnabled);
    EXPECT_TRUE (items.at (17).isEnabled);
    EXPECT_FALSE (items.at (18).isEnabled);
}

TEST_F (MainAppMenuBarTest, GroupsListEnabledGroupsWithTheirTracks)
{
    engine->setCurrentReelName ("Session");
    // The item ids carry these indices: 7000 + 100 x group + track. Group 3 with track 0 is 7300,
    // and track 23 in group 12 is 7000 + 1200 + 23 = 8223, ticked because the lane belongs to that
    // group. The settings of a group are 9000 + group, so group 5 is 9005.
    engine->getLanes().groupEnabled[3].exchange (true);
    engine->getLanes().groupEnabled[12].exchange (true);
    engine->getLanes().laneGroup[23].exchange (12);

    const auto items = itemsOf (menu ("Groups"));
    EXPECT_EQ (items.count (7300), 1u);
    // Asserted rather than expected, since at() throws for an id that is not in the map.
    ASSERT_EQ (items.count (8223), 1u);
    EXPECT_TRUE (items.at (8223).isTicked);
    // Group 5 is off: not offered for tracks, but in the settings.
    EXPECT_EQ (items.count (7500), 0u);
    EXPECT_EQ (items.count (9005), 1u);
}

TEST_F (MainAppMenuBarTest, TicksFollowTheEngine)
{
    engine->setCurrentReelName ("Session");
    // The parameter and the tick run opposite to each other: 0 ticks the item, 1 clears it.
    setParameter (*engine, "DISABLE_NOISE", 0.0f);
    EXPECT_TRUE (itemsOf (menu ("Transport")).at (54).isTicked);
    setParameter (*engine, "DISABLE_NOISE", 1.0f);
    EXPECT_FALSE (itemsOf (menu ("Transport")).at (54).isTicked);
}

// The tick says whether a cover lies on the deck: off as soon as a lift starts
// (by the menu or a click on the deck), on again when it is put back or the
// normal machine returns, and then drawn.
TEST_F (MainAppMenuBarTest, TheDustCoverTickFollowsTheCover)
{
    engine->setCurrentReelName ("Session");
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    editor->showMachine();
    auto* cover = editor->getDustCover();
    ASSERT_NE (cover, nullptr);

    // Builds the View menu anew at each call, so it tells the tick of that moment and not an
    // earlier one.
    const auto ticked = [this] { return itemsOf (menu ("View")).at (21).isTicked; };
    // Moves the cover by hand instead of waiting for a timer. The limit of `steps` ends the loop
    // even if the cover never reports that it is at rest.
    const auto finishMoving = [cover]
    {
        for (int i = 0; i < DustCoverComponent::steps && cover->isMoving(); ++i)
            cover->step();
    };
    // Visibility alone would not do, as a visible component can still be drawn with an alpha of 0.
    const auto drawn = [cover] { return cover->isVisible() && cover->getShownAlpha() > 0.0f; };

    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool on;
    };

    // The cases share one cover, and each starts where the last one ended, so their order matters.
    // Item 21 first lifts the cover and then puts it back; the click lifts it again, so that the
    // last case begins with a lifted cover and shows that the way back restores it.
    const Case cases[] = {
        { "as the machine starts", [] {}, true },
        { "lifted by the menu", [this] { bar->menuItemSelected (21, 0); }, false },
        { "put back by the menu", [this] { bar->menuItemSelected (21, 0); }, true },
        { "lifted by a click on the deck", [cover] { cover->liftCover(); }, false },
        { "after the flat machine and back",
          [this]
          {
              bar->menuItemSelected (26, 0);
              bar->menuItemSelected (26, 0);
          },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.act();
        EXPECT_EQ (ticked(), c.on) << "while it moves";
        // Whether the cover is drawn is asked only at rest: while it is being lifted it may still
        // show although its tick is already off.
        finishMoving();
        EXPECT_EQ (ticked(), c.on);
        EXPECT_EQ (drawn(), c.on);
    }
}

TEST_F (MainAppMenuBarTest, WithoutAnEditorTheViewMenuTakesTheLookOnlyFromAWholeThemeFile)
{
    // The fixture's window has an editor that knows the look itself. With the factory gone, the
    // windows made below have no content, and the menu has only the theme file to go by.
    bar.reset();
    window.reset();
    engine->setEditorFactory (nullptr);
    engine->setCurrentReelName ("Session");
    const auto file = folders.appData.getChildFile ("modern_theme.xml");
    file.getParentDirectory().createDirectory();
    const juce::String whole = "<THEME useModernUI=\"1\" cBg=\"ff101010\"/>\r\n";

    // The whole text is the one case that may switch the look; the forms added below are compared
    // with it by their text.
    std::vector<CutShortXml::Form> cases = { { "whole", whole } };
    for (const auto& form : CutShortXml::formsOf (whole))
        cases.push_back (form);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        // A new window and bar for each case, so nothing read from an earlier file carries over.
        // The bar is declared after the window and is therefore destroyed before it.
        MainWindow bare ("Tamberlo", *engine);
        ASSERT_EQ (bare.getContentComponent(), nullptr);
        MainAppMenuBar viewOnly (*engine, bare);

        // The item names the look it would switch to. The whole file turns the modern look on, so
        // the menu offers the normal one. Any other text has to be ignored altogether, even if the
        // attribute could still be read from it.
        EXPECT_EQ (itemsOf (viewOnly.getMenuForIndex (0, "View")).at (26).text,
                   c.text == whole ? "Switch to Normal UI" : "Switch to Minimal UI");
    }
}

TEST_F (MainAppMenuBarTest, TheTitleNamesTheReelItsSlotAndUnsavedWork)
{
    // Slot 1 reads as the auto-save, slot 0 adds nothing, and the star marks unsaved work.
    // "Untitled" gives the bare program name, even with unsaved work.
    EXPECT_EQ (MainAppMenuBar::titleFor ("Session", 3, true), "KVL Tamberlo - Session  [SLOT 3]*");
    EXPECT_EQ (MainAppMenuBar::titleFor ("Session", 1, false),
               "KVL Tamberlo - Session  [AUTO-SAVE]");
    EXPECT_EQ (MainAppMenuBar::titleFor ("Untitled", 0, true), "KVL Tamberlo");

    engine->setCurrentReelName ("Song (Recovered)");
    engine->markReelChanged();
    // Renews the title at once instead of waiting for the bar's timer.
    bar->tick();
    EXPECT_EQ (window->getName(), "KVL Tamberlo - Song (Recovered)*");
}

TEST_F (MainAppMenuBarTest, TheWindowGoesOnWhileASaveRuns)
{
    engine->setCurrentReelName ("Held");
    bar->tick();
    ASSERT_EQ (window->getName(), "KVL Tamberlo - Held");

    // Has to exist before the save is launched, so that the save's writing is caught and held.
    HeldSave held;
    // Shared with the callback, so a save that ends after a failed assertion has left the test
    // still writes to living memory. It stays empty until the save has ended.
    auto saved = std::make_shared<std::optional<juce::Result>>();
    auto* save = new SaveReelThread (*engine, BrevoxaAudioProcessor::mainSlot, {});
    save->onComplete = [saved] (const juce::Result& r) { *saved = r; };
    save->launchThread();
    // Goes on only when the save has reached a write. Without this the checks could be over before
    // the save began, and would show nothing.
    ASSERT_TRUE (held.waitForWrite (HeldSave::holdBoundMs));

    // Should the window wait for the save, this lets the save go on after
    // a while, so that the test ends and tells what it saw.
    std::atomic<bool> letGo{ false };
    juce::WaitableEvent seen;
    std::thread watchdog (
        [&]
        {
            // wait() gives false only when the time runs out. Its 15 s are longer than the 10 s
            // the loop below allows itself, so a title that merely fails to change ends that loop
            // first, and `letGo` points to a blocked message thread.
            if (! seen.wait (15000))
            {
                letGo = true;
                held.open();
            }
        });

    // The bar's timer follows the engine and posted work is done, the save
    // still running all the while.
    engine->setCurrentReelName ("Renamed");
    // Shared because posted calls may still be waiting in the queue when the test returns.
    auto handled = std::make_shared<std::atomic<int>> (0);
    auto titled = false;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Two signs of a live message thread are needed: the new title shows that the bar's timer ran,
    // and three handled calls show that posted work is delivered. The loop ends as soon as both
    // are there.
    while (! (titled && handled->load() >= 3) && ! letGo
           && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
    {
        juce::MessageManager::callAsync ([handled] { ++*handled; });
        runMessageLoop (50);
        titled = window->getName() == "KVL Tamberlo - Renamed";
    }

    // Worked out before the save is let go, so it speaks only of the time under the hold. If the
    // watchdog lifted the hold, what was seen does not count.
    const auto liveDuringSave = titled && handled->load() >= 3 && ! letGo.load();
    seen.signal();
    // A std::thread destroyed without a join ends the whole program, so no assertion that returns
    // early may stand between its start and this line. The signal above wakes it, so the join need
    // not last the full 15 s.
    watchdog.join();
    held.open();

    // Allows up to 600 x 50 ms, that is 30 s, and stops as soon as the result is in.
    for (int i = 0; i < 600 && ! saved->has_value(); ++i)
        runMessageLoop (50);

    EXPECT_TRUE (liveDuringSave) << "the title " << (titled ? "followed" : "did not follow")
                                 << " and " << handled->load()
                                 << " posted calls ran while the save was held";
    ASSERT_TRUE (saved->has_value()) << "the save never ended";
    EXPECT_TRUE ((*saved)->wasOk()) << (*saved)->getErrorMessage();
}

TEST_F (MainAppMenuBarTest, TheTrackQuestionCancelOnlyCloses)
{
    engine->setCurrentReelName ("Session");
    engine->getTapeTrack (2)->setDirty (false);
    bar->menuItemSelected (5001, 0);

    auto* question = bar->getTrackQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Erase Audio");
    // One entry for each of the 24 tracks from SetUp, with the first one chosen. Combo box ids
    // start at 1, as JUCE keeps 0 for "nothing selected".
    EXPECT_EQ (question->getComboBoxComponent ("trackIdx")->getNumItems(), 24);
    EXPECT_EQ (question->getComboBoxComponent ("trackIdx")->getSelectedId(), 1);

    findButton (*question, "Cancel")->triggerClick();
    // triggerClick only posts the click, so the message loop has to run before the question can
    // close.
    runMessageLoop (50);
    EXPECT_EQ (bar->getTrackQuestion(), nullptr);
}

TEST_F (MainAppMenuBarTest, TheAutoSaveLoadItemNamesTheChosenInterval)
{
    engine->setCurrentReelName ("Session");

    struct Case
    {
        const char* name;
        float choice;
        const char* text;
    };

    for (const auto& c : { Case{ "off", 0.0f, "Load Slot 1 (Auto-Saved)" },
                           Case{ "5 minutes", 1.0f, "Load Slot 1 (Auto-Saved 5m)" },
                           Case{ "10 minutes", 2.0f, "Load Slot 1 (Auto-Saved 10m)" },
                           Case{ "30 minutes", 4.0f, "Load Slot 1 (Auto-Saved 30m)" } })
    {
        SCOPED_TRACE (c.name);
        // The value is the position in the list of intervals and not a number of minutes: 1 gives
        // 5m, 2 gives 10m and 4 gives 30m, while 0 leaves the interval out of the text.
        setParameter (*engine, "AUTO_SAVE_INTERVAL", c.choice);
        EXPECT_EQ (itemsOf (menu ("Edit")).at (15).text, c.text);
    }
}

TEST_F (MainAppMenuBarTest, TheManualNeedsAServiceAddress)
{
    // The window owns the new editor and drops the one it had, so the pointer below is fetched
    // only after the exchange.
    window->setContentOwned (engine->createEditor(), false);
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);

    editor->setProjectAddresses ({}, {});
    EXPECT_FALSE (itemsOf (menu ("Help")).at (60).isEnabled);

    editor->setProjectAddresses ("https://tamberlo.example", {});
    EXPECT_TRUE (itemsOf (menu ("Help")).at (60).isEnabled);
}

namespace
{
/** Where a menu item's effect shows. */
enum class Shows
{
    window,
    panel,
    parameter,
    engine,
    file,
    notice,
    chooser,
    link,
    // Has to stay last: look() makes an entry for each kind from 0 up to this one, and a kind
    // placed after it could be missing when the table test calls at().
    quit
};

/** What each enabled menu item does that a user sees; a new item needs a row
    here, or the table test below fails. Rows cover ids `first` to `last`. */
struct MenuItemEffect
{
    // Both ends belong to the range, so a row for a single item gives its id twice.
    int first, last;
    std::vector<Shows> shows; // any of them

    /** Makes the effect visible where it would otherwise change nothing
        (a defect to clear, a group to delete). */
    std::function<void (BrevoxaAudioProcessor&)> before = {};
};

const std::vector<MenuItemEffect>& menuItemEffects()
{
    // Static, so that the table is built once and the pointers handed out by effectOf() stay
    // valid.
    static const std::vector<MenuItemEffect> effects{
        { 1, 1, { Shows::chooser } },
        { 2,
          2,
          { Shows::notice },
          [] (BrevoxaAudioProcessor& e)
          { e.startLiveBounce (e.getLibraryFolder().getChildFile ("live.wav")); } },
        { 3, 3, { Shows::engine, Shows::window } }, // unsaved work asks first
        { 4, 4, { Shows::file } },
        { 5, 5, { Shows::window } },
        { 6, 6, { Shows::chooser } },
        { 9,
          9,
          { Shows::engine },
          [] (BrevoxaAudioProcessor& e) { e.getTransport().setLoopPoints (1.0, 2.0, true); } },
        { 10,
          10,
          { Shows::engine },
          [] (BrevoxaAudioProcessor& e) { e.paintTapeDefect (0.0f, 3, 1, 0.1f, 1.0f); } },
        { 11, 11, { Shows::file } },
        { 12, 14, { Shows::window } },
        { 20, 20, { Shows::engine } },
        { 21, 21, { Shows::file } },
        { 22, 24, { Shows::parameter } },
        { 25, 25, { Shows::panel, Shows::window } }, // the machine's panel, the room's window
        { 26, 26, { Shows::engine } },
        { 32, 33, { Shows::window } },
        { 34,
          34,
          { Shows::engine },
          [] (BrevoxaAudioProcessor& e) { e.getLanes().laneGroup[0].exchange (2); } },
        { 41, 41, { Shows::engine } },
        { 44, 44, { Shows::engine } },
        { 45, 45, { Shows::panel } },
        { 46, 52, { Shows::parameter } },
        { 53, 53, { Shows::engine } },
        { 54, 54, { Shows::parameter } },
        { 56, 56, { Shows::window } },
        { 57, 57, { Shows::link } },
        { 58, 59, { Shows::panel } },
        { 60, 60, { Shows::link } },
        { 61, 61, { Shows::window } },
        { 62, 62, { Shows::chooser } },
        { 63, 63, { Shows::window } },
        { 3000, 3000, { Shows::window } },
        { 4097, 4097, { Shows::quit } },
        { 5001, 5002, { Shows::window } },
        { 8001, 8001, { Shows::window } },
        { 8888, 8888, { Shows::window } },
        { 9001, 9412, { Shows::engine } },
    };
    return effects;
}

const MenuItemEffect* effectOf (int id)
{
    // The first row that fits wins, so ranges should not overlap. Item 9005, for example, falls
    // into the row from 9001 to 9412. An id without a row gives null, which the table test reports
    // as a failure.
    for (const auto& effect : menuItemEffects())
        if (id >= effect.first && id <= effect.last)
            return &effect;

    return nullptr;
}

/** Every file under `folder` with its size and time of last change. */
juce::String filesUnder (const juce::File& folder)
{
    // One line for each file. A file rewritten at the same size still shows through its time of
    // change.
    juce::StringArray lines;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        lines.add (entry.getFile().getFullPathName() + " " + juce::String (entry.getFileSize())
                   + " " + juce::String (entry.getModificationTime().toMilliseconds()));

    // The directory iterator promises no order, and without sorting a mere change of order would
    // look like a changed file.
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

juce::String visibleIds (const juce::Component& parent)
{
    // Nested as id(children): a visible "a" holding a visible "b" gives "a(b())". A hidden
    // component leaves out all it contains, and a component without an id still adds its brackets,
    // so showing it changes the text.
    juce::String ids;

    for (auto* child : parent.getChildren())
        if (child->isVisible())
            ids << child->getComponentID() << "(" << visibleIds (*child) << ")";

    return ids;
}
} // namespace

class MenuBarItemsTest : public MainAppMenuBarTest
{
protected:
    void SetUp() override
    {
        MainAppMenuBarTest::SetUp();
        makeShortReel (1);
        prepare();
    }

    /** A new editor in the window, on the machine when `withReel`, its outward
        calls recorded. */
    BrevoxaAudioProcessorEditor& freshEditor (bool withReel)
    {
        // The old editor goes before the next one is created, so that two never stand in the
        // window, and the reel name is set in between for the new editor to start from.
        window->clearContentComponent();
        engine->setCurrentReelName (withReel ? "Session" : "Untitled");
        window->setContentOwned (engine->createEditor(), false);
        auto& e = *dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
        e.setSize (EditorLayout::designWidth, EditorLayout::designHeight);

        if (withReel)
            e.showMachine();

        // From here on the outward calls only add to `record`: no notice, browser or chooser
        // opens, and the quit item does not end the test run. Text is appended, not replaced, so
        // the same call made twice still counts as a change.
        e.setNoticeFunction ([this] (const juce::String& title, const juce::String&)
                             { record[Shows::notice] << title << ";"; });
        e.setUrlLauncher ([this] (const juce::URL& url)
                          { record[Shows::link] << url.toString (false) << ";"; });
        e.setChooserOpener ([this] (BrevoxaAudioProcessorEditor::ChooserRequest request)
                            { record[Shows::chooser] << request.title << ";"; });
        // Without an address the manual's item is disabled, and the table test would pass over it.
        e.setProjectAddresses ("https://tamberlo.example", "bugs@tamberlo.example");
        bar->setQuitRequest ([this] { record[Shows::quit] << "quit;"; });
        return e;
    }

    /** What a user could see of each kind of effect. */
    std::map<Shows, juce::String> look (BrevoxaAudioProcessorEditor& e)
    {
        auto seen = record;
        // Indexing makes an empty entry for each kind that has none yet, because the table test
        // reads both snapshots with at(), which throws on a missing key.
        for (auto kind = 0; kind <= (int) Shows::quit; ++kind)
            seen[(Shows) kind];

        auto& desktop = juce::Desktop::getInstance();

        // The main window is left out because its name is the title, which the bar changes with
        // the reel; that would read as a window being opened.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isVisible() && c != window.get())
                seen[Shows::window] << c->getName() << ";";

        seen[Shows::panel] = visibleIds (e);

        for (auto* p : engine->getParameters())
            seen[Shows::parameter] << p->getValue() << ";";

        // The values run together without separators, as the text is only compared with another
        // snapshot and never read back.
        auto& engineSeen = seen[Shows::engine];
        const auto& lanes = engine->getLanes();
        engineSeen << engine->getCurrentReelName() << (int) e.isTapeRoomShowing()
                   << (int) e.isModernUI() << (int) engine->isLoopActive()
                   << engine->getTransport().getLoopStart() << (int) engine->hasUnsavedChanges()
                   << (int) engine->isMusicalVarispeedSnap() << (int) engine->getShowMaskingTape()
                   << (int) (engine->getClickTrack() != nullptr);
        for (size_t g = 0; g < lanes.groupEnabled.size(); ++g)
            engineSeen << (int) lanes.groupEnabled[g].load() << (int) lanes.groupLinkPan[g].load()
                       << (int) lanes.groupLinkMuteSolo[g].load()
                       << (int) lanes.groupLinkEqTrim[g].load();
        for (const auto& group : lanes.laneGroup)
            engineSeen << group.load();
        // The row for item 10 paints a defect at position 0 with the number 3 beforehand. Reading
        // that number in cell 0 of each track makes its clearing visible.
        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            engineSeen << engine->getTapeTrack (t)->getChannel().getDefectCell (0).get (3);

        seen[Shows::file] = filesUnder (folders.appData) + filesUnder (folders.library);
        return seen;
    }

    /** Closes what the item opened: questions, choosers and tool windows. */
    void closeEverything (BrevoxaAudioProcessorEditor& e)
    {
        // Cancelled dialogs finish through the message queue, so the loop runs before the other
        // windows are closed, and once more so that nothing left over falls into the next item's
        // snapshots.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        runMessageLoop (30);
        e.closeAllSecondaryWindows();
        runMessageLoop (30);
    }

    std::map<Shows, juce::String> record;
};

TEST_F (MenuBarItemsTest, EveryEnabledItemOfEveryMenuDoesSomethingASeeingUserNotices)
{
    for (const auto withReel : { false, true })
    {
        auto* e = &freshEditor (withReel);
        std::vector<int> ids;

        // The ids are gathered once, before any item is chosen. Disabled items and those that only
        // open a submenu are left out.
        for (const auto& name : bar->getMenuBarNames())
            for (const auto& [id, item] : itemsOf (menu (name)))
                if (item.isEnabled && item.subMenu == nullptr)
                    ids.push_back (id);

        // Keeps the test from passing with hardly anything to try, should the menus come back
        // empty or mostly disabled.
        ASSERT_GT (ids.size(), withReel ? 50u : 8u);

        for (const auto id : ids)
        {
            SCOPED_TRACE ("item " + juce::String (id) + (withReel ? " with a reel" : " without"));
            const auto* effect = effectOf (id);
            ASSERT_NE (effect, nullptr) << "a menu item without a row in the table";

            // An item that changed the screen or the reel leaves a new editor for the next.
            if (e->isTapeRoomShowing() == withReel || e->isModernUI()
                || engine->getCurrentReelName() != (withReel ? "Session" : "Untitled"))
                e = &freshEditor (withReel);

            if (effect->before)
                effect->before (*engine);
            // Lets posted results of the preparation arrive before the first snapshot, so that
            // they are not taken for the item's own effect.
            runMessageLoop (20);

            const auto before = look (*e);
            bar->menuItemSelected (id, 0);

            // Some items answer through posted work; a busy machine runs it late.
            const auto changed = [&]
            {
                // A change in one of the row's kinds is enough. Changes in other kinds are not
                // reported.
                const auto after = look (*e);
                return std::any_of (effect->shows.begin(), effect->shows.end(),
                                    [&] (Shows kind)
                                    { return before.at (kind) != after.at (kind); });
            };
            runMessageLoop (60);
            // After the first 60 ms this allows up to 100 x 30 ms, about 3 s, and ends at the
            // first change seen.
            for (int i = 0; i < 100 && ! changed(); ++i)
                runMessageLoop (30);

            // Compares once more, so the effect still has to be there after the wait.
            EXPECT_TRUE (changed());
            closeEverything (*e);
        }
    }
}

/** The demo reel as the first start installs it, opened from the tape room of
    the window's editor as a user opens it. */
class LoadedReelTest : public MainAppMenuBarTest
{
protected:
    void SetUp() override
    {
        MainAppMenuBarTest::SetUp();
        // Puts the reel into the library under the name by which openDemo() opens it.
        ASSERT_TRUE (DemoReelInstall::install (folders.library, "Demo", DemoReelArchive::getData(),
                                               DemoReelArchive::getSize())
                         .wasOk());
        prepare(); // the demo's rate
    }

    void TearDown() override
    {
        // Dialogs still open are cancelled while the window and the bar they came from are alive;
        // the base fixture destroys both next.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        runMessageLoop (30);
        MainAppMenuBarTest::TearDown();
    }

    BrevoxaAudioProcessorEditor& openDemo()
    {
        window->clearContentComponent();
        engine->setCurrentReelName ("Untitled");
        window->setContentOwned (engine->createEditor(), false);
        auto& e = *dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
        e.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
        e.showTapeRoom();
        e.openReelFromTapeRoom ("Demo");

        // Waits up to 200 x 50 ms, 10 s, until loading is over and the tape room has gone. Running
        // out of time is no failure here, so the caller has to check the reel name.
        for (int i = 0; i < 200 && (e.isLoadingReel() || e.isTapeRoomShowing()); ++i)
            runMessageLoop (50);

        // The tape and the screens settle: a second of audio, the timers' ticks.
        playFor (1.0);
        return e;
    }

    /** The engine runs `seconds` of audio while the message thread's timers tick. */
    void playFor (double seconds)
    {
        // Works in tenths of a second: 1.0 gives ten rounds, each with a tenth of a second of
        // audio and then 10 ms for the message loop. Less than 0.1 runs no audio at all.
        for (int i = 0; i < (int) (seconds * 10.0); ++i)
        {
            run ((int) (shape.sampleRate / 10.0));
            runMessageLoop (10);
        }

        // Brings the title up to date, so that a test can compare the window's name straight
        // afterwards.
        bar->tick();
    }
};

TEST_F (LoadedReelTest, TransportKeysAndEscapedDialogsLeaveTheReelUnchanged)
{
    using Editor = BrevoxaAudioProcessorEditor;
    using Act = std::function<void (Editor&)>;

    struct Case
    {
        const char* name;
        Act act;
    };

    // Takes a pointer to a member and not a button, so the table can be written before an editor
    // exists and still works after a fresh load has replaced it.
    const auto press = [this] (juce::TextButton Editor::*button)
    {
        return [this, button] (Editor& e)
        {
            (e.*button).triggerClick();
            // The click is only posted; the message loop inside playFor() delivers it, and the
            // rest of the second runs with the key pressed.
            playFor (1.0);
        };
    };

    // Copies both steps into one, so joined steps can be joined again: "Erase Track 1?" joins the
    // item and Return first, then that pair with Escape.
    const auto then = [] (Act first, Act second)
    {
        return [first, second] (Editor& e)
        {
            first (e);
            second (e);
        };
    };

    const auto item = [this] (int id)
    {
        return [this, id] (Editor&)
        {
            bar->menuItemSelected (id, 0);
            // Gives the dialog or panel time to open before the next step looks for it.
            playFor (0.5);
        };
    };

    const auto escape = [] (const char* title)
    { return [title] (Editor&) { pressOnAlert (title, juce::KeyPress::escapeKey); }; };

    const auto closeSettings = [this] (Editor& e)
    {
        auto* panel = e.getMachinePanel().findChildWithID ("settings_panel");
        // A failed assertion leaves only this step, not the test; the loop below still makes its
        // checks for the case.
        ASSERT_NE (panel, nullptr);
        auto* close = findButton (*panel, "CLOSE SETTINGS");
        ASSERT_NE (close, nullptr);
        close->triggerClick();
        playFor (0.5);
    };

    const Case cases[] = {
        { "PLAY", press (&Editor::playButton) },
        { "PLAY, then STOP", then (press (&Editor::playButton), press (&Editor::stopButton)) },
        { "REC, then STOP", then (press (&Editor::recButton), press (&Editor::stopButton)) },
        { "REW", press (&Editor::rewButton) },
        { "FF", press (&Editor::ffButton) },
        { "RTZ", press (&Editor::rtzButton) },
        { "Erase Audio from Track..., escaped", then (item (5001), escape ("Erase Audio")) },
        { "Erase Track 1?, escaped",
          then (then (item (5001),
                      [] (Editor&) { pressOnAlert ("Erase Audio", juce::KeyPress::returnKey); }),
                escape ("Erase Track 1?")) },
        { "Clear Automation from Track..., escaped",
          then (item (5002), escape ("Clear Automation")) },
        { "Create New Group..., escaped", then (item (32), escape ("Create Group")) },
        { "Rename Groups..., cancelled",
          then (item (33), [] (Editor&) { answerAlert ("Rename Groups", "Cancel"); }) },
        { "Save As..., escaped", then (item (5), escape ("Save As...")) },
        { "Spoolmar..., escaped", then (item (8888), escape ("Spoolmar")) },
        { "Settings..., closed", then (item (25), closeSettings) },
        { "Metronome Settings..., closed", then (item (45), closeSettings) },
        { "Auto-Punch Settings..., closed",
          then (item (56), [] (Editor& e) { e.closeAllSecondaryWindows(); }) },
    };

    // One load serves the cases in a row while the reel stays unchanged; a case
    // that changed it gets the next one a fresh load, so each starts from the
    // reel as loaded, stopped.
    Editor* e = nullptr;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (e == nullptr || engine->hasUnsavedChanges())
            e = &openDemo();

        // Cases such as PLAY leave the tape running, also when the editor is kept for the next
        // case, so each round stops it first.
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        playFor (0.2);
        ASSERT_EQ (engine->getCurrentReelName(), "Demo");
        ASSERT_FALSE (engine->hasUnsavedChanges()) << "before the case";

        c.act (*e);
        playFor (0.5);

        // Expected rather than asserted, so that one case that changes the reel does not keep the
        // rest from running.
        EXPECT_FALSE (engine->hasUnsavedChanges());
        // A second witness: the title, renewed by playFor(), would end in a star if the bar saw
        // unsaved work.
        EXPECT_EQ (window->getName(), "KVL Tamberlo - Demo");
    }
}
