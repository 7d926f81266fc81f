#include "look/ModalQueue.h"
#include "look/Question.h"
#include "look/WaitingProgressWindow.h"
#include "support/AlertWindows.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
using Icon = juce::MessageBoxIconType;

/** Where a user's click at `screen` lands: the topmost shown window there,
    handed a real press and release through its native window, as the
    window system would. Message thread. */
void clickOnScreenAt (juce::Point<int> screen)
{
    auto* top = juce::Desktop::getInstance().findComponentAt (screen);
    ASSERT_NE (top, nullptr) << screen.toString();
    auto* peer = top->getTopLevelComponent()->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto local = peer->globalToLocal (screen.toFloat());
    const auto time = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent (Source::InputSourceType::mouse, local,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            Source::defaultPressure, Source::defaultOrientation, time);
    peer->handleMouseEvent (Source::InputSourceType::mouse, local, juce::ModifierKeys(),
                            Source::defaultPressure, Source::defaultOrientation, time + 20);
}

/** A key as the user types it: to the component that holds the keyboard
    focus. Message thread. */
void typeKey (int keyCode)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    auto* peer = focused->getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (keyCode));
}

/** The window that holds the keyboard focus, or null. */
juce::Component* focusedWindow()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? focused->getTopLevelComponent() : nullptr;
}

/** The screen centre of `window`'s button `caption`. */
juce::Point<int> buttonCentre (juce::Component& window, const juce::String& caption)
{
    auto* button = findButton (window, caption);
    return button != nullptr ? button->getScreenBounds().getCentre() : juce::Point<int>();
}

bool shownAndModal (juce::Component* window)
{
    return window != nullptr && window->isVisible() && window->isCurrentlyModal (false);
}
} // namespace

// One modal window at a time: a notice that comes while a question is up
// waits, hidden, until the question has its answer; every key and click goes
// to the one window on screen.
class ModalQueueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto& window : windows)
            if (auto* w = window.getComponent())
                ModalQueue::close (*w, 0);

        runMessageLoopUntil ([] { return ModalQueue::getNumWaiting() == 0; });
        runMessageLoop (50);
    }

    /** "Save Changes?" with its three answers, which it records. */
    SafeAlertWindow* askToSave()
    {
        auto* question = Question::ask ("Save Changes?", "The reel has unsaved changes.",
                                        Icon::QuestionIcon, nullptr,
                                        { { "Save", 1, Question::returnKey },
                                          { "Don't Save", 2, 0 },
                                          { "Cancel", 0, Question::escapeKey } },
                                        [this] (int result, SafeAlertWindow&)
                                        { answers.add ("question " + juce::String (result)); });
        windows.push_back (question);
        return question;
    }

    /** A job's result notice, its OK recorded by the window's going. */
    SafeAlertWindow* tellBounced()
    {
        auto* notice =
            Question::tell ("Bounce Complete", "The bounce is on the tape.", Icon::InfoIcon);
        windows.push_back (notice);
        return notice;
    }

    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    juce::StringArray answers;
};

TEST_F (ModalQueueTest, ANoticeWaitsForTheQuestionAndEachInputReachesOnlyTheWindowShown)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Component& question)> answerQuestion;
        const char* answer;
    };

    const Case cases[] = {
        { "Return", [] (juce::Component&) { typeKey (juce::KeyPress::returnKey); }, "question 1" },
        { "Escape", [] (juce::Component&) { typeKey (juce::KeyPress::escapeKey); }, "question 0" },
        { "a click on Don't Save",
          [] (juce::Component& question)
          { clickOnScreenAt (buttonCentre (question, "Don't Save")); },
          "question 2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answers.clear();
        juce::Component::SafePointer<juce::Component> question (askToSave());
        juce::Component::SafePointer<juce::Component> notice (tellBounced());

        // Only the question is up, and it has the keys.
        ASSERT_TRUE (shownAndModal (question));
        EXPECT_FALSE (notice->isVisible());
        EXPECT_TRUE (ModalQueue::isWaiting (*notice));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return focusedWindow() == question; }))
            << (focusedWindow() != nullptr ? focusedWindow()->getName() : "nothing");
        EXPECT_EQ (
            juce::Desktop::getInstance().findComponentAt (buttonCentre (*question, "Don't Save")),
            findButton (*question, "Don't Save"));

        c.answerQuestion (*question);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return question == nullptr; }));
        EXPECT_EQ (answers, juce::StringArray (c.answer));

        // Then the notice, alone, with the keys; its OK takes a click where
        // the question's buttons were.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return shownAndModal (notice); }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return focusedWindow() == notice; }));
        clickOnScreenAt (buttonCentre (*notice, "OK"));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return notice == nullptr; }));
        EXPECT_EQ (answers, juce::StringArray (c.answer));
    }
}

TEST_F (ModalQueueTest, WindowsWaitingComeInTheOrderTheyCame)
{
    juce::Component::SafePointer<juce::Component> question (askToSave());
    juce::Component::SafePointer<SafeAlertWindow> first (Question::tell ("First", "One."));
    juce::Component::SafePointer<SafeAlertWindow> second (Question::tell ("Second", "Two."));
    windows.push_back (first.getComponent());
    windows.push_back (second.getComponent());
    EXPECT_EQ (ModalQueue::getNumWaiting(), 2);
    EXPECT_EQ (findAlert ("First"), nullptr);

    answerAlert ("Save Changes?", "Cancel");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shownAndModal (first); }));
    EXPECT_EQ (question, nullptr);
    EXPECT_FALSE (second->isVisible());

    // A notice's OK answers to Escape as well as Return.
    pressOnAlert ("First", juce::KeyPress::escapeKey);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shownAndModal (second); }));
    EXPECT_EQ (first, nullptr);
    pressOnAlert ("Second", juce::KeyPress::returnKey);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return second == nullptr; }));
}

