/*
 * Tests the mono and poly synthesizer panels through the SynthPanel interface they share, with a
 * PanelKind holding what differs between them. A moved control writes its field at once, while a
 * field changed elsewhere reaches its control at a timer tick, which the tests run by hand.
 * Further tests take the settings through preset files, MIDI learn and the keyboard band. Panels
 * opened in one test run on one engine but have a slot each. Whether the keyboard is shown is a
 * static flag, so it outlives panels and has to be put back after each test.
 */
#include "PanelTestSupport.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "engine/MidiLearn.h"
#include "look/ModernLookAndFeel.h"
#include "panels/BuiltInInstrumentEditor.h"
#include "panels/BuiltInPolySynthEditor.h"
#include "panels/BuiltInPresets.h"
#include "panels/InternalInstrumentWindow.h"
#include "reels/SettingsWriter.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"

namespace
{
// The folder comes from the build as a macro. It holds the expected preset files, and one of the
// tests can write to it when told to.
const juce::File presetData = juce::File (TAMBERLO_TEST_DATA_DIR).getChildFile ("presets");

/** What the tests need to know of each synthesizer panel. */
struct PanelKind
{
    const char* name;
    int type;
    // The design width; the panel is 555 high without the keyboard band and 875 with it.
    int width;
    // The folder below Presets in which this synthesizer's factory presets lie.
    const char* category;
    // Names the expected file in the test data and also the file which the test writes into its
    // temporary folder.
    const char* golden;
    // Builds the panel for a slot that has to be of this kind's type, and hands it out as the
    // shared base.
    std::function<std::unique_ptr<SynthPanel> (BrevoxaAudioProcessor&,
                                               std::shared_ptr<SlotRack::InstrumentPlugin>)>
        make;
    std::function<SynthPanel::Layout (int, int)> layout;
    // The row of the cutoff control, which the learn, repaint and screenshot tests use as their
    // example.
    int cutoffRow;
};

const PanelKind mono{ "mono",
                      SlotRack::monoSynthType,
                      1100,
                      "MonoBass",
                      "mono.xml",
                      [] (auto& engine, auto slot)
                      { return std::make_unique<BuiltInInstrumentEditor> (engine, slot); },
                      BuiltInInstrumentEditor::layoutFor,
                      BuiltInInstrumentEditor::cutoff };

const PanelKind poly{ "poly",
                      SlotRack::polySynthType,
                      1350,
                      "PolySynth",
                      "poly.xml",
                      [] (auto& engine, auto slot)
                      { return std::make_unique<BuiltInPolySynthEditor> (engine, slot); },
                      BuiltInPolySynthEditor::layoutFor,
                      BuiltInPolySynthEditor::cutoff };

const PanelKind* const kinds[] = { &mono, &poly };

/** The value a `fraction` of the way along a control's range: a knob's
    value (whole for a stepped knob) or a choice's id. */
double alongRange (const SynthPanelControls::Spec& spec, double fraction)
{
    // Ids start at 1, since 0 means "nothing selected" in a JUCE combo box. With four items and a
    // fraction of 0.33, floor (0.33 x 3 + 0.5) = 1 gives id 2.
    if (spec.isChoice())
        return 1.0 + std::floor (fraction * (spec.items.size() - 1) + 0.5);

    const auto v = spec.minimum + fraction * (spec.maximum - spec.minimum);
    // A stepped knob would snap a value between its steps, and the comparison would then fail, so
    // the value is made whole first.
    return spec.interval > 0.0 ? std::round (v) : v;
}

/** A value of the control's range other than `current`: a choice's next id,
    a knob 37 % up its range, or 71 % when that is where it stands. */
double otherValue (const SynthPanelControls::Spec& spec, double current)
{
    // Wraps round at the end: of four items, id 2 gives 3 and id 4 gives 1. A list of one item
    // would give the same id back.
    if (spec.isChoice())
        return (double) ((int) current % spec.items.size() + 1);

    // The result has to differ from the current value, because a JUCE slider set to the value it
    // already has sends no notification and the test would see no move.
    const auto v = alongRange (spec, 0.37);
    return std::abs (v - current) > 0.01 ? v : alongRange (spec, 0.71);
}

/** How near a float field comes to a value it was given. */
double tolerance (double value)
{
    // A fixed part for values near zero and a part that grows with the value, as a float's
    // rounding does. At 20000 the allowance is 0.0001 + 0.02 = 0.0201.
    return 1.0e-4 + 1.0e-6 * std::abs (value);
}

/** The value a control shows: a knob's value or a choice box's id. */
double shown (SynthPanel& panel, int row)
{
    // A row holds either a knob or a choice box, and getKnob() gives null for the latter.
    if (auto* knob = panel.getKnob (row))
        return knob->getValue();

    return (double) panel.getChoice (row)->getSelectedId();
}

/** Moves a control as the user would, with notification. */
void move (SynthPanel& panel, int row, double value)
{
    // Synchronous, so that the listeners have run by the time this returns and the caller can read
    // the field straight away.
    if (auto* knob = panel.getKnob (row))
        knob->setValue (value, juce::sendNotificationSync);
    else
        panel.getChoice (row)->setSelectedId ((int) value, juce::sendNotificationSync);
}
} // namespace

