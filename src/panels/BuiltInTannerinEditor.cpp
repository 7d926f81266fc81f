/*
 * Builds the slide instrument's panel, keeps its controls in step with the slot's synth and paints
 * its front. A row index into one table picks both a control here and a value in the synth, and
 * set-up, edits and polling go through those rows. Edits pass from the listener callbacks into the
 * synth and mark the reel changed; the timer carries values back to the controls. The synth may be
 * absent, so callbacks test for it first, while build(), pollControls() and showStateInControls()
 * rely on their callers having done so.
 */
#include "BuiltInTannerinEditor.h"
#include "BuiltInPresets.h"
#include "InstrumentPanelLook.h"
#include "PanelKnobs.h"
#include "SlideKeyboard.h"
#include "SlidePanelControls.h"

#include "devices/FactoryPresets.h"
#include "devices/TannerinSynth.h"
#include "engine/BrevoxaAudioProcessor.h"

using SlidePanelControls::Kind;
using SlidePanelControls::table;

namespace
{
// Without a text colour the two text colour ids stay unset on the button, so its look decides
// them; GATE and LATCH use this.
void colourButton (juce::TextButton& button, juce::Colour background, juce::Colour on,
                   std::optional<juce::Colour> text)
{
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::buttonOnColourId, on);

    if (text.has_value())
    {
        button.setColour (juce::TextButton::textColourOffId, *text);
        button.setColour (juce::TextButton::textColourOnId, *text);
    }
}

/** Row 1 + i is knob i, row 22 + i box i. */
constexpr size_t firstKnobRow = 1, firstChoiceRow = 1 + SlidePanelControls::numKnobs;
// Wider than the dial itself: resized() gives each knob this width, centred on its laid-out place.
constexpr int valueBoxWidth = 60;
} // namespace

// Members are initialised in declaration order, and learn is declared before instrumentSlot. It
// therefore receives s while the pointer is still filled; declared after instrumentSlot, it would
// get the emptied one.
BuiltInTannerinEditor::BuiltInTannerinEditor (BrevoxaAudioProcessor& e,
                                              std::shared_ptr<SlotRack::InstrumentPlugin> s,
                                              SlideGate::SpaceQuery spaceHeld)
    : learn (*this, e, s), engine (e), instrumentSlot (std::move (s))
{
    learn.midiLearnButton.setLookAndFeel (&rackButtonLook);
    colourButton (learn.midiLearnButton, juce::Colour (0xffd0c0b0), juce::Colours::white,
                  juce::Colours::black);

    // Stopping here leaves gate null, the timer stopped and the controls unbuilt, which is why
    // keyPressed(), keyStateChanged() and resized() check before using them.
    if (synth() == nullptr)
        return;

    // The gate must exist before any control can be used, since the strip and LATCH callbacks set
    // in build() call it unchecked. setSize() comes last because it triggers resized(), which
    // places the captions build() has made.
    gate = std::make_unique<SlideGate> (synth(), gateButton, std::move (spaceHeld));
    build();
    setWantsKeyboardFocus (true);
    startTimer (33);
    setSize (SlidePanelGeometry::designWidth, SlidePanelGeometry::designHeight);
}

TannerinSynth* BuiltInTannerinEditor::synth() const noexcept
{
    // The pointer is borrowed from the slot, which this panel keeps alive through its shared
    // pointer. Callers fetch it anew rather than store it.
    return instrumentSlot != nullptr ? instrumentSlot->tannerinSynth.get() : nullptr;
}

