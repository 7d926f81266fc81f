#include "app/MainWindow.h"
#include "app/ReelInWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/ReelOpenQuestion.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "taperoom/TapeRoomComponent.h"

class ReelOpeningTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (1);
        prepare();
        engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                                  { return new BrevoxaAudioProcessorEditor (machine); });

        // The reel that is about to be opened.
        engine->setCurrentReelName ("Other");
        ASSERT_TRUE (engine->writeReelSlot (0, nullptr, false).wasOk());
    }

    void TearDown() override
    {
        *alive = false;
        EngineFixture::TearDown();
    }

    void ask()
    {
        ReelOpenQuestion::askThenOpen (*engine, nullptr, alive, [this] { ++opened; });
    }

    void answer (const juce::String& title, const juce::String& caption)
    {
        answerAlert (title, caption);
    }

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    int opened = 0;
    juce::File recovery;
};

TEST_F (ReelOpeningTest, OpensAtOnceUnlessANamedReelHasUnsavedWork)
{
    struct Case
    {
        const char* name;
        juce::String reel;
        bool dirty;
        int openedAtOnce;
    };

    for (const auto& c : { Case{ "untitled and dirty", "Untitled", true, 1 },
                           Case{ "named and clean", "Session", false, 1 },
                           Case{ "named and dirty", "Session", true, 0 } })
    {
        SCOPED_TRACE (c.name);
        opened = 0;
        engine->setCurrentReelName (c.reel);
        engine->getTapeTrack (0)->setDirty (c.dirty);
        ask();
        EXPECT_EQ (opened, c.openedAtOnce);
        EXPECT_EQ (findAlert ("Open Reel") != nullptr, c.openedAtOnce == 0);
    }

    auto* question = findAlert ("Open Reel");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "Do you want to save changes to 'Session' before opening a new reel?");
    EXPECT_EQ (question->getNumButtons(), 3);

    static_cast<juce::Component*> (question)->keyPressed (
        juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop (50);

    EXPECT_EQ (opened, 0);
    EXPECT_EQ (findAlert ("Open Reel"), nullptr);
    EXPECT_EQ (engine->getCurrentReelName(), "Session");
}

TEST_F (ReelOpeningTest, DontSaveAsksAgainBeforeDroppingTheRecoveryCopy)
{
    recovery = makeUnsavedReel ("Session");

    ask();
    answer ("Open Reel", "Don't Save");
    answer ("Discard Changes?", "Cancel");
    EXPECT_EQ (opened, 0);
    EXPECT_TRUE (recovery.isDirectory());

    ask();
    answer ("Open Reel", "Don't Save");
    answer ("Discard Changes?", "Yes, Discard");
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (recovery.exists());
}

TEST_F (ReelOpeningTest, SaveWritesFirstAndAFailedSaveOpensNothing)
{
    recovery = makeUnsavedReel ("Session");
    ask();
    answer ("Open Reel", "Save");
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (folders.library.getChildFile ("Session/settings.xml").existsAsFile());

    makeUnsavedReel ("Broken");
    // The reel's pointer file cannot be written: a folder is in its place.
    folders.library.getChildFile ("Broken/Broken.reel/keep").create();
    ask();
    answer ("Open Reel", "Save");

    EXPECT_EQ (opened, 1);
    auto* notice = findAlert ("Save Failed");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("Broken"));
    delete notice;
}

TEST_F (ReelOpeningTest, AnswersNeverReachAnOwnerThatIsGone)
{
    recovery = makeUnsavedReel ("Session");
    ask();
    *alive = false;
    answer ("Open Reel", "Don't Save");
    EXPECT_EQ (findAlert ("Discard Changes?"), nullptr);
    EXPECT_EQ (opened, 0);
}

TEST_F (ReelOpeningTest, AWindowWithoutTapeRoomGetsTheReelAndAFreshEditor)
{
    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    window.setContentOwned (new juce::Component(), false);
    ASSERT_EQ (ReelInWindow::findTapeRoom (window.getContentComponent()), nullptr);

    ReelInWindow::load (window, *engine, "Other");

    EXPECT_EQ (engine->getCurrentReelName(), "Other");
    EXPECT_NE (dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent()), nullptr);
    window.clearContentComponent();
}

TEST_F (ReelOpeningTest, AWindowWithTheTapeRoomLoadsThroughIt)
{
    engine->setCurrentReelName ("Untitled");
    MainWindow window ("Tamberlo", *engine);
    auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (ReelInWindow::findTapeRoom (editor), nullptr);

    // A name the room does not list loads nothing.
    ReelInWindow::load (window, *engine, "Nowhere");
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
    EXPECT_TRUE (editor->isTapeRoomShowing());

    ReelInWindow::load (window, *engine, "Other");
    // The tape room's load runs on its own thread.
    for (int i = 0; i < 600 && editor->isLoadingReel(); ++i)
        runMessageLoop (50);
    EXPECT_FALSE (editor->isLoadingReel());
    EXPECT_EQ (window.getContentComponent(), editor);
    EXPECT_EQ (engine->getCurrentReelName(), "Other");
    EXPECT_FALSE (editor->isTapeRoomShowing());
    window.clearContentComponent();
}
