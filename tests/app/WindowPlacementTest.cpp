#include "TestDisplay.h"
#include "app/MainWindow.h"
#include "appscreens/PerformanceWindow.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "look/WindowHelpers.h"
#include "pluginscreens/PluginEditorWindow.h"
#include "support/EngineFixture.h"
#include "support/OutsideXEvents.h"
#include "support/QuietProcessor.h"
#include "support/WindowFocus.h"

#include <functional>

namespace
{
/** A plug-in with an editor of a fixed size. */
class SizedPlugin : public QuietProcessor<juce::AudioProcessor>
{
public:
    const juce::String getName() const override { return "Sized"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }
};

class SizedEditor : public juce::AudioProcessorEditor
{
public:
    explicit SizedEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setSize (640, 420);
    }
};

/** Where a window of `size` belongs: centred over `over` on each axis where
    it fits in `area` so, else against the edge it would cross. */
int expectedStart (int overStart, int overLength, int length, int areaStart, int areaLength)
{
    const auto centred = overStart + overLength / 2 - length / 2;
    return juce::jmax (areaStart, juce::jmin (centred, areaStart + areaLength - length));
}
} // namespace

// Every kind of window the app opens by itself opens over the main window and
// wholly on the screen, wherever the main window stands and however small the
// display is: the framework and the window system would centre some on the
// display, some over whichever window is active, and put the rest at the
// screen's corner. Run on the shared test display and, by CTest, alone on a
// small one.
class WindowPlacementTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        display = findMainDisplay();
        ASSERT_NE (display, nullptr);
        area = display->userArea;
    }

    void TearDown() override
    {
        for (auto& window : opened)
            delete window.getComponent();

        runMessageLoop (20);
        other.reset();
        mainWindow.reset();
        EngineFixture::TearDown();
    }

    /** The app's main window (no editor: none is needed to place windows over
        it), moved to `bounds`. */
    void openMainWindow (juce::Rectangle<int> bounds)
    {
        mainWindow = std::make_unique<MainWindow> ("Tamberlo", *engine);
        mainWindow->setBounds (bounds);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return seenAt (*mainWindow, bounds); }));
    }

    /** Another window of ours holds the focus, as a tool window does when it
        asks something: what opens now belongs to it and opens over it (which
        stands over the main window), not where the framework would put it. */
    void focusAnotherWindow()
    {
        other = std::make_unique<juce::DocumentWindow> ("Other", juce::Colours::grey, 0);
        other->setBounds (area.getX(), area.getY(), 200, 100);
        other->addToDesktop (other->getDesktopWindowStyleFlags());
        other->setVisible (true);
        other->toFront (true);
        runMessageLoopUntil ([&] { return other->isActiveWindow(); });
    }

    /** Whether the server shows the window at `bounds`. */
    static bool seenAt (juce::Component& window, juce::Rectangle<int> bounds)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        const auto seen = readWindowOnScreen (peer->getNativeHandle());
        return seen.viewable
               && juce::Rectangle<int> (seen.x, seen.y, seen.width, seen.height) == bounds;
    }

    /** `topLimit`: the highest the window's top may stand on the screen. */
    void expectOverTheMainWindowAndOnScreen (juce::Component& window, int topLimit)
    {
        const auto room = area.withTop (juce::jmax (area.getY(), topLimit));
        const auto over = (other != nullptr ? *other : *mainWindow).getBounds();
        const auto bounds = window.getBounds();
        const juce::Rectangle<int> expected (
            expectedStart (over.getX(), over.getWidth(), bounds.getWidth(), room.getX(),
                           room.getWidth()),
            expectedStart (over.getY(), over.getHeight(), bounds.getHeight(), room.getY(),
                           room.getHeight()),
            bounds.getWidth(), bounds.getHeight());

        EXPECT_EQ (bounds.toString(), expected.toString())
            << "main window " << over.toString().toStdString() << ", work area "
            << room.toString().toStdString();
        EXPECT_TRUE (room.contains (bounds)) << bounds.toString().toStdString();

        // As the server shows it, once it has been mapped there.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return seenAt (window, expected); }))
            << "the server shows it elsewhere than " << expected.toString().toStdString();
    }

    const juce::Displays::Display* display = nullptr;
    juce::Rectangle<int> area;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::DocumentWindow> other;
    SizedPlugin plugin;
    std::vector<juce::Component::SafePointer<juce::Component>> opened;
};

