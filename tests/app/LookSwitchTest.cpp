#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "appscreens/PerformanceWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/MusicalTypingWindow.h"
#include "editor/PunchWindow.h"
#include "panels/DrumPadsWindow.h"
#include "pluginscreens/MasterInsertWindow.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "pluginscreens/TrackInsertWindow.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/MouseEvents.h"
#include "support/PictureCompare.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"
#include "support/WindowFocus.h"

namespace
{
constexpr int toggleDustCover = 21, switchLook = 26, switchMode = 28; // the View menu's items

/** How long a repaint may take to reach the shared test display. */
constexpr int screenWaitMs = 5000;

/** The pixels of `shown` that differ from `fresh`, as a share of all. */
double differingShare (const juce::Image& shown, const juce::Image& fresh)
{
    if (shown.getBounds() != fresh.getBounds() || shown.getBounds().isEmpty())
        return 1.0;

    return (double) differingPixels (shown, fresh, 8)
           / (double) (shown.getWidth() * shown.getHeight());
}

/** A component's own picture as the screen would show it, without any alpha. */
juce::Image freshPicture (juce::Component& window, juce::Rectangle<int> area)
{
    auto picture = window.createComponentSnapshot (area, true, 1.0f);
    return picture.convertedToFormat (juce::Image::RGB);
}
} // namespace

class LookSwitchTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (8);
        engine->setCurrentReelName ("Session");
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });

        ContrastSweep::writeTheme (folders.appData, { "vintage", false, true });
        openWindow();
    }

    /** The main window with its menu bar and the machine showing, as the
        application opens them. */
    void openWindow()
    {
        window = std::make_unique<MainWindow> ("Tamberlo", *engine);
        bar = std::make_unique<MainAppMenuBar> (*engine, *window);
        window->setMenuBar (bar.get());
        editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        editor->showMachine();
    }

    void closeWindow()
    {
        window->setMenuBar (nullptr);
        bar.reset();
        window.reset();
        editor = nullptr;
    }

    /** The theme file's "showDustCover", as a restart reads it. */
    juce::String storedCoverSwitch() const
    {
        const auto theme = juce::parseXML (folders.appData.getChildFile ("modern_theme.xml"));
        return theme != nullptr ? theme->getStringAttribute ("showDustCover", "(none)")
                                : juce::String ("(no file)");
    }

    /** Whether the View menu, as the bar builds it now, ticks `item`. */
    bool viewMenuTicks (int item)
    {
        const auto menu = bar->getMenuForIndex (0, "View");

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == item)
                return it.getItem().isTicked;

        ADD_FAILURE() << "no item " << item << " in the View menu";
        return false;
    }

    void TearDown() override
    {
        for (auto& open : tools)
            delete open.window.getComponent();

        if (window != nullptr)
            window->setMenuBar (nullptr);

        bar.reset();
        window.reset();
        EngineFixture::TearDown();
    }

    /** The tool windows a user may have open at a switch, side by side below
        the menu bar, so that the screen shows each whole. */
    void openToolWindows()
    {
        auto& look = editor->getCurrentLook();
        const std::pair<const char*, juce::Component*> opened[] = {
            { "drum pads", new DrumPadsWindow (*engine, {}) },
            { "musical typing", new MusicalTypingWindow (*engine) },
            { "master inserts", new MasterInsertWindow (*engine) },
            { "track inserts", new TrackInsertWindow (*engine, 0) },
            { "auto-punch", new PunchWindow (*engine, look) },
            { "performance", new PerformanceWindow (*engine, look) },
            { "plug-in manager",
              PluginManagerWindow::open (engine->getPluginCatalogue(),
                                         PluginManagerApplyCallback::Notice::none) },
        };

        juce::Point<int> at (0, 60);
        auto rowHeight = 0;

        for (const auto& [name, w] : opened)
        {
            if (at.x + w->getWidth() > 1920)
                at = { 0, at.y + rowHeight + 10 };

            w->setTopLeftPosition (at);
            at.x += w->getWidth() + 10;
            rowHeight = juce::jmax (rowHeight, w->getHeight());
            tools.push_back ({ name, w });
        }

        ASSERT_LE (at.y + rowHeight, 1080) << "every window fits on the test display";
    }

    juce::MenuBarComponent& menuBar()
    {
        return *dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent());
    }

    struct Tool
    {
        const char* name;
        juce::Component::SafePointer<juce::Component> window;
    };

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainAppMenuBar> bar;
    BrevoxaAudioProcessorEditor* editor = nullptr;
    std::vector<Tool> tools;
};

