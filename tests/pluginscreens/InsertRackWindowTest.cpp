/*
 * Drives the master and track insert windows directly: the tests paint them into images, hand them
 * mouse events, answer their slot menus and run their timer ticks, then read the engine's insert
 * lists to see what happened. The InsertWindows fixture supplies the engine, fills the master list
 * and keeps hold of the current window. Rows lie 40 pixels apart from y = 45, so row 1 starts at y
 * = 85, and the pixel and click positions are worked out from that.
 */
#include "RackTestSupport.h"
#include "look/FlatDefaultLook.h"
#include "pluginscreens/MasterInsertWindow.h"
#include "pluginscreens/PluginEditorWindow.h"
#include "pluginscreens/TrackInsertWindow.h"
#include "support/EngineFixture.h"
#include "support/MouseEvents.h"
#include "support/OurPlugins.h"
#include "support/TextContrast.h"

namespace
{
using P = BrevoxaAudioProcessor;

juce::MouseEvent insertMouseAt (juce::Component& c, int x, int y)
{
    return mouseEventAt (c, { (float) x, (float) y });
}

/** A click (down and up in place) at y on the window. */
void clickInsertRow (InsertRackWindow& w, int y)
{
    w.mouseDown (insertMouseAt (w, 100, y));
    w.mouseUp (insertMouseAt (w, 100, y));
}

/** Whether a pop-up menu showed; closes it. A menu opens within the click,
    so it is looked for before the message loop runs: the framework closes an
    open menu at its next check when no window of ours holds the focus, which
    on a shared test display is often the case. */
bool insertMenuShowed()
{
    // This one call both tells whether a menu was open and starts closing it, so its result is
    // kept before the loop below calls it again.
    const auto shown = juce::PopupMenu::dismissAllActiveMenus();

    // A closed menu stays listed until the loop deletes it: let it go, so the
    // next look sees only a menu its own click opened.
    for (int wait = 0; wait < 50 && juce::PopupMenu::dismissAllActiveMenus(); ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The wait ends after at most 50 rounds of 20 ms, about a second, so a menu that will not go
    // cannot hold up the test run for long.
    return shown;
}

// Renders the window and its children into an image of the window's size, so that tests can read
// single pixels. The `true` passed to paintEntireComponent() ignores the component's own alpha,
// which would otherwise thin the colours.
juce::Image paintInsertWindow (juce::Component& w)
{
    juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    juce::Graphics g (image);
    w.paintEntireComponent (g, true);
    return image;
}

// Looks through the desktop's top-level components, so an editor window counts only once it has
// been added to the desktop.
int countEditorWindows()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += dynamic_cast<PluginEditorWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

    return count;
}
} // namespace

// Fixture of both suites here. The aliases after it add no behaviour; they give the master and
// track tests their own suite names.
class InsertWindows : public EngineFixture
{
protected:
    void TearDown() override
    {
        // The windows were made with a reference to the engine, so they close before the base
        // fixture is torn down.
        closeLeftoverWindows();
        EngineFixture::TearDown();
    }

    void addMaster (int type, bool bypass = false)
    {
        // The master list has no tracks, hence -1 where the track number goes. The effect is
        // appended, so back() is the one just added.
        engine->addBuiltInEffect (type, -1, P::masterInsertList);
        engine->getSlots().masterInserts.back()->bypass = bypass;
    }

    // Each call makes a new window and points `window` at it without deleting the earlier one, so
    // tests that loop delete theirs at the end of each round.
    MasterInsertWindow& master()
    {
        auto* w = new MasterInsertWindow (*engine);
        window = w;
        return *w;
    }

    // Holds no ownership and turns null when the window is deleted by any route, so deleting
    // through it twice does no harm.
    juce::Component::SafePointer<InsertRackWindow> window;
};

using MasterInsertWindowTest = InsertWindows;
using TrackInsertWindowTest = InsertWindows;