class SynthPanelTest : public EngineFixture
{
protected:
    // The flag is static and would otherwise carry a shown keyboard into the next test's panels.
    void TearDown() override
    {
        InternalInstrumentWindow::instrumentKeyboardShown = false;
        EngineFixture::TearDown();
    }

    // A new instrument goes to the end of the list, so the last slot is the one just added.
    std::shared_ptr<SlotRack::InstrumentPlugin> addSlot (const PanelKind& kind)
    {
        engine->addBuiltInInstrument (kind.type);
        return engine->getSlots().instrumentSlots.back();
    }

    // Every call adds another instrument, so two panels opened in one test do not share their
    // settings.
    std::unique_ptr<SynthPanel> open (const PanelKind& kind)
    {
        return kind.make (*engine, addSlot (kind));
    }

    /** The reel changed since the last call. */
    bool reelChangedSinceLastAsked()
    {
        // The mark is read before ejectReel() clears it, so each answer covers the time since the
        // last one. Tests also call this just to clear the mark and drop the result.
        const auto changed = engine->isReelChanged();
        engine->ejectReel();
        return changed;
    }
};

TEST_F (SynthPanelTest, LayoutMatchesTheBracketedFigures)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        const char* name;
        SynthPanel::Layout layout;
        std::vector<R> sections;
        R preset, learn, keyboardButton;
    };

    // Sections are 12 apart and end on a common right edge: mono's rows both end at 1000 (736 +
    // 264 and 684 + 316), poly's at 1235. The three buttons at the top stand 10 apart.
    const Case cases[] = {
        { "mono at 1100",
          BuiltInInstrumentEditor::layoutFor (1100, 555),
          { R (99, 87, 175, 185), R (286, 87, 438, 185), R (736, 87, 264, 185),
            R (99, 284, 245, 145), R (356, 284, 316, 145), R (684, 284, 316, 145) },
          R (862, 52, 130, 20),
          R (762, 52, 90, 20),
          R (702, 52, 50, 20) },
        { "poly at 1350",
          BuiltInPolySynthEditor::layoutFor (1350, 555),
          { R (124, 84, 268, 205), R (404, 84, 268, 205), R (684, 84, 201, 205),
            R (897, 84, 338, 205), R (124, 301, 215, 195), R (351, 301, 286, 195),
            R (649, 301, 286, 195), R (947, 301, 288, 195) },
          R (1097, 52, 130, 20),
          R (997, 52, 90, 20),
          R (937, 52, 50, 20) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.layout.sections, c.sections);
        EXPECT_EQ (c.layout.presetButton, c.preset);
        EXPECT_EQ (c.layout.learnButton, c.learn);
        EXPECT_EQ (c.layout.keyboardButton, c.keyboardButton);
    }

    // Mono: knobs over n + 1 gaps, the choice boxes at their fixed places.
    using Mono = BuiltInInstrumentEditor;
    // With n knobs the centres divide the section's width into n + 1 parts. Two knobs in 175 stand
    // 58.33 apart: 99 + 58.33 gives centre 157 and a left edge of 157 - 29 = 128, and the second
    // centre, 215, gives 186. The caption is centred on the same column, at 157 - 50 = 107.
    const auto& m = cases[0].layout;
    EXPECT_EQ (m.controls[Mono::octave], R (128, 192, 58, 74));
    EXPECT_EQ (m.captions[Mono::octave], R (107, 172, 100, 20));
    EXPECT_EQ (m.controls[Mono::tune], R (186, 192, 58, 74));
    EXPECT_EQ (m.controls[Mono::cutoff], R (131, 344, 58, 74));
    EXPECT_EQ (m.controls[Mono::wave1], R (361, 142, 100, 24));
    EXPECT_EQ (m.captions[Mono::wave1], R (361, 122, 100, 20));
    EXPECT_EQ (m.controls[Mono::wave2], R (549, 142, 100, 24));
    EXPECT_EQ (m.controls[Mono::lfoTarget], R (818, 142, 100, 24));

    // Poly: OSCILLATOR B ends at 1235 like AMP ENVELOPE, its cells 67.6 wide.
    using Poly = BuiltInPolySynthEditor;
    const auto& p = cases[1].layout;
    EXPECT_EQ (p.sections[Poly::oscillatorB].getRight(), 1235);
    EXPECT_EQ (p.sections[Poly::ampEnvelope].getRight(), 1235);
    // Five cells of 338 / 5 = 67.6, each start cut to a whole pixel: 897 + 67.6 = 964.6 gives 964
    // and 897 + 135.2 gives 1032.
    const int cellLefts[] = { 897, 964, 1032, 1099, 1167 };
    const int row[] = { Poly::octaveB, Poly::fine, Poly::widthB, Poly::levelB, Poly::noise };

    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ (p.captions[(size_t) row[k]], R (cellLefts[k], 184, 67, 20));
        // Half the cell's 67 is 33 and half the knob is 25, which centres the knob in its cell.
        EXPECT_EQ (p.controls[(size_t) row[k]], R (cellLefts[k] + 33 - 25, 204, 50, 66));
    }

    // A choice is as wide as its cell allows, less 12.
    EXPECT_EQ (p.controls[Poly::waveA], R (684 + 50 - 44, 134, 88, 24));
    // Two choices share the 338, so the second cell starts 169 in. The box is 169 - 12 = 157 wide
    // and centred, half a cell (84) to the right and half a box (78) back.
    EXPECT_EQ (p.controls[Poly::oscBMode], R (897 + 169 + 84 - 78, 134, 157, 24));
    EXPECT_EQ (p.captions[Poly::oscBMode], R (897 + 169, 114, 169, 20));
}

