#include "look/FocusLockButton.h"
#include "editor/MusicalTypingWindow.h"
#include "look/ModalQueue.h"
#include "look/Question.h"
#include "look/ToolWindow.h"
#include "look/WindowHelpers.h"
#include "panels/EmbeddedInstrumentKeyboard.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/WindowFocus.h"

namespace
{
/** An instrument's panel window as the stage keyboard opens it: 1014 x 624,
    its embedded keyboard along the foot. */
class PanelWindow : public ToolWindow
{
public:
    explicit PanelWindow (BrevoxaAudioProcessor& engine)
        : ToolWindow ("Stage Keyboard", juce::Colours::darkgrey), keyboard (engine, nullptr)
    {
        content.setSize (1014, 624);
        keyboard.setBounds (0, 624 - 160, 1014, 160);
        content.addAndMakeVisible (keyboard);
        setContentNonOwned (&content, true);
        showOnTop();
    }

    ~PanelWindow() override { clearContentComponent(); }

    juce::Component content;
    EmbeddedInstrumentKeyboard keyboard;
};

/** A keyboard window and what the test needs of it. */
struct Keyboard
{
    std::unique_ptr<juce::Component> window;
    FocusLockButton* lock = nullptr;
    std::function<void()> timerTick;
};
} // namespace

// A keyboard's focus lock holds the keys and nothing else: the window stays
// where it is with the same native window (the framework builds a new one,
// placed anew and lower, for a window made always-on-top), whole on the
// screen, and a question asked while the lock is on keeps the keys until it
// is answered. CTest runs this also on a 1366 x 768 display of its own.
class FocusLockButtonTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        runMessageLoop (50);
        EngineFixture::TearDown();
    }

    /** Clicks the padlock as a user would and waits for the lock to follow. */
    static void clickLock (FocusLockButton& lock)
    {
        const auto wanted = ! lock.getToggleState();
        lock.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return lock.getToggleState() == wanted; }));
        runMessageLoop (20);
    }
};

TEST_F (FocusLockButtonTest, ALockKeepsItsWindowInPlaceAndAQuestionAboveItWithTheKeys)
{
    struct Case
    {
        const char* name;
        std::function<Keyboard (BrevoxaAudioProcessor&)> open;
    };

    const Case cases[] = {
        { "stage keyboard",
          [] (BrevoxaAudioProcessor& machine)
          {
              auto window = std::make_unique<PanelWindow> (machine);
              auto* keyboard = &window->keyboard;
              return Keyboard{ std::move (window), &keyboard->focusLockButton,
                               [keyboard] { keyboard->runTimerTick(); } };
          } },
        { "musical typing",
          [] (BrevoxaAudioProcessor& machine)
          {
              auto window = std::make_unique<MusicalTypingWindow> (machine);
              auto* typing = window.get();
              return Keyboard{ std::move (window), &typing->focusLockButton,
                               [typing] { typing->runTimerTick(); } };
          } },
    };

    const auto* display = findMainDisplay();
    ASSERT_NE (display, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto keyboard = c.open (*engine);
        auto& window = *keyboard.window;
        ASSERT_TRUE (window.isShowing());
        ASSERT_NE (window.getPeer(), nullptr);
        const auto bounds = window.getBounds();
        const auto handle = window.getPeer()->getNativeHandle();
        EXPECT_TRUE (display->userArea.contains (bounds)) << bounds.toString();

        for (int click = 0; click < 6; ++click)
        {
            SCOPED_TRACE (click);
            clickLock (*keyboard.lock);
            ASSERT_NE (window.getPeer(), nullptr);
            EXPECT_EQ (window.getPeer()->getNativeHandle(), handle);
            EXPECT_EQ (window.getBounds(), bounds);
            EXPECT_TRUE (window.isShowing());
        }

        // Locked: a question comes, takes the keys and keeps them against the
        // lock's own taking back; the lock has them again after the answer.
        clickLock (*keyboard.lock);
        ASSERT_TRUE (keyboard.lock->getToggleState());
        juce::Component::SafePointer<juce::Component> question (Question::ask (
            "Open Reel", "Open the handed reel?", juce::MessageBoxIconType::QuestionIcon, nullptr,
            { { "Open", 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } }, {}));
        ASSERT_TRUE (question->isVisible());
        EXPECT_TRUE (ModalQueue::isModalWindowUp());
        EXPECT_FALSE (FocusLockButton::mayTakeFocusBack());

        const auto questionHasKeys = [&]
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return question != nullptr && focused != nullptr
                   && focused->getTopLevelComponent() == question.getComponent();
        };
        ASSERT_TRUE (runMessageLoopUntil (questionHasKeys));

        for (int tick = 0; tick < 3; ++tick)
            keyboard.timerTick();

        EXPECT_TRUE (questionHasKeys());
        pressOnAlert ("Open Reel", juce::KeyPress::escapeKey);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return question == nullptr; }));
        EXPECT_TRUE (FocusLockButton::mayTakeFocusBack());
        keyboard.timerTick();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return window.hasKeyboardFocus (true); }));

        clickLock (*keyboard.lock);
        EXPECT_FALSE (keyboard.lock->getToggleState());
        EXPECT_EQ (window.getPeer()->getNativeHandle(), handle);
        EXPECT_EQ (window.getBounds(), bounds);
    }
}
