/*
 * Runs the stage keyboard's panel: model buttons, six knobs, a preset button and an on-screen
 * keyboard that exists only while shown. User changes go straight into the StageKeyboard's fields
 * and mark the reel as changed, while a timer copies the fields back to the knobs, so changes made
 * elsewhere appear too. Presets travel as XML through the same object. When the slot has no stage
 * keyboard the controls are never built, and the handlers that need it return early.
 */
#include "BuiltInKeyboardEditor.h"
#include "BuiltInPresets.h"
#include "InstrumentPanelLook.h"
#include "InternalInstrumentWindow.h"
#include "PanelKnobs.h"

#include "devices/FactoryPresets.h"
#include "devices/StageKeyboard.h"
#include "engine/BrevoxaAudioProcessor.h"

using Geometry = StagePanelGeometry::Layout;

// Model codes are stored in reels and presets; two names of outside
// instruments are shown as neutral texts of ours.
const std::array<const char*, StagePanelGeometry::numModels> BuiltInKeyboardEditor::modelNames{
    "TINE PIANO", "REED PIANO", "TACK PIANO", "FM PIANO", "TONEWHEEL", "TRANSISTOR"
};

// Component IDs are MIDI-learn keys: never rename.
const std::array<BuiltInKeyboardEditor::Knob, StagePanelGeometry::numKnobs>
    BuiltInKeyboardEditor::knobTable{ {
        { "VOLUME", "VOL", 0.0, 2.0, "", &StageKeyboard::volume },
        { "DRIVE", "DRIVE", 0.0, 1.0, "", &StageKeyboard::drive },
        { "BASS EQ", "BASS", -1.0, 1.0, " dB", &StageKeyboard::bass },
        { "TREB EQ", "TREBLE", -1.0, 1.0, " dB", &StageKeyboard::treble },
        { "TREM RATE", "TREMRATE", 0.1, 15.0, " Hz", &StageKeyboard::tremoloRateHz },
        { "TREM DEPTH", "TREMDEPTH", 0.0, 1.0, "", &StageKeyboard::tremoloDepth },
    } };

// The learn member is given s before instrumentSlot moves it away. Members are initialised in the
// order of their declaration, so learn has to be declared first.
BuiltInKeyboardEditor::BuiltInKeyboardEditor (BrevoxaAudioProcessor& e,
                                              std::shared_ptr<SlotRack::InstrumentPlugin> s)
    : learn (*this, e, s), engine (e), instrumentSlot (std::move (s))
{
    learn.midiLearnButton.setLookAndFeel (&rackButtonLook);
    learn.midiLearnButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
    learn.midiLearnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);

    // Leaves the panel without controls, timer or size when there is nothing to edit.
    if (state() == nullptr)
        return;

    // Must come before setSize, whose call to resized places the children made here.
    build();
    setWantsKeyboardFocus (true);
    // 41 ms is about 24 updates a second.
    startTimer (41);
    const auto shown = InternalInstrumentWindow::instrumentKeyboardShown;
    setSize (StagePanelGeometry::designWidth,
             StagePanelGeometry::designHeight + (shown ? StagePanelGeometry::keyboardHeight : 0));
}

// Asked afresh at each use instead of being kept. The slot owns the object, so callers must not
// delete it, and they must allow for null.
StageKeyboard* BuiltInKeyboardEditor::state() const noexcept
{
    return instrumentSlot != nullptr ? instrumentSlot->stageKeyboard.get() : nullptr;
}