TEST_F (SynthPanelTest, KeyboardBandSitsUnderTheDesignWithKbdOn)
{
    // Set before the panels are opened, since they take it up as they are built. The band adds 320
    // to the design's 555, hence 875.
    InternalInstrumentWindow::instrumentKeyboardShown = true;

    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, kind->width, 875));
        ASSERT_NE (panel->getKeyboard(), nullptr);
        EXPECT_EQ (panel->getKeyboard()->getBounds(),
                   juce::Rectangle<int> (0, 555, kind->width, 320));
        EXPECT_TRUE (panel->keyboardButton.getToggleState());

        panel->setKeyboardShown (false);
        EXPECT_EQ (panel->getKeyboard(), nullptr);
        EXPECT_EQ (panel->getHeight(), 555);
        // Hiding the keyboard changes the shared flag as well, so without this line the next kind
        // would open without its band.
        panel->setKeyboardShown (true);
    }
}

// Takes each control through both directions of its link with the field: a user's move writes, a
// change from elsewhere is shown, and a control in the user's hand is left alone meanwhile.
TEST_F (SynthPanelTest, EveryControlDrivesAndFollowsItsField)
{
    for (const auto* kind : kinds)
    {
        auto panel = open (*kind);
        ASSERT_TRUE (panel->hasControls());

        for (int row = 0; row < panel->getNumControls(); ++row)
        {
            const auto& spec = panel->getSpec (row);
            SCOPED_TRACE (juce::String (kind->name) + " " + spec.id);
            EXPECT_EQ (panel->getControl (row).getComponentID(), spec.id);
            EXPECT_EQ (panel->getCaption (row).getText(), spec.caption);
            // Clears the mark, so that the check after the move speaks of this control and not of
            // the row before.
            reelChangedSinceLastAsked();

            // A move writes the field and marks the reel.
            const auto moved = otherValue (spec, panel->readField (row));
            move (*panel, row, moved);
            EXPECT_NEAR (panel->readField (row), moved, tolerance (moved));
            EXPECT_TRUE (reelChangedSinceLastAsked());

            // A change elsewhere shows at the next tick, without a write back.
            const auto elsewhere = otherValue (spec, moved);
            // Changes the field behind the control's back, as a preset or a MIDI controller would.
            // The tick must move the control without a notification, or the reel would be marked
            // again.
            panel->writeField (row, elsewhere);
            panel->runTimerTick();
            EXPECT_NEAR (shown (*panel, row), elsewhere, tolerance (elsewhere));
            EXPECT_FALSE (reelChangedSinceLastAsked());

            // A held control waits until it is let go.
            auto* control = &panel->getControl (row);
            // Makes the panel take just this control for held. The next tick must leave it on the
            // old value although the field has changed, or the knob would jump under the user's
            // hand.
            panel->isHeld = [control] (const juce::Component& c) { return &c == control; };
            panel->writeField (row, moved);
            panel->runTimerTick();
            EXPECT_NEAR (shown (*panel, row), elsewhere, tolerance (elsewhere));
            // With nothing held, one more tick has to bring the control up to the field. The
            // change must be made up for and not forgotten.
            panel->isHeld = [] (const juce::Component&) { return false; };
            panel->runTimerTick();
            EXPECT_NEAR (shown (*panel, row), moved, tolerance (moved));
        }
    }
}

