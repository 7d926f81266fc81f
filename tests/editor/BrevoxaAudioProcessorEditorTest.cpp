/*
 * Checks the editor's start-up, component tree, layout, scaling, legibility and closing on real
 * editor objects. Tests that compare looks drop the old editor, write the theme file and only then
 * make a new one, so each editor starts with the theme under test. Layout tests compare bounds
 * with the EditorLayout tables or map them into window coordinates. Legibility tests take a
 * snapshot at the design width of 1699, where layout units and image pixels are the same, and
 * measure the contrast inside an area.
 */
#include "EditorFixture.h"

#include "editor/MachineGeometry.h"
#include "look/MachineFonts.h"
#include "pluginscreens/RackLayout.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"

#include <gtest/gtest.h>

using EditorLayout::Control;
using EditorLayout::Look;

// Builds the editor itself instead of calling makeEditor, so that what is checked is the state
// straight after construction: tape room in front, machine panel hidden.
TEST_F (EditorTest, StartsOnTheTapeRoomWithTheVintageLookAndWritesTheThemeFile)
{
    editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
    EXPECT_TRUE (editor->isTapeRoomShowing());
    EXPECT_FALSE (editor->isModernUI());
    EXPECT_EQ (editor->getWidth(), 1360);
    EXPECT_EQ (editor->getHeight(), 906);
    EXPECT_TRUE (editor->getTapeRoom()->isVisible());
    EXPECT_FALSE (editor->getMachinePanel().isVisible());
    EXPECT_TRUE (editor->getDustCover()->isVisible());
    EXPECT_TRUE (folders.appData.getChildFile ("modern_theme.xml").existsAsFile());
}

TEST_F (EditorTest, BuildsTheTreeWithItsCaptionsIdsAndTooltips)
{
    auto& e = makeEditor();

    struct Case
    {
        juce::Component* component;
        const char* caption;
        const char* id;
        const char* tooltip;
    };

    const Case cases[] = {
        { &e.ejectButton, "EJECT", "", "Eject Tape: Return to the Tape Room to manage reels." },
        { &e.saveButton, "SAVE REEL", "",
          "Save Reel: Persist current audio and settings to disk." },
        { &e.masterFxButton, "MASTER FX", "", "Open Master Bus Inserts" },
        { &e.sosButton, "S.O.S.", "SOUND_ON_SOUND",
          "Sound On Sound: Disables the erase head for infinite overdubbing." },
        { &e.clickButton, "CLICK", "click_toggle", "Toggle Metronome" },
        { &e.monitorButton, "MON", "DIRECT_MON", "Toggle Input Monitor Mute" },
        { &e.loopCutButton, "CUT", "loop_cut", "" },
        { &e.playButton, "", "play_button", "Play" },
        { &e.recButton, "", "rec_button", "Master Record Arm" },
        { &e.tapeKnobs[0], "", "DRIVE",
          "Input Drive: Pushes the magnetic tape into harmonic saturation." },
        { &e.tapeKnobs[7], "", "TIME", "Head Gap: Delay time between Record and Repro heads." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.component->getComponentID(), juce::String (c.id));
        // These controls are direct children of the machine panel, so the one transform on the
        // panel scales them all.
        EXPECT_EQ (c.component->getParentComponent(), &e.getMachinePanel());

        // Captions are compared for buttons only, since a slider has no button text; for the knobs
        // the caption column is not used.
        if (auto* button = dynamic_cast<juce::Button*> (c.component))
        {
            EXPECT_EQ (button->getButtonText(), juce::String (c.caption));
            EXPECT_EQ (button->getTooltip(), juce::String (c.tooltip));
        }
        else if (auto* slider = dynamic_cast<juce::Slider*> (c.component))
        {
            EXPECT_EQ (slider->getTooltip(), juce::String (c.tooltip));
        }
    }

    EXPECT_EQ (e.counterLabel.getText(), "00:00");
    EXPECT_FALSE (e.undoButton.isVisible());
    // The glass pane hangs on the editor and not on the machine panel, so it keeps window
    // coordinates while the machine is scaled.
    EXPECT_EQ (e.getGlassPane().getParentComponent(), &e);
    EXPECT_FALSE (e.getGlassPane().isVisible());
}