// Dereferences the state unchecked; the constructor calls it only after testing for null.
void BuiltInKeyboardEditor::build()
{
    auto& keys = *state();

    for (size_t i = 0; i < modelButtons.size(); ++i)
    {
        auto& button = modelButtons[i];
        button.setButtonText (modelNames[i]);
        button.setClickingTogglesState (true);
        // The shared group number makes the buttons exclusive: switching one on switches the
        // others off.
        button.setRadioGroupId (505);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button.setLookAndFeel (&rackButtonLook);
        button.onClick = [this, i] { selectModel ((int) i); };
        addAndMakeVisible (button);
    }

    const auto model = keys.model.load();

    // A stored code outside the table leaves every button off. Sending no notification keeps
    // merely opening the panel from counting as an edit.
    if (model >= 0 && model < (int) modelButtons.size())
        modelButtons[(size_t) model].setToggleState (true, juce::dontSendNotification);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& k = knobTable[i];
        PanelKnobs::KnobSpec spec;
        spec.caption = k.caption;
        spec.minimum = k.minimum;
        spec.maximum = k.maximum;
        spec.suffix = k.unit;
        spec.decimalPlaces = 2;
        spec.textFromValue = [unit = juce::String (k.unit)] (double v)
        { return StagePanelGeometry::formatStageKnobValue (v, unit); };
        // Holds a reference to the knob so that the limits and value are read when text is
        // entered. The knob is an element of this editor's own array and does not move.
        spec.valueFromText =
            [&knob = knobs[i], unit = juce::String (k.unit)] (const juce::String& text)
        {
            // The box shows the dB of the tone knobs; the knob keeps -1..1.
            const auto factor = unit == " dB" ? 12.0 : 1.0;
            // Limits and current value are scaled up for reading and the result is scaled back: a
            // tone knob's -1 to 1 becomes -12 to 12, and a text read as 6 is returned as 0.5.
            // Other units use a factor of 1 and pass unchanged.
            return PanelKnobs::knobValueFromText (text, unit, knob.getMinimum() * factor,
                                                  knob.getMaximum() * factor,
                                                  knob.getValue() * factor)
                   / factor;
        };
        PanelKnobs::setupKnob (*this, labels, knobs[i], spec, (double) (keys.*(k.field)).load(),
                               *this);
        knobs[i].setComponentID (k.id);
    }

    setUpPresetButton (
        *this, presetButton, lcdLook, instrumentSlot->presetName, engine.getFolders().appData,
        FactoryPresets::stageKeyboardCategory, [this] { return makePresetElement(); },
        [this] (const juce::XmlElement& element) { applyPresetElement (element); });

    keyboardButton.setClickingTogglesState (true);
    keyboardButton.setToggleState (InternalInstrumentWindow::instrumentKeyboardShown,
                                   juce::dontSendNotification);
    keyboardButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
    keyboardButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    keyboardButton.setLookAndFeel (&rackButtonLook);
    keyboardButton.onClick = [this] { setKeyboardShown (keyboardButton.getToggleState()); };
    addAndMakeVisible (keyboardButton);

    // The pointer doubles as the visible state: resized and the key handlers take null to mean
    // hidden.
    if (InternalInstrumentWindow::instrumentKeyboardShown)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, instrumentSlot);
        addAndMakeVisible (*keyboard);
    }

    // Runs after all children are added. Keeping focus off buttons and knobs lets key presses
    // reach this editor, which passes them to the on-screen keyboard.
    for (auto* child : getChildren())
        if (child != keyboard.get())
            child->setWantsKeyboardFocus (false);
}

BuiltInKeyboardEditor::~BuiltInKeyboardEditor()
{
    // Set first because clearing the look below calls lookAndFeelChanged, which would otherwise
    // restyle a panel that is being torn down.
    destroying = true;
    stopTimer();
    // The keyboard ends its held notes as it goes.
    keyboard.reset();
    onKeyboardToggled = nullptr;
    // A look must not be destroyed while a component still uses it, so every one set by hand is
    // detached here.
    setLookAndFeel (nullptr);
    presetButton.setLookAndFeel (nullptr);
    keyboardButton.setLookAndFeel (nullptr);
    learn.midiLearnButton.setLookAndFeel (nullptr);

    for (auto& button : modelButtons)
        button.setLookAndFeel (nullptr);
}

// The model number is the button's position in modelNames, and saved codes are these numbers, so
// reordering the names would change what existing reels select.
void BuiltInKeyboardEditor::selectModel (int model)
{
    if (auto* keys = state())
    {
        keys->model = model;
        engine.markReelChanged();
    }
}

// The static flag is updated before the callback runs, so its receiver can already read the new
// state. With a callback set, sizing is left to the receiver; otherwise the panel adds or drops
// the keyboard's height itself.
void BuiltInKeyboardEditor::setKeyboardShown (bool shown)
{
    InternalInstrumentWindow::instrumentKeyboardShown = shown;
    keyboardButton.setToggleState (shown, juce::dontSendNotification);

    if (shown)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, instrumentSlot);
        addAndMakeVisible (*keyboard);
    }
    else
    {
        keyboard.reset();
    }

    if (onKeyboardToggled != nullptr)
        onKeyboardToggled();
    else
        setSize (getWidth(), StagePanelGeometry::designHeight
                                 + (shown ? StagePanelGeometry::keyboardHeight : 0));

    // Called directly because setting an unchanged size does not trigger it, and a new keyboard
    // would then have no bounds. Focus is taken back afterwards, so typed notes still arrive after
    // the button was clicked.
    resized();
    grabKeyboardFocus();
}

void BuiltInKeyboardEditor::resized()
{
    // Computed even without a stage keyboard, since paint reads the stored layout without checking
    // for one.
    layout = StagePanelGeometry::layoutOf (getWidth(), getHeight());
    learn.layOut();
    learn.midiLearnButton.setBounds (layout.midiLearnButton);

    if (state() == nullptr)
        return;

    presetButton.setBounds (layout.presetButton);
    keyboardButton.setBounds (layout.keyboardButton);

    if (keyboard != nullptr)
        keyboard->setBounds (layout.keyboard);

    for (size_t i = 0; i < modelButtons.size(); ++i)
        modelButtons[i].setBounds (layout.modelButtons[i]);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].setBounds (layout.knobs[i]);

        // Captions are found by knob index, so they rely on build having set up the knobs in table
        // order.
        if (auto* caption = labels[(int) i])
            caption->setBounds (layout.captions[i]);
    }
}