TEST_F (MasterInsertWindowTest, RowsInEachTheme)
{
    struct Theme
    {
        const char* name;
        int look; // 0 vintage, 1 flat light, 2 flat dark
        juce::Colour rowFill, text;
        bool lightQuietText; // the bypassed and free rows' text, lighter than its row
        bool keepsGrey;      // "+ Add Insert" reads in its own grey
    };

    const Theme themes[] = {
        { "vintage", 0, juce::Colour (0xff151515), juce::Colours::white, true, true },
        { "flat light", 1, juce::Colours::white, juce::Colours::black, false, false },
        { "flat dark", 2, juce::Colour (0xff1a1a1a), juce::Colours::white, true, false },
    };
    // Inside a row's outline and tint.
    const auto textArea = [] (int row)
    { return juce::Rectangle<int> (14, 45 + 40 * row + 4, 232, 27); };

    // Each theme is painted with an empty rack and with two effects, of which the second, in row
    // 1, is bypassed.
    for (const auto& theme : themes)
        for (const auto slots : { 0, 2 })
        {
            SCOPED_TRACE (juce::String (theme.name) + ", " + juce::String (slots) + " slots");
            // Stays empty for the vintage theme. It lives until the end of the round, after the
            // window painted with it has been deleted.
            std::optional<FlatDefaultLook> flat;

            if (theme.look > 0)
            {
                flat.emplace();
                flat->look.setDarkMode (theme.look == 2);
            }

            engine->getSlots().masterInserts.clear();
            if (slots > 0)
            {
                addMaster (P::lineAmpType);
                addMaster (P::equalizerType, true);
            }

            auto& w = master();
            EXPECT_EQ (w.getName(), "Master Bus Inserts");
            EXPECT_EQ (w.getWidth(), 260);
            const auto image = paintInsertWindow (w);
            // Row 3 is always free: its plain fill shows beside the text.
            EXPECT_EQ (image.getPixelAt (15, 45 + 40 * 3 + 17), theme.rowFill);
            // textArea (3) covers 232 by 27 pixels from (14, 169), since 45 + 40 * 3 + 4 = 169.
            EXPECT_GE (textContrast (image, textArea (3), theme.lightQuietText),
                       ColourContrast::readableText)
                << "+ Add Insert";
            if (theme.keepsGrey)
            {
                // Smoothed letter edges blend into the dark row, so the brightest pixel is taken
                // as the text's true colour. The search starts from the row fill, so a row without
                // text fails the check. This works only where text is lighter than its row.
                auto lightest = theme.rowFill;
                for (int y = textArea (3).getY(); y < textArea (3).getBottom(); ++y)
                    for (int x = textArea (3).getX(); x < textArea (3).getRight(); ++x)
                        if (image.getPixelAt (x, y).getBrightness() > lightest.getBrightness())
                            lightest = image.getPixelAt (x, y);
                EXPECT_EQ (lightest, juce::Colour (0xff808080)) << "its own grey";
            }

            if (slots > 0)
            {
                // One pixel of each status tag is enough: y = 62 lies in row 0, which is active,
                // and y = 102 in row 1, which is bypassed.
                const auto active = image.getPixelAt (14, 45 + 17);
                const auto bypassed = image.getPixelAt (14, 45 + 40 + 17);
                EXPECT_GT (bypassed.getRed(), bypassed.getGreen() + 60) << "[BYP] in red";
                EXPECT_GT (active.getGreen(), active.getRed()) << "[ON] in green";
                EXPECT_GE (textContrast (image, textArea (1), theme.lightQuietText),
                           ColourContrast::readableText)
                    << "the bypassed row";
            }

            // A menu is expected on each filled row and on the first free one. With 2 slots, rows
            // 0, 1 and 2 open a menu and row 3 does not; with none, only row 0 does.
            for (int row = 0; row < 4; ++row)
            {
                clickInsertRow (w, 45 + 40 * row + 10);
                EXPECT_EQ (insertMenuShowed(), row == slots || row < slots) << "row " << row;
                // An answered menu leaves its time here, and a click soon after it is ignored.
                // Clearing the time keeps one row's menu from swallowing the click on the next
                // row.
                w.lastMenuResultTime = 0;
            }

            delete window.getComponent();
        }
}

TEST_F (MasterInsertWindowTest, ASlotMenuAnswerGuardsTheNextClick)
{
    addMaster (P::lineAmpType);
    auto& w = master();
    // JUCE reports 0 for a menu closed without a choice. Even that answer must start the guard,
    // because the click that closed the menu can reach the window as well and would open it again.
    InsertRackWindow::slotMenuAnswered (&w, 0, 0);
    clickInsertRow (w, 60);
    EXPECT_FALSE (insertMenuShowed()) << "the click that closed the menu";

    // Moves the last answer 300 ms into the past, which is beyond the guard, so the test need not
    // wait.
    w.lastMenuResultTime = juce::Time::getMillisecondCounter() - 300;
    clickInsertRow (w, 60);
    EXPECT_TRUE (insertMenuShowed());
}

