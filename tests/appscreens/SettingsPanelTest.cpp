/*
 * Drives the settings panel and the audio device window through the editor, by its setup button,
 * its menu commands and the keys on the pages. The panel is a child of the machine panel and is
 * found there by its component id, while the device window stands on the desktop and is sought
 * among the desktop's components. Where a test needs audio, it attaches a fake device before
 * making the editor. Some closings finish only in the message loop, so those tests run it before
 * looking at the result.
 */
#include "appscreens/SettingsPanel.h"
#include "appscreens/AudioTab.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "appscreens/ShortcutsTab.h"
#include "appscreens/SystemTab.h"
#include "editor/EditorFixture.h"
#include "support/Screenshots.h"
#include "support/TestAudioDeviceType.h"
#include "support/WindowFocus.h"

namespace
{
// Gives null when no panel is open. The pointer dies with the panel, so look it up again after
// anything that may close or replace it.
SettingsPanel* findPanel (BrevoxaAudioProcessorEditor& editor)
{
    return dynamic_cast<SettingsPanel*> (
        editor.getMachinePanel().findChildWithID ("settings_panel"));
}

/** The buttons of a page and its descendants. */
void collectButtons (juce::Component& parent, juce::Array<juce::Button*>& buttons)
{
    // Descends into each child, buttons included, whether or not it is visible. The results are
    // added to the array, which is not cleared first.
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button);

        collectButtons (*child, buttons);
    }
}
} // namespace

class SettingsPanelTest : public EditorTest
{
protected:
    // The editor goes first, while the engine and the device manager its pages work with still
    // exist. The engine then drops its raw pointer before the manager is destroyed. Without an
    // attached device the manager is empty and its reset does nothing.
    void TearDown() override
    {
        editor.reset();
        engine->setAudioDeviceManager (nullptr);
        manager.reset();
        EditorTest::TearDown();
    }

    void attachTestDevice()
    {
        TestAudioDeviceType::Shape device;
        device.inputNames = { "In 1", "In 2" };
        device.outputNames = { "Out 1", "Out 2", "Out 3", "Out 4" };
        device.sampleRate = 48000.0;
        device.bufferSize = 512;
        juce::BigInteger ins, outs;
        // setRange takes a start and a count: (0, 2) sets bits 0 and 1, and (0, 4) sets bits 0 to
        // 3. All channels are thus active and both output pairs are whole.
        ins.setRange (0, 2, true);
        outs.setRange (0, 4, true);
        manager = TestAudioDeviceType::makeManager (device, ins, outs);
        engine->setAudioDeviceManager (manager.get());
    }

    // Paints the editor cropped to the panel's area, so the image shows the panel at the size it
    // has in the editor, with any scaling applied. Pixel positions count from the panel's top left
    // corner. A panel must be open, as the pointer is not checked.
    juce::Image snapshotPanel()
    {
        auto* panel = findPanel (*editor);
        return editor->createComponentSnapshot (
            editor->getLocalArea (panel, panel->getLocalBounds()), true, 1.0f);
    }

    // Owns the manager whose raw pointer the engine is given; empty unless attachTestDevice was
    // called.
    std::unique_ptr<juce::AudioDeviceManager> manager;
};

