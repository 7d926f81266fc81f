/*
 * Opens the punch settings window on a real engine and checks that its controls and the engine's
 * loop points and parameters follow each other. The fixture's open() sets the zero point and loop
 * points before it builds the window, since the window reads both on opening. Tests then type into
 * sliders or click buttons and read the engine, or change the engine and read the controls. Clicks
 * and closing pass through the message loop, which must run before their effect can be checked;
 * typed values take effect at once.
 */
#include "editor/PunchWindow.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"

#include "look/CustomLookAndFeel.h"
#include "look/ModernLookAndFeel.h"
#include "support/TextContrast.h"

class PunchWindowTest : public EngineFixture
{
protected:
    /** The window as the machine opens it, with the zero point at 10 s. */
    PunchWindow& open (double loopStart = 70.0, double loopEnd = 100.0)
    {
        // Must come before the window is built: it keeps the zero point it finds on opening, and a
        // later change doesn't reach the times shown.
        engine->setZeroOffset (10.0);
        engine->setLoopPoints (loopStart, loopEnd, false);
        window = new PunchWindow (*engine, look);
        return *window;
    }

    // The window is deleted before the base fixture tears down and before the `look` it was given
    // is destroyed. After the Escape test the pointer is null and the delete does nothing.
    void TearDown() override
    {
        delete window.getComponent();
        EngineFixture::TearDown();
    }

    // Stands in for typing into the text box: the slider's own parser reads the text, and the
    // synchronous notification passes the value on before this returns.
    static void type (juce::Slider& slider, const juce::String& text)
    {
        slider.setValue (slider.getValueFromText (text), juce::sendNotificationSync);
    }

    CustomLookAndFeel look;
    // Doesn't own the window; it turns null once the window has deleted itself.
    juce::Component::SafePointer<PunchWindow> window;
};

TEST_F (PunchWindowTest, OpensAsAutoPunchSettingsWithItsControlsLaidOut)
{
    auto& w = open();
    EXPECT_EQ (w.getName(), "Auto-Punch Settings");
    ASSERT_NE (w.getContentComponent(), nullptr);
    EXPECT_EQ (w.getContentComponent()->getWidth(), 420);
    EXPECT_EQ (w.getContentComponent()->getHeight(), 360);
    EXPECT_TRUE (w.isVisible());

    struct Placed
    {
        juce::Component& c;
        juce::Rectangle<int> bounds;
    };

    // Rows keep a margin of 15 in the 420 wide content: 215 + 190 and 277 + 128 both end at 405.
    for (const auto& p : { Placed{ w.autoPunchButton, { 15, 15, 190, 30 } },
                           Placed{ w.manualButton, { 215, 15, 190, 30 } },
                           Placed{ w.punchInLabel, { 15, 55, 190, 20 } },
                           Placed{ w.punchInSlider, { 15, 75, 190, 25 } },
                           Placed{ w.punchOutSlider, { 215, 75, 190, 25 } },
                           Placed{ w.preRollButton, { 15, 115, 126, 25 } },
                           Placed{ w.postRollButton, { 146, 115, 126, 25 } },
                           Placed{ w.loopPunchButton, { 277, 115, 128, 25 } },
                           Placed{ w.rollTimeSlider, { 15, 170, 126, 25 } },
                           Placed{ w.crossfadeButton, { 146, 170, 126, 25 } },
                           Placed{ w.crossfadeSlider, { 277, 170, 128, 25 } },
                           Placed{ w.muteMonitorButton, { 15, 230, 190, 25 } },
                           Placed{ w.monitorVolumeSlider, { 215, 230, 190, 25 } },
                           Placed{ w.tipLabel, { 15, 325, 390, 20 } } })
    {
        SCOPED_TRACE (p.c.getName() + " " + p.bounds.toString());
        EXPECT_EQ (p.c.getBounds(), p.bounds);
        // A control with the focus would be offered keys before the window, which handles Escape
        // and forwards others to the editor.
        EXPECT_FALSE (p.c.getWantsKeyboardFocus());
    }

    EXPECT_EQ (w.manualButton.getTooltip(), "Forces the tape head distance to 0ms for flawless, "
                                            "delay-free overdubbing when punching manually.");
}