// One choice box stands for two switches here, so both directions have to be checked for each
// combination, which the loop over single fields does not show.
TEST_F (SynthPanelTest, OscBModeAndHardSyncShowTheirSwitches)
{
    const auto slot = addSlot (poly);
    BuiltInPolySynthEditor panel (*engine, slot);
    auto& s = slot->polySynth->settings;
    auto& mode = *panel.getChoice (BuiltInPolySynthEditor::oscBMode);
    auto& sync = *panel.getChoice (BuiltInPolySynthEditor::hardSync);

    struct Case
    {
        int id;
        const char* text;
        bool lowFrequency, keyTracking;
    };

    // Ids 2 and 4 turn low frequency on, and ids 3 and 4 turn key tracking off.
    for (const auto& c :
         { Case{ 1, "Normal", false, true }, Case{ 2, "LO Freq", true, true },
           Case{ 3, "KBD Off", false, false }, Case{ 4, "LO Freq + KBD Off", true, false } })
    {
        SCOPED_TRACE (c.text);
        mode.setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_EQ (s.osc2LowFrequency.load(), c.lowFrequency);
        EXPECT_EQ (s.osc2KeyTracking.load(), c.keyTracking);

        // Puts the box on a wrong entry without telling anyone, the next id or 1 after 4. The tick
        // then has something to correct, and it must find the text from the two switches.
        mode.setSelectedId (c.id % 4 + 1, juce::dontSendNotification);
        panel.runTimerTick();
        EXPECT_EQ (mode.getText(), c.text);
    }

    sync.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (s.sync.load());
    sync.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (s.sync.load());
    // Written straight into the settings, so the box can only know of it from the tick.
    s.sync = true;
    panel.runTimerTick();
    EXPECT_EQ (sync.getText(), "Sync Osc A");
}