TEST_F (SettingsPanelTest, SetupTogglesThePanelOnItsFirstPage)
{
    makeEditor();
    click (editor->setupButton);

    auto* panel = findPanel (*editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    // The expected place is worked out in the layout's design size, not in the editor's present
    // size.
    EXPECT_EQ (panel->getBounds(),
               EditorLayout::centredIn ({ EditorLayout::designWidth, EditorLayout::designHeight },
                                        500, 800));
    auto& tabs = panel->getTabs();
    EXPECT_EQ (tabs.getTabNames(),
               juce::StringArray ({ "AUDIO / MIDI", "METRONOME", "SYSTEM", "SHORTCUTS" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_NE (dynamic_cast<AudioTab*> (tabs.getCurrentContentComponent()), nullptr);
    EXPECT_NE (dynamic_cast<ShortcutsTab*> (tabs.getTabContentComponent (3)), nullptr);
    EXPECT_EQ (panel->getCloseButton().getButtonText(), "CLOSE SETTINGS");

    click (editor->setupButton);
    EXPECT_EQ (findPanel (*editor), nullptr);
}

TEST_F (SettingsPanelTest, CloseSettingsRemovesThePanelOnTheNextMessage)
{
    makeEditor();
    click (editor->setupButton);
    auto* panel = findPanel (*editor);
    ASSERT_NE (panel, nullptr);

    // triggerClick only posts the click, so nothing happens until the loop below runs. After that
    // the panel pointer must not be used.
    panel->getCloseButton().triggerClick();
    runMessageLoop (30);
    EXPECT_EQ (findPanel (*editor), nullptr);
}

TEST_F (SettingsPanelTest, MetronomeCommandReplacesThePanelOnTheMetronomePage)
{
    makeEditor();
    click (editor->setupButton);
    auto* first = findPanel (*editor);
    // Moved to another page first, so that the metronome page found afterwards can only come from
    // the command.
    first->getTabs().setCurrentTabIndex (2);

    editor->performMenuAction (45, -1);

    auto* panel = findPanel (*editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTabs().getCurrentTabIndex(), 1);
    // Counts the children, since a lookup by id would stop at the first panel and miss an old one
    // left behind.
    int panels = 0;
    for (auto* child : editor->getMachinePanel().getChildren())
        panels += child->getComponentID() == "settings_panel" ? 1 : 0;
    EXPECT_EQ (panels, 1);
}

TEST_F (SettingsPanelTest, SettingsCommandOpensTheDeviceWindowInTheTapeRoom)
{
    attachTestDevice();
    makeEditor();
    editor->showTapeRoom();

    editor->performMenuAction (25, -1);

    SafeAudioSetupWindow* window = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = dynamic_cast<SafeAudioSetupWindow*> (desktop.getComponent (i)))
            window = found;

    ASSERT_NE (window, nullptr);
    // In the tape room command 25 goes straight to the device window and must not open the panel
    // as well.
    EXPECT_EQ (findPanel (*editor), nullptr);
    window->closeButtonPressed();

    // Over the machine it opens the settings panel.
    editor->showMachine();
    editor->performMenuAction (25, -1);
    runMessageLoop (20);
    EXPECT_NE (findPanel (*editor), nullptr);
}

TEST_F (SettingsPanelTest, TheDeviceWindowOpensOnceAndAnotherOpeningBringsItForward)
{
    // Lists only visible windows, so one that is hidden but still on the desktop does not count as
    // open. The list is built anew on each call.
    const auto openWindows = []
    {
        juce::Array<SafeAudioSetupWindow*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<SafeAudioSetupWindow*> (desktop.getComponent (i));
                w != nullptr && w->isVisible())
                found.add (w);
        return found;
    };

    attachTestDevice();
    makeEditor();
    click (editor->setupButton);
    auto* page =
        dynamic_cast<AudioTab*> (findPanel (*editor)->getTabs().getTabContentComponent (0));
    ASSERT_NE (page, nullptr);

    // Two clicks on CONFIGURE AUDIO DEVICE, the second while another window
    // has the keyboard focus: the window open takes it back.
    const auto focusIn = [] (juce::Component* window)
    {
        // The focus may sit on a child inside the window, so its top-level component is compared.
        // The null check covers a safe pointer whose window is gone, which must not pass as
        // focused.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return window != nullptr && focused != nullptr && focused->getTopLevelComponent() == window;
    };
    click (page->getConfigureButton());
    ASSERT_EQ (openWindows().size(), 1);
    // Turns null if the window is deleted, so a new window that happened to get the same address
    // could not pass for the first one.
    juce::Component::SafePointer<SafeAudioSetupWindow> first (openWindows()[0]);
    juce::DocumentWindow other ("Other", juce::Colours::black, 0);
    other.setBounds (0, 0, 200, 100);
    other.addToDesktop (other.getDesktopWindowStyleFlags());
    other.setVisible (true);
    other.grabKeyboardFocus();
    // The focus may arrive only with later events, so this waits for it. It must really have left
    // the device window, or finding it there after the second click would prove nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return focusIn (&other); }));
    click (page->getConfigureButton());

    EXPECT_EQ (openWindows().size(), 1);
    EXPECT_EQ (openWindows()[0], first.getComponent());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return focusIn (first); })) << "brought forward";

    // The tape room's way in, with something to do once it closes: the same
    // window, and both openers' wishes kept.
    editor->showTapeRoom();
    int closings = 0;
    editor->openAudioSettings ([&closings] { ++closings; });
    // This second opening brings no callback of its own and must not discard the one given before,
    // so a single closing is counted at the end.
    editor->performMenuAction (25, -1);
    EXPECT_EQ (openWindows().size(), 1);
    // The loop walks its own list of pointers, so closing a window does not disturb it.
    for (auto* window : openWindows())
        window->closeButtonPressed();
    runMessageLoop (20);
    EXPECT_EQ (closings, 1);
    EXPECT_TRUE (openWindows().isEmpty());

    // Once closed, the next opening makes a new one.
    editor->performMenuAction (25, -1);
    EXPECT_EQ (openWindows().size(), 1);

    for (auto* window : openWindows())
        window->closeButtonPressed();
    runMessageLoop (20);
}

