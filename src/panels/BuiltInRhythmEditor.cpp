/*
 * Builds and draws the rhythm machine's panel: pattern buttons, step grid, a mixer strip for each
 * pad, the master controls and the title buttons. The constructor makes the controls from the
 * machine's present values, resized() places them, and the handlers shown store changes in the
 * machine and then call edited(). Captions are found by the order in which they were made, so the
 * build methods and resized() have to agree. The background is drawn once into a cache, whose key
 * follows the colours, and the look is chosen again when the look or the parent changes. Without a
 * machine the panel stays empty, which the methods recognise by the missing grid.
 */
#include "BuiltInRhythmEditor.h"

#include "DrumPadsWindow.h"
#include "RhythmBreakoutWindow.h"

#include "BuiltInPresets.h"
#include "RhythmLooks.h"
#include "devices/FactoryPresets.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"
#include "look/TextSizes.h"

namespace
{
// The order here is the order of a pad's three knobs in buildMixer() and resized().
constexpr std::array<const char*, 3> padKnobCaptions{ "VOL", "TUNE", "LGTH" };
constexpr std::array<const char*, 4> masterCaptions{ "MAIN VOL", "TEMPO", "STEPS", "SWING" };
constexpr std::array<const char*, 4> masterIds{ "VOL", "BPM", "STEPS", "SWING" };
// The pad's number follows the prefix: pad 3 has the IDs "V_3", "T_3" and "L_3".
constexpr std::array<const char*, 3> padKnobIdPrefixes{ "V_", "T_", "L_" };
} // namespace

// Builds the children first and only then chooses colours, starts the timer and sets the size,
// since those steps work on finished controls.
BuiltInRhythmEditor::BuiltInRhythmEditor (BrevoxaAudioProcessor& e,
                                          std::shared_ptr<SlotRack::InstrumentPlugin> slot)
    : engine (e), instrumentSlot (std::move (slot))
{
    setWantsKeyboardFocus (true);
    auto* machine = getMachine();

    // A slot without a rhythm machine gives a panel with no controls, timer or size. `grid` and
    // `learn` stay null, and the methods that JUCE may still call test them.
    if (machine == nullptr)
        return;

    buildPatternButtons();
    // The callback does what CLEAR does after wiping the steps: the pattern display goes to
    // custom, then the change is passed on to edited().
    grid = std::make_unique<RhythmStepGrid> (*this, *machine, buttonLook,
                                             juce::Font (TextSizes::leastHeight, juce::Font::plain),
                                             [this]
                                             {
                                                 showCustomSelected();
                                                 edited();
                                             });
    // The mixer has to come before the master controls, because resized() expects the pads'
    // captions in front of the four master captions.
    buildMixer();
    buildMaster();
    buildTitleButtons();

    // A click on a control then leaves the keyboard focus with the panel. It covers the direct
    // children made so far; a child added later has to be set by itself.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);

    // Needs both `grid` and `learn`: applyLookColours() tests only the grid and then uses the
    // learn button as well.
    lookAndFeelChanged();
    startTimer (33);
    // Comes last because it calls resized(), which places the controls built above.
    setSize (RhythmPanelGeometry::panelWidth, RhythmPanelGeometry::panelHeight);
}

BuiltInRhythmEditor::~BuiltInRhythmEditor()
{
    // Set first: the setLookAndFeel (nullptr) at the end calls lookAndFeelChanged() once more,
    // which would otherwise give the panel a look again.
    destroying = true;
    stopTimer();
    // The two windows go while the panel is still whole. One that has already closed gives null
    // here, and deleting null does nothing.
    delete sequencerWindow.getComponent();
    delete drumPadsWindow.getComponent();
    chooser.reset();
    grid.reset();

    // The buttons point at looks that are the panel's own members. They are detached here because
    // JUCE requires that a look is no longer in use when it is destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    learn.reset();
    setLookAndFeel (nullptr);
}

// Null for an empty slot as well as for a slot with another instrument. The build methods use the
// result without a test, relying on the constructor's check.
RhythmMachine* BuiltInRhythmEditor::getMachine() const noexcept
{
    return instrumentSlot != nullptr ? instrumentSlot->rhythmMachine.get() : nullptr;
}

