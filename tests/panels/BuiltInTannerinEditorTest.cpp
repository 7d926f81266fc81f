/*
 * Runs the Tannerin panel against a live engine and synth and checks both directions of the link
 * between them. A control edit must reach the synth field at once, while a field changed elsewhere
 * must show after a timer tick. Most loops walk SlidePanelControls::table, so a row added there is
 * covered without new test code. The remaining tests deal with what outlasts an edit: the gate
 * when a panel closes, presets written to XML and read back, a learned controller, the performance
 * window and the legibility of the header keys.
 */
#include "PanelTestSupport.h"
#include "SlideGateProbe.h"

#include "devices/FactoryPresets.h"
#include "devices/TannerinSynth.h"
#include "engine/MidiLearn.h"
#include "look/FlatDefaultLook.h"
#include "panels/BuiltInTannerinEditor.h"
#include "panels/SlideKeyboard.h"
#include "panels/SlidePanelControls.h"
#include "reels/SettingsWriter.h"
#include "support/EngineFixture.h"
#include "support/TextContrast.h"

namespace
{
// Reference files live under the directory compiled in as TAMBERLO_TEST_DATA_DIR. The preset test
// reads slide.xml from here, and can also write it.
const juce::File slidePresetData = juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("presets");

/** A value a control can hold away from both ends, whole where it steps. */
double valueAt (const SlidePanelControls::Control& c, double fraction)
{
    // Linear between the ends: a range of 36 to 84 at fraction 0.3 gives 36 + 0.3 * 48 = 50.4.
    const auto v = c.minimum + fraction * (c.maximum - c.minimum);
    // An interval of 0 means a continuous control and keeps the fraction. Any other interval
    // rounds to a whole number, so 50.4 becomes 50; this only fits controls whose steps fall on
    // whole numbers.
    return c.interval > 0.0 ? std::round (v) : v;
}
} // namespace

// Gives each test a prepared engine with one Tannerin in the rack and a panel open on it. The
// tests reach past the panel to the synth, so they can tell a written field from a control that
// merely looks moved.
class BuiltInTannerinEditorTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        prepare();
        engine->addBuiltInInstrument (SlotRack::tannerinType);
        // Index 0 is the Tannerin added just above, which holds as long as the fixture's engine
        // starts without instruments.
        slot = engine->getSlots().instrumentSlots[0];
        synth = slot->tannerinSynth.get();
        panel = std::make_unique<BuiltInTannerinEditor> (*engine, slot, [this] { return false; });
    }

    void TearDown() override
    {
        // The panel was built on a reference to the engine, so it has to go before the base class
        // takes the engine down.
        panel.reset();
        EngineFixture::TearDown();
    }

    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    // Borrowed from the slot, which owns the synth; the shared pointer above keeps it valid for
    // the whole test, also after the panel is gone.
    TannerinSynth* synth = nullptr;
    std::unique_ptr<BuiltInTannerinEditor> panel;
};

TEST_F (BuiltInTannerinEditorTest, LaysOutTheFrontAtItsDesignSize)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1350, 500));
    // The strip is 609 wide and its thumb centre stops 12 pixels short of each end. That leaves
    // 585 pixels for the 48 steps from 36 to 84, or 12.1875 pixels a step.
    EXPECT_EQ (panel->slideStrip.getBounds(), juce::Rectangle<int> (592, 188, 609, 40));
    EXPECT_EQ (panel->slideControlArea(), juce::Rectangle<int> (572, 83, 649, 180));
    EXPECT_EQ (panel->gateButton.getBounds(), juce::Rectangle<int> (242, 128, 120, 24));
    EXPECT_EQ (panel->boxes[2].getBounds(), juce::Rectangle<int> (536, 323, 96, 22));
    EXPECT_EQ (panel->labels.size(), 24);
    EXPECT_EQ (panel->labels[0]->getText(), "WAVE 1");
    EXPECT_EQ (panel->labels[3]->getText(), "MASTER");
    EXPECT_EQ (panel->labels[3]->getBounds(), juce::Rectangle<int> (127, 165, 70, 20));

    // The strip's thumb centre for 36, 60 and 84 is where the key is drawn.
    const auto keys = SlideKeyboard::keysOf (SlideKeyboard::panelArea (panel->slideControlArea()));

    // Note 60 should sit at 604 + 12.1875 * 24 = 896.5, which is also the middle of the strip (592
    // + 304.5). A changed thumb size or strip width shifts these positions and parts the thumb
    // from the drawn keys.
    for (const auto n : { 36.0, 60.0, 84.0 })
        EXPECT_FLOAT_EQ ((float) panel->slideStrip.getX()
                             + panel->slideStrip.getPositionOfValue (n),
                         604.0f + 12.1875f * (float) (n - 36.0))
            << n;

    EXPECT_FLOAT_EQ (keys.x (60.0f), 604.0f + 12.1875f * 24.0f);
}