void BuiltInTannerinEditor::build()
{
    auto& state = *synth();

    slideStrip.setSliderStyle (juce::Slider::LinearHorizontal);
    slideStrip.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 84 - 36 = 48 semitones, the four octaves of the drawn keyboard. The interval 0 leaves the
    // pitch continuous, so a slide does not step from note to note.
    slideStrip.setRange (36.0, 84.0, 0.0);
    slideStrip.setValue (state.slidePitch.load(), juce::dontSendNotification);
    slideStrip.setLookAndFeel (&stripLook);
    slideStrip.addListener (this);
    // TOUCH is read at each end of the drag instead of being captured here, so the gate gets the
    // button's state of that moment.
    slideStrip.onDragStart = [this] { gate->stripDragStarted (touchButton.getToggleState()); };
    slideStrip.onDragEnd = [this] { gate->stripDragEnded (touchButton.getToggleState()); };
    addAndMakeVisible (slideStrip);

    // Boxes are set up before knobs because resized() finds captions by position in labels: 0 to 2
    // for the boxes, 3 to 23 for the knobs. Swapping the two loops would put captions under the
    // wrong controls.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto& c = table[firstChoiceRow + i];
        PanelKnobs::setupChoice (*this, labels, boxes[i], c.caption,
                                 SlidePanelControls::choiceItems (c), (int) c.valueIn (state),
                                 *this);
        boxes[i].setComponentID (c.id);
    }

    colourButton (gateButton, juce::Colour (0xff222222), juce::Colours::red, std::nullopt);
    colourButton (latchButton, juce::Colour (0xff222222), juce::Colour (0xffffa500), std::nullopt);
    colourButton (keyboardButton, juce::Colour (0xff222222), juce::Colour (0xff222222),
                  juce::Colours::white);
    colourButton (lightsButton, juce::Colour (0xff222222), juce::Colour (0xff00b386),
                  juce::Colours::white);
    colourButton (touchButton, juce::Colour (0xff222222), juce::Colour (0xffc0392b),
                  juce::Colours::white);

    latchButton.setClickingTogglesState (true);
    latchButton.setToggleState (state.gateLatch.load(), juce::dontSendNotification);
    // The latch goes through the gate instead of straight into the synth, because the gate decides
    // what is held open.
    latchButton.onClick = [this] { gate->setLatched (latchButton.getToggleState()); };
    keyboardButton.onClick = [this] { openPerformanceWindow(); };
    lightsButton.setClickingTogglesState (true);
    lightsButton.setToggleState (state.lights.load(), juce::dontSendNotification);
    lightsButton.onClick = [this]
    {
        if (auto* s = synth())
            s->lights = lightsButton.getToggleState();
    };
    // The button itself keeps the panel's TOUCH state: strip drags and makePresetElement() read it
    // here, and the performance window is given a pointer to it.
    touchButton.setClickingTogglesState (true);

    for (auto* button : { &gateButton, &latchButton, &keyboardButton, &lightsButton, &touchButton })
    {
        button->setLookAndFeel (&rackButtonLook);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& c = table[firstKnobRow + i];
        PanelKnobs::KnobSpec spec;
        spec.caption = c.caption;
        spec.minimum = c.minimum;
        spec.maximum = c.maximum;
        spec.suffix = c.unit;
        spec.skew = c.skew;
        spec.interval = c.interval;
        spec.decimalPlaces = 2;
        PanelKnobs::setupKnob (*this, labels, knobs[i], spec, c.valueIn (state), *this);
        knobs[i].setComponentID (c.id);
    }

    slideStrip.setComponentID (table[0].id);

    // Both callbacks capture this panel, so a preset is made from and applied to whatever synth
    // the slot has when the menu is used.
    setUpPresetButton (
        *this, presetButton, lcdLook, instrumentSlot->presetName, engine.getFolders().appData,
        FactoryPresets::slideCategory, [this] { return makePresetElement(); },
        [this] (const juce::XmlElement& element) { applyPresetElement (element); });
    // The space key plays the strip: the button must not take the focus.
    presetButton.setWantsKeyboardFocus (false);

    // Covers only children added so far, so it has to follow the set-up above. With focus kept off
    // the controls, key presses reach the panel's keyPressed(), even after a knob was clicked.
    for (auto* child : getChildren())
        if (child != &learn.glassPane)
            child->setWantsKeyboardFocus (false);

    // Starting from the present state keeps the first timer tick from repainting a picture that
    // has not changed.
    paintedPitch = state.slidePitch.load();
    paintedLights = state.lights.load();
}

BuiltInTannerinEditor::~BuiltInTannerinEditor()
{
    // Set first, because setLookAndFeel (nullptr) below calls lookAndFeelChanged(), which would
    // otherwise put the panel look back on during destruction.
    destroying = true;
    stopTimer();
    // The window holds a pointer to touchButton, so it must go while that button still exists. If
    // it was closed before, the safe pointer is null and the delete does nothing.
    delete breakoutWindow.getComponent();
    // The gate goes before its button, closing what this panel holds.
    gate.reset();
    setLookAndFeel (nullptr);

    // These controls use looks that are members of this panel; none may still refer to one when it
    // is destroyed.
    for (auto* c : std::initializer_list<juce::Component*>{
             &presetButton, &slideStrip, &gateButton, &latchButton, &keyboardButton, &lightsButton,
             &touchButton, &learn.midiLearnButton })
        c->setLookAndFeel (nullptr);
}