juce::Component* BuiltInRhythmEditor::getSequencerWindow() const
{
    return sequencerWindow.getComponent();
}

juce::Component* BuiltInRhythmEditor::getDrumPadsWindow() const
{
    return drumPadsWindow.getComponent();
}

//==============================================================================
void BuiltInRhythmEditor::buildPatternButtons()
{
    // Read once, so the buttons are compared with the same number even if it changes during the
    // loop. A number that belongs to no button leaves them all off.
    const auto selected = getMachine()->selectedPattern.load();

    for (int i = 0; i < RhythmMachine::numPatterns; ++i)
    {
        auto* b = patternButtons.add (new juce::TextButton (patternNames[(size_t) i]));
        b->setClickingTogglesState (true);
        // With a shared group id, switching one button on switches the others off. The id only has
        // to differ from other groups among this panel's children.
        b->setRadioGroupId (7878);
        b->setLookAndFeel (&buttonLook);
        b->setToggleState (i == selected, juce::dontSendNotification);
        b->onClick = [this, i] { selectPattern (i); };
        addAndMakeVisible (b);
    }
}

// Sets up one knob and appends its caption to `knobCaptions`. The order of the calls is therefore
// the caption's index, and a call put in between shifts the captions after it.
void BuiltInRhythmEditor::setUpKnob (juce::Slider& knob, double minimum, double maximum,
                                     float value, const juce::String& caption,
                                     const juce::String& id, bool textBox)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (minimum, maximum);
    // The range has to be set first, as the slider clips its value to it: a fresh slider runs from
    // 0 to 10, so a tempo of 120 would become 10. No notification is sent, because the value has
    // just come from the machine.
    knob.setValue (value, juce::dontSendNotification);
    // The `false` leaves the number open to typing where a text box is shown; the pads' knobs have
    // none.
    knob.setTextBoxStyle (textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, 65,
                          16);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setComponentID (id);
    knob.addListener (this);
    addAndMakeVisible (knob);

    auto* label = knobCaptions.add (new juce::Label ({}, caption));
    label->setFont (MachineFonts::caption (TextSizes::leastHeight));
    label->setJustificationType (juce::Justification::centred);
    // Clicks on the caption go through to the panel beneath.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

// Makes three knobs and three captions for each pad, so pad 2 owns the captions 6, 7 and 8, in the
// order VOL, TUNE, LGTH.
void BuiltInRhythmEditor::buildMixer()
{
    auto& m = *getMachine();

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        const auto p = (size_t) pad;
        setUpKnob (volumeKnobs[p], 0.0, 1.0, m.padVolume[p].load(), padKnobCaptions[0],
                   padKnobIdPrefixes[0] + juce::String (pad), false);
        setUpKnob (tuneKnobs[p], -12.0, 12.0, m.padTune[p].load(), padKnobCaptions[1],
                   padKnobIdPrefixes[1] + juce::String (pad), false);
        setUpKnob (lengthKnobs[p], 0.0, 1.0, m.padLength[p].load(), padKnobCaptions[2],
                   padKnobIdPrefixes[2] + juce::String (pad), false);

        auto* b = sampleButtons.add (new juce::TextButton ("[ SYNTH ]"));
        b->setTooltip ("Click to load or clear a sample.\nDrag and Drop WAV supported.");
        b->setColour (juce::TextButton::textColourOffId, RhythmLooks::sampleText);
        b->setLookAndFeel (&lcdLook);
        // The pad's number is copied into the handler, so each button keeps its own after the loop
        // has moved on.
        b->onClick = [this, pad] { showSampleMenu (pad); };
        addAndMakeVisible (b);
    }
}

