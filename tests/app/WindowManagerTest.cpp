#include "WindowManagerView.h"
#include "app/MainWindow.h"
#include "appscreens/PerformanceWindow.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "editor/MusicalTypingWindow.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "look/WindowHelpers.h"
#include "panels/BuiltInKeyboardEditor.h"
#include "panels/BuiltInRhythmEditor.h"
#include "panels/InternalInstrumentWindow.h"
#include "plugins/PluginCatalogue.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "support/EngineFixture.h"
#include "support/WindowFocus.h"
#include "taperoom/TapeRoomComponent.h"

#include <chrono>
#include <functional>
#include <sstream>

namespace View = WindowManagerView;

namespace
{
unsigned long handleOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

std::string describe (const View::Box& box)
{
    std::ostringstream text;
    text << box.x << "," << box.y << " " << box.width << "x" << box.height;
    return text.str();
}

/** A stacking order, bottom first. */
std::string describeStack (const std::vector<unsigned long>& stack)
{
    std::ostringstream text;

    for (const auto window : stack)
        text << window << " ";

    return text.str();
}

View::Box boxOf (juce::Rectangle<int> r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

bool operator== (const View::Box& a, const View::Box& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

View::Box framed (const View::Box& client, const View::Frame& frame)
{
    return { client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
             client.height + frame.top + frame.bottom };
}

/** Where a length centred over `over` stands, kept within the room's span. */
int centredStart (int overStart, int overLength, int length, int roomStart, int roomLength)
{
    const auto centred = overStart + (overLength - length) / 2;
    return juce::jmax (roomStart, juce::jmin (centred, roomStart + roomLength - length));
}

/** The one shown window of ours that opened since `before`. */
juce::Component* newWindow (const std::set<juce::Component*>& before)
{
    for (auto* window : desktopWindows())
        if (before.count (window) == 0 && window->isVisible() && window->getPeer() != nullptr
            && (window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
            return window;

    return nullptr;
}

/** A window the test opened, deleted when the test ends, also when an
    assertion ends it early (before the engine it shows goes). */
template <typename WindowType>
struct Opened
{
    explicit Opened (WindowType* w) : window (w) {}
    ~Opened() { delete window.getComponent(); }
    WindowType* operator->() const { return window.getComponent(); }
    WindowType& operator*() const { return *window.getComponent(); }

    juce::Component::SafePointer<WindowType> window;
};

/** Presses the window's button of that caption (as its key does: Escape
    presses a chooser's Cancel); false when it has none. */
bool pressButton (juce::Component& window, const juce::String& caption)
{
    for (auto* child : window.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == caption)
        {
            button->triggerClick();
            return true;
        }

        if (pressButton (*child, caption))
            return true;
    }

    return false;
}
} // namespace

// Each kind of window the app opens, opened again and again under a real
// window manager (CTest starts openbox and icewm on displays of this test's
// own, at two sizes): every time it settles over the window it belongs to and
// above it, wholly on the work area, at its full size, with the focus, where
// the framework believes it is, and tells the window manager whose it is. A
// display without a window manager frames, places and stacks nothing, so only
// this sees those faults. The app's own paths, on a loaded machine and on a
// scaled desktop, are tests/app/window_manager_app_test.py.
class WindowManagerTest : public EngineFixture
{
protected:
    struct Kind
    {
        const char* name;
        std::function<juce::Component*()> open;
        std::function<void()> close = {}; // empty: the window is deleted
    };

    void SetUp() override
    {
        EngineFixture::SetUp();

        if (! View::windowManagerRuns())
            GTEST_SKIP() << "needs a window manager on the display (CTest starts one)";

        folders.library.createDirectory();
        const auto area = View::workArea();
        // Off the work area's centre, so that a window centred on the screen is
        // not over it.
        mainWindow = std::make_unique<MainWindow> ("Tamberlo", *engine);
        mainWindow->setBounds (area.x + area.width / 10, area.y + area.height / 8,
                               area.width * 2 / 3, area.height * 2 / 3);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (*mainWindow); }, 20000));

        opens = juce::jmax (
            1,
            juce::SystemStats::getEnvironmentVariable ("TAMBERLO_WINDOW_OPENS", "3").getIntValue());
    }

    void TearDown() override
    {
        tapeRoom.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        mainWindow.reset();
        EngineFixture::TearDown();
    }