TEST_F (BuiltInTannerinEditorTest, EveryControlWritesItsFieldAndShowsItWithinATick)
{
    using SlidePanelControls::Kind;

    // Row 0 is included here, unlike in the preset tests, whose loops begin at row 1.
    for (size_t row = 0; row < SlidePanelControls::table.size(); ++row)
    {
        const auto& c = SlidePanelControls::table[row];
        SCOPED_TRACE (c.id);
        auto* control = panel->controlOfRow (row);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getComponentID(), c.id);
        // Ejecting clears the changed mark, so a mark seen further down can only come from this
        // row's edit.
        engine->ejectReel();

        if (c.kind == Kind::choice)
        {
            // A cast to a reference throws on the wrong type, so a row whose kind does not match
            // its component fails here instead of being skipped.
            auto& box = dynamic_cast<juce::ComboBox&> (*control);
            // Combo box IDs start at 1, as 0 means no selection in JUCE, while the field counts
            // from 0: ID 3 must store 2.
            box.setSelectedId (3, juce::sendNotificationSync);
            EXPECT_EQ (c.valueIn (*synth), 2.0);
            EXPECT_TRUE (engine->isReelChanged());

            // Writing straight to the synth tells the panel nothing. The box can only follow by
            // reading the field on its next tick, and 1 in the field is ID 2 in the box.
            c.store (*synth, 1.0);
            panel->runTimerTick();
            EXPECT_EQ (box.getSelectedId(), 2);
            continue;
        }

        auto& slider = dynamic_cast<juce::Slider&> (*control);
        const auto moved = valueAt (c, 0.3);
        slider.setValue (moved, juce::sendNotificationSync);
        EXPECT_NEAR (c.valueIn (*synth), moved, 1e-4);
        EXPECT_TRUE (engine->isReelChanged());

        // Lies well away from the first value, so the check after the tick cannot pass on a slider
        // that simply stayed where it was.
        const auto elsewhere = valueAt (c, 0.8);
        c.store (*synth, elsewhere);
        panel->runTimerTick();
        EXPECT_NEAR (slider.getValue(), elsewhere, 1e-4);
    }
}

TEST_F (BuiltInTannerinEditorTest, OctaveAndTuneStepByWholeNumbers)
{
    for (const auto* id : { "OCTAVE", "TUNE2", "FINE2" })
    {
        SCOPED_TRACE (id);
        auto* knob = dynamic_cast<juce::Slider*> (panel->findChildWithID (id));
        ASSERT_NE (knob, nullptr);
        knob->setValue (1.6, juce::sendNotificationSync);
        // 1.6 snaps to 2 on the two stepped knobs, while FINE2 has no whole steps and must keep
        // 1.6.
        const auto whole = juce::String (id) != "FINE2";
        EXPECT_DOUBLE_EQ (knob->getValue(), whole ? 2.0 : 1.6);
    }

    EXPECT_EQ (synth->octave.load(), 2);
    EXPECT_FLOAT_EQ (synth->osc2Interval.load(), 2.0f);
}

TEST_F (BuiltInTannerinEditorTest, LatchAndLightsWriteWithoutMarkingTheReel)
{
    engine->ejectReel();
    panel->latchButton.triggerClick();
    // JUCE's triggerClick only posts the click, so the message loop has to run before its effect
    // can be checked.
    runMessageLoop (20);
    EXPECT_TRUE (synth->gateLatch.load());
    // The latch alone opens the gate; no key, button or strip is held at this point.
    EXPECT_TRUE (gateOpenAfterABlock (*synth));

    panel->lightsButton.triggerClick();
    runMessageLoop (20);
    EXPECT_FALSE (synth->lights.load());
    // Covers both clicks, since the reel was ejected once, before the first of them.
    EXPECT_FALSE (engine->isReelChanged());
}