// Row 0 is the strip, row 5 is knobs[4] and row 23 is boxes[1]. Rows past the table give null.
juce::Component* BuiltInTannerinEditor::controlOfRow (size_t row) noexcept
{
    if (synth() == nullptr || row >= table.size())
        return nullptr;

    if (row == 0)
        return &slideStrip;

    if (row < firstChoiceRow)
        return &knobs[row - firstKnobRow];

    return &boxes[row - firstChoiceRow];
}

juce::Rectangle<int> BuiltInTannerinEditor::slideControlArea() const noexcept
{
    return layout.sections[SlidePanelGeometry::slideControl];
}

void BuiltInTannerinEditor::resized()
{
    // Stored rather than local, since paint() and slideControlArea() read it later. It is computed
    // without a synth too, because the front is still painted then.
    layout = SlidePanelGeometry::layoutOf (getWidth(), getHeight());
    learn.layOut();
    learn.midiLearnButton.setBounds (layout.midiLearnButton);

    if (synth() == nullptr)
        return;

    presetButton.setBounds (layout.presetButton);
    slideStrip.setBounds (layout.strip);
    touchButton.setBounds (layout.touchButton);
    lightsButton.setBounds (layout.lightsButton);
    keyboardButton.setBounds (layout.keyboardButton);
    gateButton.setBounds (layout.gateButton);
    latchButton.setBounds (layout.latchButton);

    // Captions: the three boxes' first, then the knobs' in knob order.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        boxes[i].setBounds (layout.boxes[i].knob);

        // An OwnedArray gives null for an index outside it, so a missing caption is skipped.
        if (auto* caption = labels[(int) i])
            caption->setBounds (layout.boxes[i].caption);
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The dial stays 40 wide; the value box below it needs more room
        // than that, up to the narrowest distance between two knobs.
        knobs[i].setBounds (layout.knobs[i].knob.withSizeKeepingCentre (valueBoxWidth, 56));

        // Knob captions follow the three box captions: knob 0 has labels[3], knob 20 has
        // labels[23].
        if (auto* caption = labels[(int) (boxes.size() + i)])
            caption->setBounds (layout.knobs[i].caption);
    }
}

void BuiltInTannerinEditor::paint (juce::Graphics& g)
{
    const auto look = PanelKnobs::PanelLook::current();

    if (look.flat)
        g.fillAll (look.background);
    else
        backgroundImage.draw (g, getLocalBounds());

    PanelKnobs::drawTitle (
        g, look, layout.title, "KVL VELOURA",
        { layout.frame.x0 + 20, layout.title.getBottom(), layout.frame.w0 - 40, 2 });

    for (size_t i = 0; i < layout.sections.size(); ++i)
        PanelKnobs::drawSection (g, look, layout.sections[i], SlidePanelGeometry::sectionTitles[i]);

    SlideKeyboard::Drawing keyboard;
    keyboard.area = layout.keyboard;
    keyboard.variant = SlideKeyboard::Variant::panel;

    // Without a synth the drawing keeps its default pitch and lights.
    if (const auto* state = synth())
    {
        keyboard.lightsOn = state->lights.load();
        keyboard.pitch = state->slidePitch.load();
    }

    drawSlideKeyboard (g, keyboard);
}

void BuiltInTannerinEditor::paintOverChildren (juce::Graphics& g)
{
    learn.paintOverChildren (g);
}

void BuiltInTannerinEditor::timerCallback()
{
    learn.poll();
    auto* state = synth();

    if (state == nullptr)
        return;

    pollControls();

    // The key lights follow the pitch; an unchanged picture is not painted again.
    const auto pitch = state->slidePitch.load();
    const auto lights = state->lights.load();

    // Both values are compared with those last painted, and only the slide control section is
    // repainted. The copies are updated here, so a steady pitch asks for nothing on the next tick.
    if (pitch != paintedPitch || lights != paintedLights)
    {
        paintedPitch = pitch;
        paintedLights = lights;
        timerRepaints.request (*this, juce::RectangleList<int> (slideControlArea()));
    }
}