    /** Whether the window has been mapped, framed and left where it is for
        half a second (bounded by the caller's wait). */
    bool settled (juce::Component& window)
    {
        const auto handle = handleOf (window);

        if (handle == 0 || ! View::viewable (handle))
            return false;

        const auto now = std::chrono::steady_clock::now();
        const auto box = framed (View::clientBox (handle), View::frameExtents (handle));

        if (handle != lastHandle || describe (box) != describe (lastBox))
        {
            lastHandle = handle;
            lastBox = box;
            stillSince = now;
            return false;
        }

        return now - stillSince >= std::chrono::milliseconds (500);
    }

    bool waitUntilSettled (juce::Component& window)
    {
        lastHandle = 0;
        return runMessageLoopUntil ([&] { return settled (window); }, 20000);
    }

    /** The faults seen on the settled window, one line each; empty when it
        stands as it should over `owner`. */
    std::vector<std::string> faultsOf (juce::Component& window, int width, int height,
                                       juce::Component& owner)
    {
        std::vector<std::string> faults;
        const auto handle = handleOf (window);
        const auto ownerHandle = handleOf (owner);
        const auto client = View::clientBox (handle);
        const auto frame = View::frameExtents (handle);
        const auto area = View::workArea();
        const auto over = View::clientBox (ownerHandle);
        const View::Box room{ area.x + frame.left, area.y + frame.top,
                              area.width - frame.left - frame.right,
                              area.height - frame.top - frame.bottom };
        const View::Box expected{
            centredStart (over.x, over.width, client.width, room.x, room.width),
            centredStart (over.y, over.height, client.height, room.y, room.height), client.width,
            client.height
        };

        if (client.width != width || client.height != height)
            faults.push_back ("cut: " + describe (client) + " instead of " + std::to_string (width)
                              + "x" + std::to_string (height));

        if (std::abs (client.x - expected.x) > 2 || std::abs (client.y - expected.y) > 2)
            faults.push_back ("not over its window: at " + describe (client) + ", expected "
                              + describe (expected) + " over " + describe (over));

        if (! area.contains (framed (client, frame)))
            faults.push_back ("off the work area: framed " + describe (framed (client, frame))
                              + " on " + describe (area));

        // What a click hits: the framework places menus and reads drags from
        // its own idea of the window's place.
        if (auto* peer = window.getPeer();
            peer != nullptr && ! (boxOf (peer->getBounds()) == client))
            faults.push_back ("the framework holds " + describe (boxOf (peer->getBounds()))
                              + ", the screen shows " + describe (client));

        const auto stack = View::stacking();
        const auto at = [&] (unsigned long w)
        { return std::find (stack.begin(), stack.end(), w) - stack.begin(); };

        if (at (handle) <= at (ownerHandle) || stack.empty() || stack.back() != handle)
            faults.push_back ("not on top of the stack");

        if (View::activeWindow() != handle)
            faults.push_back ("the focus is elsewhere");

        if (View::transientFor (handle) != ownerHandle)
            faults.push_back ("not a transient of its window");

        const auto types = View::windowTypes (handle);

        if (std::find (types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") == types.end())
            faults.push_back ("not a dialog");

        const auto states = View::windowStates (handle);

        if (std::find (states.begin(), states.end(), "_NET_WM_STATE_ABOVE") != states.end())
            faults.push_back ("kept above other programs");

        return faults;
    }

    /** Opens each kind `opens` times and checks each settled window over
        `owner` (the main window unless given). */
    void openEachKind (const std::vector<Kind>& kinds, juce::Component* owner = nullptr)
    {
        int failedOpens = 0, allOpens = 0;

        for (const auto& kind : kinds)
        {
            int failedOfKind = 0;

            for (int i = 0; i < opens; ++i)
            {
                const auto before = desktopWindows();
                kind.open();
                juce::Component* window = nullptr;
                runMessageLoopUntil ([&] { return (window = newWindow (before)) != nullptr; },
                                     20000);
                ASSERT_NE (window, nullptr) << kind.name << " did not open";
                juce::Component::SafePointer<juce::Component> safe (window);
                // The size it was built at, before the window manager had it.
                const auto width = window->getWidth(), height = window->getHeight();
                checkSettled (kind.name, *window, width, height,
                              owner != nullptr ? *owner : *mainWindow, failedOfKind);
                ++allOpens;

                if (kind.close)
                    kind.close();
                else
                    delete safe.getComponent();

                runMessageLoopUntil ([&] { return safe == nullptr || ! safe->isVisible(); });
                ASSERT_TRUE (safe == nullptr || ! safe->isVisible()) << kind.name;
            }

            failedOpens += failedOfKind;
            std::cout << kind.name << ": " << failedOfKind << " of " << opens << " opens wrong"
                      << std::endl;
        }

        std::cout << failedOpens << " of " << allOpens << " opens wrong" << std::endl;
    }

    void checkSettled (const std::string& name, juce::Component& window, int width, int height,
                       juce::Component& owner, int& failed)
    {
        const auto wasSettled = waitUntilSettled (window);
        auto faults = faultsOf (window, width, height, owner);

        if (! wasSettled)
            faults.insert (faults.begin(), "never settled");

        if (! faults.empty())
            ++failed;

        for (const auto& fault : faults)
            ADD_FAILURE() << name << ": " << fault;
    }

    /** A question whose answer lands in `answer` (-1 until it comes). */
    static SafeAlertWindow* ask (const juce::String& title, std::shared_ptr<int> answer)
    {
        *answer = -1;
        return Question::ask (
            title, "Save the changes to the reel first?", juce::MessageBoxIconType::QuestionIcon,
            nullptr, { { "Save", 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
            [answer] (int result, SafeAlertWindow&) { *answer = result; });
    }

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TapeRoomComponent> tapeRoom;
    int opens = 3;

    unsigned long lastHandle = 0;
    View::Box lastBox;
    std::chrono::steady_clock::time_point stillSince;
};

TEST_F (WindowManagerTest, EveryKindOfWindowOpensOverTheMainWindowAndAboveIt)
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    PluginCatalogue catalogue{ root / "catalogue" };

    const auto makeRoom = [&]
    {
        tapeRoom = std::make_unique<TapeRoomComponent> (
            folders, [] (const juce::File&) { return juce::Result::ok(); },
            [] (const juce::String&) {},
            [] (const juce::String&, std::function<void()> then) { then(); }, [] {});
        tapeRoom->setSize (1000, 700);
        return tapeRoom.get();
    };
    const auto closeRoom = [&] { tapeRoom.reset(); };

    const std::vector<Kind> kinds = {
        { "Save Changes?",
          [&]
          {
              return Question::ask ("Save Changes?", "Save the changes to the reel first?",
                                    juce::MessageBoxIconType::QuestionIcon, &look,
                                    { { "Save", 1, Question::returnKey },
                                      { "Don't Save", 2 },
                                      { "Cancel", 0, Question::escapeKey } },
                                    {});
          } },
        { "File already exists",
          [&]
          {
              return Question::ask ("File already exists",
                                    "A file of that name is there. Replace it?",
                                    juce::MessageBoxIconType::WarningIcon, &look,
                                    { { "Replace", 1 }, { "Cancel", 0, Question::escapeKey } }, {});
          } },
        { "Cannot Open", [] { return Question::tell ("Cannot Open", "The reel is not there."); } },
        { "a notice",
          [&]
          {
              return Question::tell ("Export Complete", "Saved.",
                                     juce::MessageBoxIconType::InfoIcon, &look);
          } },
        { "Audio Device Settings", [&] { return new SafeAudioSetupWindow (*engine, look); } },
        { "a tool window", [&] { return new PerformanceWindow (*engine, look); } },
        { "the plug-in manager", [&] { return new PluginManagerWindow (catalogue, {}); } },
        { "Create New Reel",
          [&]
          {
              makeRoom()->doNew();
              return nullptr;
          },
          closeRoom },
        { "the tape room's OPEN... chooser",
          [&]
          {
              makeRoom()->doOpen();
              return nullptr;
          },
          closeRoom },
        { "musical typing", [&] { return new MusicalTypingWindow (*engine); } },
        // A lock's click gives the window a new native window, which must
        // stand where the old one stood.
        { "musical typing, locked",
          [&]
          {
              auto* window = new MusicalTypingWindow (*engine);
              window->focusLockButton.triggerClick();
              return window;
          } },
        { "musical typing, locked and released",
          [&]
          {
              auto* window = new MusicalTypingWindow (*engine);
              window->focusLockButton.triggerClick();
              window->focusLockButton.triggerClick();
              return window;
          } },
    };

    openEachKind (kinds);
}

// A chooser opened from a tool window belongs to that window: it opens over
// it and above it, and once answered the focus goes back to it, where the
// user worked, not to the main window.
TEST_F (WindowManagerTest, AChooserBelongsToTheToolWindowItWasOpenedFrom)
{
    PluginCatalogue catalogue{ root / "catalogue" };
    engine->addBuiltInInstrument (SlotRack::rhythmMachineType);

    struct ToolKind
    {
        const char* name;
        std::function<juce::Component*()> open;
        std::function<void (juce::Component&)> openChooser;
    };

    const ToolKind tools[] = {
        { "the plug-in manager's folder chooser",
          [&] { return new PluginManagerWindow (catalogue, {}); },
          [] (juce::Component& window)
          { dynamic_cast<PluginManagerWindow&> (window).folderButtonClicked (1, {}); } },
        { "the rhythm machine's Load Custom Sample...",
          [&]
          { return new InternalInstrumentWindow (*engine, engine->getSlots().instrumentSlots[0]); },
          [] (juce::Component& window)
          {
              auto& machine = dynamic_cast<BuiltInRhythmEditor&> (
                  dynamic_cast<InternalInstrumentWindow&> (window).getWrapper().getPanel());
              machine.handleSampleMenu (0, BuiltInRhythmEditor::loadSampleItem);
          } },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name);
        Opened<juce::Component> window (tool.open());
        ASSERT_TRUE (waitUntilSettled (*window));
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return View::activeWindow() == handleOf (*window); }, 20000));