TEST_F (ModalQueueTest,
        AProgressWindowMakesNoQuestionWaitAndAWaitingWindowItsOwnerDeletesIsPassedOver)
{
    // A job's progress window, as an export shows it.
    double progress = 0.5;
    auto* running = new SafeAlertWindow ("Exporting...", {}, Icon::NoIcon);
    running->addProgressBarComponent (progress);
    windows.push_back (running);
    ModalQueue::showProgress (*running, nullptr, true);
    EXPECT_FALSE (ModalQueue::isModalWindowUp());

    juce::Component::SafePointer<juce::Component> question (askToSave());
    EXPECT_TRUE (shownAndModal (question));
    EXPECT_EQ (ModalQueue::getNumWaiting(), 0);

    // A notice whose owner goes while it waits answers nothing and never shows.
    auto* gone = Question::ask ("Gone", "Its owner went.", Icon::InfoIcon, nullptr,
                                { { "OK", 1, Question::returnKey } },
                                [this] (int, SafeAlertWindow&) { answers.add ("gone"); });
    juce::Component::SafePointer<juce::Component> last (tellBounced());
    delete gone;

    answerAlert ("Save Changes?", "Save");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shownAndModal (last); }));
    EXPECT_EQ (answers, juce::StringArray ("question 1"));
    ModalQueue::close (*last, 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return last == nullptr; }));
    ModalQueue::close (*running, 0);
}

TEST_F (ModalQueueTest, AtShutdownTheWindowsGoUnshownAndUnanswered)
{
    // The application's end, in a process of its own: BrevoxaApp::shutdown
    // leaves the questions and notices to the framework, whose end deletes
    // what it keeps until shutdown (the queue, the modal manager and their
    // windows) in the order it keeps them. No answer may run then: the
    // objects the callbacks would reach are gone.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            juce::Component::SafePointer<juce::Component> question (askToSave());
            juce::Component::SafePointer<juce::Component> first (tellBounced());
            juce::Component::SafePointer<juce::Component> second (tellBounced());
            const auto waiting = ModalQueue::getNumWaiting();

            juce::shutdownJuce_GUI();

            const auto left = (question != nullptr) + (first != nullptr) + (second != nullptr);
            std::fprintf (stderr, "%d waited, %d left, %d answered\n", waiting, left,
                          answers.size());
            std::_Exit (waiting == 2 && left == 0 && answers.isEmpty() ? 0 : 1);
        },
        testing::ExitedWithCode (0), "2 waited, 0 left, 0 answered");
}

namespace
{
/** A job behind a progress window that runs until it is let go. */
class HeldJob : public WaitingProgressWindow
{
public:
    HeldJob() : WaitingProgressWindow ("Saving Reel...", true, false) {}
    ~HeldJob() override { stopThread (waitForeverMs); }

    void run() override { letGo.wait (30000); }

    juce::WaitableEvent letGo;
};
} // namespace

// A progress window that comes while a question is up (a job's window that
// opens, or one it opens for a later stage) stays behind the question: the
// question keeps the keys and takes the click meant for it.
TEST_F (ModalQueueTest, AQuestionStaysInFrontOfProgressWindowsThatComeAfterIt)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component*()> show;
    };

    double progress = 0.5;
    HeldJob job;
    const Case cases[] = {
        { "a progress window shown through the queue",
          [&progress]() -> juce::Component*
          {
              auto* running = new SafeAlertWindow ("Importing Audio", {}, Icon::NoIcon);
              running->addProgressBarComponent (progress);
              ModalQueue::showProgress (*running, nullptr, true);
              return running;
          } },
        { "a job's thread behind its own progress window",
          [&job]() -> juce::Component*
          {
              job.launchThread();
              return job.getAlertWindow();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        answers.clear();
        juce::Component::SafePointer<juce::Component> question (askToSave());
        ASSERT_TRUE (shownAndModal (question));

        juce::Component::SafePointer<juce::Component> running (c.show());
        ASSERT_TRUE (shownAndModal (running));
        runMessageLoop (50);

        EXPECT_TRUE (question->isCurrentlyModal (true)) << "the progress window went in front";
        EXPECT_FALSE (question->isCurrentlyBlockedByAnotherModalComponent());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return focusedWindow() == question; }))
            << (focusedWindow() != nullptr ? focusedWindow()->getName() : "nothing");
        clickOnScreenAt (buttonCentre (*question, "Don't Save"));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return question == nullptr; }));
        EXPECT_EQ (answers, juce::StringArray ("question 2"));
        EXPECT_TRUE (shownAndModal (running)) << "the job's window went with the question";

        if (running != nullptr && running.getComponent() != job.getAlertWindow())
            ModalQueue::close (*running, 0);
    }

    job.letGo.signal();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! job.isThreadRunning(); }));
    runMessageLoop (200);
}
