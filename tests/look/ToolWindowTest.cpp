/*
 * Opens small tool windows on the desktop and checks where they appear, how they close, and which
 * keys they use themselves or pass to their forwarders. A window is made with new and deletes
 * itself on a later turn of the message loop once closed, so the fixture keeps SafePointers and
 * deletes what is left. Changes of focus depend on the display, so they are awaited by condition;
 * posted deletions get a short fixed run of the loop.
 */
#include "look/ToolWindow.h"
#include "look/WindowHelpers.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
/** The smallest tool window: a button in a 300 x 200 content. */
class SmallToolWindow : public ToolWindow
{
public:
    explicit SmallToolWindow (ToolWindow::Sizing sizing = ToolWindow::Sizing::fixed)
        : ToolWindow ("Small Tool", juce::Colours::darkgrey)
    {
        // The content has its size before it is handed over, because the true passed to
        // setContentNonOwned fits the window to it.
        content.setSize (300, 200);
        button.setBounds (10, 10, 100, 24);
        content.addAndMakeVisible (button);
        setContentNonOwned (&content, true);
        // Shown last, when the size is final: the tests expect the centring and the constrainer's
        // preferred size to match it.
        showOnTop (sizing);
    }

    // The content is a member and is destroyed before the base class, so the window has to let go
    // of it first.
    ~SmallToolWindow() override { clearContentComponent(); }

    juce::Component content;
    juce::TextButton button{ "Close" };
};

const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;
} // namespace

class ToolWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A window that closed itself has turned null here, and deleting null does nothing.
        for (auto& window : windows)
            delete window.getComponent();

        runMessageLoop (20);
    }

    // The returned reference is good until the window deletes itself. A test that closes it must
    // look through windows or a SafePointer of its own afterwards.
    SmallToolWindow& open (ToolWindow::Sizing sizing = ToolWindow::Sizing::fixed)
    {
        auto* window = new SmallToolWindow (sizing);
        windows.push_back (window);
        return *window;
    }

    std::vector<juce::Component::SafePointer<SmallToolWindow>> windows;
};

TEST_F (ToolWindowTest, ShowsATopLevelWindowInsideTheMainWorkArea)
{
    // The first window stays open while the second is shown, and both are expected at the centre
    // of the work area, so a second window is not shifted aside.
    for (const auto sizing : { ToolWindow::Sizing::fixed, ToolWindow::Sizing::resizable })
    {
        SCOPED_TRACE (sizing == ToolWindow::Sizing::fixed ? "fixed" : "resizable");
        auto& w = open (sizing);
        EXPECT_TRUE (w.isOnDesktop());
        EXPECT_EQ (w.getParentComponent(), nullptr);
        EXPECT_TRUE (w.isVisible());
        // Not always on top: questions and notices come above it.
        EXPECT_FALSE (w.isAlwaysOnTop());
        EXPECT_TRUE (w.isUsingNativeTitleBar());
        EXPECT_EQ (w.isResizable(), sizing == ToolWindow::Sizing::resizable);
        EXPECT_EQ (w.getContentComponent()->getWidth(), 300);
        EXPECT_EQ (w.getContentComponent()->getHeight(), 200);

        auto* constrainer = dynamic_cast<SafeWindowConstrainer*> (w.getConstrainer());
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->window, &w);
        EXPECT_EQ (constrainer->preferredWidth, w.getWidth());
        EXPECT_EQ (constrainer->preferredHeight, w.getHeight());

        const auto* display = findMainDisplay();
        ASSERT_NE (display, nullptr);
        EXPECT_TRUE (display->userArea.contains (w.getBounds())) << w.getBounds().toString();
        EXPECT_EQ (w.getBounds().getCentre(), display->userArea.getCentre());
    }
}