void BuiltInKeyboardEditor::paint (juce::Graphics& g)
{
    const auto look = PanelKnobs::PanelLook::current();

    // The image stops at the design height, above the strip where the on-screen keyboard is added.
    if (look.flat)
        g.fillAll (look.background);
    else
        backgroundImage.draw (g, { 0, 0, getWidth(), StagePanelGeometry::designHeight });

    PanelKnobs::drawTitle (g, look, layout.title, "KVL STAGE KEYBOARD",
                           { layout.x0 + 20, 77, layout.w0 - 40, 2 });
    PanelKnobs::drawSection (g, look, layout.modelSelect, "MODEL SELECT");
    PanelKnobs::drawSection (g, look, layout.toneAndModulation, "TONE & MODULATION");
}

void BuiltInKeyboardEditor::paintOverChildren (juce::Graphics& g)
{
    learn.paintOverChildren (g);
}

void BuiltInKeyboardEditor::timerCallback()
{
    // Polled before the null check, so it runs even when the slot has no stage keyboard.
    learn.poll();
    const auto* keys = state();

    if (keys == nullptr)
        return;

    // The field pointers in knobTable serve reading and writing alike, so a knob follows the very
    // value it edits.
    for (size_t i = 0; i < knobs.size(); ++i)
        PanelKnobs::followValue (knobs[i], (double) (keys->*(knobTable[i].field)).load());
}

void BuiltInKeyboardEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* keys = state();

    if (keys == nullptr)
        return;

    // The slider is recognised by its address. Its double value is narrowed to float, the type the
    // keyboard stores.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (slider == &knobs[i])
            keys->*(knobTable[i].field) = (float) slider->getValue();

    engine.markReelChanged();
}

// Without a stage keyboard the result is the bare preset tag with no attributes, never null.
std::unique_ptr<juce::XmlElement> BuiltInKeyboardEditor::makePresetElement() const
{
    auto element = std::make_unique<juce::XmlElement> (FactoryPresets::presetTag);

    // The stage keyboard's own attributes are exactly the preset's keys.
    if (const auto* keys = state())
        keys->writeState (*element);

    return element;
}

// The keyboard reads the element first and the controls are then set from its fields, so the panel
// shows what was actually taken over. Updates are silent: otherwise each knob would write its
// value back and mark the reel again, where one mark at the end is enough.
void BuiltInKeyboardEditor::applyPresetElement (const juce::XmlElement& element)
{
    auto* keys = state();

    if (keys == nullptr)
        return;

    keys->readState (element);

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setValue ((double) (keys->*(knobTable[i].field)).load(),
                           juce::dontSendNotification);

    const auto model = keys->model.load();

    // Every button is set, on or off, so a code that matches none also clears the previous choice.
    for (size_t i = 0; i < modelButtons.size(); ++i)
        modelButtons[i].setToggleState ((int) i == model, juce::dontSendNotification);

    engine.markReelChanged();
}

// A click on the bare panel brings focus back, so the computer keys play again.
void BuiltInKeyboardEditor::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

// Returning false while the keyboard is hidden lets the key travel on to the parent component.
bool BuiltInKeyboardEditor::keyPressed (const juce::KeyPress& key)
{
    return keyboard != nullptr && keyboard->keyPressed (key);
}

// Needed besides keyPressed because only this callback also reports keys being released.
bool BuiltInKeyboardEditor::keyStateChanged (bool isKeyDown)
{
    return keyboard != nullptr && keyboard->keyStateChanged (isKeyDown);
}

void BuiltInKeyboardEditor::lookAndFeelChanged()
{
    // Setting a look from inside this callback can call it again; inLookChange makes the nested
    // call return at once.
    if (destroying || inLookChange)
        return;

    const auto look = applyInstrumentPanelLook (
        *this, vintageLook, labels, { &learn.midiLearnButton, &keyboardButton }, inLookChange);

    // These buttons are not in the list handed over above, so they are coloured here. All four
    // colours are set for both looks, so switching back leaves none behind.
    for (auto& button : modelButtons)
    {
        button.setColour (juce::TextButton::buttonColourId,
                          look.flat ? look.chassis : juce::Colour (0xffd0c0b0));
        button.setColour (juce::TextButton::buttonOnColourId,
                          look.flat ? look.accent : juce::Colour (0xffb0a090));
        button.setColour (juce::TextButton::textColourOffId,
                          look.flat ? look.text : juce::Colours::black);
        button.setColour (juce::TextButton::textColourOnId,
                          look.flat ? juce::Colours::white : juce::Colours::black);
    }
}

// A component without its own look inherits its parent's, so a new parent can mean a new look.
void BuiltInKeyboardEditor::parentHierarchyChanged()
{
    lookAndFeelChanged();
}
