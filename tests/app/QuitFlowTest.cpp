#include "app/QuitFlow.h"

#include "editor/BrevoxaAudioProcessorEditor.h"
#include "reels/ReelFiles.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"

class QuitFlowTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (1);
        prepare();
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
        flow = std::make_unique<QuitFlow> (
            *engine, [this] { return editor.get(); }, [this] { ++quits; });
    }

    void TearDown() override
    {
        flow.reset();
        editor.reset();
        EngineFixture::TearDown();
    }

    /** Runs the message loop until the flow quits or a notice appears. */
    void runUntilSettled()
    {
        for (int i = 0; i < 300 && quits == 0 && findAlert ("Save Failed") == nullptr; ++i)
            runMessageLoop (20);
    }

    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
    std::unique_ptr<QuitFlow> flow;
    int quits = 0;
    juce::File recovery;
};

TEST_F (QuitFlowTest, QuitsAtOnceWhenNothingNamedIsUnsaved)
{
    struct Case
    {
        const char* name;
        juce::String reel;
        bool dirty;
    };

    for (const auto& c : { Case{ "untitled and dirty", "Untitled", true },
                           Case{ "named and clean", "Session", false } })
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        engine->setCurrentReelName (c.reel);
        engine->getTapeTrack (0)->setDirty (c.dirty);
        flow->requestQuit();
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (flow->getQuestion(), nullptr);
    }
}

TEST_F (QuitFlowTest, AsksAboutANamedUnsavedReelAndEscapeStays)
{
    recovery = makeUnsavedReel ("Session");
    auto* tool = new juce::DocumentWindow ("Tool", juce::Colours::grey, 0);
    tool->setSize (200, 100);
    tool->addToDesktop();
    tool->setVisible (true);
    juce::Component::SafePointer<juce::Component> toolWindow (tool);

    flow->requestQuit();

    auto* question = flow->getQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Save Changes?");
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "Do you want to save changes to 'Session' before quitting?");
    EXPECT_EQ (question->getNumButtons(), 3);
    EXPECT_NE (findButton (*question, "Save"), nullptr);
    EXPECT_NE (findButton (*question, "Don't Save"), nullptr);
    EXPECT_NE (findButton (*question, "Cancel"), nullptr);
    EXPECT_EQ (toolWindow, nullptr);

    static_cast<juce::Component*> (question)->keyPressed (
        juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop (50);

    EXPECT_EQ (quits, 0);
    EXPECT_EQ (flow->getQuestion(), nullptr);
    EXPECT_TRUE (recovery.isDirectory());
}

TEST_F (QuitFlowTest, DontSaveDropsTheRecoveryCopyQuitsAndLeavesTheReelAsSaved)
{
    ASSERT_TRUE (
        ReelFiles::createReelFolder (folders.library, "Session", 60.0, 48000.0, 1).wasOk());
    const auto reel = folders.library.getChildFile ("Session");
    const juce::Time lastSave (2025, 2, 3, 10, 20);
    const auto stamp = [&reel]
    {
        juce::StringArray files;
        for (const auto& entry :
             juce::RangedDirectoryIterator (reel, true, "*", juce::File::findFilesAndDirectories))
            files.add (entry.getFile().getRelativePathFrom (reel) + " "
                       + juce::String (entry.getFile().getSize()) + " "
                       + juce::String (entry.getModificationTime().toMilliseconds()));
        files.sort (false);
        return files.joinIntoString ("\n") + " folder "
               + juce::String (reel.getLastModificationTime().toMilliseconds());
    };
    for (const auto& entry : juce::RangedDirectoryIterator (reel, false))
        entry.getFile().setLastModificationTime (lastSave);
    reel.setLastModificationTime (lastSave);
    const auto saved = stamp();

    // The session's recovery copy lands in the reel's folder.
    recovery = makeUnsavedReel ("Session");
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Don't Save")->triggerClick();
    runMessageLoop (50);

    EXPECT_EQ (quits, 1);
    EXPECT_FALSE (recovery.exists());
    EXPECT_EQ (stamp(), saved);
}

TEST_F (QuitFlowTest, ReturnSavesTheReelThenQuits)
{
    recovery = makeUnsavedReel ("Session");
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);

    static_cast<juce::Component*> (flow->getQuestion())
        ->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runUntilSettled();

    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (folders.library.getChildFile ("Session/settings.xml").existsAsFile());
}

TEST_F (QuitFlowTest, AFailedSaveStaysOpenAndSaysWhy)
{
    recovery = makeUnsavedReel ("Session");
    // The reel's pointer file cannot be written: a folder is in its place.
    folders.library.getChildFile ("Session/Session.reel/keep").create();

    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Save")->triggerClick();
    runUntilSettled();

    EXPECT_EQ (quits, 0);
    auto* notice = findAlert ("Save Failed");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("Session"));
    EXPECT_TRUE (recovery.isDirectory());
    delete notice;
}

// A quit while a render holds the engine (an export, stems, a bounce, an
// import print) asks first; Escape and Keep Working stay, Stop and Quit goes
// on to the quit (the engine's end then stops the render).
TEST_F (QuitFlowTest, AsksBeforeStoppingARunningRender)
{
    struct Case
    {
        const char* name;
        const char* button; // nullptr: Escape
        int quitsAfter;
    };

    auto hold = engine->holdForRender();
    ASSERT_TRUE (hold);

    for (const auto& c : { Case{ "Escape", nullptr, 0 }, Case{ "Keep Working", "Keep Working", 0 },
                           Case{ "Stop and Quit", "Stop and Quit", 1 } })
    {
        SCOPED_TRACE (c.name);
        quits = 0;
        flow->requestQuit();
        EXPECT_EQ (quits, 0) << "quit under a running render";
        auto* question = flow->getQuestion();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getName(), "Export Running");
        EXPECT_EQ (question->getProperties()["bodyText"].toString(),
                   "An export is running. Stop it and quit?");
        EXPECT_EQ (question->getNumButtons(), 2);

        if (c.button == nullptr)
        {
            static_cast<juce::Component*> (question)->keyPressed (
                juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            auto* button = findButton (*question, c.button);
            ASSERT_NE (button, nullptr);
            button->triggerClick();
        }

        runMessageLoop (50);
        EXPECT_EQ (quits, c.quitsAfter);
        EXPECT_EQ (flow->getQuestion(), nullptr);
    }

    // With unsaved work, Stop and Quit goes on to the save question.
    recovery = makeUnsavedReel ("Session");
    quits = 0;
    flow->requestQuit();
    ASSERT_NE (flow->getQuestion(), nullptr);
    findButton (*flow->getQuestion(), "Stop and Quit")->triggerClick();
    runMessageLoop (50);
    ASSERT_NE (flow->getQuestion(), nullptr);
    EXPECT_EQ (flow->getQuestion()->getName(), "Save Changes?");
    EXPECT_EQ (quits, 0);

    // Once no render runs, a quit asks nothing about it.
    static_cast<juce::Component*> (flow->getQuestion())
        ->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop (50);
    hold.release();
    engine->getTapeTrack (0)->setDirty (false);
    engine->setCurrentReelName ("Untitled");
    flow->requestQuit();
    EXPECT_EQ (quits, 1);
}
