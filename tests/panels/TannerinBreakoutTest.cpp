/*
 * Checks the Tannerin synth's breakout window: its opening size, its layout, and the two-way link
 * between its controls and the synth. The fixture makes one slot with a real synth and a TOUCH
 * button standing for the panel's, and each fixture test builds its own content component over
 * them. Ticks are run by hand through runTimerTick(), so a change to the synth or the button
 * reaches the window at a known point. Gate changes are read only after a block has been run.
 */
#include "panels/SlideKeyboard.h"
#include "panels/TannerinBreakoutWindow.h"

#include "SlideGateProbe.h"

#include "devices/TannerinSynth.h"
#include "support/EngineFixture.h"

TEST (TannerinBreakoutWindow, OpensAsWideAsTheWorkAreaAllows)
{
    struct Case
    {
        const char* name;
        std::optional<juce::Rectangle<int>> userArea;
        int width;
    };

    // The widths fit a margin of 40 in all and a cap of 1400: 1280 - 40 = 1240, 1440 - 40 = 1400
    // just meets the cap, and 1920 stays at it. With no display the cap itself is used.
    const Case cases[] = {
        { "1280 wide", juce::Rectangle<int> (0, 0, 1280, 1024), 1240 },
        { "1440 wide", juce::Rectangle<int> (0, 0, 1440, 900), 1400 },
        { "1920 wide", juce::Rectangle<int> (0, 0, 1920, 1080), 1400 },
        { "no display", std::nullopt, 1400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (TannerinBreakoutWindow::openingWidth (c.userArea), c.width);
    }

    EXPECT_EQ (TannerinBreakoutWindow::openingHeight, 300);
}

class TannerinBreakoutTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        slot = SlotRack::makeBuiltInInstrument (SlotRack::tannerinType, 48000.0, 64);
        synth = slot->tannerinSynth.get();
        synth->prepare (48000.0, 64);
    }

    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    TannerinSynth* synth = nullptr;
    juce::TextButton panelTouch{ "TOUCH" };
};

TEST_F (TannerinBreakoutTest, StripAndKeysShareTheirTravel)
{
    TannerinBreakoutComponent content (*engine, slot, &panelTouch);
    content.setSize (1400, 300);
    EXPECT_EQ (content.strip.getBounds(), juce::Rectangle<int> (20, 190, 1360, 40));
    EXPECT_EQ (content.onButton.getBounds(), juce::Rectangle<int> (20, 240, 1360, 40));
    EXPECT_FALSE (content.touchMirror.isVisible());

    const auto keys = SlideKeyboard::keysOf (SlideKeyboard::windowArea (1400, 300));

    for (const auto n : { 36.0, 60.0, 84.0 })
    {
        // Set silently, so that only the strip's own geometry is measured and nothing is sent to
        // the synth.
        content.strip.setValue (n, juce::dontSendNotification);
        const auto thumbCentre = (float) content.strip.getX()
                                 + content.strip.getPositionOfValue (n); // relative to the strip
        EXPECT_FLOAT_EQ (thumbCentre, keys.x ((float) n)) << n;
    }
}

TEST_F (TannerinBreakoutTest, FollowsThePanelsTouchAndThePitchWithinOneTick)
{
    TannerinBreakoutComponent content (*engine, slot, &panelTouch);
    content.setSize (1400, 300);
    EXPECT_FALSE (content.touchMirror.getToggleState());

    // No notification is sent, so the mirror can learn of the new state only from the tick.
    panelTouch.setToggleState (true, juce::dontSendNotification);
    content.runTimerTick();
    EXPECT_TRUE (content.touchMirror.getToggleState());

    // Touch now gates from this window's strip.
    content.strip.onDragStart();
    EXPECT_TRUE (gateOpenAfterABlock (*synth));
    content.strip.onDragEnd();
    EXPECT_FALSE (gateOpenAfterABlock (*synth));

    synth->slidePitch = 72.5f;
    content.runTimerTick();
    EXPECT_DOUBLE_EQ (content.strip.getValue(), 72.5);

    // Within 0.01 the strip is left where it is.
    synth->slidePitch = 72.505f;
    content.runTimerTick();
    EXPECT_DOUBLE_EQ (content.strip.getValue(), 72.5);

    // Synchronous, so the strip's callback has run by the time the next line reads the pitch.
    content.strip.setValue (40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (synth->slidePitch.load(), 40.0f);
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

TEST_F (TannerinBreakoutTest, RepaintsOnlyWhenThePitchOrTheLightsChange)
{
    TannerinBreakoutComponent content (*engine, slot, &panelTouch);
    content.setSize (1400, 300);

    // Idle ticks, the first one after construction included, must not ask for a repaint.
    for (int i = 0; i < 100; ++i)
        content.runTimerTick();

    EXPECT_EQ (content.getTimerRepaints().getCount(), 0);

    synth->slidePitch = 61.5f;
    content.runTimerTick();
    synth->lights = false;
    // Of these three ticks the first sees a new pitch, the second the lights going out, and the
    // third nothing new, hence two repaints.
    content.runTimerTick();
    content.runTimerTick();
    EXPECT_EQ (content.getTimerRepaints().getCount(), 2);
    // The keyboard alone: the strip repaints itself, the button never moves.
    EXPECT_EQ (content.getTimerRepaints().getLast().getBounds(),
               SlideKeyboard::windowArea (1400, 300));
}

TEST_F (TannerinBreakoutTest, ClosingWhileOnIsHeldReleasesTheGate)
{
    for (const auto latched : { false, true })
    {
        SCOPED_TRACE (latched ? "latched" : "not latched");
        synth->gateLatch = latched;
        {
            // The inner scope destroys the component while its button is still down, which is the
            // close under test.
            TannerinBreakoutComponent content (*engine, slot, &panelTouch);
            content.onButton.setState (juce::Button::buttonDown);
            if (latched)
                synth->gateOn();
            EXPECT_TRUE (gateOpenAfterABlock (*synth));
        }
        // Without the latch the close must shut the gate; with it the gate must stay open.
        EXPECT_EQ (gateOpenAfterABlock (*synth), latched);
        // Both passes share the fixture's synth, so latch and gate are cleared and a block is run
        // before the next one.
        synth->gateLatch = false;
        synth->gateOff();
        gateOpenAfterABlock (*synth);
    }
}
