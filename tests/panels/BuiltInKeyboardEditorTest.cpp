/*
 * Tests the stage keyboard's panel against a real engine: what its controls write, what it reads
 * back on a timer tick, and how presets, MIDI learn and the on-screen keyboard work through it.
 * The fixture adds the instrument, takes it from slot 0 and builds the panel on that slot. Knobs
 * write to the fields of StageKeyboard and also poll them, so a test can change a field directly
 * and call runTimerTick to see the knob follow. Clicks sent with triggerClick arrive only when the
 * message loop runs.
 */
#include "PanelTestSupport.h"

#include "devices/FactoryPresets.h"
#include "devices/StageKeyboard.h"
#include "engine/MidiLearn.h"
#include "panels/BuiltInKeyboardEditor.h"
#include "panels/InternalInstrumentWindow.h"
#include "reels/SettingsWriter.h"
#include "support/EngineFixture.h"

namespace
{
const juce::File stagePresetData = juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("presets");

// Reads the keyboard state reached through the engine; the mask 0xffff covers all 16 MIDI
// channels.
bool anyNoteOn (BrevoxaAudioProcessor& engine)
{
    for (int note = 0; note < 128; ++note)
        if (engine.getMusicalTyping().keyboardState.isNoteOnForChannels (0xffff, note))
            return true;

    return false;
}
} // namespace

class BuiltInKeyboardEditorTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        prepare();
        engine->addBuiltInInstrument (SlotRack::stageKeyboardType);
        slot = engine->getSlots().instrumentSlots[0];
        keys = slot->stageKeyboard.get();
        panel = std::make_unique<BuiltInKeyboardEditor> (*engine, slot);
    }

    void TearDown() override
    {
        // The panel was built on the engine, so it goes before the fixture takes the engine down.
        // The shown flag is static and would otherwise open the keyboard in the next test's panel.
        panel.reset();
        InternalInstrumentWindow::instrumentKeyboardShown = false;
        EngineFixture::TearDown();
    }

    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    StageKeyboard* keys = nullptr;
    std::unique_ptr<BuiltInKeyboardEditor> panel;
};

TEST_F (BuiltInKeyboardEditorTest, LaysOutModelsAndKnobsAtItsDesignSize)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1350, 480));
    const char* names[] = { "TINE PIANO", "REED PIANO", "TACK PIANO",
                            "FM PIANO",   "TONEWHEEL",  "TRANSISTOR" };
    const int buttonXs[] = { 217, 372, 527, 682, 837, 992 };
    const int centres[] = { 218, 400, 582, 765, 947, 1129 };

    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (panel->modelButtons[i].getButtonText(), names[i]);
        EXPECT_EQ (panel->modelButtons[i].getBounds(),
                   juce::Rectangle<int> (buttonXs[i], 127, 140, 34));
        EXPECT_EQ (panel->knobs[i].getBounds().getCentreX(), centres[i]);
        EXPECT_EQ (panel->knobs[i].getComponentID(), BuiltInKeyboardEditor::knobTable[i].id);
        EXPECT_EQ (panel->modelButtons[i].getToggleState(), i == 0);
    }

    // Knob 2 goes up to 1 and shows 12 dB per unit: 0.5 reads +6.0 dB, -3.0 dB typed gives -3 / 12
    // = -0.25, and +24 dB would be 2.0 but is held at 1.0.
    EXPECT_EQ (panel->knobs[2].getTextFromValue (0.5), "+6.0 dB");
    EXPECT_EQ (panel->knobs[4].getTextFromValue (4.0), "4.0 Hz");
    EXPECT_EQ (panel->knobs[0].getTextFromValue (1.0), "1.00");
    EXPECT_DOUBLE_EQ (panel->knobs[2].getValueFromText ("-3.0 dB"), -0.25);
    EXPECT_DOUBLE_EQ (panel->knobs[2].getValueFromText ("+24 dB"), 1.0);
    EXPECT_DOUBLE_EQ (panel->knobs[4].getValueFromText ("2.5 Hz"), 2.5);

    // Text without a number leaves the knob where it is, as on every panel.
    panel->knobs[0].setValue (1.5, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (panel->knobs[0].getValueFromText ("loud"), 1.5);
}

