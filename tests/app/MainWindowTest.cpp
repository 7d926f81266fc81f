/*
 * Tests the app's main window: how it fits a work area, how its title reaches the window manager,
 * whether the machine and console stay on screen as the look changes, and how it is taken down.
 * The fixture gives the engine its tracks, reel name and editor factory and writes the theme file,
 * all before openWindow() builds the window and then its menu bar. The window and the bar refer to
 * each other, so the bar is detached before either is destroyed. The work area test is plain
 * arithmetic and needs no fixture.
 */
#include "app/MainWindow.h"
#include "TestDisplay.h"
#include "app/MainAppMenuBar.h"
#include "console/StudioConsoleComponent.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "look/WindowHelpers.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"
#include "support/WindowFocus.h"

namespace
{
// A peer that does not know its frame size counts as having no frame, so callers can add the
// result to bounds without a check.
juce::BorderSize<int> frameOf (const juce::ComponentPeer& peer)
{
    const auto frame = peer.getFrameSizeIfPresent();
    return frame ? *frame : juce::BorderSize<int>();
}
} // namespace

class MainWindowTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (8);
        engine->setCurrentReelName ("Session");
        // openWindow() casts the window's content to the editor type made here, so the two must
        // agree.
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });

        // The vintage machine without its cover, so that the console shows.
        folders.appData.createDirectory();
        juce::XmlElement theme ("THEME");
        theme.setAttribute ("useModernUI", false);
        theme.setAttribute ("isDark", true);
        theme.setAttribute ("showDustCover", false);
        ASSERT_TRUE (theme.writeTo (folders.appData.getChildFile ("modern_theme.xml")));
    }

    void TearDown() override
    {
        // The window is null here when SetUp failed early or a test has already taken it down. The
        // window keeps a plain pointer to the bar, so it must let go of it before the bar is
        // deleted.
        if (window != nullptr)
            window->setMenuBar (nullptr);

        bar.reset();
        window.reset();
        EngineFixture::TearDown();
    }

    BrevoxaAudioProcessorEditor& openWindow()
    {
        window = std::make_unique<MainWindow> ("Tamberlo", *engine);
        bar = std::make_unique<MainAppMenuBar> (*engine, *window);
        window->setMenuBar (bar.get());
        auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
        editor->showMachine();
        return *editor;
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainAppMenuBar> bar;
};

