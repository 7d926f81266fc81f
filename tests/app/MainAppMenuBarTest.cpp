#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"

namespace
{
/** Every item of a menu and its submenus, by id. */
std::map<int, juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::map<int, juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items[it.getItem().itemID] = it.getItem();

    return items;
}

juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);

    return texts;
}
} // namespace

class MainAppMenuBarTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (24);
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });
        window = std::make_unique<MainWindow> ("Tamberlo", *engine);
        bar = std::make_unique<MainAppMenuBar> (*engine, *window);
    }

    void TearDown() override
    {
        bar.reset();
        window.reset();
        EngineFixture::TearDown();
    }

    juce::PopupMenu menu (const juce::String& name) { return bar->getMenuForIndex (0, name); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainAppMenuBar> bar;
};

TEST_F (MainAppMenuBarTest, WithoutAReelOnlyFileSetupAndHelp)
{
    engine->setCurrentReelName ("Untitled");
    EXPECT_EQ (bar->getMenuBarNames(), juce::StringArray ({ "File", "Setup", "Help" }));
    EXPECT_EQ (textsOf (menu ("File")), juce::StringArray ({ "Open Reel...", "---", "Quit" }));
    EXPECT_EQ (textsOf (menu ("Setup"))[0], "Audio Device Settings...");

    engine->setCurrentReelName ("Session");
    EXPECT_EQ (bar->getMenuBarNames().size(), 8);
    EXPECT_EQ (textsOf (menu ("Setup"))[0], "Settings...");

    const auto file = itemsOf (menu ("File"));
    EXPECT_EQ (
        file.at (6).shortcutKeyDescription,
        juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 0).getTextDescriptionWithIcons());
    EXPECT_TRUE (file.at (5).shortcutKeyDescription.isNotEmpty());
    EXPECT_TRUE (itemsOf (menu ("Setup")).at (8001).isEnabled);
}

TEST_F (MainAppMenuBarTest, ManagePluginsOpensOneManagerThatGoesWithTheBar)
{
    const auto managers = []
    {
        auto& desktop = juce::Desktop::getInstance();
        std::vector<juce::Component::SafePointer<PluginManagerWindow>> found;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<PluginManagerWindow*> (desktop.getComponent (i)))
                found.emplace_back (w);
        return found;
    };

    bar->menuItemSelected (8001, 0);
    bar->menuItemSelected (8001, 0);
    const auto open = managers();
    ASSERT_EQ (open.size(), 1u);
    EXPECT_TRUE (open[0]->isVisible());

    bar.reset();
    EXPECT_EQ (open[0].getComponent(), nullptr);
}

TEST_F (MainAppMenuBarTest, LoadItemsFollowTheSlotsOnDisk)
{
    engine->setCurrentReelName ("Session");
    juce::File slot3;
    ASSERT_TRUE (ReelFiles::slotFolder (engine->getLibraryFolder(), "Session", 3, slot3).wasOk());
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
    engine->getLanes().groupEnabled[3].exchange (true);
    engine->getLanes().groupEnabled[12].exchange (true);
    engine->getLanes().laneGroup[23].exchange (12);

    const auto items = itemsOf (menu ("Groups"));
    EXPECT_EQ (items.count (7300), 1u);
    ASSERT_EQ (items.count (8223), 1u);
    EXPECT_TRUE (items.at (8223).isTicked);
    // Group 5 is off: not offered for tracks, but in the settings.
    EXPECT_EQ (items.count (7500), 0u);
    EXPECT_EQ (items.count (9005), 1u);
}

TEST_F (MainAppMenuBarTest, TicksFollowTheEngine)
{
    engine->setCurrentReelName ("Session");
    setParameter (*engine, "DISABLE_NOISE", 0.0f);
    EXPECT_TRUE (itemsOf (menu ("Transport")).at (54).isTicked);
    setParameter (*engine, "DISABLE_NOISE", 1.0f);
    EXPECT_FALSE (itemsOf (menu ("Transport")).at (54).isTicked);
}

TEST_F (MainAppMenuBarTest, TheTitleNamesTheReelItsSlotAndUnsavedWork)
{
    EXPECT_EQ (MainAppMenuBar::titleFor ("Session", 3, true), "KVL Tamberlo - Session  [SLOT 3]*");
    EXPECT_EQ (MainAppMenuBar::titleFor ("Session", 1, false),
               "KVL Tamberlo - Session  [AUTO-SAVE]");
    EXPECT_EQ (MainAppMenuBar::titleFor ("Untitled", 0, true), "KVL Tamberlo");

    engine->setCurrentReelName ("Song (Recovered)");
    engine->markReelChanged();
    bar->tick();
    EXPECT_EQ (window->getName(), "KVL Tamberlo - Song (Recovered)*");
}

TEST_F (MainAppMenuBarTest, TheTrackQuestionCancelOnlyCloses)
{
    engine->setCurrentReelName ("Session");
    engine->getTapeTrack (2)->setDirty (false);
    bar->menuItemSelected (5001, 0);

    auto* question = bar->getTrackQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Erase Audio");
    EXPECT_EQ (question->getComboBoxComponent ("trackIdx")->getNumItems(), 24);
    EXPECT_EQ (question->getComboBoxComponent ("trackIdx")->getSelectedId(), 1);

    findButton (*question, "Cancel")->triggerClick();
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
        setParameter (*engine, "AUTO_SAVE_INTERVAL", c.choice);
        EXPECT_EQ (itemsOf (menu ("Edit")).at (15).text, c.text);
    }
}

TEST_F (MainAppMenuBarTest, TheManualNeedsAServiceAddress)
{
    window->setContentOwned (engine->createEditor(), false);
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);

    editor->setProjectAddresses ({}, {});
    EXPECT_FALSE (itemsOf (menu ("Help")).at (60).isEnabled);

    editor->setProjectAddresses ("https://tamberlo.example", {});
    EXPECT_TRUE (itemsOf (menu ("Help")).at (60).isEnabled);
}