// Takes a known state out to a file, compares that file with a stored one, and reads it into a
// second panel. The stored text guards the format, and the second panel guards the reading.
TEST_F (SynthPanelTest, PresetsAreThePresetFilesAndReadBack)
{
    TempFolder folder;

    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);

        // A fixed state: every control a third of the way along its range.
        for (int row = 0; row < panel->getNumControls(); ++row)
            panel->writeField (row, alongRange (panel->getSpec (row), 0.33));

        const auto element = panel->makePresetElement();
        ASSERT_EQ (element->getTagName(), "PRESET");
        const auto file = folder / kind->golden;
        ASSERT_TRUE (SettingsWriter::write (file, *element).wasOk());

        // A run with this variable set to 1 replaces the stored file with the new one, and the
        // comparison below then holds by itself. It is meant for a deliberate change of format.
        if (juce::SystemStats::getEnvironmentVariable ("TAMBERLO_WRITE_GOLDEN", {}) == "1")
            file.copyFileTo (presetData.getChildFile (kind->golden));

        juce::MemoryBlock written, expected;
        ASSERT_TRUE (file.loadFileAsData (written));
        ASSERT_TRUE (presetData.getChildFile (kind->golden).loadFileAsData (expected));
        EXPECT_EQ (written.toString(), expected.toString());

        // Every key of the table is in the file, and only those.
        juce::StringArray keys;
        for (int row = 0; row < panel->getNumControls(); ++row)
            keys.addArray (panel->getSpec (row).presetKeys);
        // The same number on both sides, together with each key being found, rules out extra
        // attributes as long as no key is listed twice.
        EXPECT_EQ (keys.size(), element->getNumAttributes());
        for (const auto& key : keys)
            EXPECT_TRUE (element->hasAttribute (key)) << key;

        // Applied to another panel, it shows the same.
        auto other = open (*kind);
        reelChangedSinceLastAsked();
        // The element is read back from the file and not reused, so writing and parsing are part
        // of the check.
        other->applyPresetElement (*juce::parseXML (file));
        EXPECT_TRUE (reelChangedSinceLastAsked());

        for (int row = 0; row < panel->getNumControls(); ++row)
        {
            EXPECT_NEAR (other->readField (row), panel->readField (row),
                         tolerance (panel->readField (row)))
                << row;
            // No tick is run before this: applying a preset has to bring the controls up to date
            // by itself.
            EXPECT_NEAR (shown (*other, row), panel->readField (row),
                         tolerance (panel->readField (row)))
                << row;
        }
    }
}

// An attribute that a preset lacks takes the default from the control's table and does not keep
// the present value. The menu's Default entry is tested along with it, including the name it
// leaves behind.
TEST_F (SynthPanelTest, MissingKeysTakeTheTableDefaultsAndDefaultMarksTheReel)
{
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);

        for (int row = 0; row < panel->getNumControls(); ++row)
            panel->writeField (row, alongRange (panel->getSpec (row), 0.9));

        reelChangedSinceLastAsked();
        juce::TextButton button;
        juce::String current ("Mine");
        // Calls the menu's callback directly with the id of the Default entry, so no menu has to
        // open. It gets the panel's own functions for making and applying a preset, and `current`
        // is the name it must change.
        BuiltInPresets::PresetMenuCallback (
            { &button, &current, folders.appData }, {}, [&] { return panel->makePresetElement(); },
            [&] (const juce::XmlElement& e)
            { panel->applyPresetElement (e); }) (BuiltInPresets::defaultId);

        EXPECT_TRUE (reelChangedSinceLastAsked());
        EXPECT_EQ (current, "Default");

        for (int row = 0; row < panel->getNumControls(); ++row)
        {
            const auto& spec = panel->getSpec (row);
            EXPECT_NEAR (panel->readField (row), spec.defaultValue, 1.0e-6) << spec.id;
            EXPECT_NEAR (shown (*panel, row), spec.defaultValue, 1.0e-6) << spec.id;
        }
    }

    auto monoPanel = open (mono);
    EXPECT_EQ (monoPanel->getChoice (BuiltInInstrumentEditor::wave2)->getText(), "Square");
    monoPanel->applyPresetElement (juce::XmlElement ("PRESET"));
    EXPECT_EQ (monoPanel->getChoice (BuiltInInstrumentEditor::wave2)->getText(), "Square");
    EXPECT_DOUBLE_EQ (monoPanel->getKnob (BuiltInInstrumentEditor::tune2)->getValue(), -12.0);
    EXPECT_DOUBLE_EQ (monoPanel->getKnob (BuiltInInstrumentEditor::cutoff)->getValue(), 1000.0);

    auto polyPanel = open (poly);
    // A new poly synth starts on Pulse, whereas the table's default for this row is Sawtooth. An
    // empty preset therefore changes the sound of a fresh instrument, and the two must not be
    // taken for the same thing.
    auto& waveB = *polyPanel->getChoice (BuiltInPolySynthEditor::waveB);
    EXPECT_EQ (waveB.getText(), "Pulse");
    polyPanel->applyPresetElement (juce::XmlElement ("PRESET"));
    EXPECT_EQ (waveB.getText(), "Sawtooth");
}

