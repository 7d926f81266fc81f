/*
 * Plays the mouse on the machine: hands on reels and arm, double clicks on the deck, the right
 * press that returns the dust cover, and the choosing of controls for MIDI learn. Deck gestures
 * are built in deck coordinates and shifted into editor pixels, then passed straight to the mouse
 * handlers. Time comes from the fixture's clockMs, which a test moves on by hand to keep presses
 * apart or make them a pair. The learn tests instead hand the glass pane's click to the editor,
 * and check that editor and engine agree on the target.
 */
#include "EditorFixture.h"

#include "editor/MachineGeometry.h"
#include "support/AlertWindows.h"
#include "support/EngineParameterHost.h"
#include "support/MouseEvents.h"

namespace
{
namespace G = MachineGeometry;

/** A mouse event on the editor at a deck position (the editor at its design
    size, so a deck unit is a pixel shifted by the deck's offset). */
juce::MouseEvent at (juce::Component& editor, juce::Point<float> deck,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                     int clicks = 1)
{
    return mouseEventAt (editor, deck + juce::Point<float> (G::deckShiftX, G::deckShiftY), mods,
                         clicks);
}

const auto rightButton = juce::ModifierKeys::rightButtonModifier;
} // namespace

class EditorMouseTest : public EditorTest
{
protected:
    // The id must name an existing parameter: getRawParameterValue returns null for an unknown
    // one, and the result is dereferenced at once.
    float value (const juce::String& id) { return *engine->parameters.getRawParameterValue (id); }
    // The centre line depends on the look in use, which is asked of the editor, so makeEditor must
    // have run first.
    float v() const { return G::centreLine (editor->isModernUI()); }
};

TEST_F (EditorMouseTest, HandsOnTheReelsBrakeAndSpinTheTape)
{
    auto& e = makeEditor();
    auto& transport = engine->getTransport();
    const auto left = G::leftReelCentre (v()), right = G::rightReelCentre (v());

    e.mouseDown (at (e, left + juce::Point<float> (34.0f, 0.0f)));
    // On this reel the brake grows with the distance from the centre: 34 of 85 units give 0.4. The
    // drag to 88 units would give more than 1 and is held at 1.0.
    EXPECT_FLOAT_EQ (transport.reelBrake.load(), 34.0f / 85.0f);
    e.mouseDrag (at (e, left + juce::Point<float> (0.0f, 88.0f)));
    EXPECT_FLOAT_EQ (transport.reelBrake.load(), 1.0f);
    e.mouseUp (at (e, left));
    EXPECT_EQ (transport.reelBrake.load(), 0.0f);

    // Releasing the take-up reel stops, whatever ran before.
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    // A second of distance keeps this press from counting as the second half of a double click.
    clockMs += 1000;
    e.mouseDown (at (e, right + juce::Point<float> (40.0f, 0.0f)));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::hand);
    EXPECT_TRUE (transport.handOnReel.load());
    e.mouseDrag (at (e, right + juce::Point<float> (0.0f, 40.0f)));
    // The hand went from the right of the centre to below it, a quarter turn. With y pointing down
    // that is an angle of plus half pi, and the speed has the opposite sign: about -62.8.
    EXPECT_NEAR (transport.shuttleSpeed.load(), -juce::MathConstants<float>::halfPi * 40.0f, 1e-3f);
    e.mouseUp (at (e, right));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    EXPECT_FALSE (transport.handOnReel.load());
    EXPECT_EQ (transport.shuttleSpeed.load(), 0.0f);
}

TEST_F (EditorMouseTest, TheArmFollowsADragAndSaturates)
{
    auto& e = makeEditor();
    const auto pivot = G::leftArmPivot (v());
    const auto roller =
        G::armRoller (pivot, (float) engine->getReelMechanics().getArmAngle() + 0.5f);

    clockMs += 1000;
    // Halfway between pivot and roller the press lands on the arm itself, not on either end.
    e.mouseDown (at (e, (pivot + roller) / 2.0f));
    EXPECT_EQ (value ("ARM_GRAB"), 1.0f);

    for (const auto& [dx, expected] : { std::pair (-2000.0f, 1.0f), std::pair (2000.0f, 0.0f) })
    {
        e.mouseDrag (at (e, pivot + juce::Point<float> (dx, 0.0f)));
        // Reads the normalised value, from 0 to 1. Pulling 2000 units to either side goes far past
        // the arm's travel, so the parameter must rest exactly on an end.
        EXPECT_FLOAT_EQ (engine->parameters.getParameter ("ARM_ANGLE")->getValue(), expected);
    }

    e.mouseUp (at (e, pivot));
    EXPECT_EQ (value ("ARM_GRAB"), 0.0f);
}