TEST_F (LookSwitchTest, TheMenuBarAndEveryOpenWindowShowTheNewLookAtOnce)
{
    openToolWindows();
    runMessageLoop (300);

    // The pointer rests on the machine, as after a click into a menu below the bar.
    juce::Desktop::setMousePosition ({ 960, 1000 });

    struct Case
    {
        const char* name;
        int item;
        bool flat;
    };

    const Case cases[] = {
        { "vintage to flat dark", switchLook, true },
        { "flat dark to flat light", switchMode, true },
        { "flat light to vintage", switchLook, false },
        { "vintage to flat light", switchLook, true },
        { "flat light to flat dark", switchMode, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String shotName = juce::String ("look-switch-") + c.name;

        // The bar lit by the pointer, as it is while its menu is chosen from.
        auto& shownBar = menuBar();
        const auto lit = shownBar.getLocalBounds().getCentre().withX (60);
        shownBar.mouseEnter (mouseEventAt (shownBar, lit.toFloat()));
        runMessageLoop (100);

        // What the bar does with a choice from one of its menus.
        shownBar.handleCommandMessage (c.item);
        ASSERT_EQ (editor->isModernUI(), c.flat);
        ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->getCurrentLook());

        for (const auto& tool : tools)
        {
            SCOPED_TRACE (tool.name);
            auto* w = tool.window.getComponent();
            ASSERT_NE (w, nullptr);
            EXPECT_EQ (&w->getLookAndFeel(), &editor->getCurrentLook());

            auto share = 1.0;
            juce::Image shown;
            runMessageLoopUntil (
                [&]
                {
                    shown = captureScreenArea (w->getScreenBounds());
                    share = differingShare (shown, freshPicture (*w, w->getLocalBounds()));
                    return share < 0.01;
                });
            EXPECT_LT (share, 0.01) << "the screen still shows the old look";
            Screenshots::save (shown, shotName + " " + tool.name);
        }

        // The bar on screen, against a bar made anew in the new look: no
        // item lit, the pointer being elsewhere.
        auto& barAfter = menuBar();
        const auto barArea = barAfter.getBounds();
        const auto barOnScreen = barAfter.getScreenBounds();
        // Captured once the screen shows the bar as it paints itself now,
        // that is once the switch's repaint has reached the screen.
        juce::Image shownBarPicture;
        runMessageLoopUntil (
            [&]
            {
                shownBarPicture = captureScreenArea (barOnScreen);
                return differingShare (shownBarPicture, freshPicture (*window, barArea)) < 0.005;
            },
            screenWaitMs);
        window->setMenuBar (nullptr);
        window->setMenuBar (bar.get());
        const auto freshBar = freshPicture (*window, barArea);
        EXPECT_LT (differingShare (shownBarPicture, freshBar), 0.005)
            << "the menu bar shows the old look or a lit item";
        Screenshots::save (shownBarPicture, shotName + " menu bar");
        Screenshots::save (captureScreenArea ({ 0, 0, 1920, 1080 }), shotName + " screen");
    }
}

// A new user's first start (no theme file) on the normal machine: a switch to
// the flat machine and back through the menu bar brings the dust cover back
// on, drawn and ticked in the View menu, whether it lay on the deck or had
// been lifted before.
TEST_F (LookSwitchTest, TheNormalMachineComesBackWithItsDustCoverOn)
{
    closeWindow();
    ASSERT_TRUE (folders.appData.getChildFile ("modern_theme.xml").deleteFile());
    openWindow();
    ASSERT_FALSE (editor->isModernUI());

    struct Case
    {
        const char* name;
        bool liftedFirst;
    };

    const Case cases[] = { { "the cover on the deck", false }, { "the cover lifted", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* cover = editor->getDustCover();
        ASSERT_NE (cover, nullptr);
        ASSERT_TRUE (cover->isVisible());
        ASSERT_TRUE (viewMenuTicks (toggleDustCover));

        if (c.liftedFirst)
        {
            cover->liftCover();
            ASSERT_TRUE (runMessageLoopUntil ([cover] { return ! cover->isVisible(); }));
            ASSERT_FALSE (viewMenuTicks (toggleDustCover));
        }

        menuBar().handleCommandMessage (switchLook);
        ASSERT_TRUE (editor->isModernUI());
        EXPECT_FALSE (viewMenuTicks (toggleDustCover)) << "the flat machine has no cover";

        EXPECT_EQ (storedCoverSwitch(), "0") << "the flat machine shows no cover";

        menuBar().handleCommandMessage (switchLook);
        ASSERT_FALSE (editor->isModernUI());
        EXPECT_TRUE (viewMenuTicks (toggleDustCover));
        EXPECT_TRUE (cover->isVisible() && cover->getShownAlpha() > 0.0f)
            << "the cover is not drawn over the deck";
        EXPECT_EQ (storedCoverSwitch(), "1") << "the cover shown is not the cover stored";

        // A restart shows what was shown.
        closeWindow();
        openWindow();
        ASSERT_FALSE (editor->isModernUI());
        ASSERT_NE (editor->getDustCover(), nullptr);
        EXPECT_TRUE (editor->getDustCover()->isOn()) << "the cover is gone after a restart";
        EXPECT_TRUE (viewMenuTicks (toggleDustCover));
    }
}
