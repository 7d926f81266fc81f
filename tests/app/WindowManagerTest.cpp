#include "WindowManagerView.h"
#include "app/MainWindow.h"
#include "appscreens/PerformanceWindow.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "editor/MusicalTypingWindow.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "look/WindowHelpers.h"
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
} // namespace

// Each kind of window the app opens, opened again and again under a real
// window manager (CTest starts openbox on a display of this test's own, at
// two sizes): every time it settles over the main window and above it, wholly
// on the work area, at its full size, with the focus, and tells the window
// manager it belongs to the main window. A display without a window manager
// frames, places and stacks nothing, so only this sees those faults.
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
            GTEST_SKIP() << "needs a window manager on the display (CTest starts openbox)";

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

    /** The one shown window that opened since `before`. */
    static juce::Component* newWindow (const std::set<juce::Component*>& before)
    {
        for (auto* window : desktopWindows())
            if (before.count (window) == 0 && window->isVisible()
                && (window->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary)
                       == 0)
                return window;

        return nullptr;
    }

    /** The faults seen on the settled window, one line each; empty when it
        stands as it should. */
    std::vector<std::string> faultsOf (juce::Component& window, int width, int height)
    {
        std::vector<std::string> faults;
        const auto handle = handleOf (window);
        const auto mainHandle = handleOf (*mainWindow);
        const auto client = View::clientBox (handle);
        const auto frame = View::frameExtents (handle);
        const auto area = View::workArea();
        const auto over = View::clientBox (mainHandle);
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
            faults.push_back ("not over the main window: at " + describe (client) + ", expected "
                              + describe (expected) + " over " + describe (over));

        if (! area.contains (framed (client, frame)))
            faults.push_back ("off the work area: framed " + describe (framed (client, frame))
                              + " on " + describe (area));

        const auto stack = View::stacking();
        const auto at = [&] (unsigned long w)
        { return std::find (stack.begin(), stack.end(), w) - stack.begin(); };

        if (at (handle) <= at (mainHandle) || stack.empty() || stack.back() != handle)
            faults.push_back ("not on top of the stack");

        if (View::activeWindow() != handle)
            faults.push_back ("the focus is elsewhere");

        if (View::transientFor (handle) != mainHandle)
            faults.push_back ("not a transient of the main window");

        const auto types = View::windowTypes (handle);

        if (std::find (types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") == types.end())
            faults.push_back ("not a dialog");

        return faults;
    }

    /** Opens each kind `opens` times and checks each settled window; returns
        how many opens of each kind went wrong. */
    void openEachKind (const std::vector<Kind>& kinds)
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
                checkSettled (kind.name, *window, width, height, failedOfKind);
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
                       int& failed)
    {
        lastHandle = 0;
        const auto wasSettled = runMessageLoopUntil ([&] { return settled (window); }, 20000);
        auto faults = faultsOf (window, width, height);

        if (! wasSettled)
            faults.insert (faults.begin(), "never settled");

        if (! faults.empty())
            ++failed;

        for (const auto& fault : faults)
            ADD_FAILURE() << name << ": " << fault;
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