// The controls can show less than the state can hold. The state must keep what the preset said, so
// a limited knob may not write its own value back.
TEST_F (SynthPanelTest, AValueBeyondTheRangeStaysInTheStateAndIsNotWrittenBack)
{
    const auto slot = addSlot (mono);
    BuiltInInstrumentEditor panel (*engine, slot);
    juce::XmlElement element ("PRESET");
    element.setAttribute ("synthCutoff", 50000.0);
    element.setAttribute ("osc1Wave", 7);
    panel.applyPresetElement (element);

    // Each tick compares controls and fields anew, so a write-back might come on a later one.
    for (int tick = 0; tick < 3; ++tick)
        panel.runTimerTick();

    EXPECT_FLOAT_EQ (slot->monoSynth->settings.cutoffHz.load(), 50000.0f);
    EXPECT_EQ (slot->monoSynth->settings.osc1Wave.load(), 7);
    // The knob stops at the top of its range, 20000, while the field keeps 50000.
    EXPECT_DOUBLE_EQ (panel.getKnob (BuiltInInstrumentEditor::cutoff)->getValue(), 20000.0);
    EXPECT_EQ (panel.getChoice (BuiltInInstrumentEditor::wave1)->getText(), "Triangle");
    // The control can never match its field here. A timer that compared the two directly would set
    // it again at each tick.
    EXPECT_EQ (panel.getControlsSetByTimer(), 0);
}

TEST_F (SynthPanelTest, EveryFactoryPresetAppliesAndShows)
{
    // Puts the presets into the test's own data folder, from which the loop below reads them.
    ASSERT_TRUE (BrevoxaAudioProcessor::installFactoryPresets (folders.appData).wasOk());

    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);
        const auto folder = folders.appData.getChildFile ("Presets").getChildFile (kind->category);
        const auto names = BuiltInPresets::listNames (folder);
        // An empty folder would let the loop pass without having looked at a single preset.
        EXPECT_GT (names.size(), 0);

        for (const auto& name : names)
        {
            SCOPED_TRACE (name);
            const auto element = juce::parseXML (folder.getChildFile (name + ".xml"));
            ASSERT_NE (element, nullptr);
            panel->applyPresetElement (*element);

            for (int row = 0; row < panel->getNumControls(); ++row)
            {
                const auto& spec = panel->getSpec (row);

                // A key missing from a factory preset would quietly take the table's default, so
                // each one has to be written out.
                for (const auto& key : spec.presetKeys)
                    EXPECT_TRUE (element->hasAttribute (key)) << key;

                // A preset may go beyond a control's range. The control then shows the nearest
                // end, so the field is limited in the same way before the two are compared.
                const auto inRange =
                    juce::jlimit (spec.minimum, spec.maximum, panel->readField (row));
                EXPECT_NEAR (shown (*panel, row), inRange, tolerance (inRange)) << spec.id;
            }
        }
    }
}