// Adds the four master knobs after the pads' knobs, then the three command buttons. The start
// values are set before the handlers, so building the panel does not report an edit.
void BuiltInRhythmEditor::buildMaster()
{
    auto& m = *getMachine();
    setUpKnob (mainVolumeKnob, 0.0, 1.0, m.volume.load(), masterCaptions[0], masterIds[0], true);
    setUpKnob (tempoKnob, 40.0, 240.0, m.tempoBpm.load(), masterCaptions[1], masterIds[1], true);
    setUpKnob (stepsKnob, 1.0, 16.0, (float) m.sequenceLength.load(), masterCaptions[2],
               masterIds[2], true);
    // setUpKnob() sets a range without an interval. The interval of 1 makes the step count whole:
    // a drag to 7.4 gives 7.
    stepsKnob.setRange (1.0, 16.0, 1.0);
    setUpKnob (swingKnob, 0.0, 1.0, m.swing.load(), masterCaptions[3], masterIds[3], true);

    // Volume and swing show two decimals, so 0.756 reads "0.76"; tempo and steps show whole
    // numbers, so 119.6 reads "120". Only the text is rounded, not the value.
    const auto twoDecimals = [] (double v) { return juce::String (v, 2); };
    const auto whole = [] (double v) { return juce::String (juce::roundToInt (v)); };
    mainVolumeKnob.textFromValueFunction = twoDecimals;
    swingKnob.textFromValueFunction = twoDecimals;
    tempoKnob.textFromValueFunction = whole;
    stepsKnob.textFromValueFunction = whole;

    // The knobs got their values before these functions were in place, so the boxes have to be
    // written again.
    for (auto* knob : { &mainVolumeKnob, &tempoKnob, &stepsKnob, &swingKnob })
        knob->updateText();

    setUpCommandButton (clearButton, RhythmLooks::commandBlack);
    setUpCommandButton (dawSyncButton, RhythmLooks::green);
    setUpCommandButton (playButton, RhythmLooks::green);
    dawSyncButton.setClickingTogglesState (true);
    playButton.setClickingTogglesState (true);
    dawSyncButton.setToggleState (m.tempoSync.load(), juce::dontSendNotification);
    setPlayButton (m.playing.load());
    // With the sync on, the tempo knob is disabled; the sync button's handler keeps it so after
    // each click.
    tempoKnob.setEnabled (! m.tempoSync.load());
    dawSyncButton.setComponentID ("SYNC");
    playButton.setComponentID ("PLAY");

    // The steps are cleared in the machine, not in the buttons, so the grid is told to follow
    // afterwards. Then the pattern display goes to custom.
    clearButton.onClick = [this]
    {
        RhythmStepGrid::clear (*getMachine());
        grid->followGrid();
        showCustomSelected();
        edited();
    };
    dawSyncButton.onClick = [this]
    {
        // JUCE flips the button before it calls the handler, so this is already the new state.
        const auto on = dawSyncButton.getToggleState();
        getMachine()->tempoSync.store (on);
        tempoKnob.setEnabled (! on);
        edited();
    };
    playButton.onClick = [this]
    {
        const auto on = playButton.getToggleState();
        getMachine()->playing.store (on);
        // The button has the right state by now; the call is needed for its text, "ON" or "OFF".
        setPlayButton (on);
        edited();
    };
}

// `on` is the colour of the switched-on button. CLEAR gets black for both states, so it looks the
// same; for DAW sync and play applyLookColours() later puts the look's own colour in place of this
// one.
void BuiltInRhythmEditor::setUpCommandButton (juce::TextButton& button, juce::Colour on)
{
    button.setColour (juce::TextButton::buttonColourId, RhythmLooks::commandBlack);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setLookAndFeel (&buttonLook);
    addAndMakeVisible (button);
}

// Makes the preset button, the learn mode and the two buttons that open the windows. The text
// colours of the cream buttons are left to applyLookColours(), since they depend on the look.
void BuiltInRhythmEditor::buildTitleButtons()
{
    presetButton.setButtonText (instrumentSlot->presetName);
    presetButton.setLookAndFeel (&lcdLook);
    presetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff5aff5a));
    // The menu works on the slot's own preset name by reference. The panel's shared pointer keeps
    // the slot, and with it the name, for as long as the panel exists.
    presetButton.onClick = [this]
    {
        showBuiltInPresetMenu (
            presetButton, instrumentSlot->presetName, engine.getFolders().appData,
            FactoryPresets::rhythmMachineCategory, [this] { return makePresetElement(); },
            [this] (const juce::XmlElement& e) { applyPresetElement (e); });
    };
    addAndMakeVisible (presetButton);

    learn = std::make_unique<PanelLearnMode> (*this, engine, instrumentSlot);
    learn->midiLearnButton.setLookAndFeel (&buttonLook);
    learn->midiLearnButton.setColour (juce::TextButton::buttonColourId, RhythmLooks::cream);
    learn->midiLearnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);

    for (auto* b : { &matrixButton, &padsButton })
    {
        b->setLookAndFeel (&buttonLook);
        b->setColour (juce::TextButton::buttonColourId, RhythmLooks::cream);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        addAndMakeVisible (b);
    }

    matrixButton.onClick = [this] { openSequencer(); };
    padsButton.onClick = [this] { openDrumPads(); };
}