        juce::Component* dialog = nullptr;

        openEachKind ({ { tool.name,
                          [&]
                          {
                              tool.openChooser (*window);
                              return nullptr;
                          },
                          [&]
                          {
                              const std::set<juce::Component*> before{ window.window.getComponent(),
                                                                       mainWindow.get() };

                              if (auto* shown = newWindow (before))
                                  pressButton (*(dialog = shown), "Cancel");
                          } } },
                      window.window.getComponent());

        EXPECT_NE (dialog, nullptr);
        EXPECT_TRUE (
            runMessageLoopUntil ([&] { return View::activeWindow() == handleOf (*window); }, 20000))
            << "the focus went to " << View::activeWindow() << ", not back to "
            << handleOf (*window) << " (the main window is " << handleOf (*mainWindow) << ")";
    }
}

// A window the user moved stays where the user put it (half over the screen's
// edge, on its way to a second screen, where the window manager lets it),
// when the app brings it forward again: as the modal queue, the quit and
// window cycling do, and as any click into it does.
TEST_F (WindowManagerTest, AWindowTheUserMovedStaysThereWhenBroughtForward)
{
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    Opened<PerformanceWindow> tool (new PerformanceWindow (*engine, look));
    ASSERT_TRUE (waitUntilSettled (*tool));

    const auto handle = handleOf (*tool);
    const auto framedNow = [&]
    { return framed (View::clientBox (handle), View::frameExtents (handle)); };
    const auto opened = framedNow();
    const auto area = View::workArea();
    View::moveFrameTo (handle, area.x + area.width - opened.width / 2, area.y + area.height / 4);
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            return ! (framedNow() == opened)
                   && boxOf (tool->getPeer()->getBounds()) == View::clientBox (handle);
        },
        20000))
        << "the window manager did not move the window";
    ASSERT_TRUE (waitUntilSettled (*tool));
    const auto put = framedNow();

    tool->toFront (true);
    bringNextWindowToFront();
    bringNextWindowToFront();
    ASSERT_TRUE (waitUntilSettled (*tool));

    EXPECT_EQ (describe (framedNow()), describe (put));
    EXPECT_EQ (describe (boxOf (tool->getPeer()->getBounds())),
               describe (View::clientBox (handle)));
}