TEST_F (EditorTest, PlacesEveryControlByItsLooksTableAtTheDesignSize)
{
    for (const auto look : { Look::vintage, Look::flat })
    {
        SCOPED_TRACE (look == Look::vintage ? "vintage" : "flat");
        // The old editor goes first and the theme is written next, so the new editor finds the
        // file for this look when it is built.
        editor.reset();
        writeTheme (folders.appData, look == Look::flat);
        auto& e = makeEditor();
        EXPECT_EQ (e.isModernUI(), look == Look::flat);

        for (int i = 0; i < EditorLayout::numControls; ++i)
        {
            const auto control = (Control) i;
            SCOPED_TRACE (EditorLayout::nameOf (control));
            // ASSERT ends the test here, because the next check would go through a null pointer.
            ASSERT_NE (e.componentFor (control), nullptr);
            EXPECT_EQ (e.componentFor (control)->getBounds(),
                       EditorLayout::boundsOf (control, look));
        }

        // The CUT button is built and wired but has no place on either machine.
        EXPECT_TRUE (e.loopCutButton.getBounds().isEmpty());
        EXPECT_EQ (e.getDustCover()->isVisible(), look == Look::vintage);
        // At the design size the scale is 1 and nothing is left over to centre, so the transform
        // must be the identity.
        EXPECT_EQ (e.getMachinePanel().getTransform(), juce::AffineTransform());
    }
}

TEST_F (EditorTest, ScalesTheMachineToTheWindowAndCentresIt)
{
    auto& e = makeEditor();
    e.setSize (850, 566);

    // The smaller ratio wins, so the machine fits both ways. Here the height decides: 566 / 1133 =
    // 0.4996 against 850 / 1699 = 0.5003. The machine is then about 848.75 wide, which leaves some
    // 0.62 on the left and 0 at the top.
    const auto scale = juce::jmin (566.0f / 1133.0f, 850.0f / 1699.0f);
    const auto expected = juce::AffineTransform::scale (scale).translated (
        (850.0f - 1699.0f * scale) / 2.0f, (566.0f - 1133.0f * scale) / 2.0f);
    EXPECT_EQ (e.getMachinePanel().getTransform(), expected);
    // A component's bounds leave out its own transform, so the panel keeps its design size while
    // the glass pane takes the window's.
    EXPECT_EQ (e.getMachinePanel().getBounds(), juce::Rectangle<int> (0, 0, 1699, 1133));
    EXPECT_EQ (e.getGlassPane().getBounds(), juce::Rectangle<int> (0, 0, 850, 566));

    // The smallest size the user can drag to is the one laid out above.
    auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 850);
    EXPECT_EQ (limits->getMinimumHeight(), 566);
}

TEST_F (EditorTest, TheWholeMachineAndConsoleLieInTheWindowWithOrWithoutTheTape)
{
    // The editor filling a 1920 x 1080 and a 1366 x 768 screen under a title
    // bar and the menu bar.
    const juce::Point<int> screens[] = { { 1920, 1080 - 30 - 24 }, { 1366, 768 - 30 - 24 } };

    for (const auto look : { Look::vintage, Look::flat })
    {
        editor.reset();
        writeTheme (folders.appData, look == Look::flat);
        auto& e = makeEditor (8);

        for (const auto screen : screens)
            for (const auto tape : { false, true })
            {
                SCOPED_TRACE (juce::String (look == Look::flat ? "flat " : "vintage ")
                              + juce::String (screen.x) + " x " + juce::String (screen.y)
                              + (tape ? ", tape on" : ", tape off"));
                e.setSize (screen.x, screen.y);

                // The same editor goes through all the sizes, so the tape stays as the last round
                // left it. Toggling without asking could test the wrong state.
                if (e.isMaskingTapeShown() != tape)
                    e.toggleMaskingTape();

                const auto window = e.getLocalBounds();
                // Maps the component's own area through every transform up to the editor, so the
                // comparison is in window pixels. Plain bounds would be in the parent's units and
                // could pass or fail wrongly.
                const auto inWindow = [&e, window] (juce::Component& c)
                {
                    const auto area = e.getLocalArea (&c, c.getLocalBounds());
                    EXPECT_TRUE (window.contains (area)) << area.toString();
                };

                for (int i = 0; i < EditorLayout::numControls; ++i)
                {
                    SCOPED_TRACE (EditorLayout::nameOf ((Control) i));
                    inWindow (*e.componentFor ((Control) i));
                }

                auto& desk = *e.getConsole();

                // The strips' parts are not in the control table, so they are walked here. Hidden
                // ones are left out, as they take no room on the screen.
                for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
                    for (auto* part : desk.getStrip (s)->getChildren())
                        if (part->isVisible())
                            inWindow (*part);

                // Shows that the toggle took effect; otherwise both rounds could have measured the
                // same layout.
                EXPECT_EQ (desk.getStrip (0)->nameLabel.isVisible(), tape);
            }
    }
}