TEST_F (EditorMouseTest, OnlyADoubleClickOnTheOpenDeckReverses)
{
    auto& e = makeEditor();
    const auto open = juce::Point<float> (v() + 60.0f, 60.0f);
    const auto reel = G::leftReelCentre (v());
    // The layout gives editor pixels; the deck shift is taken off because at() adds it again.
    const auto format =
        EditorLayout::boundsOf (EditorLayout::Control::format, EditorLayout::Look::vintage)
            .toFloat()
            .getCentre()
        - juce::Point<float> (G::deckShiftX, G::deckShiftY);
    // The control has to lie within the deck area, or the check below would pass merely because
    // the press missed the deck.
    ASSERT_TRUE (G::isInDeckArea (format, v()));

    // Each event reports a single click, so the editor has to pair the presses itself by the 150
    // ms between them. The 1000 ms before the first keep it apart from the gesture before.
    const auto pressTwice = [&] (juce::Point<float> where)
    {
        clockMs += 1000;
        e.mouseDown (at (e, where));
        e.mouseUp (at (e, where));
        clockMs += 150;
        e.mouseDown (at (e, where));
        e.mouseUp (at (e, where));
    };

    pressTwice (reel);
    pressTwice (format);
    EXPECT_EQ (value ("REVERSE"), 0.0f);

    // A triple click counts once.
    pressTwice (open);
    // This third press is again 150 ms after the one before. Were it paired with the second,
    // REVERSE would flip back to 0.
    clockMs += 150;
    e.mouseDown (at (e, open));
    EXPECT_EQ (value ("REVERSE"), 1.0f);
}

TEST_F (EditorMouseTest, ARightPressOnTheDeckBringsTheCoverBackOnlyOnTheVintageMachine)
{
    for (const auto modern : { false, true })
    {
        SCOPED_TRACE (modern ? "flat" : "vintage");
        // The old editor goes before the theme is written, so that the next one starts from the
        // new file.
        editor.reset();
        writeTheme (folders.appData, modern);
        auto& e = makeEditor();
        auto* cover = e.getDustCover();
        ASSERT_NE (cover, nullptr);
        // Hidden by hand on both looks, so that a cover seen afterwards was brought back by the
        // press.
        cover->setVisible (false);

        e.mouseDown (at (e, { v() + 60.0f, 60.0f }, rightButton));
        EXPECT_EQ (cover->isVisible(), ! modern);
        EXPECT_EQ (value ("REVERSE"), 0.0f);
        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    }
}

