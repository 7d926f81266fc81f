/*
 * Paints real components into images and measures contrast from the pixels, so what counts is what
 * a look draws and not the colours it was given. Choice box arrows are read first on boxes painted
 * alone, then on the editor's pages and the windows it opens, found by walking the component tree.
 * The menu bar's names are read while the bar is disabled, and the plugin manager's keys in four
 * button states. Since a sweep that finds nothing would pass, the sweeps also count what they read
 * and demand a minimum.
 */
#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/SlotRack.h"
#include "look/CustomLookAndFeel.h"
#include "look/ModernLookAndFeel.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"
#include "plugins/PluginCatalogue.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

/** What the text sweep does not read: the arrow of every choice box, the
    menu bar's faded names on screen, and keys held down or pointed at. */
namespace
{
// The least ratio an arrow needs against its box's fill. The names and keys, being text, are held
// to ColourContrast::readableText instead.
constexpr float distinctShape = 3.0f;

/** The look of a contrast case, made the default for its scope as the
    editor makes it. */
struct DefaultContrastLook
{
    // Declare this before the components under test: they pick up the default look, and reverse
    // destruction then removes them before it.
    explicit DefaultContrastLook (const ContrastLook& c)
    {
        if (c.flat)
        {
            // Kept as the concrete type until the dark mode is set, because the base pointer it
            // moves into has no such call. The other look ignores c.dark.
            auto flat = std::make_unique<ModernLookAndFeel>();
            flat->setDarkMode (c.dark);
            look = std::move (flat);
        }
        else
            look = std::make_unique<CustomLookAndFeel>();

        juce::LookAndFeel::setDefaultLookAndFeel (look.get());
    }
    // The body runs before the members are destroyed, so the default is withdrawn while the look
    // still exists; null returns the framework to its own look.
    ~DefaultContrastLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    std::unique_ptr<juce::LookAndFeel> look;
};

/** How the arrow of `box` (inside `root`, painted as `picture`) stands out
    on the box's fill: the framework's arrow zone, 20 px from 30 px left of
    the right edge, inside the outline; the arrow covers less than half of it. */
float arrowContrast (const juce::Image& picture, juce::Component& root, juce::ComboBox& box)
{
    // For a 200 x 25 box at (10, 8) the zone is (170, 2, 20, 21) in the box and (180, 10, 20, 21)
    // in the root. The picture must be taken of the root at scale 1, so that these units are its
    // pixels.
    const auto zone = root.getLocalArea (
        &box, juce::Rectangle<int> (box.getWidth() - 30, 2, 20, box.getHeight() - 4));
    // The better of the two readings counts, so callers need not choose the flag.
    return std::max (textContrast (picture, zone, true), textContrast (picture, zone, false));
}

/** A ground for a box painted alone: the look's window colour. */
struct Ground : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        // Made opaque so that the measured pixels are never see-through, whatever alpha the look's
        // colour has.
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId).withAlpha (1.0f));
    }
};
} // namespace

TEST (ControlContrast, AChoiceBoxsArrowStandsOutOnItsFillInEveryLook)
{
    // The fills and arrows the screens give their boxes.
    struct Colouring
    {
        const char* name;
        // Empty means the colour is never set on the box, which leaves the look's own in force.
        std::optional<juce::uint32> fill, arrow;
    };
    // The clear arrow has alpha 0 and the white one is 1:1 on its fill, so those rows pass only if
    // the look draws something other than the colour asked for.
    const Colouring colourings[] = {
        { "the look's own", {}, {} },
        { "a panel's dark box with a clear arrow", 0xff151515, 0x00000000 },
        { "the system page's dark box", 0xff151515, {} },
        { "the keyboard window's grey box", 0xff222222, {} },
        { "a white box with a white arrow", 0xffffffff, 0xffffffff },
    };

    for (const auto& c : contrastLooks)
    {
        DefaultContrastLook look (c);

        for (const auto& colouring : colourings)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + colouring.name);
            Ground ground;
            ground.setSize (220, 41);
            juce::ComboBox box;
            box.addItemList ({ "Sawtooth", "Square" }, 1);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setBounds (10, 8, 200, 25);

            if (colouring.fill.has_value())
                box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (*colouring.fill));

            if (colouring.arrow.has_value())
                box.setColour (juce::ComboBox::arrowColourId, juce::Colour (*colouring.arrow));

            ground.addAndMakeVisible (box);
            const auto picture =
                ground.createComponentSnapshot (ground.getLocalBounds(), true, 1.0f);
            EXPECT_GE (arrowContrast (picture, ground, box), distinctShape);
        }
    }
}

