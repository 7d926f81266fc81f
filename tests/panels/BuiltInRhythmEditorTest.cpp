/*
 * Drives the rhythm machine's editor panel against a live engine and checks that panel and machine
 * stay in step. Edits travel two ways: a control writes its field in the shared RhythmMachine, and
 * runTimerTick, called by hand here, reads the machine back into the controls. Clicks are posted
 * messages, so the message loop has to run between a click and the checks on it, and a tick has to
 * follow wherever a change made elsewhere is expected on screen. Several tests also open the
 * separate sequencer view on the same slot, so that edits in one view can be watched from the
 * other. Presets, samples, MIDI learn and child windows go through the same panel and slot.
 */
#include "PanelTestSupport.h"
#include "SampleFiles.h"

#include "engine/MidiLearn.h"
#include "look/ModernLookAndFeel.h"
#include "panels/BuiltInRhythmEditor.h"
#include "panels/RhythmBreakoutComponent.h"
#include "reels/SettingsWriter.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"

namespace
{
/** Clicks the close of every notice titled `title`; how many there were. */
int dismissNotices (const juce::String& title)
{
    // Counting matters as much as closing: callers use the result to prove that exactly one
    // notice, or none, was raised.
    auto count = 0;

    // The loop ends only when the title is no longer found, so an answered notice has to be gone
    // from the search before the next pass.
    while (findAlert (title) != nullptr)
    {
        answerAlert (title, "OK");
        ++count;
    }

    return count;
}
} // namespace