// Sends no notification, so setting the button from code does not run its click handler and does
// not count as an edit.
void BuiltInRhythmEditor::setPlayButton (bool on)
{
    playButton.setToggleState (on, juce::dontSendNotification);
    playButton.setButtonText (on ? "ON" : "OFF");
}

//==============================================================================
void BuiltInRhythmEditor::resized()
{
    using namespace RhythmPanelGeometry;
    // Kept in a member because paintFace() draws from the same areas; controls and background
    // therefore fit each other.
    areas = panelAreas (getWidth(), getHeight());

    if (learn != nullptr)
    {
        learn->layOut();
        // Set after layOut(), so the place chosen by this panel is the one that stands.
        learn->midiLearnButton.setBounds (midiLearnButton (areas));
    }

    // The remaining controls exist only when there is a machine.
    if (grid == nullptr)
        return;

    // The namespace has to be written out here: the panel has members of the same names, and
    // inside the class these hide the geometry functions. The same goes for the play, sync and
    // clear buttons below.
    presetButton.setBounds (RhythmPanelGeometry::presetButton (areas));
    matrixButton.setBounds (RhythmPanelGeometry::matrixButton (areas));
    padsButton.setBounds (RhythmPanelGeometry::padsButton (areas));

    for (int i = 0; i < patternButtons.size(); ++i)
        patternButtons[i]->setBounds (patternButton (areas.pattern, i));

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        grid->label (pad).setBounds (rowLabel (areas.matrix, pad));

        for (int step = 0; step < RhythmMachine::numSteps; ++step)
            grid->button (pad, step).setBounds (stepButton (areas.matrix, pad, step));

        const auto p = (size_t) pad;
        // In the order of padKnobCaptions, so that knob k stands under caption k.
        const std::array<juce::Slider*, 3> knobs{ &volumeKnobs[p], &tuneKnobs[p], &lengthKnobs[p] };

        for (int k = 0; k < 3; ++k)
        {
            // Follows the order in which buildMixer() made the captions: for pad 2 and its TUNE
            // knob, k = 1, the index is 3 * 2 + 1 = 7.
            knobCaptions[3 * pad + k]->setBounds (mixerCaption (areas.mixer, pad, k));
            knobs[(size_t) k]->setBounds (mixerKnob (areas.mixer, pad, k));
        }

        sampleButtons[pad]->setBounds (sampleButton (areas.mixer, pad));
    }

    // Has to keep the order of the setUpKnob() calls in buildMaster(), or the knobs stand under
    // each other's captions.
    const std::array<juce::Slider*, 4> master{ &mainVolumeKnob, &tempoKnob, &stepsKnob,
                                               &swingKnob };

    for (int j = 0; j < 4; ++j)
    {
        knobCaptions[BuiltInRhythmEditor::firstMasterKnob + j]->setBounds (
            masterCaption (areas.master, j));
        master[(size_t) j]->setBounds (masterKnob (areas.master, j));
    }

    playButton.setBounds (RhythmPanelGeometry::playButton (areas.master));
    dawSyncButton.setBounds (RhythmPanelGeometry::dawSyncButton (areas.master));
    clearButton.setBounds (RhythmPanelGeometry::clearButton (areas.master));
}