TEST (MainWindow, FillsTheWorkAreaLessTheWindowManagersFrame)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> workArea;
        juce::BorderSize<int> frame;
        juce::Rectangle<int> bounds;
    };

    // A frame reads top, left, bottom, right. In the second case x is 0 + 1 = 1, y is 40 + 30 =
    // 70, the width is 1920 - 1 - 1 = 1918 and the height is 1040 - 30 - 1 = 1009.
    const Case cases[] = {
        { "1920 x 1080 unframed", { 0, 0, 1920, 1080 }, {}, { 0, 0, 1920, 1080 } },
        { "1920 x 1040 under a panel, framed",
          { 0, 40, 1920, 1040 },
          { 30, 1, 1, 1 },
          { 1, 70, 1918, 1009 } },
        { "1366 x 768 framed", { 0, 0, 1366, 728 }, { 37, 4, 4, 4 }, { 4, 37, 1358, 687 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bounds = MainWindow::boundsInside (c.workArea, c.frame);
        EXPECT_EQ (bounds, c.bounds);
        // The way back checks the table's own numbers too: the frame put around the bounds must
        // give the work area exactly.
        EXPECT_EQ (c.frame.addedTo (bounds), c.workArea);
    }
}

// Window managers and tools that read the UTF-8 title show no title without it.
TEST_F (MainWindowTest, GivesItsTitleInUtf8ToTheWindowManager)
{
    openWindow();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto titleOf = [peer] (const char* property) {
        return juce::String::fromUTF8 (
            readUtf8Property (peer->getNativeHandle(), property).c_str());
    };

    EXPECT_EQ (titleOf ("_NET_WM_NAME"), "Tamberlo");

    // The title holds a two-byte and a three-byte character, so a property written in another
    // encoding would not compare equal.
    const auto title = juce::String::fromUTF8 ("Sess\xc3\xadon \xe2\x80\x94 Tamberlo*");
    window->setName (title);
    EXPECT_EQ (titleOf ("_NET_WM_NAME"), title);
    EXPECT_EQ (titleOf ("_NET_WM_ICON_NAME"), title);
}

TEST_F (MainWindowTest, KeepsTheMachineAndTheWholeConsoleOnScreenInEveryLook)
{
    auto& editor = openWindow();
    auto* display = findMainDisplay();
    ASSERT_NE (display, nullptr);
    const auto workArea = display->userArea;
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    // A window manager frames the window: the frame counts in the work area.
    // (Below it, so that no window manager need move the window on this display.)
    announceFrameExtents (peer->getNativeHandle(), 0, 0, 0, 30);
    // Until the peer has taken in the announced frame, the checks below could pass against the old
    // one.
    ASSERT_TRUE (runMessageLoopUntil ([peer] { return frameOf (*peer).getBottom() == 30; }));

    // A failed ASSERT leaves only this lambda, so the test goes on to its later steps.
    const auto onScreen = [&] (const juce::String& step)
    {
        SCOPED_TRACE (step);
        const auto frame = frameOf (*window->getPeer());
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return workArea.contains (frame.addedTo (window->getBounds())); }))
            << frame.addedTo (window->getBounds()).toString();

        // The framed window was just found inside the work area, so whatever lies inside the
        // window is on screen as well.
        const auto screen = window->getScreenBounds();
        const auto shown = [&screen] (juce::Component& c)
        { EXPECT_TRUE (screen.contains (c.getScreenBounds())) << c.getScreenBounds().toString(); };

        for (int i = 0; i < EditorLayout::numControls; ++i)
            shown (*editor.componentFor ((EditorLayout::Control) i));

        auto& desk = *editor.getConsole();
        shown (desk);

        // Parts hidden in the current look are skipped, as their bounds need not fit.
        for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
            for (auto* part : desk.getStrip (s)->getChildren())
                if (part->isVisible())
                    shown (*part);
    };

    onScreen ("at start");
    editor.toggleMaskingTape();
    ASSERT_TRUE (editor.isMaskingTapeShown());
    onScreen ("vintage, tape on");

    const auto shot = [&] (const char* name)
    {
        EXPECT_TRUE (Screenshots::save (
            window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), name));
    };

    shot ("main-window-vintage");

    editor.performMenuAction (26, -1); // Switch to Minimal UI, in its dark mode
    ASSERT_TRUE (editor.isModernUI());
    onScreen ("flat dark, tape on");
    shot ("main-window-flat-dark");

    editor.performMenuAction (28, -1); // Minimal UI: Light Mode
    onScreen ("flat light, tape on");
    shot ("main-window-flat-light");

    editor.toggleMaskingTape();
    onScreen ("flat light, tape off");
    // The same action that turned the flat look on turns it off again.
    editor.performMenuAction (26, -1);
    ASSERT_FALSE (editor.isModernUI());
    onScreen ("vintage, tape off");
}

// The window goes with its one native window: nothing makes it a new one (a
// black frame with the main title on the screen) while it is taken down, as
// its editor's end gives the windows their look back.
TEST_F (MainWindowTest, GoesWithoutANewNativeWindow)
{
    openWindow();
    runMessageLoop (50);
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);

    struct PeerWatch : juce::ComponentListener
    {
        // Losing the peer is the normal end and is not counted; only a peer other than the first
        // is.
        void componentParentHierarchyChanged (juce::Component& c) override
        {
            if (auto* now = c.getPeer(); now != nullptr && now != first)
                ++made;
        }

        juce::ComponentPeer* first = nullptr;
        int made = 0;
    } watch;

    watch.first = peer;
    window->addComponentListener (&watch);
    // TearDown's order, run here so that the count can be read afterwards; the watch outlives the
    // window it listens to.
    window->setMenuBar (nullptr);
    bar.reset();
    window.reset();
    EXPECT_EQ (watch.made, 0);
}