TEST_F (WindowPlacementTest, EveryKindOfWindowOpensOverTheMainWindowAndOnScreen)
{
    struct Kind
    {
        const char* name;
        std::function<juce::Component*()> open;
        int topLimit = 0;
    };

    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    const Kind kinds[] = {
        { "question",
          []
          {
              auto* alert = new SafeAlertWindow ("Save Changes?", "Save before quitting?",
                                                 juce::MessageBoxIconType::QuestionIcon);
              alert->addButton ("Save", 1);
              alert->addButton ("Cancel", 0);
              alert->enterModalState (true, nullptr, false);
              return alert;
          } },
        { "notice", [] { return Question::tell ("Export Complete", "Saved."); } },
        { "audio device settings", [&] { return new SafeAudioSetupWindow (*engine, look); } },
        { "tool window", [&] { return new PerformanceWindow (*engine, look); } },
        { "plug-in editor window",
          [&] { return PluginEditorWindow::open (*engine, new SizedEditor (plugin), &plugin, {}); },
          PluginEditorWindow::topLimit },
    };

    // Off the display's centre, so that a window centred on the display is not
    // over it; then in the bottom right corner, so that a window centred over
    // it would hang off the screen.
    const juce::Rectangle<int> mainWindowPlaces[] = {
        { area.getX() + area.getWidth() / 16, area.getY() + area.getHeight() / 16,
          area.getWidth() / 2, area.getHeight() / 2 },
        { area.getRight() - area.getWidth() / 3, area.getBottom() - area.getHeight() / 4,
          area.getWidth() / 3, area.getHeight() / 4 },
    };

    for (const auto& place : mainWindowPlaces)
    {
        SCOPED_TRACE ("main window at " + place.toString());
        openMainWindow (place);

        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (kind.name);
            focusAnotherWindow();
            auto* window = kind.open();
            ASSERT_NE (window, nullptr);
            opened.push_back (window);
            ASSERT_TRUE (window->isOnDesktop());
            expectOverTheMainWindowAndOnScreen (*window, kind.topLimit);

            // A modal alert deleted outright leaves the modal state with it.
            delete window;
            runMessageLoop (20);
        }
    }
}

// A window moved on a display where nothing frames it (a user's drag, half
// over the screen's edge on its way to a second screen) stays there when the
// app brings it forward again, as the modal queue, the quit and window
// cycling do.
TEST_F (WindowPlacementTest, AMovedWindowStaysWhereItWasMovedWhenBroughtForward)
{
    openMainWindow (area.reduced (area.getWidth() / 8, area.getHeight() / 8));
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    auto* tool = new PerformanceWindow (*engine, look);
    opened.push_back (tool);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return seenAt (*tool, tool->getBounds()); }));

    const auto moved = tool->getBounds().withPosition (area.getRight() - tool->getWidth() / 2,
                                                       area.getY() + area.getHeight() / 4);
    OutsideXEvents::move (
        (unsigned long) (juce::pointer_sized_uint) tool->getPeer()->getNativeHandle(), moved.getX(),
        moved.getY());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return tool->getBounds() == moved; }));

    // Each of these has the server done with what it asked before it returns.
    tool->toFront (true);
    bringNextWindowToFront();
    bringNextWindowToFront();

    EXPECT_TRUE (seenAt (*tool, moved)) << "moved back from " << moved.toString().toStdString();
    EXPECT_EQ (tool->getBounds().toString(), moved.toString());
}