TEST_F (BuiltInTannerinEditorTest, RepaintsTheSlideSectionOnlyWhenThePitchOrLightsChange)
{
    for (int i = 0; i < 100; ++i)
        panel->runTimerTick();

    // A tick that finds nothing new must ask for no repaint, or an idle panel would keep
    // redrawing.
    EXPECT_EQ (panel->getTimerRepaints().getCount(), 0);

    synth->slidePitch = 61.5f;
    panel->runTimerTick();
    // This second tick sees the same 61.5 again and must add nothing to the one repaint of the
    // first.
    panel->runTimerTick();
    EXPECT_EQ (panel->getTimerRepaints().getCount(), 1);
    EXPECT_EQ (panel->getTimerRepaints().getLast().getBounds(), panel->slideControlArea());
}

// Tries each way of holding the gate, destroys the panel while it is held, then asks the synth.
// What the panel holds itself must end with it, whereas a latched gate is the synth's own state
// and stays open.
TEST_F (BuiltInTannerinEditorTest, ClosingThePanelReleasesTheGateItHolds)
{
    struct Case
    {
        const char* name;
        bool latched;
        std::function<void (BuiltInTannerinEditor&)> hold;
    };

    const Case cases[] = {
        { "GATE held", false,
          [] (BuiltInTannerinEditor& p) { p.gateButton.setState (juce::Button::buttonDown); } },
        { "space held", false,
          [] (BuiltInTannerinEditor& p)
          { EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); } },
        { "strip touched", false,
          [] (BuiltInTannerinEditor& p)
          {
              // Touching the strip opens the gate only with TOUCH on, so the toggle is set first.
              // The drag callback is then called directly, without a mouse event.
              p.touchButton.setToggleState (true, juce::dontSendNotification);
              p.slideStrip.onDragStart();
          } },
        { "latched", true,
          [] (BuiltInTannerinEditor& p)
          { p.latchButton.setToggleState (true, juce::sendNotificationSync); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The new panel is built before the old one is released. In the first pass the fixture's
        // panel therefore goes away here, before anything is held; in later passes the pointer is
        // already null.
        panel = std::make_unique<BuiltInTannerinEditor> (*engine, slot, [] { return true; });
        c.hold (*panel);
        EXPECT_TRUE (gateOpenAfterABlock (*synth));
        panel.reset();
        // The expected gate equals the latched flag: closed after the three held cases, still open
        // after the latched one.
        EXPECT_EQ (gateOpenAfterABlock (*synth), c.latched);
        // The synth outlives every panel in this loop, so a gate left open by the latch would
        // spill into the next case. Both the latch and the gate are turned off.
        synth->gateLatch = false;
        synth->gateOff();
        // The result is dropped on purpose: the call is made for the block it runs, which lets the
        // synth take up the closed gate.
        gateOpenAfterABlock (*synth);
    }
}

TEST_F (BuiltInTannerinEditorTest, PresetsAreThePanelsKeys)
{
    // A fixed state, away from every default.
    for (size_t row = 1; row < SlidePanelControls::table.size(); ++row)
        SlidePanelControls::table[row].store (*synth,
                                              valueAt (SlidePanelControls::table[row], 0.25));

    panel->touchButton.setToggleState (true, juce::dontSendNotification);
    // No tick has run since the fields were stored, so the element has to come from the synth's
    // values and not from controls that have yet to catch up.
    const auto element = panel->makePresetElement();
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumAttributes(), 25);
    EXPECT_FALSE (element->hasAttribute ("slidePitch"));
    EXPECT_FALSE (element->hasAttribute ("gateLatch"));

    const auto file = root / "slide.xml";
    ASSERT_TRUE (SettingsWriter::write (file, *element).wasOk());

    // With this variable set to 1 the run replaces the reference file. The comparison that follows
    // then reads the fresh copy, so it says nothing in such a run; check the changed file by eye.
    if (juce::SystemStats::getEnvironmentVariable ("TAMBERLO_WRITE_GOLDEN", {}) == "1")
        file.copyFileTo (slidePresetData.getChildFile ("slide.xml"));

    // Compares whole text, so the order of attributes and the way numbers are written count as
    // well as the values.
    EXPECT_EQ (file.loadFileAsString(),
               slidePresetData.getChildFile ("slide.xml").loadFileAsString());

    // "Default" is an empty element: the keys take their defaults, TOUCH goes
    // off, the pitch, latch and lights stay.
    synth->slidePitch = 70.25f;
    synth->gateLatch = true;
    synth->lights = false;
    // Clears the mark left by anything earlier, so that isReelChanged below reports the preset
    // alone.
    engine->ejectReel();
    panel->applyPresetElement (juce::XmlElement ("PRESET"));

    // Checks the field and the control with no tick in between, so applying a preset must move the
    // controls itself. A combo box's ID is lowered by 1 to compare with the zero-based default.
    for (size_t row = 1; row < SlidePanelControls::table.size(); ++row)
    {
        const auto& c = SlidePanelControls::table[row];
        EXPECT_NEAR (c.valueIn (*synth), c.presetDefault, 1e-4) << c.id;
        EXPECT_NEAR (dynamic_cast<juce::Slider*> (panel->controlOfRow (row)) != nullptr
                         ? dynamic_cast<juce::Slider*> (panel->controlOfRow (row))->getValue()
                         : (double) dynamic_cast<juce::ComboBox*> (panel->controlOfRow (row))
                                   ->getSelectedId()
                               - 1.0,
                     c.presetDefault, 1e-4)
            << c.id;
    }

    EXPECT_FALSE (panel->touchButton.getToggleState());
    EXPECT_FLOAT_EQ (synth->slidePitch.load(), 70.25f);
    EXPECT_TRUE (synth->gateLatch.load());
    EXPECT_FALSE (synth->lights.load());
    EXPECT_TRUE (engine->isReelChanged());

    // The file read back gives the fixed state again.
    const auto back = juce::parseXML (slidePresetData.getChildFile ("slide.xml"));
    ASSERT_NE (back, nullptr);
    // Starts from the defaults just applied, so each value must really come out of the file. The
    // tolerance below is wider than above, leaving room for numbers rounded in text.
    panel->applyPresetElement (*back);
    EXPECT_TRUE (panel->touchButton.getToggleState());

    for (size_t row = 1; row < SlidePanelControls::table.size(); ++row)
        EXPECT_NEAR (SlidePanelControls::table[row].valueIn (*synth),
                     valueAt (SlidePanelControls::table[row], 0.25), 1e-3)
            << SlidePanelControls::table[row].id;
}