TEST_F (EditorTest, AnOverlayPanelIsCentredAtItsOwnSize)
{
    auto& e = makeEditor();
    juce::Component importPanel;
    importPanel.setComponentID ("import_panel");
    importPanel.setSize (360, 582);
    e.getMachinePanel().addAndMakeVisible (importPanel);

    e.setSize (1200, 800);
    // Bounds are in machine units, so the window's size does not show in them: (1699 - 360) / 2 =
    // 669.5 and (1133 - 582) / 2 = 275.5, both cut to whole numbers.
    EXPECT_EQ (importPanel.getBounds(), juce::Rectangle<int> (669, 275, 360, 582));

    // Drawn with the machine, but no smaller than its texts read, while the
    // machine's area holds it whole.
    struct Case
    {
        const char* name;
        juce::Point<int> window;
        int panelHeight;
        float screenScale;
    };

    const auto least = MachineFonts::leastScale();
    // In the first case the height sets the machine's scale, 1200 / 1133 = 1.059, as 1920 / 1699 =
    // 1.130 is larger. At 1366 x 714 the machine itself shrinks to 714 / 1133 = 0.630, and the
    // panel is held at the least scale instead. The 800 high panel may use only 714 / 800 =
    // 0.8925, which just fills the window's height.
    const Case cases[] = {
        { "a large window: with the machine", { 1920, 1200 }, 582, 1200.0f / 1133.0f },
        { "a 1366 x 768 screen: the least scale", { 1366, 714 }, 582, least },
        { "a panel taller than the least allows: whole", { 1366, 714 }, 800, 714.0f / 800.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        importPanel.setSize (360, c.panelHeight);
        e.setSize (c.window.x, c.window.y);
        // The last two cases share one window size, and setSize lays nothing out when the size
        // stays the same. Without this call the third case would be measured with the layout made
        // for the 582 high panel.
        e.resized();
        // This factor multiplies the transforms of the panel and its parents, so it is the size
        // the panel really has in the window, not only its own share.
        EXPECT_NEAR (juce::Component::getApproximateScaleFactorForComponent (&importPanel),
                     c.screenScale, 0.001f);
        const auto centre =
            e.getLocalPoint (&importPanel, importPanel.getLocalBounds().toFloat().getCentre());
        EXPECT_NEAR (centre.x, (float) c.window.x / 2.0f, 1.0f);
        EXPECT_NEAR (centre.y, (float) c.window.y / 2.0f, 1.0f);
    }

    e.getMachinePanel().removeChildComponent (&importPanel);
}

TEST_F (EditorTest, PaintsBothMachinesForReview)
{
    for (const auto look : { Look::vintage, Look::flat })
    {
        editor.reset();
        writeTheme (folders.appData, look == Look::flat);
        auto& e = makeEditor (24);
        e.runStatusTick();

        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        // The table's coordinates are used as pixel positions below, which holds only while the
        // image has the design width.
        ASSERT_EQ (image.getWidth(), 1699);

        // The counter window is dark with a red reading in both looks.
        const auto counter = EditorLayout::boundsOf (Control::counter, look);
        EXPECT_EQ (image.getPixelAt (counter.getX() + 3, counter.getY() + 3),
                   juce::Colour (0xff111111));

        // The pictures are for people to look at; the test itself only asks that they could be
        // saved.
        EXPECT_TRUE (Screenshots::save (image, look == Look::vintage ? "machine-vintage-layout"
                                                                     : "machine-flat-layout"));
    }
}

TEST_F (EditorTest, TheRackHeadersReadOnTheChassisInEveryLook)
{
    struct Case
    {
        const char* name;
        bool flat, dark;
        bool keepsOrange; // the rack's own orange reads there
    };

    const Case cases[] = { { "vintage", false, false, false },
                           { "flat light", true, false, false },
                           { "flat dark", true, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.reset();
        writeTheme (folders.appData, c.flat, c.dark);
        auto& e = makeEditor();
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), 1699);

        auto& rack = e.getConsole()->getRack();
        const auto view = e.getLocalArea (&rack.getViewport(), rack.getViewport().getLocalBounds());
        auto shown = 0;

        for (auto* header : rack.getHeaders())
        {
            SCOPED_TRACE (header->getText());
            const auto colour = header->findColour (juce::Label::textColourId);
            // Checked both ways: the orange must stay where it is legible, and must have been
            // replaced in the other looks.
            EXPECT_EQ (colour == juce::Colour (RackLayout::headerColour), c.keepsOrange);
            const auto area = e.getLocalArea (header, header->getLocalBounds());

            // The rack scrolls, and a header outside the viewport, or cut by its edge, is not
            // fully in the image. Its area would show other pixels.
            if (! view.contains (area))
                continue;

            ++shown;
            EXPECT_GE (textContrast (image, area, c.flat && c.dark), ColourContrast::readableText);
        }

        // Without this floor the test would pass with every header skipped and no contrast
        // measured.
        EXPECT_GE (shown, 2);
    }
}