class ControlContrastScreens : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (8);
        engine->setCurrentReelName ("Session");
    }

    /** A failure for each choice box shown in `shown` whose arrow stands out
        less than 3:1 on its fill. */
    void readArrows (const juce::String& where, juce::Component& shown)
    {
        const auto picture = shown.createComponentSnapshot (shown.getLocalBounds(), true, 1.0f);
        int boxes = 0;
        // A std::function rather than auto, because the lambda calls itself by name.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            // A hidden child is skipped with its whole subtree, so boxes on pages not shown are
            // neither measured nor counted.
            for (auto* child : c.getChildren())
                if (child->isVisible())
                    walk (*child);

            if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            {
                // Counted before the check, so a failing arrow still adds to the total; the
                // failure does not stop the walk, and one run names every bad box.
                ++boxes;
                const auto ratio = arrowContrast (picture, shown, *box);

                if (ratio < distinctShape)
                    ADD_FAILURE() << look << ", " << where << ": the arrow of \"" << box->getText()
                                  << "\" stands out " << ratio << ":1";
            }
        };
        walk (shown);
        arrows += boxes;
    }

    /** Runs `open` and reads the arrows of the windows it puts on the desktop. */
    void readWindowsOpenedBy (const juce::String& where, const std::function<void()>& open)
    {
        // The windows already there are noted first, so that only those `open` adds are read and,
        // further down, deleted.
        const auto known = desktopWindows();
        open();
        runMessageLoop (60);
        // Safe pointers turn null if a window goes away by itself in the meantime; the reading
        // loop then skips it, and deleting null does nothing.
        std::vector<juce::Component::SafePointer<juce::Component>> opened;

        for (auto* window : desktopWindows())
            if (known.count (window) == 0 && window->isVisible())
                opened.emplace_back (window);

        EXPECT_FALSE (opened.empty()) << where;

        for (auto& window : opened)
            if (auto* w = window.getComponent())
                readArrows (where + " (" + w->getName() + ")", *w);

        juce::PopupMenu::dismissAllActiveMenus();

        // The windows are deleted here, so `open` may create one with a bare new and keep no
        // pointer to it.
        for (auto& window : opened)
            delete window.getComponent();

        runMessageLoop (20);
    }

    juce::String look;
    // Boxes read since the last reset; each look starts again from 0, so one look cannot make up
    // for boxes missing in another.
    int arrows = 0;
};

TEST_F (ControlContrastScreens, EveryChoiceBoxShownHasAnArrowThatStandsOutInEveryLook)
{
    for (const auto type :
         { SlotRack::monoSynthType, SlotRack::polySynthType, SlotRack::stageKeyboardType })
        engine->addBuiltInInstrument (type);

    for (int type = 1; type <= 7; ++type)
        engine->addBuiltInEffect (type, -1, SlotRack::masterInsertList);

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor& editor)
        {
            look = c.name;
            arrows = 0;

            for (int tab = 0; tab < 3; ++tab)
            {
                editor.openSettingsPanel (tab);
                readArrows ("settings, tab " + juce::String (tab + 1), editor);
                editor.closeSettingsPanel();
            }

            editor.showTapeRoom();
            readArrows ("tape room", editor);
            editor.showMachine();

            readWindowsOpenedBy ("musical keyboard",
                                 [&editor] { editor.performMenuAction (61, -1); });

            for (const auto& slot : engine->getSlots().instrumentSlots)
                readWindowsOpenedBy ("instrument", [this, slot]
                                     { new InternalInstrumentWindow (*engine, slot); });

            for (const auto& slot : engine->getSlots().masterInserts)
                readWindowsOpenedBy ("effect", [this, slot]
                                     { new InternalEffectWindow (*engine, slot->type, slot); });

            // The settings' six, the tape room's, the keyboard's and the panels'.
            EXPECT_GE (arrows, 20) << look;
        });
}