TEST_F (BuiltInTannerinEditorTest, EveryFactoryPresetApplies)
{
    const auto presets = FactoryPresets::presetsOf (FactoryPresets::slideCategory);
    // An empty list would let the loop below pass without testing a single preset.
    ASSERT_FALSE (presets.empty());

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        synth->slidePitch = 50.0f;
        panel->applyPresetElement (preset.element);
        // The factory files also hold the pitch and latch; the panel leaves them.
        EXPECT_FLOAT_EQ (synth->slidePitch.load(), 50.0f);

        for (size_t row = 1; row < SlidePanelControls::table.size(); ++row)
        {
            const auto& c = SlidePanelControls::table[row];

            // A factory preset may leave keys out; only those it names are compared, and the
            // others go unchecked here.
            if (preset.element.hasAttribute (c.presetKey))
            {
                EXPECT_NEAR (c.valueIn (*synth), preset.element.getDoubleAttribute (c.presetKey),
                             1e-3)
                    << c.id;
            }
        }
    }
}

TEST_F (BuiltInTannerinEditorTest, LearnedControllersSweepTheStrip)
{
    // A negative row means the ID was not found, so a control added to the table must also be
    // known to MIDI learn.
    for (const auto& c : SlidePanelControls::table)
        EXPECT_GE (MidiLearn::resolveControl (SlotRack::tannerinType, c.id).row, 0) << c.id;

    panel->setVisible (true); // the pick looks for visible controls
    panel->learn.midiLearnButton.triggerClick();
    runMessageLoop (20);
    const auto stripCentre = panel->slideStrip.getBounds().getCentre().toFloat();
    // The point is in the panel's coordinates but is used on the glass pane, so the two must share
    // an origin for it to hit the strip.
    panel->learn.learnControlAt (panelMouseAt (panel->learn.glassPane, stripCentre));
    EXPECT_EQ (engine->getMidiLearnTarget(), "INST_4_SLIDE");

    juce::AudioBuffer<float> buffer (2, shape.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    // Sends one controller 30 value on channel 1 through a whole audio block. Work the block posts
    // for the message thread is delivered afterwards, before any check looks at the result.
    const auto send = [&] (int value)
    {
        buffer.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, value), 0);
        processBlock (buffer, midi);
        engine->deliverPostedWork();
    };

    send (10); // binds controller 30
    ASSERT_FALSE (engine->isMidiLearnActive());
    // A second view of the same synth, opened once the controller is bound, so that one incoming
    // value has to reach both strips.
    TannerinBreakoutComponent window (*engine, slot, &panel->touchButton);
    window.setSize (1400, 300);

    // The controller's 0 to 127 spans the strip's 36 to 84. A value of 64 gives 36 + 48 * 64 /
    // 127, about 60.19, slightly above the middle note.
    for (const auto& [value, pitch] :
         { std::pair{ 0, 36.0 }, { 127, 84.0 }, { 64, 36.0 + 48.0 * 64.0 / 127.0 } })
    {
        send (value);
        panel->runTimerTick();
        window.runTimerTick();
        EXPECT_NEAR (synth->slidePitch.load(), pitch, 1e-3) << value;
        EXPECT_NEAR (panel->slideStrip.getValue(), pitch, 1e-3) << value;
        EXPECT_NEAR (window.strip.getValue(), pitch, 1e-3) << value;
    }
}