TEST_F (SettingsPanelTest, TheLowestButtonsLieInsideASmallWindowOnEveryPage)
{
    attachTestDevice();
    makeEditor();
    // Much smaller than the design size, so a page that does not fit would push its lowest keys
    // out of the editor.
    editor->setSize (850, 566);
    click (editor->setupButton);
    auto* panel = findPanel (*editor);
    ASSERT_NE (panel, nullptr);
    const auto window = editor->getLocalBounds();

    for (int page = 0; page < panel->getTabs().getNumTabs(); ++page)
    {
        SCOPED_TRACE (page);
        panel->getTabs().setCurrentTabIndex (page);
        auto* content = panel->getTabs().getCurrentContentComponent();
        ASSERT_NE (content, nullptr);

        juce::Array<juce::Button*> buttons;
        collectButtons (*content, buttons);
        // The close key belongs to the panel and not to a page, so it is added by hand and left
        // out of the page check below.
        buttons.add (&panel->getCloseButton());

        for (auto* button : buttons)
        {
            SCOPED_TRACE (button->getButtonText());
            // The button's bounds are converted to the editor's coordinates, which takes in every
            // parent's offset and scaling on the way.
            EXPECT_TRUE (window.contains (editor->getLocalArea (button, button->getLocalBounds())));

            // Nor cut off by the page it sits on.
            if (button != &panel->getCloseButton())
            {
                EXPECT_TRUE (content->getLocalBounds().contains (
                    content->getLocalArea (button, button->getLocalBounds())));
            }
        }
    }
}

TEST_F (SettingsPanelTest, SystemPageInTheVintageLook)
{
    makeEditor();
    editor->performMenuAction (45, -1);
    findPanel (*editor)->getTabs().setCurrentTabIndex (SettingsPanel::systemPage);
    const auto image = snapshotPanel();

    // The vintage panel is near black; the hardware toggles are beige.
    EXPECT_EQ (image.getPixelAt (3, 400).getARGB(), 0xff181818u);
    EXPECT_TRUE (Screenshots::save (image, "settings-system-vintage"));
}

TEST_F (SettingsPanelTest, ASystemToggleBeingLearnedIsFramedInWhite)
{
    makeEditor();
    editor->performMenuAction (45, -1);
    auto& tabs = findPanel (*editor)->getTabs();
    tabs.setCurrentTabIndex (SettingsPanel::systemPage);
    auto* page = dynamic_cast<SystemTab*> (tabs.getCurrentContentComponent());
    ASSERT_NE (page, nullptr);
    auto* toggle = page->findToggle (SystemTab::options[0].parameterId);
    ASSERT_NE (toggle, nullptr);

    // The same toggle is painted twice with only the learning state changed in between, so a
    // difference in a pixel comes from the frame.
    const auto plain = toggle->createComponentSnapshot (toggle->getLocalBounds());
    engine->startMidiLearn (toggle->getComponentID());
    const auto framed = toggle->createComponentSnapshot (toggle->getLocalBounds());
    engine->cancelMidiLearn();

    // On the frame's line the key is whitened.
    const auto y = toggle->getHeight() / 2;
    // x = 2 at half height lies on the frame's left side. Brightness runs from 0 to 1, and the
    // margin of 0.05 keeps a tiny rounding difference from passing as a frame.
    EXPECT_GT (framed.getPixelAt (2, y).getBrightness(),
               plain.getPixelAt (2, y).getBrightness() + 0.05f);
}

TEST_F (SettingsPanelTest, AudioPageInTheFlatLook)
{
    // The theme is written before the editor is made, as nothing later in the test tells the
    // editor to change its look. The assert below stops the test if the theme was not taken up.
    writeTheme (folders.appData, true);
    attachTestDevice();
    makeEditor();
    ASSERT_TRUE (editor->isModernUI());
    click (editor->setupButton);
    const auto image = snapshotPanel();

    // Read from the editor's own look, so the expected colour follows the theme instead of being
    // fixed here.
    const auto chassis = editor->getFlatLook().getThemeColour (ModernLookAndFeel::chassis1);
    EXPECT_EQ (image.getPixelAt (3, 400), chassis);
    EXPECT_TRUE (Screenshots::save (image, "settings-audio-flat"));
}