TEST_F (EditorTest, TheVintageKnobCaptionsReadWithAndWithoutTheDustCover)
{
    auto& e = makeEditor();
    ASSERT_TRUE (e.getDustCover()->isVisible());

    struct Caption
    {
        Control control;
        bool above; // the small captions sit above their knobs
    };

    const Caption captions[] = { { Control::varispeed, false },     { Control::wow, false },
                                 { Control::flutter, false },       { Control::drive, false },
                                 { Control::age, false },           { Control::noise, false },
                                 { Control::digitalFinger, false }, { Control::time, false },
                                 { Control::degradeRate, true },    { Control::zoom, true } };

    // The cover lies over the captions and changes the pixels behind and on them, so the same
    // areas are measured with it and without it.
    for (const auto covered : { true, false })
    {
        e.getDustCover()->setVisible (covered);
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), 1699);
        EXPECT_TRUE (Screenshots::save (image, covered ? "machine-vintage-covered"
                                                       : "machine-vintage-uncovered"));

        for (const auto& caption : captions)
        {
            const auto knob = EditorLayout::boundsOf (caption.control, Look::vintage);
            // The areas are worked out from the knob's bounds. A caption below gets 12 units more
            // on each side: a knob at x 100, 40 wide, gives 88 to 152, starting 2 under the knob.
            // A small one above gets 20 more on each side, 13 high, and ends 1 unit over the
            // knob's top.
            const auto area = caption.above
                                  ? juce::Rectangle<int> (knob.getX() - 20, knob.getY() - 14,
                                                          knob.getWidth() + 40, 13)
                                  : juce::Rectangle<int> (knob.getX() - 12, knob.getBottom() + 2,
                                                          knob.getWidth() + 24, 17);
            EXPECT_GE (textContrastBehindLetters (image, area, true), ColourContrast::readableText)
                << EditorLayout::nameOf (caption.control) << (covered ? " covered" : " uncovered");
        }
    }
}

TEST_F (EditorTest, TheTapeHeadLabelsReadOnTheDeckInEveryLook)
{
    for (const auto& look : contrastLooks)
    {
        SCOPED_TRACE (look.name);
        editor.reset();
        writeTheme (folders.appData, look.flat, look.dark);
        auto& e = makeEditor();
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), 1699);

        // The labels stand above the heads' bodies, 50 units apart from
        // left; PLAY's moves with the head gap.
        const auto centre = MachineGeometry::centreLine (look.flat);
        // The deck's shift is added because the labels are painted at positions relative to the
        // deck, while the snapshot is read in whole-machine coordinates.
        const auto left = centre - 110.0f + MachineGeometry::deckShiftX + 2.0f;
        const auto top = 255.0f + MachineGeometry::deckShiftY;
        // The play head's place is computed from the current TIME value, so the area follows the
        // label even if the parameter's default changes.
        const auto play =
            MachineGeometry::playHeadX (
                centre, engine->parameters.getRawParameterValue ("TIME")->load(), false)
            - 10.0f + MachineGeometry::deckShiftX;

        for (const auto& [label, x] :
             { std::pair{ "ERASE", left }, std::pair{ "REC", left + 50.0f },
               std::pair{ "PLAY", play } })
        {
            SCOPED_TRACE (label);
            // At 60 wide and 50 apart, the area for ERASE reaches 10 units into the one for REC.
            const auto area = juce::Rectangle<float> (x, top, 60.0f, 14.0f).toNearestInt();
            EXPECT_GE (textContrastEitherWay (image, area), ColourContrast::readableText);
        }
    }
}

// A menu ended just before the windows close (the click on the window's close
// ends it) is deleted by the framework once its end is delivered: the close
// of the windows in between leaves it to that, and nothing is deleted twice.
TEST_F (EditorTest, ClosingTheWindowsLeavesAnEndedMenuToTheFramework)
{
    auto& e = makeEditor();
    // Showing a menu asynchronously hands back no window, so it is looked up among the desktop's
    // components by the name the framework gives it. Null means that no menu is open.
    const auto menuWindow = []() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu")
                return desktop.getComponent (i);

        return nullptr;
    };

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 10, 10 }));
    auto* shown = menuWindow();
    ASSERT_NE (shown, nullptr);

    // Its end reaches the framework's menu code only on a later message.
    shown->exitModalState (0);
    e.closeAllSecondaryWindows();
    // Lets the waiting messages run, among them the menu's end. From here on the pointer shown may
    // be dangling, so the check below looks the menu up afresh.
    runMessageLoop (100);

    EXPECT_EQ (menuWindow(), nullptr);
}