TEST_F (BuiltInTannerinEditorTest, KbdOpensOnePerformanceWindowThatGoesWithThePanel)
{
    panel->keyboardButton.triggerClick();
    runMessageLoop (20);
    // A safe pointer turns null when its component is deleted, which is how the end of this test
    // can ask about a window that no longer exists.
    juce::Component::SafePointer<TannerinBreakoutWindow> first (panel->getPerformanceWindow());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Veloura Performance Keyboard");
    EXPECT_EQ (first->getContent().getHeight(), 300);

    panel->keyboardButton.triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (panel->getPerformanceWindow(), first.getComponent());

    // Holding ON in the window, then closing the panel: the window goes and
    // releases the gate.
    first->getContent().onButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (gateOpenAfterABlock (*synth));
    panel.reset();
    // No message loop runs between the reset and this check, so the panel has to delete the window
    // in its own destruction, not later.
    EXPECT_EQ (first, nullptr);
    EXPECT_FALSE (gateOpenAfterABlock (*synth));
}

TEST_F (BuiltInTannerinEditorTest, TheHeaderKeysReadOnTheirOwnFacesUnlitAndLitInEveryLook)
{
    for (const auto& look : contrastLooks)
    {
        SCOPED_TRACE (look.name);
        // Holds the flat look for one pass only. It is destroyed before the next look is tried,
        // and stays empty for a look that is not flat.
        std::optional<FlatDefaultLook> flat;

        if (look.flat)
            flat.emplace (look.dark);

        for (const auto lit : { false, true })
        {
            SCOPED_TRACE (lit ? "lit" : "unlit");
            // Only the drawn state matters here, so the toggles change without notification and
            // the synth's lights stay as they were.
            panel->lightsButton.setToggleState (lit, juce::dontSendNotification);
            panel->touchButton.setToggleState (lit, juce::dontSendNotification);
            panel->lookAndFeelChanged();
            // At scale 1 an image pixel is a panel pixel, so the keys' bounds can be used on the
            // image unchanged.
            const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);

            // KBD has a dark face of its own, MIDI LEARN the vintage keys' beige.
            for (auto* key : { &panel->keyboardButton, &panel->learn.midiLearnButton,
                               &panel->lightsButton, &panel->touchButton })
            {
                SCOPED_TRACE (key->getButtonText());
                // The 4 pixel inset keeps the key's edge and its surroundings out of the
                // measurement, leaving the letters and the face behind them.
                EXPECT_GE (textContrastEitherWay (image, key->getBounds().reduced (4)),
                           ColourContrast::readableText);
            }
        }
    }
}