TEST_F (EditorMouseTest, LearnModeArmsAcceptedControlsAndUnlearnsBoundOnes)
{
    auto& e = makeEditor();
    e.addToDesktop (0);
    e.setVisible (true);

    // triggerClick only posts the click; the message loop has to run before the glass pane can be
    // up.
    e.midiLearnButton.triggerClick();
    runMessageLoop (20);
    ASSERT_TRUE (e.getGlassPane().isVisible());

    const auto pressOn = [&e] (juce::Component& target, juce::ModifierKeys mods)
    {
        // The pane lies over the controls, so the event names the pane as its component and
        // carries the target's centre in editor coordinates; from that position the editor finds
        // the control beneath.
        const auto centre =
            e.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::getCurrentTime();
        e.learnPaneClicked ({ juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f,
                              0.0f, 0.0f, 0.0f, 0.0f, &e.getGlassPane(), &e.getGlassPane(), now,
                              centre, now, 1, false });
    };

    // Two controls in turn: pressing the second moves the target on without leaving learn mode.
    // The engine knows the control by its component ID, the editor by its pointer.
    for (auto* control : std::initializer_list<juce::Component*>{ &e.varispeedKnob, &e.rewButton })
    {
        pressOn (*control, juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ (e.getMidiLearnTarget(), control);
        EXPECT_EQ (engine->getMidiLearnTarget(), control->getComponentID());
    }

    EXPECT_TRUE (e.isLearnTarget ("ARM_3"));
    pressOn (e.pageTracksButton, juce::ModifierKeys::leftButtonModifier);
    // The page button cannot be learned, and pressing it leaves the earlier target armed.
    EXPECT_EQ (e.getMidiLearnTarget(), &e.rewButton);

    // A right press offers to unlearn only a bound control.
    pressOn (e.rewButton, rightButton);
    runMessageLoop (50);
    // dismissAllActiveMenus returns false when no menu was open: the rewind key is armed but not
    // bound, so nothing was offered.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    // Passes in the menu's answer directly. Unlearning ends the whole learn mode, so the button,
    // pane, engine and target are all checked.
    e.unlearnMenuChosen (1, "rew_button");
    EXPECT_FALSE (e.midiLearnButton.getToggleState());
    EXPECT_FALSE (e.getGlassPane().isVisible());
    EXPECT_FALSE (engine->isMidiLearnActive());
    EXPECT_EQ (e.getMidiLearnTarget(), nullptr);
    e.removeFromDesktop();
}

TEST_F (EditorMouseTest, TellsTheLooksOnlyWhichOfItsOwnControlsIsBeingLearned)
{
    auto& e = makeEditor();

    // A plug-in's editor inside the machine, whose processor is not the engine.
    struct HostedEditor : juce::AudioProcessorEditor
    {
        explicit HostedEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
        void paint (juce::Graphics&) override {}
    };
    EngineParameterHost plugin;
    HostedEditor hosted (plugin);
    juce::TextButton hostedRewind, strayRewind;
    // Both strangers carry the real rewind key's ID, so the ID alone cannot decide. One sits
    // inside another editor in the machine panel, the other has no parent at all.
    for (auto* b : { &hostedRewind, &strayRewind })
        b->setComponentID ("rew_button");
    hosted.addAndMakeVisible (hostedRewind);
    e.getMachinePanel().addAndMakeVisible (hosted);

    EXPECT_FALSE (e.isBeingLearned (e.rewButton));
    engine->startMidiLearn ("rew_button");
    EXPECT_TRUE (e.isBeingLearned (e.rewButton));
    EXPECT_FALSE (e.isBeingLearned (e.ffButton));
    EXPECT_FALSE (e.isBeingLearned (strayRewind));
    EXPECT_FALSE (e.isBeingLearned (hostedRewind));

    // The vintage look asks the editor: the learned key carries the cyan frame.
    const auto framed = e.rewButton.createComponentSnapshot (e.rewButton.getLocalBounds());
    engine->cancelMidiLearn();
    EXPECT_FALSE (e.isBeingLearned (e.rewButton));
    const auto plain = e.rewButton.createComponentSnapshot (e.rewButton.getLocalBounds());
    const auto cyanAt = [&e] (const juce::Image& image)
    {
        // Samples the left edge at mid height, two pixels in, where the frame runs; cyan means
        // strong green and blue with little red.
        const auto c = image.getPixelAt (2, e.rewButton.getHeight() / 2);
        return c.getBlue() > 200 && c.getGreen() > 200 && c.getRed() < 120;
    };
    EXPECT_TRUE (cyanAt (framed));
    EXPECT_FALSE (cyanAt (plain));

    // The hosted editor is local to this test while the panel belongs to the fixture's editor, so
    // it is taken out before it goes.
    e.getMachinePanel().removeChildComponent (&hosted);
}

TEST_F (EditorMouseTest, TheTimerDropsTheHighlightOnceTheEngineLearned)
{
    auto& e = makeEditor();
    e.addToDesktop (0);
    e.setVisible (true);
    // With a notification the button's handler runs at once, so learn mode is on without waiting
    // for the message loop.
    e.midiLearnButton.setToggleState (true, juce::sendNotification);
    const auto knob =
        e.getLocalPoint (&e.varispeedKnob, e.varispeedKnob.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::getCurrentTime();
    e.learnPaneClicked ({ juce::Desktop::getInstance().getMainMouseSource(), knob,
                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          &e.getGlassPane(), &e.getGlassPane(), now, knob, now, 1, false });
    ASSERT_EQ (e.getMidiLearnTarget(), &e.varispeedKnob);

    // The lamp follows the engine even when the button was switched off behind it.
    e.midiLearnButton.setToggleState (false, juce::dontSendNotification);
    e.runStatusTick();
    EXPECT_TRUE (e.midiLearnButton.getToggleState());
    EXPECT_EQ (e.getMidiLearnTarget(), &e.varispeedKnob);

    // Ends learning in the engine alone; the editor keeps its highlight until the next status tick
    // compares the two.
    engine->cancelMidiLearn();
    e.runStatusTick();
    EXPECT_EQ (e.getMidiLearnTarget(), nullptr);
    e.removeFromDesktop();
}