TEST_F (ToolWindowTest, EscapeHidesTheWindowAndItsDeletionWaitsForTheMessageLoop)
{
    auto& w = open();
    auto forwarded = 0;
    // This forwarder would claim any key it is given, so a count of 0 at the end shows that Escape
    // is dealt with before forwarding.
    w.keyPressForwarder = [&forwarded] (const juce::KeyPress&) { return ++forwarded > 0; };

    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.isVisible());
    // Hidden but still alive: the deletion happens in the loop run below. After that w dangles, so
    // the check goes through the SafePointer.
    ASSERT_NE (windows[0].getComponent(), nullptr);
    runMessageLoop (20);
    EXPECT_EQ (windows[0].getComponent(), nullptr);
    EXPECT_EQ (forwarded, 0);
}

TEST_F (ToolWindowTest, AWindowClosedInsideItsOwnClickOutlivesTheClick)
{
    auto& w = open();
    juce::Component::SafePointer<ToolWindow> self (&w);
    auto clicked = false, aliveAfterClose = false;
    w.button.onClick = [&]
    {
        clicked = true;
        // The handler belongs to a button inside the window. If closing deleted the window at
        // once, this lambda would be destroyed while it runs, so the next line records that the
        // window is hidden but still exists.
        self->closeButtonPressed();
        aliveAfterClose = self != nullptr && ! self->isVisible();
    };

    w.button.triggerClick(); // delivered as a message, as a real click is
    ASSERT_TRUE (runMessageLoopUntil ([&] { return clicked; }));
    EXPECT_TRUE (aliveAfterClose);
    runMessageLoop (20);
    EXPECT_EQ (self.getComponent(), nullptr);
}

TEST_F (ToolWindowTest, CtrlTabAndAltTabBringTheNextWindowForward)
{
    auto& first = open();
    auto& second = open();
    auto forwarded = 0;

    for (auto* w : { &first, &second })
        w->keyPressForwarder = [&forwarded] (const juce::KeyPress&) { return ++forwarded > 0; };

    // Which window comes next depends on the active one, so the first must really have the focus
    // before the key is sent.
    first.toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.isActiveWindow(); }));

    EXPECT_TRUE (first.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, ctrl, 0)));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return second.isActiveWindow(); }));

    // With two windows, the one after the second is the first again. The key goes straight to
    // keyPressed(), so the desktop's own Alt+Tab plays no part.
    EXPECT_TRUE (second.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, alt, 0)));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first.isActiveWindow(); }));
    EXPECT_EQ (forwarded, 0);
}

TEST_F (ToolWindowTest, KeysItDoesNotUseGoToTheForwarders)
{
    auto& w = open();
    // With no forwarder set, an unused key is reported as not consumed.
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (w.keyStateChanged (true));

    juce::Array<juce::KeyPress> keys;
    juce::Array<bool> states;
    w.keyPressForwarder = [&keys] (const juce::KeyPress& key)
    {
        keys.add (key);
        // The forwarder's answer becomes the window's own: 'b' is refused here, so keyPressed()
        // returns false for it although the key was passed on and recorded.
        return key.getKeyCode() != 'b';
    };
    w.keyStateForwarder = [&states] (bool isKeyDown)
    {
        states.add (isKeyDown);
        return true;
    };

    // A plain Tab belongs in this list because Tab switches windows only together with Ctrl or
    // Alt.
    const juce::KeyPress plainTab (juce::KeyPress::tabKey), ctrlS ('s', ctrl, 0), space (' ');
    EXPECT_TRUE (w.keyPressed (plainTab));
    EXPECT_TRUE (w.keyPressed (ctrlS));
    EXPECT_TRUE (w.keyPressed (space));
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('b')));
    EXPECT_EQ (keys,
               juce::Array<juce::KeyPress> ({ plainTab, ctrlS, space, juce::KeyPress ('b') }));

    EXPECT_TRUE (w.keyStateChanged (true));
    EXPECT_TRUE (w.keyStateChanged (false));
    EXPECT_EQ (states, juce::Array<bool> ({ true, false }));
    EXPECT_TRUE (w.isVisible());
}