TEST_F (PunchWindowTest, TimesAreShownAndTypedFromTheZeroPointAtOpening)
{
    // The end lies before the start and the zero point on purpose: 4 - 10 shows as "-00:06", and
    // the window must not reorder the two.
    auto& w = open (70.0, 4.0);
    auto& in = w.punchInSlider;
    EXPECT_EQ (in.getTextFromValue (in.getValue()), "01:00");
    EXPECT_EQ (w.punchOutSlider.getTextFromValue (w.punchOutSlider.getValue()), "-00:06");

    struct Case
    {
        const char* typed;
        double loopStart;
    };

    // Typed times count from the zero point at 10 s: "1:30" is 90 + 10 = 100, and "2" is two
    // minutes, 120 + 10 = 130. "-0:20" would be -10 and stops at 0, the start of the tape.
    for (const auto& c :
         { Case{ "1:30", 100.0 }, Case{ "2", 130.0 }, Case{ "-0:20", 0.0 }, Case{ "0:05", 15.0 } })
    {
        SCOPED_TRACE (c.typed);
        type (in, c.typed);
        EXPECT_DOUBLE_EQ (engine->getLoopStart(), c.loopStart);
    }

    // Typing the punch-in time must leave the end alone, even where the start has moved past it.
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 4.0);
    EXPECT_TRUE (engine->hasUnsavedChanges());

    // A zero point moved while the window is open changes nothing shown.
    engine->setZeroOffset (50.0);
    // The start is still 15 s, shown as 15 - 10. Measured from the new zero point it would read
    // "-00:35".
    EXPECT_EQ (in.getTextFromValue (in.getValue()), "00:05");
}

TEST_F (PunchWindowTest, TheTimesFollowTheLoopPointsSetElsewhere)
{
    auto& w = open (70.0, 100.0);
    engine->setLoopPoints (30.0, 45.0, true);
    // Runs the follow step directly, so the test needn't wait for a timer.
    w.runFollowTick();
    EXPECT_DOUBLE_EQ (w.punchInSlider.getValue(), 30.0);
    EXPECT_DOUBLE_EQ (w.punchOutSlider.getValue(), 45.0);
    // The follow itself writes nothing back.
    EXPECT_DOUBLE_EQ (engine->getLoopStart(), 30.0);
    EXPECT_TRUE (engine->isLoopActive());
}

TEST_F (PunchWindowTest, AutomaticAndManualPunchingExcludeEachOther)
{
    auto& w = open();
    // Raw values are in the parameter's own units, so a switch reads 0.0 or 1.0.
    auto value = [this] (const char* id)
    { return engine->parameters.getRawParameterValue (id)->load(); };

    w.autoPunchButton.triggerClick();
    // triggerClick only posts the click; without this the parameter would still have its old
    // value.
    runMessageLoop (20);
    EXPECT_EQ (value ("AUTO_PUNCH"), 1.0f);

    w.manualButton.triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (value ("PUNCH_IN"), 1.0f);
    // Turning one mode on has to clear the other's parameter, and its button must follow. The
    // third click checks the same the other way round.
    EXPECT_EQ (value ("AUTO_PUNCH"), 0.0f);
    EXPECT_FALSE (w.autoPunchButton.getToggleState());

    w.autoPunchButton.triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (value ("AUTO_PUNCH"), 1.0f);
    EXPECT_EQ (value ("PUNCH_IN"), 0.0f);
    EXPECT_FALSE (w.manualButton.getToggleState());
}