// A notice left open stays above the app's windows, and below another
// program the user has switched to. (icewm keeps a modal dialog above the
// program it activates once a modal chooser of a tool window has been up in
// the app, with no request of ours: traced at the app's X calls. There the
// notice is only checked not to be kept above.)
TEST_F (WindowManagerTest, ANoticeStaysBelowAnotherProgramTheUserSwitchedTo)
{
    Opened<SafeAlertWindow> notice (
        Question::tell ("Export Complete", "Saved.", juce::MessageBoxIconType::InfoIcon));
    ASSERT_TRUE (waitUntilSettled (*notice));

    const auto area = View::workArea();
    const auto browser = View::openOtherProgram (area.x, area.y, area.width, area.height);
    const auto managed = [&]
    {
        const auto stack = View::stacking();
        return std::find (stack.begin(), stack.end(), browser) != stack.end();
    };

    // The window manager ignores an activation of a window it does not manage
    // yet: a busy one takes its time to take the new program on.
    ASSERT_TRUE (runMessageLoopUntil (managed, 20000)) << "the other program never showed";
    View::activate (browser);

    const auto noticeHandle = handleOf (*notice);
    const auto below = [&]
    {
        const auto stack = View::stacking();
        const auto at = [&] (unsigned long w)
        { return std::find (stack.begin(), stack.end(), w) - stack.begin(); };
        return at (browser) < (long) stack.size() && at (noticeHandle) < at (browser);
    };

    const auto stackingIsOurs = View::windowManagerName().rfind ("IceWM", 0) != 0;
    const auto states = View::windowStates (noticeHandle);
    EXPECT_EQ (std::count (states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), 0)
        << "the notice is kept above every program";
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return View::activeWindow() == browser && (below() || ! stackingIsOurs); }, 20000))
        << "the notice stays above the program the user switched to: active "
        << View::activeWindow() << " (the other program " << browser << ", the notice "
        << noticeHandle << ", a transient of " << View::transientFor (noticeHandle) << "), stacked "
        << describeStack (View::stacking()) << "; its states "
        << juce::StringArray (
               [&]
               {
                   juce::StringArray names;
                   for (const auto& state : View::windowStates (noticeHandle))
                       names.add (state);
                   return names;
               }())
               .joinIntoString (" ");

    View::closeOtherProgram (browser);
}