// Runs the whole way of a learned controller: the button opens the glass pane, a click on a
// control picks the target, an incoming controller is tied to it, and its value ends up on the
// knob.
TEST_F (SynthPanelTest, EveryControlIsLearnableAndALearnedControllerMovesTheKnob)
{
    prepare();

    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);
        panel->setVisible (true);

        for (int row = 0; row < panel->getNumControls(); ++row)
            EXPECT_GE (MidiLearn::resolveControl (kind->type, panel->getSpec (row).id).row, 0)
                << panel->getSpec (row).id;

        auto& learn = panel->getLearnMode();
        // triggerClick() posts the click instead of making it, so the message loop has to run
        // before the pane can be up.
        learn.midiLearnButton.triggerClick();
        runMessageLoop (20);
        ASSERT_TRUE (learn.glassPane.isVisible());

        auto& cutoff = panel->getControl (kind->cutoffRow);
        auto& caption = panel->getCaption (kind->cutoffRow);
        // The lowest 8 pixels of the knob's bounds, where its value is written. The removal works
        // on a copy, so the knob keeps its size.
        const auto valueBox = cutoff.getBounds().removeFromBottom (8).getCentre();

        // None of these places may pick a target: the caption, the value text, a spot at (40, 300)
        // and a button under the pane.
        for (const auto at :
             { caption.getBounds().getCentre(), valueBox, juce::Point<int> (40, 300),
               panel->presetButton.getBounds().getCentre() })
        {
            // The points are in the panel's coordinates and are used on the glass pane unchanged,
            // which takes both to have the same origin.
            learn.learnControlAt (panelMouseAt (learn.glassPane, at.toFloat()));
            EXPECT_FALSE (engine->isMidiLearnActive()) << at.toString();
        }

        learn.learnControlAt (
            panelMouseAt (learn.glassPane, cutoff.getBounds().getCentre().toFloat()));
        EXPECT_EQ (engine->getMidiLearnTarget(), "INST_" + juce::String (kind->type) + "_CUTOFF");
        // The panel learns of the engine's target at a tick; until then getLearnTarget() need not
        // name the knob.
        panel->runTimerTick();
        EXPECT_EQ (panel->getLearnMode().getLearnTarget(), &cutoff);

        juce::AudioBuffer<float> buffer (2, shape.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        // Each kind gets a controller number of its own, because both panels run on the same
        // engine and the first one's assignment is still there for the second.
        const auto controller = 40 + kind->type;

        // Both ends of the controller's range are sent, one in each block. The last one, 127, must
        // put the cutoff at the top of its range, 20000.
        for (const auto value : { 0, 127 })
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
            processBlock (buffer, midi);
            // Carries out on this thread what the processing has posted, so the results can be
            // checked without a message loop.
            engine->deliverPostedWork();
        }

        EXPECT_FALSE (engine->isMidiLearnActive());
        // The tick brings the learned value to the knob and takes the finished target away from
        // the pane.
        panel->runTimerTick();
        EXPECT_DOUBLE_EQ (panel->getKnob (kind->cutoffRow)->getValue(), 20000.0);
        EXPECT_EQ (panel->getLearnMode().getLearnTarget(), nullptr);
        // Leaves learn mode again, and the loop runs once more so that the posted click takes
        // effect before the panel goes.
        learn.midiLearnButton.triggerClick();
        runMessageLoop (20);
    }
}

// Guards the cost of an open panel: runTimerTick() returns how many controls it set, and a panel
// whose fields stand still must set none and repaint nothing.
TEST_F (SynthPanelTest, AnIdlePanelSetsNothingAndAsksForNoRepaint)
{
    for (const auto* kind : kinds)
    {
        SCOPED_TRACE (kind->name);
        auto panel = open (*kind);
        panel->setSize (kind->width, 555);

        for (int tick = 0; tick < 100; ++tick)
            EXPECT_EQ (panel->runTimerTick(), 0);

        EXPECT_EQ (panel->getTimerRepaints().getCount(), 0);

        // One changed field means one control set and a repaint of that control's bounds, not of
        // the whole panel.
        panel->writeField (kind->cutoffRow, 5000.0);
        EXPECT_EQ (panel->runTimerTick(), 1);
        EXPECT_EQ (panel->getTimerRepaints().getLast().getBounds(),
                   panel->getControl (kind->cutoffRow).getBounds());
    }
}