TEST_F (MasterInsertWindowTest, BypassAndRemoveThroughTheSlotMenu)
{
    addMaster (P::lineAmpType);
    addMaster (P::tapeEchoType);
    auto& w = master();
    const auto menu = w.buildSlotMenu (0);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "Bypass", "Open Editor", "---", "Remove Plugin" }));

    // The arguments are the window, the slot and the chosen item: 1 is the bypass item, 2 opens
    // the editor and 3 removes the plug-in.
    InsertRackWindow::slotMenuAnswered (&w, 1, 1);
    EXPECT_TRUE (engine->getSlots().masterInserts[1]->bypass.load());
    // Kept in a variable because the iterator walks this very menu and not a copy, so a temporary
    // would be gone before next() is called.
    const auto bypassedMenu = w.buildSlotMenu (1);
    juce::PopupMenu::MenuItemIterator bypassed (bypassedMenu);
    ASSERT_TRUE (bypassed.next());
    EXPECT_EQ (bypassed.getItem().text, "Unbypass");
    EXPECT_TRUE (engine->isReelChanged());

    InsertRackWindow::slotMenuAnswered (&w, 0, 2); // the line amp's window
    // The id is made from the slot's address, so it is taken while the slot exists; after the
    // removal it serves only as a name to search for.
    const auto id = PluginEditorWindow::windowId (engine->getSlots().masterInserts[0].get());
    ASSERT_NE (PluginEditorWindow::findWindow (id), nullptr);

    InsertRackWindow::slotMenuAnswered (&w, 0, 3);
    EXPECT_EQ (PluginEditorWindow::findWindow (id), nullptr) << "closed before the slot went";
    ASSERT_EQ (engine->getSlots().masterInserts.size(), 1u);
    EXPECT_EQ (engine->getSlots().masterInserts[0]->type, P::tapeEchoType);

    // Slot 5 does not exist, and a null window is what an answer finds when its window closed
    // while the menu was open.
    InsertRackWindow::slotMenuAnswered (&w, 5, 3);
    InsertRackWindow::slotMenuAnswered (nullptr, 0, 3);
    EXPECT_EQ (engine->getSlots().masterInserts.size(), 1u) << "stale answers do nothing";
}

TEST_F (MasterInsertWindowTest, DraggingASlotOntoAnotherSwapsThemOnly)
{
    struct Case
    {
        const char* name;
        int from, to;
        bool swaps;
    };

    // rowAt (20) asks for the row at a point above the first row, which starts at y = 45.
    const Case cases[] = {
        { "first onto third", 0, 2, true },
        { "onto a free row", 0, 3, false },
        { "onto itself", 1, 1, false },
        { "onto the title", 0, InsertRackWindow::rowAt (20), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->getSlots().masterInserts.clear();
        addMaster (P::lineAmpType);
        addMaster (P::equalizerType);
        addMaster (P::tapeEchoType);
        engine->ejectReel(); // the rack stays, nothing unsaved
        ASSERT_FALSE (engine->isReelChanged());
        // The copy points to the same slots, so the comparison after the drop checks which slot
        // stands where, not what the slots contain.
        const auto before = engine->getSlots().masterInserts;
        auto& w = master();

        w.dropRowOnRow (c.from, c.to);

        // Only the two rows change places. Dropping row 0 on row 2 turns amp, equalizer, echo into
        // echo, equalizer, amp; moving the slot and closing the gap would give equalizer, echo,
        // amp instead. A drop that swaps nothing must leave the reel unchanged as well.
        auto expected = before;
        if (c.swaps)
            std::swap (expected[(size_t) c.from], expected[(size_t) c.to]);
        EXPECT_EQ (engine->getSlots().masterInserts, expected);
        EXPECT_EQ (engine->isReelChanged(), c.swaps);
        delete window.getComponent();
    }
}

TEST_F (MasterInsertWindowTest, TakesDragsFromItselfOnly)
{
    engine->addBuiltInEffect (P::lineAmpType, 0, P::trackInsertList);
    auto& w = master();
    // Both windows show track 0 and send the same description, so the source component is all that
    // tells a window's own drag from the other's.
    TrackInsertWindow other (*engine, 0);
    TrackInsertWindow same (*engine, 0);

    const auto from = [] (juce::Component& source, const char* description) {
        return juce::DragAndDropTarget::SourceDetails (description, &source, { 100, 60 });
    };

    EXPECT_TRUE (w.isInterestedInDragSource (from (w, "MasterInsert")));
    EXPECT_FALSE (w.isInterestedInDragSource (from (w, "TrackInsert")));
    EXPECT_TRUE (same.isInterestedInDragSource (from (same, "TrackInsert")));
    EXPECT_FALSE (same.isInterestedInDragSource (from (other, "TrackInsert")))
        << "another track's row number means nothing here";
}

TEST_F (MasterInsertWindowTest, AnIdleTickRepaintsNothingAndAChangeOnlyItsRow)
{
    addMaster (P::lineAmpType);
    addMaster (P::equalizerType);
    auto& w = master();

    // The count of 0 covers the first tick too, so a new window must already know the state of its
    // rows instead of finding them all changed.
    for (int i = 0; i < 5; ++i)
        w.runTimerTick();
    EXPECT_EQ (w.getTimerRepaints().getCount(), 0);

    engine->setMasterInsertBypass (1, true);
    w.runTimerTick();
    EXPECT_EQ (w.getTimerRepaints().getCount(), 1);
    EXPECT_EQ (w.getTimerRepaints().getLast().getBounds(), InsertRackWindow::rowBounds (1, 260));

    // Two changes before one tick give one repaint with two rectangles: row 0 has a new name and
    // row 2 goes from free to filled. Row 1 lies between them unchanged, so the two areas cannot
    // merge into one.
    engine->getSlots().masterInserts[0]->name = "Renamed";
    engine->addBuiltInEffect (P::tapeEchoType, -1, P::masterInsertList);
    w.runTimerTick();
    EXPECT_EQ (w.getTimerRepaints().getCount(), 2);
    EXPECT_EQ (w.getTimerRepaints().getLast().getNumRectangles(), 2) << "rows 0 and 2";
}

TEST_F (MasterInsertWindowTest, OurLatencyEffectOpensTheGenericEditorOnce)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto latency = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    engine->getPluginCatalogue().knownPluginList.addType (latency);
    auto& w = master();
    // The menu is made after addType() so that it holds the plug-in; 1000 is the id of the first
    // plug-in in its list.
    const PluginLibraryMenu menu (engine->getPluginCatalogue().knownPluginList,
                                  PluginLibraryMenu::Variant::master);
    w.libraryItemChosen (1000, menu);

    // Waits up to 400 rounds of 10 ms, about 4 seconds, and stops as soon as an editor window is
    // there.
    for (int i = 0; i < 400 && countEditorWindows() == 0; ++i)
        runMessageLoop (10);

    ASSERT_EQ (engine->getSlots().masterInserts.size(), 1u);
    const auto id = PluginEditorWindow::windowId (engine->getSlots().masterInserts[0].get());
    auto* editor = dynamic_cast<PluginEditorWindow*> (PluginEditorWindow::findWindow (id));
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor->getContentComponent()),
               nullptr);

    InsertRackWindow::slotMenuAnswered (&w, 0, 2);
    EXPECT_EQ (countEditorWindows(), 1) << "the second Open Editor brings the first";
}