// A question that comes while the main window is minimised, or on another
// workspace, asks for the user's attention instead of showing unseen; once
// the user comes back it stands over the main window with the focus, and it
// (and then the one waiting behind it) can be answered.
TEST_F (WindowManagerTest, AQuestionForAWindowOutOfSightAsksForAttention)
{
    struct Away
    {
        const char* name;
        std::function<void()> leave, comeBack;
    };

    const auto mainHandle = handleOf (*mainWindow);
    const auto workspace = View::currentWorkspace();
    const Away aways[] = {
        { "minimised", [&] { View::minimise (mainHandle); }, [&] { View::activate (mainHandle); } },
        { "on another workspace", [&] { View::goToWorkspace (workspace + 1); },
          [&] { View::goToWorkspace (workspace); } },
    };

    for (const auto& away : aways)
    {
        SCOPED_TRACE (away.name);
        away.leave();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! View::viewable (mainHandle); }, 20000));

        const auto first = std::make_shared<int>(), second = std::make_shared<int>();
        Opened<SafeAlertWindow> question (ask ("Save Changes?", first));
        Opened<SafeAlertWindow> next (ask ("Discard Changes?", second));

        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                return question.window != nullptr && handleOf (*question) != 0
                       && (View::wantsAttention (handleOf (*question))
                           || View::wantsAttention (mainHandle));
            },
            20000))
            << "nothing asks for the user's attention";

        away.comeBack();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return View::viewable (mainHandle); }, 20000));
        ASSERT_NE (question.window, nullptr) << "the question went unanswered by the user";
        EXPECT_EQ (*first, -1) << "the question was answered without the user";
        EXPECT_FALSE (next.window != nullptr && next->isVisible())
            << "two questions are up at once";

        int failed = 0;
        checkSettled (away.name, *question, question->getWidth(), question->getHeight(),
                      *mainWindow, failed);
        EXPECT_TRUE (runMessageLoopUntil (
            [&] {
                return ! View::wantsAttention (mainHandle)
                       && ! View::wantsAttention (handleOf (*question));
            },
            20000))
            << "the attention is still asked for";

        EXPECT_TRUE (pressButton (*question, "Save"));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return *first == 1; }, 20000));
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return next.window != nullptr && next->isShowing(); }, 20000));
        EXPECT_TRUE (pressButton (*next, "Cancel"));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return *second == 0; }, 20000));
    }
}

// The stage keyboard's window with its keyboard switched on stays wholly on
// the work area, frame and all, also on a laptop's screen.
TEST_F (WindowManagerTest, AnInstrumentWindowKeepsItsFrameOnTheWorkAreaWithItsKeyboard)
{
    const juce::ScopeGuard sharedSizes{
        []
        {
            InternalInstrumentWindow::instrumentKeyboardShown = false;
            InternalInstrumentWindow::lastInstrumentWindowWidth = {};
        }
    };
    engine->addBuiltInInstrument (SlotRack::stageKeyboardType);
    Opened<InternalInstrumentWindow> window (
        new InternalInstrumentWindow (*engine, engine->getSlots().instrumentSlots[0]));
    ASSERT_TRUE (waitUntilSettled (*window));

    auto& panel = dynamic_cast<BuiltInKeyboardEditor&> (window->getWrapper().getPanel());
    panel.keyboardButton.triggerClick();
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return InternalInstrumentWindow::instrumentKeyboardShown; }));
    ASSERT_TRUE (waitUntilSettled (*window));

    const auto handle = handleOf (*window);
    const auto area = View::workArea();
    const auto frame = framed (View::clientBox (handle), View::frameExtents (handle));
    EXPECT_TRUE (area.contains (frame))
        << "framed " << describe (frame) << " on " << describe (area);
    EXPECT_EQ (describe (boxOf (window->getPeer()->getBounds())),
               describe (View::clientBox (handle)));
}