TEST_F (BuiltInKeyboardEditorTest, KnobsAndModelsWriteTheirFieldsAndKnobsFollowThem)
{
    for (size_t i = 0; i < panel->knobs.size(); ++i)
    {
        const auto& k = BuiltInKeyboardEditor::knobTable[i];
        SCOPED_TRACE (k.id);
        // Ejecting clears the changed mark, so that the check after the knob's move proves this
        // knob set it.
        engine->ejectReel();
        const auto moved = k.minimum + 0.3 * (k.maximum - k.minimum);
        panel->knobs[i].setValue (moved, juce::sendNotificationSync);
        EXPECT_NEAR ((keys->*(k.field)).load(), moved, 1e-5);
        EXPECT_TRUE (engine->isReelChanged());

        const auto elsewhere = (float) (k.minimum + 0.8 * (k.maximum - k.minimum));
        // Written past the panel, as a MIDI controller's value would be; the tick brings the knob
        // to it.
        keys->*(k.field) = elsewhere;
        panel->runTimerTick();
        EXPECT_NEAR (panel->knobs[i].getValue(), elsewhere, 1e-5);
    }

    engine->ejectReel();
    panel->modelButtons[4].triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (keys->model.load(), 4);
    EXPECT_TRUE (engine->isReelChanged());
    EXPECT_TRUE (panel->modelButtons[4].getToggleState());
    EXPECT_FALSE (panel->modelButtons[0].getToggleState());

    // The buttons are not polled.
    keys->model = 2;
    panel->runTimerTick();
    EXPECT_TRUE (panel->modelButtons[4].getToggleState());

    // With no field changing any more, a hundred ticks must not bring a single timer repaint.
    for (int i = 0; i < 100; ++i)
        panel->runTimerTick();

    EXPECT_EQ (panel->getTimerRepaints().getCount(), 0);
}

TEST_F (BuiltInKeyboardEditorTest, PresetsAreTheStageKeyboardsKeys)
{
    // Each value differs from its default, and the fractions are exact in binary, so the written
    // text has no rounding in it.
    keys->model = 3;
    keys->volume = 1.25f;
    keys->drive = 0.5f;
    keys->bass = -0.25f;
    keys->treble = 0.75f;
    keys->tremoloRateHz = 6.5f;
    keys->tremoloDepth = 0.125f;

    const auto element = panel->makePresetElement();
    const auto file = root / "stage.xml";
    ASSERT_TRUE (SettingsWriter::write (file, *element).wasOk());

    // With this variable set to 1 the reference file is rewritten from the current output, so the
    // comparison that follows proves nothing in such a run.
    if (juce::SystemStats::getEnvironmentVariable ("TAMBERLO_WRITE_GOLDEN", {}) == "1")
        file.copyFileTo (stagePresetData.getChildFile ("stage.xml"));

    EXPECT_EQ (file.loadFileAsString(),
               stagePresetData.getChildFile ("stage.xml").loadFileAsString());

    // "Default": model 0, VOLUME 1.00, TREM RATE 4.0 Hz, the rest 0.
    panel->applyPresetElement (juce::XmlElement ("PRESET"));
    EXPECT_EQ (keys->model.load(), 0);
    EXPECT_TRUE (panel->modelButtons[0].getToggleState());
    const double defaults[] = { 1.0, 0.0, 0.0, 0.0, 4.0, 0.0 };

    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ (panel->knobs[i].getValue(), defaults[i]) << i;

    EXPECT_EQ (panel->knobs[0].getTextFromValue (panel->knobs[0].getValue()), "1.00");
    EXPECT_EQ (panel->knobs[4].getTextFromValue (panel->knobs[4].getValue()), "4.0 Hz");

    // The file back: model 3 lights FM PIANO alone.
    const auto back = juce::parseXML (stagePresetData.getChildFile ("stage.xml"));
    ASSERT_NE (back, nullptr);
    panel->applyPresetElement (*back);

    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (panel->modelButtons[i].getToggleState(), i == 3) << i;

    EXPECT_FLOAT_EQ (keys->tremoloRateHz.load(), 6.5f);
    EXPECT_DOUBLE_EQ (panel->knobs[3].getValue(), 0.75);

    for (const auto& preset : FactoryPresets::presetsOf (FactoryPresets::stageKeyboardCategory))
    {
        SCOPED_TRACE (preset.name);
        // The model doubles as the index of its button, so a factory preset must name one of 0 to
        // 5.
        panel->applyPresetElement (preset.element);
        EXPECT_EQ (keys->model.load(), preset.element.getIntAttribute ("model"));
        EXPECT_TRUE (panel->modelButtons[(size_t) keys->model.load()].getToggleState());
        EXPECT_NEAR (panel->knobs[0].getValue(),
                     preset.element.getDoubleAttribute ("masterVol", 1.0), 1e-5);
    }
}