TEST_F (TrackInsertWindowTest, ShowsItsTracksEntriesInListOrder)
{
    // One list holds the entries of all tracks. Indices 0 to 4 go to tracks 2, 0, 2, 1 and 2, so
    // the window of track 2 shows entries 0, 2 and 4 as its rows 0, 1 and 2.
    for (const auto& [type, track] :
         { std::pair (P::lineAmpType, 2), std::pair (P::tapeEchoType, 0),
           std::pair (P::equalizerType, 2), std::pair (P::lineAmpType, 1),
           std::pair (P::fetCompressorType, 2) })
        engine->addBuiltInEffect (type, track, P::trackInsertList);

    auto* w = new TrackInsertWindow (*engine, 2);
    window = w;
    EXPECT_EQ (w->getName(), "Track 3 Inserts");
    EXPECT_EQ (w->shownIndices(), (std::vector<int>{ 0, 2, 4 }));

    // Rows are not list indices: rows 0 and 2 stand for entries 0 and 4, and those two must swap.
    w->dropRowOnRow (0, 2);
    // A reference and not a copy, so the checks further down also see the entry that
    // libraryItemChosen() appends.
    const auto& list = engine->getSlots().trackInserts;
    EXPECT_EQ (list[0]->type, P::fetCompressorType);
    EXPECT_EQ (list[4]->type, P::lineAmpType);
    EXPECT_EQ (list[1]->type, P::tapeEchoType) << "other tracks' entries stay";

    // Built-in effects have fixed ids, so an empty plug-in list is enough here.
    const PluginLibraryMenu menu (juce::Array<juce::PluginDescription>(),
                                  PluginLibraryMenu::Variant::track);
    w->libraryItemChosen (14, menu); // the equalizer
    EXPECT_EQ (list.back()->targetTrack.load(), 2);
    EXPECT_EQ (w->shownIndices(), (std::vector<int>{ 0, 2, 4, 5 }));
    EXPECT_NE (PluginEditorWindow::findWindow (PluginEditorWindow::windowId (list.back().get())),
               nullptr)
        << "its effect window opened";
}