TEST_F (ControlContrastScreens, TheVintageMenuBarsFadedNamesReadOnScreen)
{
    engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                              { return new BrevoxaAudioProcessorEditor (machine); });
    ContrastSweep::writeTheme (folders.appData, contrastLooks[0]);
    MainWindow window ("Tamberlo", *engine);
    MainAppMenuBar model (*engine, window);
    window.setMenuBar (&model);
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    // Confirms the premise that the first contrast look gives the bar the vintage look; under
    // another one the test would measure the wrong names.
    ASSERT_NE (dynamic_cast<CustomLookAndFeel*> (&bar->getLookAndFeel()), nullptr);
    window.setVisible (true);
    window.toFront (true);
    // The bar has to be enabled first, so that finding it disabled later shows the loss of focus
    // and not a window that never became active.
    ASSERT_TRUE (runMessageLoopUntil ([bar] { return bar->isEnabled(); }));

    // A tool window takes the focus: the framework disables the bar, and the
    // names fade. Read as the window shows the bar, over its ground, and as
    // the bar paints itself alone.
    juce::Image onScreen, alone;
    ASSERT_TRUE (takeFocusWithAnotherWindow (
        [&]
        {
            // Returning false reports that the names have not faded yet. Both pictures are taken
            // in here, at a moment when the bar is known to be disabled.
            if (bar->isEnabled())
                return false;

            onScreen = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            alone = bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f);
            return true;
        }));

    // Child i is paired with menu name i below, so the counts must agree before any index is used.
    ASSERT_EQ (bar->getNumChildComponents(), model.getMenuBarNames().size());

    for (int i = 0; i < bar->getNumChildComponents(); ++i)
    {
        // The name's row, less the bar's 1 px edges.
        const auto row =
            bar->getChildComponent (i)->getBounds().withTrimmedTop (1).withTrimmedBottom (1);
        const auto name = model.getMenuBarNames()[i];
        // The row is in the bar's coordinates: it is converted for the picture of the window and
        // used as it is for the picture of the bar alone.
        EXPECT_GE (textContrastEitherWay (onScreen, window.getLocalArea (bar, row)),
                   ColourContrast::readableText)
            << name << " on screen";
        EXPECT_GE (textContrastEitherWay (alone, row), ColourContrast::readableText)
            << name << " painted alone";
    }

    // The model is declared after the window and so destroyed before it; the bar must let go of it
    // first.
    window.setMenuBar (nullptr);
}

TEST (ControlContrast, ThePluginManagersKeysReadInEveryStateAndLook)
{
    // Declared before the catalogue, so the folder outlives the object that uses it.
    TempFolder temp;
    PluginCatalogue catalogue{ temp / "appdata" };

    struct State
    {
        const char* name;
        juce::Button::ButtonState state;
        bool toggled;
    };
    const State states[] = { { "up", juce::Button::buttonNormal, false },
                             { "pointed at", juce::Button::buttonOver, false },
                             { "held down", juce::Button::buttonDown, false },
                             { "on", juce::Button::buttonNormal, true } };

    for (const auto& c : contrastLooks)
    {
        DefaultContrastLook look (c);
        PluginManagerWindow window (catalogue, {});
        runMessageLoop (20);
        auto& content = *window.getContentComponent();
        int keys = 0;

        for (auto* child : content.getChildren())
        {
            auto* button = dynamic_cast<juce::TextButton*> (child);

            if (button == nullptr)
                continue;

            ++keys;
            // Remembered because the states below overwrite it; neither change sends a
            // notification, so no key acts as if it had been clicked.
            const auto wasOn = button->getToggleState();

            for (const auto& s : states)
            {
                button->setToggleState (s.toggled, juce::dontSendNotification);
                button->setState (s.state);
                const auto picture =
                    content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
                // Trims an eighth of the width and a quarter of the height from each side, which
                // keeps the key's edges out of the reading: an 80 x 24 key leaves 60 x 12.
                const auto area =
                    button->getBounds().reduced (button->getWidth() / 8, button->getHeight() / 4);
                EXPECT_GE (textContrastEitherWay (picture, area), ColourContrast::readableText)
                    << c.name << ", \"" << button->getButtonText() << "\" " << s.name;
            }

            // Back to rest before the next key, since every picture shows the whole content.
            button->setState (juce::Button::buttonNormal);
            button->setToggleState (wasOn, juce::dontSendNotification);
        }

        EXPECT_GE (keys, 9) << c.name;
    }
}
