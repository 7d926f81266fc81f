/*
 * Opens the window on an engine with a chosen number of tape tracks, plays the drag and drop by
 * calling the rows' own target methods, and compares the rows' texts with the names kept in the
 * engine's parameter state. A drop changes the names and calls the swap callback at once, while
 * the rebuilding of the rows and the closing of the window arrive as messages. A test therefore
 * runs the message loop before it looks at either. The fixture holds the window by a pointer that
 * turns null when the window deletes itself.
 */
#include "editor/TrackReorderWindow.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"

class TrackReorderWindowTest : public EngineFixture
{
protected:
    // The tracks come first, as the window is expected to have a row for each as soon as it
    // stands. The returned reference is good only until the window is deleted.
    TrackReorderWindow& open (int tracks)
    {
        engine->createTapeTracks (tracks);
        window = new TrackReorderWindow (*engine, [this] { ++swaps; });
        return *window;
    }

    void TearDown() override
    {
        // The window was given the engine by reference, so it goes before the base class tears
        // down. After a test that closed it the pointer is null, and deleting null does nothing.
        delete window.getComponent();
        EngineFixture::TearDown();
    }

    // Track numbers start at 1 and rows at 0: the name of track 1 shows in row 0.
    void name (int trackNumber, const juce::String& text)
    {
        engine->parameters.state.setProperty ("TrackName_" + juce::String (trackNumber), text,
                                              nullptr);
    }

    juce::String nameOf (int trackNumber) const
    {
        return engine->parameters.state.getProperty ("TrackName_" + juce::String (trackNumber))
            .toString();
    }

    /** What the framework hands a row when another is dropped on it. */
    static void drop (TrackReorderWindow::TrackRow& source, TrackReorderWindow::TrackRow& target)
    {
        const juce::DragAndDropTarget::SourceDetails details (TrackReorderWindow::dragDescription,
                                                              &source, {});
        // A fatal assertion leaves only this helper, so after a refused drag the calling test
        // still goes on to its own checks.
        ASSERT_TRUE (target.isInterestedInDragSource (details));
        target.itemDragEnter (details);
        EXPECT_TRUE (target.isDragOver());
        target.itemDropped (details);
        EXPECT_FALSE (target.isDragOver());
    }

    juce::StringArray rowTexts() const
    {
        juce::StringArray texts;
        for (int i = 0; i < window->getNumRows(); ++i)
            texts.add (window->getRow (i)->getRowText());
        return texts;
    }

    juce::Component::SafePointer<TrackReorderWindow> window;
    int swaps = 0;
};

TEST_F (TrackReorderWindowTest, ListsEveryTrackAsARowSizedToTheList)
{
    // Rows are 30 pixels high: 8 tracks give 240 and 24 give 720, with the last of 8 rows starting
    // at 210.
    for (const auto& [tracks, height] : { std::pair{ 8, 240 }, std::pair{ 24, 720 } })
    {
        SCOPED_TRACE (tracks);
        delete window.getComponent();
        auto& w = open (tracks);
        EXPECT_EQ (w.getName(), "Reorder Tracks");
        ASSERT_EQ (w.getNumRows(), tracks);
        EXPECT_EQ (w.getRowHolder()->getBounds(), juce::Rectangle<int> (0, 0, 300, height));
        EXPECT_EQ (w.getContentComponent()->getHeight(), height);
        EXPECT_EQ (w.getContentComponent()->getWidth(), 300);
        EXPECT_EQ (w.getRow (tracks - 1)->getBounds(),
                   juce::Rectangle<int> (0, 30 * (tracks - 1), 300, 30));
        EXPECT_EQ (w.getRow (2)->getComponentID(), "2");
        EXPECT_TRUE (w.isVisible());
    }
}