//==============================================================================
juce::uint64 BuiltInRhythmEditor::faceKey() const
{
    // Mixes in the three colours paintFace() takes from the flat look. If the face uses a further
    // one, it has to be added here, or the cached face stays as it was when that colour changes.
    if (auto* flat = RhythmLooks::defaultFlat())
        return CachedDrawing::mix (
            CachedDrawing::mix (CachedDrawing::mix (CachedDrawing::emptyKey, flat->cBg),
                                flat->cChassis1),
            flat->cDark);

    // Without the flat look the face's colours are fixed, so one constant key will do; the size is
    // given to draw() separately.
    return CachedDrawing::mix (CachedDrawing::emptyKey, (juce::uint64) 1);
}

void BuiltInRhythmEditor::paint (juce::Graphics& g)
{
    // The face is a picture, a score of rounded boxes and text over the whole
    // panel, and changes only with the look and the size: drawn once at the
    // pixels shown, then copied, the keys and knobs drawn over it.
    face.draw (g, getLocalBounds(), faceKey(), [this] (juce::Graphics& fg) { paintFace (fg); });
}

// Draws what lies behind the controls, from back to front: background, title, section boxes, beat
// shades, separators and pad names. Each colour has two sources, the flat look when there is one
// and fixed values over the background picture otherwise.
void BuiltInRhythmEditor::paintFace (juce::Graphics& g)
{
    using namespace RhythmPanelGeometry;
    auto* flat = RhythmLooks::defaultFlat();
    const auto dark = flat != nullptr ? flat->cDark : juce::Colours::black;

    if (flat != nullptr)
        g.fillAll (flat->cBg);
    else
        backgroundImage.draw (g, getLocalBounds());

    g.setFont (MachineFonts::caption (18.0f));
    g.setColour (flat != nullptr ? flat->cDark : RhythmLooks::cream);
    g.drawText (title, areas.x0, areas.ty, areas.w0, areas.titleHeight,
                juce::Justification::centred, true);
    // The cast picks the overload that takes alpha as a byte: 0x33 is 51 of 255, a fifth. The
    // other overload expects a fraction from 0 to 1.
    g.setColour (dark.withAlpha ((juce::uint8) 0x33));
    g.fillRect (areas.x0 + 20, areas.ty + areas.titleHeight, areas.w0 - 40, 2);

    const std::pair<juce::Rectangle<int>, const char*> sections[] = {
        { areas.pattern, "PATTERN SELECT" },
        { areas.matrix, "SEQUENCE MATRIX" },
        { areas.mixer, "MIXER CHANNELS" },
        { areas.master, "MASTER CONTROL" },
    };

    // For each section the box, its outline, the heading and a rule below it. The heading takes
    // the units 8 to 28 from the top, and the rule follows directly at 28.
    for (const auto& [area, name] : sections)
    {
        const auto r = area.toFloat();
        g.setColour (flat != nullptr ? flat->cChassis1
                                     : juce::Colours::black.withAlpha ((juce::uint8) 0x1f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (flat != nullptr ? flat->cDark.withAlpha ((juce::uint8) 0x33)
                                     : juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        g.setFont (MachineFonts::caption (TextSizes::leastHeight));
        g.setColour (flat != nullptr ? flat->cDark : juce::Colour (0xffb0b0b0));
        g.drawText (name, area.getX(), area.getY() + 8, area.getWidth(), 20,
                    juce::Justification::centred, true);
        g.setColour (flat != nullptr ? flat->cDark.withAlpha ((juce::uint8) 0x33)
                                     : juce::Colours::black.withAlpha ((juce::uint8) 0x26));
        g.fillRect (area.getX() + 10, area.getY() + 28, area.getWidth() - 20, 1);
    }

    // One colour for both beat shades. They come after the section boxes, since they lie on top of
    // the matrix box.
    g.setColour (flat != nullptr ? flat->cBg : juce::Colours::black.withAlpha ((juce::uint8) 0x26));

    for (int group = 0; group < 2; ++group)
        g.fillRoundedRectangle (beatShade (areas.matrix, group).toFloat(), 6.0f);

    // Starts at 1 because the lines stand between neighbouring pads; the first pad has none before
    // it.
    for (int pad = 1; pad < RhythmMachine::numPads; ++pad)
    {
        const auto line = mixerSeparator (areas.mixer, pad);
        g.setColour (dark.withAlpha ((juce::uint8) 0x33));
        g.fillRect (line);

        // Over the picture a faint light line one unit to the right of the dark one makes the
        // separator look like a groove. The flat look goes without it.
        if (flat == nullptr)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRect (line.translated (1, 0));
        }
    }

    g.setFont (MachineFonts::caption (13.0f));
    g.setColour (flat != nullptr ? flat->cDark : RhythmLooks::key);

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        g.drawText (RhythmStepGrid::padLabels[(size_t) pad], padName (areas.mixer, pad),
                    juce::Justification::centred, true);
}

// Draws on top of the buttons and knobs, which paint() cannot do: first the learn mode's marks,
// then the grid's column for the shown step. An empty panel has neither.
void BuiltInRhythmEditor::paintOverChildren (juce::Graphics& g)
{
    if (learn != nullptr)
        learn->paintOverChildren (g);

    if (grid != nullptr)
        grid->paintColumn (g, shownStep);
}

//==============================================================================
void BuiltInRhythmEditor::parentHierarchyChanged()
{
    // Another parent can mean another look, so the choice is made again.
    lookAndFeelChanged();
}

void BuiltInRhythmEditor::lookAndFeelChanged()
{
    if (destroying)
        return;

    // The flat look wins when it is there; otherwise the panel uses its own vintage look.
    juce::LookAndFeel* wanted = RhythmLooks::defaultFlat();

    if (wanted == nullptr)
        wanted = &vintageLook;

    // setLookAndFeel() calls this method again before it returns. The comparison ends that: on the
    // second pass the look is already the wanted one, and only the colours are set.
    if (&getLookAndFeel() != wanted)
        setLookAndFeel (wanted); // comes back here once

    applyLookColours();
}

// Sets the colours that the controls hold themselves. These override the look's colours, so a
// change of look does not reach them unless they are set here again.
void BuiltInRhythmEditor::applyLookColours()
{
    if (grid == nullptr)
        return;

    auto* flat = RhythmLooks::defaultFlat();
    const auto text = flat != nullptr ? flat->cDark : RhythmLooks::lightGrey;

    for (auto* label : knobCaptions)
        label->setColour (juce::Label::textColourId, text);

    for (auto* knob : { &mainVolumeKnob, &tempoKnob, &stepsKnob, &swingKnob })
        knob->setColour (juce::Slider::textBoxTextColourId,
                         flat != nullptr ? flat->cDark : juce::Colours::white);

    // Three cases: black on the cream buttons without the flat look, white when the flat
    // background is dark, and the look's dark colour when it is light. A background of grey 0x20
    // has a brightness of about 0.13 and gets white text; one of 0xe0, about 0.88, gets the dark
    // colour.
    const auto commandText = flat == nullptr                    ? juce::Colours::black
                             : flat->cBg.getBrightness() < 0.5f ? juce::Colours::white
                                                                : flat->cDark;

    for (auto* b : { &learn->midiLearnButton, &matrixButton, &padsButton })
    {
        b->setColour (juce::TextButton::textColourOffId, commandText);
        b->setColour (juce::TextButton::textColourOnId, commandText);
    }

    // The colours for both states are set here, since buildPatternButtons() gives the buttons
    // none.
    for (auto* b : patternButtons)
    {
        b->setColour (juce::TextButton::buttonColourId,
                      flat != nullptr ? flat->cChassis1 : RhythmLooks::cream);
        b->setColour (juce::TextButton::buttonOnColourId,
                      flat != nullptr ? flat->cAccent : RhythmLooks::green);
        b->setColour (juce::TextButton::textColourOffId,
                      flat != nullptr ? flat->cDark : juce::Colours::black);
        b->setColour (juce::TextButton::textColourOnId,
                      flat != nullptr ? flat->cDark : juce::Colour (0xfff7f3e8));
    }

    grid->applyLookColours();

    // CLEAR is left out on purpose of its set-up: it does not toggle and stays black.
    for (auto* b : { &dawSyncButton, &playButton })
        b->setColour (juce::TextButton::buttonOnColourId,
                      flat != nullptr ? flat->cAccent : RhythmLooks::green);
}