// Gives each test an engine with one rhythm machine and a panel built on it. The slot is held as a
// shared pointer, so the machine stays alive for the test whatever the engine does with its own
// list.
class BuiltInRhythmEditorTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        prepare();
        engine->addBuiltInInstrument (SlotRack::rhythmMachineType);
        // Taken before the reel is ejected, and kept for the panel and for any second view a test
        // opens.
        slot = engine->getSlots().instrumentSlots.front();
        engine->ejectReel();
        panel = std::make_unique<BuiltInRhythmEditor> (*engine, slot);
    }

    void TearDown() override
    {
        // The panel goes first because it was built on the engine and the slot, and both must
        // still exist while it is destroyed. A test may already have reset it; a second reset does
        // nothing.
        panel.reset();
        slot.reset();
        EngineFixture::TearDown();
    }

    // Needs a slot that holds a rhythm machine, which SetUp arranges. The reference is good until
    // TearDown lets the slot go.
    RhythmMachine& machine() { return *slot->rhythmMachine; }

    // The pad is the row, 0 to 9, and s the column, 0 to 15.
    juce::TextButton& step (int pad, int s) { return panel->getStepGrid()->button (pad, s); }

    /** A click, which the framework delivers as a posted message. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        // Without this the click would still be queued when the caller checks its effect.
        runMessageLoop (5);
    }

    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    std::unique_ptr<BuiltInRhythmEditor> panel;
};

TEST_F (BuiltInRhythmEditorTest, LaysItsControlsIntoTheAreas)
{
    // The panel gives itself this size on construction, as SetUp never sets one. The fixed
    // coordinates below hold only at this size.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1350, 480));
    EXPECT_EQ (panel->patternButtons[0]->getBounds(), juce::Rectangle<int> (133, 141, 60, 26));
    // The last pad and last step, so an error in the row or column pitch adds up and shows here.
    EXPECT_EQ (step (9, 15).getBounds(), juce::Rectangle<int> (730, 301, 16, 16));
    EXPECT_EQ (panel->lengthKnobs[9].getBounds(), juce::Rectangle<int> (1186, 261, 42, 42));
    EXPECT_EQ (panel->playButton.getBounds(), juce::Rectangle<int> (1082, 384, 110, 30));
    EXPECT_EQ (panel->getLearnMode()->midiLearnButton.getBounds(),
               juce::Rectangle<int> (997, 47, 90, 20));

    const char* const captions[] = { "VOL", "TUNE", "LGTH" };

    // Captions run pad by pad in threes, so caption 28 belongs to pad 9 and, as 28 % 3 is 1, reads
    // TUNE. The captions of the main knobs start at 30.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (panel->knobCaptions[i]->getText(), captions[i % 3]);

    EXPECT_EQ (panel->knobCaptions[30]->getText(), "MAIN VOL");
    EXPECT_EQ (panel->knobCaptions[33]->getText(), "SWING");
    EXPECT_EQ (panel->patternButtons[7]->getButtonText(), "CHA-CHA");
    EXPECT_EQ (panel->getStepGrid()->label (8).getText(), "T-H");
}

TEST_F (BuiltInRhythmEditorTest, PatternsStepsAndClearSelectAsTheTableSays)
{
    // A second view of the same slot. The last two cases edit through it and expect the panel to
    // show the result after its next tick.
    auto sequencer = std::make_unique<RhythmBreakoutComponent> (*engine, slot);
    sequencer->setSize (1100, 700);
    auto& custom = *panel->patternButtons[15];

    // One action, the pattern button that must be lit after it, and a test of the grid it must
    // leave.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        int selected;
        std::function<bool (const RhythmMachine&)> grid;
    };

    // Builds a check for one pattern by loading it into a fresh machine and comparing the ten
    // rows, so no pattern data is repeated here. The index is captured by value because the
    // returned check outlives this call.
    const auto isFactory = [] (int index)
    {
        return [index] (const RhythmMachine& m)
        {
            RhythmMachine factory;
            factory.loadFactoryPattern (index);

            for (int p = 0; p < 10; ++p)
                if (m.getRow (p) != factory.getRow (p))
                    return false;

            return true;
        };
    };
    const auto onlyStepDiffers = [] (const RhythmMachine& m, int index, int pad, int s)
    {
        RhythmMachine factory;
        factory.loadFactoryPattern (index);

        // XOR leaves only the bits that differ. For pad 2, step 5, row 2 must give 1 << 5, which
        // is 32, and the other rows 0; a step that failed to toggle or a second changed step both
        // fail.
        for (int p = 0; p < 10; ++p)
            if ((m.getRow (p) ^ factory.getRow (p)) != (p == pad ? 1 << s : 0))
                return false;

        return true;
    };
    const auto isEmpty = [] (const RhythmMachine& m)
    {
        for (int p = 0; p < 10; ++p)
            if (m.getRow (p) != 0)
                return false;

        return true;
    };

    // The order counts: the step case expects pattern 3 with one step changed, so it relies on the
    // grid the case before it left. The actions only post clicks; the loop below delivers them.
    const Case cases[] = {
        { "a factory pattern loads its grid", [&] { panel->patternButtons[3]->triggerClick(); }, 3,
          isFactory (3) },
        { "a step toggled selects CUSTOM and keeps the grid", [&] { step (2, 5).triggerClick(); },
          15, [&] (const RhythmMachine& m) { return onlyStepDiffers (m, 3, 2, 5); } },
        { "CUSTOM keeps the grid",
          [&]
          {
              // Both clicks are queued and arrive in this order, so CUSTOM is chosen with pattern
              // 1 already in the grid.
              panel->patternButtons[1]->triggerClick();
              custom.triggerClick();
          },
          15, isFactory (1) },
        { "CLEAR empties it", [&] { panel->clearButton.triggerClick(); }, 15, isEmpty },
        { "a toggle in the sequencer",
          [&]
          {
              panel->patternButtons[2]->triggerClick();
              sequencer->getStepGrid()->button (0, 1).triggerClick();
          },
          15, [&] (const RhythmMachine& m) { return onlyStepDiffers (m, 2, 0, 1); } },
        { "CLEAR in the sequencer",
          [&]
          {
              panel->patternButtons[4]->triggerClick();
              sequencer->clearButton.triggerClick();
          },
          15, isEmpty },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Comes before the action, since isReelChanged is read after it to show that the edit
        // marked the reel. The machine's grid survives the eject, which the step case depends on.
        engine->ejectReel();
        c.act();
        runMessageLoop (5); // the clicks
        // Brings the buttons up to date with the machine, which matters most for edits made in the
        // sequencer.
        panel->runTimerTick();
        EXPECT_EQ (machine().selectedPattern.load(), c.selected);
        EXPECT_TRUE (c.grid (machine()));
        EXPECT_TRUE (engine->isReelChanged());

        // Exactly one pattern button may be lit; the one chosen earlier has to go out.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (panel->patternButtons[i]->getToggleState(), i == c.selected) << i;

        // Walks the grid as one run of 160: i = 37 is pad 2, step 5.
        for (int i = 0; i < 160; ++i)
            EXPECT_EQ (step (i / 16, i % 16).getToggleState(), machine().getStep (i / 16, i % 16));
    }
}

TEST_F (BuiltInRhythmEditorTest, TheStepColumnShowsOnlyWhilePlayingAndRepaintsOnlyItsSteps)
{
    auto sequencer = std::make_unique<RhythmBreakoutComponent> (*engine, slot);
    sequencer->setSize (1100, 700);

    // While the machine is stopped, ticks must cost no painting, so a hundred of them have to
    // leave both counts at zero.
    for (int tick = 0; tick < 100; ++tick)
    {
        panel->runTimerTick();
        sequencer->runTimerTick();
    }

    EXPECT_EQ (panel->getTimerRepaints().getCount(), 0);
    EXPECT_EQ (sequencer->getTimerRepaints().getCount(), 0);
    EXPECT_EQ (panel->getShownStep(), -1);

    machine().playing = true;
    panel->runTimerTick();
    sequencer->runTimerTick();
    EXPECT_EQ (panel->getShownStep(), 0);
    // Going from no step (-1) to step 0 repaints one column only, as there is no old column to
    // clear.
    EXPECT_EQ (panel->getTimerRepaints().getCount(), 1);
    EXPECT_EQ (panel->getTimerRepaints().getLast().getBounds(),
               panel->getStepGrid()->columnArea (0));
    EXPECT_EQ (sequencer->getTimerRepaints().getLast().getBounds(),
               sequencer->getStepGrid()->columnArea (0));

    // Steps come from the render; a block long enough moves one on.
    juce::AudioBuffer<float> buffer (2, 13000);
    machine().processBlock (buffer, {}, 120.0, false, 0.0);
    // Read back rather than assumed, because how far the block moves depends on the tempo and the
    // sample rate.
    const auto now = machine().getCurrentStep();
    // If the step were still 0 there would be no move to repaint, and the checks below would mean
    // nothing.
    ASSERT_NE (now, 0);
    panel->runTimerTick();
    // The second tick finds the step unchanged and must add no repaint, so the count goes from 1
    // to 2 and not to 3.
    panel->runTimerTick();
    EXPECT_EQ (panel->getTimerRepaints().getCount(), 2);
    // The old column has to be repainted to lose its mark and the new one to gain it. Only the
    // outer bounds are compared, so any columns between the two fall inside the box as well.
    auto expected = juce::RectangleList<int> (panel->getStepGrid()->columnArea (0));
    expected.add (panel->getStepGrid()->columnArea (now));
    EXPECT_EQ (panel->getTimerRepaints().getLast().getBounds(), expected.getBounds());

    machine().playing = false;
    panel->runTimerTick();
    EXPECT_EQ (panel->getShownStep(), -1);
}

TEST_F (BuiltInRhythmEditorTest, PaintsReuseTheFaceUntilTheLookOrTheSizeChanges)
{
    // A snapshot runs the panel's real painting into an image, so no window on screen is needed.
    const auto paint = [this] (juce::Rectangle<int> area)
    { return panel->createComponentSnapshot (area, true, 1.0f); };
    // Inside the title line, clear of the title and the buttons.
    const juce::Point<int> plain (panel->getAreas().x0 + 30, panel->getAreas().ty + 4);

    const auto vintage = paint (panel->getLocalBounds());
    paint (panel->getLocalBounds());
    paint (panel->getStepGrid()->columnArea (3)); // a step's repaint
    // Two full paints and one partial paint share a single render of the face.
    EXPECT_EQ (panel->getFace().getRenderCount(), 1);

    // Declared outside the block so that it outlives the scoped look that refers to it.
    ModernLookAndFeel flat;
    {
        const ScopedDefaultLook look (flat);
        panel->sendLookAndFeelChange();
        const auto shown = paint (panel->getLocalBounds());
        EXPECT_EQ (panel->getFace().getRenderCount(), 2) << "the flat look draws its own face";
        EXPECT_EQ (shown.getPixelAt (plain.x, plain.y), flat.cBg);
        EXPECT_NE (vintage.getPixelAt (plain.x, plain.y), flat.cBg);
    }

    // The look change and the resize both come before one paint, and the count rises by one, from
    // 2 to 3: the face is drawn again when it is next painted, not once per change. The new size
    // keeps the proportions, as 480 * 1500 / 1350 is about 533.
    panel->sendLookAndFeelChange();
    panel->setSize (1500, 533);
    paint (panel->getLocalBounds());
    EXPECT_EQ (panel->getFace().getRenderCount(), 3);
}

TEST_F (BuiltInRhythmEditorTest, EveryControlWritesItsFieldAndFollowsTheMachine)
{
    auto& m = machine();

    // Pairs a control with direct access to its machine field. field shows what the control wrote,
    // and setField changes the machine behind the panel's back, as MIDI or another view would.
    struct Case
    {
        juce::String name;
        juce::Component* control;
        double value;
        std::function<float()> field;
        std::function<void (float)> setField;
    };

    // A vector, since the loop below adds three knobs for each of the ten pads to these six,
    // giving 36 cases.
    std::vector<Case> cases = {
        { "MAIN VOL", &panel->mainVolumeKnob, 0.3, [&] { return m.volume.load(); },
          [&] (float v) { m.volume = v; } },
        { "TEMPO", &panel->tempoKnob, 90.0, [&] { return m.tempoBpm.load(); },
          [&] (float v) { m.tempoBpm = v; } },
        { "STEPS", &panel->stepsKnob, 12.0, [&] { return (float) m.sequenceLength.load(); },
          [&] (float v) { m.sequenceLength = (int) v; } },
        { "SWING", &panel->swingKnob, 0.4, [&] { return m.swing.load(); },
          [&] (float v) { m.swing = v; } },
        { "PLAY", &panel->playButton, 1.0, [&] { return m.playing.load() ? 1.0f : 0.0f; },
          [&] (float v) { m.playing = v > 0.5f; } },
        { "DAW SYNC", &panel->dawSyncButton, 1.0, [&] { return m.tempoSync.load() ? 1.0f : 0.0f; },
          [&] (float v) { m.tempoSync = v > 0.5f; } },
    };

    for (size_t p = 0; p < 10; ++p)
    {
        // p is captured by value: the lambdas run after this loop has ended, when a reference to
        // it would dangle.
        cases.push_back ({ "VOL " + juce::String ((int) p), &panel->volumeKnobs[p], 0.25,
                           [&m, p] { return m.padVolume[p].load(); },
                           [&m, p] (float v) { m.padVolume[p] = v; } });
        cases.push_back ({ "TUNE " + juce::String ((int) p), &panel->tuneKnobs[p], -5.0,
                           [&m, p] { return m.padTune[p].load(); },
                           [&m, p] (float v) { m.padTune[p] = v; } });
        cases.push_back ({ "LGTH " + juce::String ((int) p), &panel->lengthKnobs[p], 0.6,
                           [&m, p] { return m.padLength[p].load(); },
                           [&m, p] (float v) { m.padLength[p] = v; } });
    }

    // Brings sliders and buttons down to one number, with a lit button as 1.0, so both kinds share
    // the checks below.
    const auto shown = [] (juce::Component* c)
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (c))
            return knob->getValue();

        return dynamic_cast<juce::Button*> (c)->getToggleState() ? 1.0 : 0.0;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->ejectReel();

        // The synchronous notification makes the knob write its field before setValue returns. A
        // button has to be clicked and starts unlit, so one click takes it to 1.0.
        if (auto* knob = dynamic_cast<juce::Slider*> (c.control))
            knob->setValue (c.value, juce::sendNotificationSync);
        else
            click (*dynamic_cast<juce::Button*> (c.control));

        // The fields are floats and the table holds doubles; 0.3, for one, differs slightly
        // between the two.
        EXPECT_NEAR (c.field(), c.value, 1.0e-6);
        EXPECT_TRUE (engine->isReelChanged());

        // A change elsewhere shows within one poll, unless the knob is held.
        const auto other = c.value == 1.0 ? 0.0f : (float) c.value / 2.0f;
        // The new value must differ from the one just set, or the poll would prove nothing. Knobs
        // get half, so 90 BPM becomes 45 and a tune of -5 becomes -2.5; the two buttons, whose
        // value is 1.0, go back to 0.
        c.setField (other);
        panel->runTimerTick();
        EXPECT_NEAR (shown (c.control), other, 1.0e-6);

        if (auto* knob = dynamic_cast<juce::Slider*> (c.control))
        {
            // While the mouse is down a tick must not pull the knob away from the user, although
            // the machine has already changed. The first tick after release catches up.
            knob->mouseDown (panelMouseAt (*knob, { 20.0f, 20.0f }));
            c.setField ((float) c.value);
            panel->runTimerTick();
            EXPECT_NEAR (shown (c.control), other, 1.0e-6);
            knob->mouseUp (panelMouseAt (*knob, { 20.0f, 20.0f }));
            panel->runTimerTick();
            EXPECT_NEAR (shown (c.control), c.value, 1.0e-6);
        }
    }

    // The PLAY case ended by writing 0 to the field, so the text must have followed the machine
    // and not only the click.
    EXPECT_EQ (panel->playButton.getButtonText(), "OFF");
}

TEST_F (BuiltInRhythmEditorTest, DawSyncDisablesTempoWhichFollowsTheMachine)
{
    auto& m = machine();
    ASSERT_TRUE (panel->tempoKnob.isEnabled());
    click (panel->dawSyncButton);
    EXPECT_TRUE (m.tempoSync.load());
    EXPECT_FALSE (panel->tempoKnob.isEnabled());

    // A value with a fine fraction shows that the knob takes the machine's tempo as it is, without
    // rounding it to a coarser step.
    m.tempoBpm = 133.0004f;
    panel->runTimerTick();
    EXPECT_EQ (panel->tempoKnob.getValue(), (double) 133.0004f);

    // Sync changed by MIDI or a preset: TEMPO's enabled state stays.
    m.tempoSync = false;
    panel->runTimerTick();
    EXPECT_FALSE (panel->dawSyncButton.getToggleState());
    EXPECT_FALSE (panel->tempoKnob.isEnabled());

    juce::XmlElement preset ("PRESET");
    preset.setAttribute ("tempoSync", "1");
    // Sync is off at this point while TEMPO is still disabled. The first click turns sync on and
    // the second turns it off, which enables TEMPO again before the preset is applied.
    click (panel->dawSyncButton);
    click (panel->dawSyncButton);
    ASSERT_TRUE (panel->tempoKnob.isEnabled());
    panel->applyPresetElement (preset);
    EXPECT_TRUE (panel->dawSyncButton.getToggleState());
    EXPECT_TRUE (panel->tempoKnob.isEnabled());
}

TEST_F (BuiltInRhythmEditorTest, APresetFileHoldsTheKeysAndReadsBack)
{
    auto& m = machine();
    m.volume = 0.5f;
    m.tempoBpm = 128.0f;
    m.sequenceLength = 12;
    m.swing = 0.3f;
    m.tempoSync = true;
    m.selectedPattern = 15;

    for (size_t p = 0; p < 10; ++p)
    {
        m.padVolume[p] = 0.8f;
        // Gives each pad its own tune, from -5 on pad 0 to 4 on pad 9, so values stored against
        // the wrong pad show up.
        m.padTune[p] = (float) p - 5.0f;
        // Pad 3 receives the sample below and takes 1.0, the length that a load through the panel
        // also leaves on a pad.
        m.padLength[p] = p == 3 ? 1.0f : 0.5f;
    }

    RhythmStepGrid::clear (m);
    m.setStep (0, 0, true);
    m.setStep (0, 8, true);
    // Step 15 lies beyond the sequence length of 12 set above, yet it must be saved and restored
    // like the others.
    m.setStep (4, 15, true);
    ASSERT_TRUE ((root / "Kits").createDirectory().wasOk());
    // The space and the ampersand test the escaping: a bare & in an attribute would make the XML
    // unreadable.
    const auto sample = writeSampleFile ((root / "Kits").getChildFile ("rim & shot.wav"));
    ASSERT_TRUE (
        m.loadPadSample (3, sample.getFullPathName(), engine->getAudioFormatManager()).wasOk());

    const auto element = panel->makePresetElement();
    const auto file = root / "Rhythm.xml";
    ASSERT_TRUE (SettingsWriter::write (file, *element).wasOk());
    // Sample paths are stored in full, so the reference file carries a placeholder for the test's
    // own folder. The text is compared whole, which makes attribute order and layout part of the
    // check.
    const auto expected = juce::File (TAMBERLO_TEST_DATA_DIR)
                              .getChildFile ("presets/rhythm.xml")
                              .loadFileAsString()
                              .replace ("$TEMP", root.get().getFullPathName());
    EXPECT_EQ (file.loadFileAsString(), expected);

    // Back into a changed machine.
    RhythmStepGrid::clear (m);
    m.clearPadSample (3);
    m.volume = 1.0f;
    m.padTune[9] = 0.0f;
    panel->applyPresetElement (*juce::parseXML (file));
    // The false argument makes attribute order count in the comparison too.
    EXPECT_TRUE (juce::parseXML (file)->isEquivalentTo (panel->makePresetElement().get(), false));
    // No tick runs after the preset is applied, so applying it has to refresh the controls itself.
    EXPECT_EQ (panel->mainVolumeKnob.getValue(), 0.5);
    EXPECT_EQ (panel->tuneKnobs[9].getValue(), 4.0);
    EXPECT_TRUE (step (4, 15).getToggleState());
    EXPECT_TRUE (panel->patternButtons[15]->getToggleState());
}

TEST_F (BuiltInRhythmEditorTest, PresetKeysReadAsTheTableSays)
{
    // 160 characters, 16 for each of the ten pads. A row of 1000100010001000 sets steps 0, 4, 8
    // and 12, which as a bit mask is 0x1111, with step 0 in the lowest bit.
    const juce::String grid = juce::String::repeatedString ("1000", 40);

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, juce::String>> attributes;
        std::function<bool (const RhythmMachine&)> check;
    };

    RhythmMachine factory;
    factory.loadFactoryPattern (2);

    // Lengths are cut to whole numbers and held to 1 to 16: 12.9 gives 12, 40 gives 16 and -3
    // gives 1. In the vols case the comma at the end must not count as a third value, so pad 2
    // keeps its 0.7.
    const Case cases[] = {
        { "pattern 15 with 160 steps restores the grid",
          { { "selectedPattern", "15" }, { "customSteps", grid } },
          [] (const RhythmMachine& m)
          { return m.getRow (0) == 0x1111 && m.getRow (9) == 0x1111 && m.selectedPattern == 15; } },
        { "a factory index replaces them",
          { { "selectedPattern", "2" }, { "customSteps", grid } },
          [&] (const RhythmMachine& m) { return m.getRow (0) == factory.getRow (0); } },
        { "another length keeps the grid",
          { { "selectedPattern", "15" }, { "customSteps", "1111" } },
          [] (const RhythmMachine& m) { return m.getRow (0) == 0x3 && m.getRow (1) == 0; } },
        { "fewer vols change the first pads",
          { { "vols", "0.1,0.2," } },
          [] (const RhythmMachine& m)
          { return m.padVolume[0] == 0.1f && m.padVolume[1] == 0.2f && m.padVolume[2] == 0.7f; } },
        { "seqLength 12.9",
          { { "seqLength", "12.9" } },
          [] (const RhythmMachine& m) { return m.sequenceLength == 12; } },
        { "seqLength 40",
          { { "seqLength", "40" } },
          [] (const RhythmMachine& m) { return m.sequenceLength == 16; } },
        { "seqLength -3",
          { { "seqLength", "-3" } },
          [] (const RhythmMachine& m) { return m.sequenceLength == 1; } },
        { "tempoSync yes",
          { { "tempoSync", "yes" } },
          [] (const RhythmMachine& m) { return m.tempoSync.load(); } },
        { "tempoSync t",
          { { "tempoSync", "t" } },
          [] (const RhythmMachine& m) { return m.tempoSync.load(); } },
        { "tempoSync 0",
          { { "tempoSync", "0" } },
          [] (const RhythmMachine& m) { return ! m.tempoSync.load(); } },
        { "nothing takes the defaults",
          {},
          [] (const RhythmMachine& m)
          {
              // A missing key resets its setting to the default, whereas the grid stays as it was
              // when no steps are given.
              return m.volume == 1.0f && m.tempoBpm == 120.0f && m.sequenceLength == 16
                     && m.selectedPattern == 15 && m.getRow (0) == 0x3;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& m = machine();

        // Known starting values, put back for each case, so that a kept value can be told from one
        // that was written: 0.7 for the volumes and steps 0 and 1 of pad 0 for the grid.
        for (size_t p = 0; p < 10; ++p)
            m.padVolume[p] = 0.7f;

        RhythmStepGrid::clear (m);
        m.setRow (0, 0x3);
        juce::XmlElement preset ("PRESET");

        for (const auto& [key, value] : c.attributes)
            preset.setAttribute (key, value);

        panel->applyPresetElement (preset);
        EXPECT_TRUE (c.check (m));
        // The knob must show the length the machine accepted, so 16 where the preset asked for 40.
        EXPECT_EQ (panel->stepsKnob.getValue(), (double) m.sequenceLength.load());
    }
}

TEST_F (BuiltInRhythmEditorTest, SamplesLoadClearDropAndReport)
{
    auto& m = machine();
    const auto wav = writeSampleFile (root / "clap.wav");
    // The upper-case extension checks that case does not matter to the loader. The button later
    // shows the name without it.
    const auto aiff = writeSampleFile (root / "Bell.AIFF");
    ASSERT_TRUE (wav.existsAsFile() && aiff.existsAsFile());
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[2]->getButtonText(), "[load]");

    // The menu's items, and a load through it as the chooser would.
    const auto menu = panel->buildSampleMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    // The iterator starts ahead of the first item, so next has to succeed before getItem may be
    // called.
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Load Custom Sample...");
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Clear (Revert to Analog Synth)");

    // A short length set beforehand, so that the reset to 1.0 by the load can be seen.
    m.padLength[2] = 0.3f;
    EXPECT_TRUE (panel->loadPadSample (2, aiff));
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[2]->getButtonText(), "Bell");
    EXPECT_EQ (m.padLength[2].load(), 1.0f);
    panel->handleSampleMenu (2, BuiltInRhythmEditor::clearSampleItem);
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[2]->getButtonText(), "[load]");

    // Drag and drop onto pad 5's sample button.
    const auto over = panel->sampleButtons[5]->getBounds().getCentre();
    // Only a single file is accepted: two good ones together are refused.
    EXPECT_FALSE (
        panel->isInterestedInFileDrag ({ wav.getFullPathName(), aiff.getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ (root / "loop.mp3").getFullPathName() }));
    ASSERT_TRUE (panel->isInterestedInFileDrag ({ wav.getFullPathName() }));
    panel->fileDragEnter ({ wav.getFullPathName() }, over.x, over.y);
    // The drag only records the pad under the pointer; the tick then recolours the buttons. Pad 4
    // is checked as well to show that the highlight stays on one pad.
    panel->runTimerTick();
    EXPECT_EQ (panel->getHoverPad(), 5);
    EXPECT_EQ (panel->sampleButtons[5]->findColour (juce::TextButton::textColourOffId),
               juce::Colour (0xffffa500));
    EXPECT_EQ (panel->sampleButtons[4]->findColour (juce::TextButton::textColourOffId),
               juce::Colours::white.withAlpha ((juce::uint8) 230));
    panel->fileDragExit ({ wav.getFullPathName() });
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[5]->findColour (juce::TextButton::textColourOffId),
               juce::Colours::white.withAlpha ((juce::uint8) 230));

    m.padLength[5] = 0.2f;
    panel->fileDragMove ({ wav.getFullPathName() }, over.x, over.y);
    panel->filesDropped ({ wav.getFullPathName() }, over.x, over.y);
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[5]->getButtonText(), "clap");
    EXPECT_EQ (m.padLength[5].load(), 1.0f);
    // Successful loads must stay silent. This also makes sure that no old notice is left to
    // confuse the checks that follow.
    EXPECT_EQ (dismissNotices (BuiltInRhythmEditor::sampleNoticeTitle), 0);

    // A damaged file keeps the pad and says why.
    const auto damaged = root / "broken.wav";
    damaged.replaceWithText ("RIFF, but not really");
    EXPECT_FALSE (panel->loadPadSample (5, damaged));
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[5]->getButtonText(), "clap");
    auto* notice = findAlert (BuiltInRhythmEditor::sampleNoticeTitle);
    // An assertion rather than an expectation, because the next line uses the pointer.
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("broken.wav"));
    // Closing it here matters for the preset below, whose notice has the same title and is looked
    // up again.
    EXPECT_EQ (dismissNotices (BuiltInRhythmEditor::sampleNoticeTitle), 1);

    // A preset's pads: one notice for all; a missing file clears its pad.
    juce::XmlElement preset ("PRESET");
    // Pad 5 still holds the clap, so a reset of its button to [load] proves that the missing file
    // cleared it.
    preset.setAttribute ("samplePath5", (root / "gone.wav").getFullPathName());
    preset.setAttribute ("samplePath6", damaged.getFullPathName());
    panel->applyPresetElement (preset);
    panel->runTimerTick();
    EXPECT_EQ (panel->sampleButtons[5]->getButtonText(), "[load]");
    notice = findAlert (BuiltInRhythmEditor::sampleNoticeTitle);
    ASSERT_NE (notice, nullptr);
    const auto body = notice->getProperties()["bodyText"].toString();
    EXPECT_TRUE (body.contains ("gone.wav") && body.contains ("broken.wav")) << body;
    // Two pads failed but one notice names both, so the count is 1.
    EXPECT_EQ (dismissNotices (BuiltInRhythmEditor::sampleNoticeTitle), 1);
}

TEST_F (BuiltInRhythmEditorTest, LearnArmsOnlyTheControlsWithIds)
{
    // A negative row means the id is unknown. The 2 is the number that turns up again in targets
    // such as INST_2_VOL.
    for (const auto* id : { "VOL", "BPM", "STEPS", "SWING", "PLAY", "SYNC" })
        EXPECT_GE (MidiLearn::resolveControl (2, id).row, 0) << id;

    for (int p = 0; p < 10; ++p)
        for (const auto* prefix : { "V_", "T_", "L_" })
        {
            const auto id = prefix + juce::String (p);
            const auto c = MidiLearn::resolveControl (2, id);
            EXPECT_GE (c.row, 0) << id;
            EXPECT_EQ (c.pad, p) << id;
            // The search covers direct children only, so a pad knob moved into a nested component
            // would fail here.
            EXPECT_NE (panel->findChildWithID (id), nullptr) << id;
        }

    panel->setVisible (true);
    auto& learn = *panel->getLearnMode();
    click (learn.midiLearnButton);
    ASSERT_TRUE (learn.glassPane.isVisible());

    // Turns a control's centre into panel coordinates, which also works for the step buttons
    // inside the grid.
    const auto centreOf = [this] (juce::Component& c)
    { return panel->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat(); };
    // Six pixels above the knob's lower edge, where its value box sits. A click there must not arm
    // the knob, although it is the same component.
    const auto valueBox = panel->mainVolumeKnob.getBounds().getCentre().toFloat().withY (
        (float) panel->mainVolumeKnob.getBottom() - 6.0f);

    struct Case
    {
        const char* name;
        juce::Point<float> at;
        const char* target;
    };

    // The last case has to stay last: it leaves pad 0's volume armed, and the controller message
    // after the loop binds to it.
    const Case cases[] = {
        { "a pattern", centreOf (*panel->patternButtons[0]), nullptr },
        { "a step", centreOf (step (0, 0)), nullptr },
        { "a value box", valueBox, nullptr },
        { "main volume", centreOf (panel->mainVolumeKnob).translated (0, -10), "INST_2_VOL" },
        { "the first pad's volume", centreOf (panel->volumeKnobs[0]), "INST_2_V_0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Drops what an earlier case armed, so the state read below comes from this click alone.
        engine->cancelMidiLearn();
        learn.learnControlAt (panelMouseAt (learn.glassPane, c.at));
        EXPECT_EQ (engine->isMidiLearnActive(), c.target != nullptr);

        if (c.target != nullptr)
        {
            EXPECT_EQ (engine->getMidiLearnTarget(), c.target);
        }
    }

    // A controller then binds and moves the knob.
    juce::AudioBuffer<float> buffer (2, shape.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    // The first message only teaches the binding of controller 22 to the armed volume.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 10), 0);
    processBlock (buffer, midi);
    // The render hands the end of learning over as posted work, so it has to be delivered before
    // learn is seen to be off.
    engine->deliverPostedWork();
    ASSERT_FALSE (engine->isMidiLearnActive());
    panel->runTimerTick();

    // Otherwise the first message would be played again ahead of the new one.
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 127), 0);
    processBlock (buffer, midi);
    panel->runTimerTick();
    // 127 is the top of the controller's range and must reach the top of the volume, 1.0. The tick
    // above carried it from the machine to the knob.
    EXPECT_FLOAT_EQ ((float) panel->volumeKnobs[0].getValue(), 1.0f);
    click (learn.midiLearnButton);
}

TEST_F (BuiltInRhythmEditorTest, WindowsOpenOnceAndGoWithThePanel)
{
    click (panel->matrixButton);
    click (panel->padsButton);
    auto* sequencer = panel->getSequencerWindow();
    auto* pads = panel->getDrumPadsWindow();
    ASSERT_NE (sequencer, nullptr);
    ASSERT_NE (pads, nullptr);
    EXPECT_EQ (sequencer->getName(), "Kadrilo Sequencer");
    EXPECT_EQ (pads->getName(), "Kadrilo Drum Pads");

    // A second click must bring back the open window: the same pointer means that no other was
    // made.
    click (panel->matrixButton);
    click (panel->padsButton);
    EXPECT_EQ (panel->getSequencerWindow(), sequencer);
    EXPECT_EQ (panel->getDrumPadsWindow(), pads);

    // Safe pointers turn null when their component is deleted, whereas the raw ones above would be
    // left dangling and could not be tested.
    const juce::Component::SafePointer<juce::Component> safeSequencer (sequencer), safePads (pads);
    // Destroying the panel must take both windows with it, with no turn of the message loop in
    // between.
    panel.reset();
    EXPECT_EQ (safeSequencer.getComponent(), nullptr);
    EXPECT_EQ (safePads.getComponent(), nullptr);
}