TEST_F (TrackReorderWindowTest, ARowShowsItsNumberAndNameOrUntitled)
{
    // The names are set before the window opens, because a row keeps its text until the rows are
    // rebuilt.
    name (1, "Bass");
    name (2, "Drums");
    auto& w = open (3);
    EXPECT_EQ (rowTexts(),
               juce::StringArray ({ "Track 1: Bass", "Track 2: Drums", "Track 3: (Untitled)" }));

    // The snapshot is taken before the drag below, so these are the colours of a row with nothing
    // over it.
    const auto image = w.getRow (0)->createComponentSnapshot ({ 0, 0, 300, 30 }, true, 1.0f);
    EXPECT_EQ (image.getPixelAt (150, 2), juce::Colour (0xff2b2b2b));
    EXPECT_EQ (image.getPixelAt (0, 15), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (280, 15), juce::Colour (0xff808080)); // the grip

    // A drag over the second row tints it.
    w.getRow (1)->itemDragEnter ({ TrackReorderWindow::dragDescription, w.getRow (0), {} });
    auto* content = w.getContentComponent();
    EXPECT_TRUE (Screenshots::save (
        content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f), "track-reorder"));
}

TEST_F (TrackReorderWindowTest, DraggingRowOneOntoRowThreeSwapsThoseTracksWithTheirNames)
{
    name (1, "Bass");
    name (2, "Drums");
    name (3, "Vocals");
    auto& w = open (4);

    // Rows 0 and 2 stand for tracks 1 and 3; track 2 between them must keep its name, as this is a
    // swap and not a move.
    drop (*w.getRow (0), *w.getRow (2));

    EXPECT_EQ (nameOf (1), "Vocals");
    EXPECT_EQ (nameOf (2), "Drums");
    EXPECT_EQ (nameOf (3), "Bass");
    EXPECT_EQ (swaps, 1);
    // The rows are rebuilt by a message, not inside the drop.
    EXPECT_EQ (w.getRow (0)->getRowText(), "Track 1: Bass");

    runMessageLoop (50);
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "Track 1: Vocals", "Track 2: Drums",
                                                "Track 3: Bass", "Track 4: (Untitled)" }));
}

TEST_F (TrackReorderWindowTest, DropsOntoItselfOrFromElsewhereChangeNothing)
{
    name (1, "Bass");
    auto& w = open (2);

    drop (*w.getRow (0), *w.getRow (0));

    // This source has the right description but is no row. Calling itemDropped directly passes by
    // the interest check, so the drop itself has to turn it down.
    juce::Component stranger;
    const juce::DragAndDropTarget::SourceDetails foreign (TrackReorderWindow::dragDescription,
                                                          &stranger, {});
    w.getRow (1)->itemDropped (foreign);

    const juce::DragAndDropTarget::SourceDetails otherKind ("Sample", w.getRow (0), {});
    EXPECT_FALSE (w.getRow (1)->isInterestedInDragSource (otherKind));

    // Pending messages run first, so a swap made late would be counted too.
    runMessageLoop (20);
    EXPECT_EQ (swaps, 0);
    EXPECT_EQ (nameOf (1), "Bass");
}

TEST_F (TrackReorderWindowTest, AWindowClosedBeforeTheRebuildIsLeftAlone)
{
    auto& w = open (3);
    drop (*w.getRow (0), *w.getRow (1));
    // From here `w` refers to a deleted window; only the fixture's counter may be read.
    delete window.getComponent();
    runMessageLoop (50); // the posted rebuild finds no window
    EXPECT_EQ (swaps, 1);
}

TEST_F (TrackReorderWindowTest, EscapeClosesTheWindowByAMessage)
{
    auto& w = open (2);
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The window hides at once but still exists when keyPressed returns, and the message loop then
    // deletes it. After that only the safe pointer can be asked, not `w`.
    EXPECT_FALSE (w.isVisible());
    ASSERT_NE (window.getComponent(), nullptr);
    runMessageLoop (50);
    EXPECT_EQ (window.getComponent(), nullptr);
}