TEST_F (PunchWindowTest, AmountsShowTheirUnits)
{
    auto& w = open();
    setParameter (*engine, "PUNCH_MON_VOL", 1.0f);
    EXPECT_EQ (w.monitorVolumeSlider.getTextFromValue (w.monitorVolumeSlider.getValue()), "100%");
    // A bare number is a percentage here, so "150" is stored as 1.5, above the 100% that 1.0
    // shows. The other two amounts are stored in the unit they show.
    type (w.monitorVolumeSlider, "150");
    EXPECT_FLOAT_EQ (engine->parameters.getRawParameterValue ("PUNCH_MON_VOL")->load(), 1.5f);

    type (w.rollTimeSlider, "4 s");
    EXPECT_FLOAT_EQ (engine->parameters.getRawParameterValue ("ROLL_TIME")->load(), 4.0f);
    EXPECT_EQ (w.rollTimeSlider.getTextFromValue (w.rollTimeSlider.getValue()), "4.0 s");

    type (w.crossfadeSlider, "20ms");
    EXPECT_FLOAT_EQ (engine->parameters.getRawParameterValue ("PUNCH_XFADE_MS")->load(), 20.0f);
    EXPECT_EQ (w.crossfadeSlider.getTextFromValue (w.crossfadeSlider.getValue()), "20 ms");
}

TEST_F (PunchWindowTest, EscapeClosesAndOtherKeysGoToTheEditor)
{
    auto& w = open();
    juce::Array<int> forwarded;
    // Returning true marks the key as used, and keyPressed passes that on. Once the forwarder is
    // cleared the same path returns false.
    w.keyPressForwarder = [&forwarded] (const juce::KeyPress& key)
    {
        forwarded.add (key.getKeyCode());
        return true;
    };

    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (forwarded, juce::Array<int> ({ juce::KeyPress::spaceKey }));
    w.keyPressForwarder = nullptr;
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('a')));

    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.isVisible());
    ASSERT_NE (window.getComponent(), nullptr); // deleted by a message, not in the key press
    // Lets the posted deletion run, after which the SafePointer reads null.
    runMessageLoop (50);
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (PunchWindowTest, PaintsForReview)
{
    auto& w = open (70.0, 95.0);
    // Switches several options on, so that the saved picture shows lit buttons as well as unlit
    // ones.
    setParameter (*engine, "AUTO_PUNCH", 1.0f);
    setParameter (*engine, "PRE_ROLL", 1.0f);
    setParameter (*engine, "PUNCH_XFADE", 1.0f);
    runMessageLoop (50);

    const auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (0xff2b2b2b));
    EXPECT_TRUE (Screenshots::save (image, "punch-window"));
}

TEST_F (PunchWindowTest, TheTipReadsInEveryLook)
{
    ModernLookAndFeel light, dark;
    light.setDarkMode (false);
    dark.setDarkMode (true);

    // Each look gets a window of its own, built without open(), so the fixture's pointer stays
    // null and TearDown has nothing to delete.
    for (auto* each : std::initializer_list<juce::LookAndFeel*>{ &look, &light, &dark })
    {
        juce::Component::SafePointer<PunchWindow> w (new PunchWindow (*engine, *each));
        const auto image = w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
        // Turns the label's bounds into window coordinates, which match the image's pixels at
        // scale 1.0.
        const auto tip = w->getLocalArea (&w->tipLabel, w->tipLabel.getLocalBounds());
        const auto ground = w->findColour (juce::ResizableWindow::backgroundColourId);
        const auto tipColour = w->tipLabel.findColour (juce::Label::textColourId);
        // The flag says whether the text is lighter than its ground. The tip colour is first laid
        // over the ground, so a partly transparent colour is judged as it appears, not by its raw
        // value.
        EXPECT_GE (textContrast (image, tip,
                                 ColourContrast::luminance (ground.overlaidWith (tipColour))
                                     > ColourContrast::luminance (ground)),
                   ColourContrast::readableText)
            << (each == &look    ? "vintage"
                : each == &light ? "light"
                                 : "dark");
        // Has to happen inside the loop: `light` and `dark` are locals, and a window must not
        // outlive its look.
        delete w.getComponent();
    }
}