void BuiltInTannerinEditor::pollControls()
{
    const auto& state = *synth();

    // Shows what changed the synth from outside these controls. A choice value counts from 0 but
    // its item id from 1, as id 0 means no selection in a ComboBox: value 2 selects id 3.
    for (size_t row = 0; row < table.size(); ++row)
    {
        const auto& c = table[row];
        const auto value = c.valueIn (state);

        if (c.kind == Kind::choice)
            PanelKnobs::followId (boxes[row - firstChoiceRow], (int) value + 1);
        else
            PanelKnobs::followValue (row == 0 ? slideStrip : knobs[row - firstKnobRow], value);
    }
}

// One listener serves the strip and the knobs, so the sender is found by its address. A move of
// knobs[4] is stored through row 5.
void BuiltInTannerinEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* state = synth();

    if (state == nullptr)
        return;

    if (slider == &slideStrip)
        table[0].store (*state, slider->getValue());

    for (size_t i = 0; i < knobs.size(); ++i)
        if (slider == &knobs[i])
            table[firstKnobRow + i].store (*state, slider->getValue());

    engine.markReelChanged();
}

void BuiltInTannerinEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* state = synth();

    if (state == nullptr)
        return;

    // Undoes the shift between ids and values: the item with id 3 stores 2.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (box == &boxes[i])
            table[firstChoiceRow + i].store (*state, box->getSelectedId() - 1);

    engine.markReelChanged();
}

std::unique_ptr<juce::XmlElement> BuiltInTannerinEditor::makePresetElement() const
{
    if (const auto* state = synth())
        return SlidePanelControls::makePresetElement (*state, touchButton.getToggleState());

    return std::make_unique<juce::XmlElement> (FactoryPresets::presetTag);
}

void BuiltInTannerinEditor::applyPresetElement (const juce::XmlElement& element)
{
    auto* state = synth();

    if (state == nullptr)
        return;

    // The synth takes the preset's values first and the controls are then set from it. The return
    // value is the TOUCH state, which is kept in the button.
    const auto autoGate = SlidePanelControls::applyPresetElement (*state, element);
    showStateInControls();
    touchButton.setToggleState (autoGate, juce::dontSendNotification);
    engine.markReelChanged();
}

void BuiltInTannerinEditor::showStateInControls()
{
    const auto& state = *synth();

    // No notifications: a slider snaps to its interval, and reporting that would store the snapped
    // value over the one just loaded. The strip is left to pollControls().
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setValue (table[firstKnobRow + i].valueIn (state), juce::dontSendNotification);

    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i].setSelectedId ((int) table[firstChoiceRow + i].valueIn (state) + 1,
                                juce::dontSendNotification);
}

void BuiltInTannerinEditor::openPerformanceWindow()
{
    if (auto* window = breakoutWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    // The safe pointer does not own the window; it turns null when the window is deleted, so a
    // later call opens a new one. The destructor deletes a window that is still open.
    breakoutWindow = new TannerinBreakoutWindow (engine, instrumentSlot, &touchButton);
}

bool BuiltInTannerinEditor::keyPressed (const juce::KeyPress& key)
{
    if (gate != nullptr)
        return gate->keyPressed (key);

    // Without a gate the space bar is still taken, so it does not travel on to a parent component.
    return key.getKeyCode() == juce::KeyPress::spaceKey;
}

// JUCE does not say here which key changed, so the gate has to work that out. Returning false lets
// other components see the change too.
bool BuiltInTannerinEditor::keyStateChanged (bool)
{
    if (gate != nullptr)
        gate->keyStateChanged();

    return false;
}

void BuiltInTannerinEditor::lookAndFeelChanged()
{
    if (! destroying)
        applyInstrumentPanelLook (*this, vintageLook, labels,
                                  { &learn.midiLearnButton, &keyboardButton }, inLookChange);
}

// A component without its own look inherits its parent's, so a move to another parent can mean
// another look.
void BuiltInTannerinEditor::parentHierarchyChanged()
{
    lookAndFeelChanged();
}