// Two things happen when a panel closes with a key down: the note has to end, as its key release
// will never arrive, and the choice to show the keyboard has to last for the next panel.
TEST_F (SynthPanelTest, ANoteHeldAtCloseEndsAndTheNextPanelKeepsTheKeyboard)
{
    prepare();
    InternalInstrumentWindow::instrumentKeyboardShown = false;
    auto panel = open (mono);
    const auto slot = engine->getSlots().instrumentSlots.back();
    panel->setKeyboardShown (true);
    ASSERT_NE (panel->getKeyboard(), nullptr);

    // Typing plays notes while the keyboard is shown; this key is note 60, as the check on the
    // keyboard state confirms.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('a')));
    run (shape.blockSize * 4);
    EXPECT_TRUE (slot->monoSynth->isSounding());
    // The mask 0xffff covers all 16 channels, so the check does not depend on which one the typing
    // uses.
    EXPECT_TRUE (engine->getMusicalTyping().keyboardState.isNoteOnForChannels (0xffff, 60));

    panel.reset();
    EXPECT_FALSE (engine->getMusicalTyping().keyboardState.isNoteOnForChannels (0xffff, 60));
    // Two seconds leave the envelope time to run out after the note has ended.
    run ((int) shape.sampleRate * 2);
    EXPECT_FALSE (slot->monoSynth->isSounding());

    // Another kind of panel on another slot, so the keyboard it shows can only come from the
    // shared flag.
    auto next = open (poly);
    EXPECT_NE (next->getKeyboard(), nullptr);
    EXPECT_EQ (next->getHeight(), 875);
}

// The slot holds a stage keyboard, so the mono editor finds no synthesizer of its own in it. It
// must come up empty, without polling.
TEST_F (SynthPanelTest, APanelWithoutItsSynthesizerHasNoControls)
{
    engine->addBuiltInInstrument (SlotRack::stageKeyboardType);
    BuiltInInstrumentEditor panel (*engine, engine->getSlots().instrumentSlots[0]);
    EXPECT_FALSE (panel.hasControls());
    EXPECT_FALSE (panel.isPolling());
    EXPECT_EQ (panel.makePresetElement()->getNumAttributes(), 0);
    // There is nothing to read back here; the call has to get through without a synthesizer to
    // write to.
    panel.applyPresetElement (juce::XmlElement ("PRESET"));
}

// Saves pictures of both panels in the two looks, and one with the keyboard band and a control
// waiting to be learned. The shots share an engine and a static flag, so each sets what it needs
// and the learning is ended after each.
TEST_F (SynthPanelTest, Screenshots)
{
    prepare();
    ModernLookAndFeel flat;

    struct Shot
    {
        const char* name;
        const PanelKind* kind;
        bool flat, dark, keyboardAndLearn;
    };

    for (const auto& shot : { Shot{ "mono-synth-vintage", &mono, false, false, false },
                              Shot{ "mono-synth-flat", &mono, true, true, false },
                              Shot{ "mono-synth-keyboard-learn", &mono, false, false, true },
                              Shot{ "poly-synth-vintage", &poly, false, false, false },
                              Shot{ "poly-synth-flat", &poly, true, false, false } })
    {
        SCOPED_TRACE (shot.name);
        flat.setDarkMode (shot.dark);
        // Goes after the panel and before the look, which is declared outside the loop, so the
        // default never points at a look that is gone.
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (shot.flat)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        // Written for every shot, also the ones without the band, because the flag would otherwise
        // keep the value of the shot before.
        InternalInstrumentWindow::instrumentKeyboardShown = shot.keyboardAndLearn;
        auto panel = open (*shot.kind);
        panel->setVisible (true);
        panel->sendLookAndFeelChange();

        if (shot.keyboardAndLearn)
        {
            auto& learn = panel->getLearnMode();
            learn.midiLearnButton.triggerClick();
            runMessageLoop (20);
            // Picks the cutoff as a click would, so that the picture shows a control waiting for
            // its controller.
            learn.learnControlAt (panelMouseAt (
                learn.glassPane,
                panel->getControl (shot.kind->cutoffRow).getBounds().getCentre().toFloat()));
            ASSERT_TRUE (engine->isMidiLearnActive());
        }

        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
        EXPECT_TRUE (Screenshots::save (image, shot.name));
        // Learning belongs to the engine and would outlast this panel, so the next shot would
        // start with it still active.
        engine->cancelMidiLearn();
    }
}