TEST_F (BuiltInKeyboardEditorTest, LearnsUnderItsTypeAndShowsLearnedValues)
{
    // MidiLearn must find a row for each knob's id under this instrument type, or the knob could
    // not be learned.
    for (const auto& k : BuiltInKeyboardEditor::knobTable)
        EXPECT_GE (MidiLearn::resolveControl (SlotRack::stageKeyboardType, k.id).row, 0) << k.id;

    panel->setVisible (true); // the pick looks for visible controls
    panel->learn.midiLearnButton.triggerClick();
    runMessageLoop (20);
    // The pick goes through the glass pane at the centre of knob 1, which is the drive knob.
    panel->learn.learnControlAt (
        panelMouseAt (panel->learn.glassPane, panel->knobs[1].getBounds().getCentre().toFloat()));
    EXPECT_EQ (engine->getMidiLearnTarget(), "INST_5_DRIVE");
    panel->learn.midiLearnButton.setToggleState (false, juce::sendNotificationSync);

    // A model button is no learn target.
    panel->learn.midiLearnButton.triggerClick();
    runMessageLoop (20);
    panel->learn.learnControlAt (panelMouseAt (
        panel->learn.glassPane, panel->modelButtons[2].getBounds().getCentre().toFloat()));
    EXPECT_FALSE (engine->isMidiLearnActive());
    panel->learn.midiLearnButton.setToggleState (false, juce::sendNotificationSync);

    // Controls arrive as 0 to 1 and are spread over the knob's range: 1.0 gives the volume 2.0,
    // while 0.0 gives the tremolo rate 0.1 Hz and not a standstill.
    engine->setBuiltInControl (0, "VOL", 1.0f);
    engine->setBuiltInControl (0, "TREMRATE", 0.0f);
    panel->runTimerTick();
    EXPECT_FLOAT_EQ (keys->volume.load(), 2.0f);
    EXPECT_DOUBLE_EQ (panel->knobs[0].getValue(), 2.0);
    EXPECT_NEAR (keys->tremoloRateHz.load(), 0.1f, 1e-6);
    EXPECT_NEAR (panel->knobs[4].getValue(), 0.1, 1e-6);
}

TEST_F (BuiltInKeyboardEditorTest, KeyboardComesAndGoesAndEndsItsNotes)
{
    int refits = 0;
    // Stands in for the window, which would resize the panel on this call; here the test does the
    // resizing.
    panel->onKeyboardToggled = [&refits] { ++refits; };
    panel->setSize (1350, 480);

    panel->keyboardButton.triggerClick();
    runMessageLoop (20);
    EXPECT_TRUE (InternalInstrumentWindow::instrumentKeyboardShown);
    ASSERT_NE (panel->keyboard, nullptr);
    EXPECT_EQ (refits, 1);

    // The window gives the taller design size; the keyboard takes the band.
    panel->setSize (1350, 800);
    EXPECT_EQ (panel->keyboard->getBounds(), juce::Rectangle<int> (0, 480, 1350, 320));

    // The next stage panel opens with its keyboard, and a background click
    // leaves the keys to it.
    auto next = std::make_unique<BuiltInKeyboardEditor> (*engine, slot);
    // The shared shown flag makes a new panel start at 480 + 320 = 800 with a keyboard of its own.
    EXPECT_EQ (next->getHeight(), 800);
    ASSERT_NE (next->keyboard, nullptr);
    next->mouseDown (panelMouseAt (*next, { 40.0f, 300.0f }));
    EXPECT_TRUE (next->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (anyNoteOn (*engine));
    // The key has not been released when the panel goes, so its destruction has to end the note.
    next.reset();
    EXPECT_FALSE (anyNoteOn (*engine));

    panel->keyboardButton.triggerClick();
    runMessageLoop (20);
    EXPECT_FALSE (InternalInstrumentWindow::instrumentKeyboardShown);
    EXPECT_EQ (panel->keyboard, nullptr);
    EXPECT_EQ (refits, 2);
    // Without the keyboard the panel leaves the key unhandled.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
}
