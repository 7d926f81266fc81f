/*
 * Builds a panel's controls from a design and a list of rows bound to values, and keeps the two in
 * step. rows, controls, labels and the layout's controls and captions are matched by index. A
 * user's move goes through controlMoved() to the row's write(); the timer brings changes made
 * elsewhere back through read(); presets are applied by the design, then shown. With no slot or no
 * rows, just the background, title and sections are painted and nothing is polled.
 */
#include "SynthPanel.h"
#include "BuiltInPresets.h"
#include "InstrumentPanelLook.h"
#include "InternalInstrumentWindow.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace
{
constexpr int pollIntervalMs = 41;
} // namespace

SynthPanel::SynthPanel (BrevoxaAudioProcessor& e, std::shared_ptr<SlotRack::InstrumentPlugin> s,
                        Design d, std::vector<SynthPanelControls::BoundRow> r)
    : engine (e), slot (std::move (s)), design (std::move (d)), rows (std::move (r)),
      learnMode (*this, engine, slot)
{
    learnMode.midiLearnButton.setVisible (false);

    if (slot == nullptr || rows.empty())
    {
        // A null slot may still come with rows; clearing them lets the other methods test
        // rows.empty() alone, and no loop over rows meets a missing control.
        rows.clear();
        return;
    }

    buildControls();

    setUpPresetButton (
        *this, presetButton, lcdLook, slot->presetName, engine.getFolders().appData,
        design.presetCategory, [this] { return makePresetElement(); },
        [this] (const juce::XmlElement& element) { applyPresetElement (element); });

    for (auto* button : { &learnMode.midiLearnButton, &keyboardButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        button->setLookAndFeel (&rackButtonLook);
    }
    learnMode.midiLearnButton.setVisible (true);

    // The flag is not the panel's own, so a new panel starts with the keyboard as it was last set.
    keyboardButton.setToggleState (InternalInstrumentWindow::instrumentKeyboardShown,
                                   juce::dontSendNotification);
    keyboardButton.onClick = [this] { setKeyboardShown (keyboardButton.getToggleState()); };
    addAndMakeVisible (keyboardButton);

    if (InternalInstrumentWindow::instrumentKeyboardShown)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, slot);
        addAndMakeVisible (*keyboard);
    }

    // Children refuse the focus so that typed keys keep arriving at keyPressed(), which passes
    // them to the keyboard. Runs after the children are added, since it visits the present ones.
    for (auto* child : getChildren())
        if (child != keyboard.get())
            child->setWantsKeyboardFocus (false);

    setWantsKeyboardFocus (true);
    chooseLook();
    startTimer (pollIntervalMs);
    // Last, because it leads to resized(), which places every control and the keyboard.
    setSize (design.width,
             panelHeight
                 + (InternalInstrumentWindow::instrumentKeyboardShown ? keyboardHeight : 0));
}

SynthPanel::~SynthPanel()
{
    stopTimer();
    // Taking the look off calls lookAndFeelChanged(), which would choose a look again without this
    // flag.
    destroying = true;
    setLookAndFeel (nullptr);
    presetButton.setLookAndFeel (nullptr);
    learnMode.midiLearnButton.setLookAndFeel (nullptr);
    keyboardButton.setLookAndFeel (nullptr);
    keyboard.reset();
    labels.clear();
    // controls holds bare pointers into choices and knobs, so nothing may use it once these are
    // cleared.
    choices.clear();
    knobs.clear();
}

void SynthPanel::buildControls()
{
    for (const auto& row : rows)
    {
        const auto& spec = row.spec;
        juce::Component* control = nullptr;

        if (spec.isChoice())
        {
            auto* choice = choices.add (std::make_unique<juce::ComboBox>());
            // The field counts items from 1, as the ids do, and the setup call is given the index
            // from 0: a field of 3 passes 2.
            PanelKnobs::setupChoice (*this, labels, *choice, spec.caption, spec.items,
                                     (int) row.read() - 1, *this, design.captionFontHeight);
            control = choice;
        }
        else
        {
            auto* knob = knobs.add (std::make_unique<juce::Slider>());
            PanelKnobs::KnobSpec knobSpec;
            knobSpec.caption = spec.caption;
            knobSpec.minimum = spec.minimum;
            knobSpec.maximum = spec.maximum;
            knobSpec.suffix = spec.suffix;
            knobSpec.skew = spec.skew;
            knobSpec.interval = spec.interval;
            PanelKnobs::setupKnob (*this, labels, *knob, knobSpec, row.read(), *this,
                                   design.captionFontHeight);
            control = knob;
        }

        control->setComponentID (spec.id);
        // Added in row order, which is what lets one index stand for the row, its control and its
        // label. Until then rowOf() does not find the control.
        controls.push_back (control);
    }
}

// Null when the row is a choice, which is how controlMoved() tells the two apart. The row must be
// in range.
juce::Slider* SynthPanel::getKnob (int row) const
{
    return dynamic_cast<juce::Slider*> (controls[(size_t) row]);
}

juce::ComboBox* SynthPanel::getChoice (int row) const
{
    return dynamic_cast<juce::ComboBox*> (controls[(size_t) row]);
}

int SynthPanel::rowOf (const juce::Component* control) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == control)
            return (int) i;

    return -1;
}

//==============================================================================
void SynthPanel::controlMoved (juce::Component* control)
{
    if (rows.empty())
        return;

    if (const auto row = rowOf (control); row >= 0)
    {
        if (auto* knob = getKnob (row))
            rows[(size_t) row].write (knob->getValue());
        else if (auto* choice = getChoice (row))
            rows[(size_t) row].write ((double) choice->getSelectedId());
    }

    // Any move marks the reel, even one back to where the value was.
    engine.markReelChanged();
}

void SynthPanel::sliderValueChanged (juce::Slider* knob)
{
    controlMoved (knob);
}

void SynthPanel::comboBoxChanged (juce::ComboBox* choice)
{
    controlMoved (choice);
}

int SynthPanel::runTimerTick()
{
    // Asked before poll(), after which learning may be over. The learn display is painted over the
    // children, so the whole panel is then repainted to remove it.
    const auto wasLearning = learnMode.isLearnShown();
    learnMode.poll();
    juce::RectangleList<int> changed;

    if (wasLearning && ! learnMode.isLearnShown())
        changed.add (getLocalBounds());

    auto set = 0;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& spec = rows[i].spec;
        auto* control = controls[i];
        // Against the value the control can show, so that a field beyond
        // the range is not set again at every tick.
        const auto value = juce::jlimit (spec.minimum, spec.maximum, rows[i].read());
        // The casts rely on buildControls() having chosen the type by the same isChoice(). For a
        // range ending at 1, a field of 1.5 is compared as 1, so a knob already at 1 stays still.
        const auto moved =
            spec.isChoice()
                ? PanelKnobs::followId (*static_cast<juce::ComboBox*> (control), (int) value,
                                        isHeld)
                : PanelKnobs::followValue (*static_cast<juce::Slider*> (control), value, isHeld);

        if (moved)
        {
            changed.add (control->getBounds());
            ++set;
        }
    }

    timerRepaints.request (*this, changed);
    controlsSetByTimer += set;
    return set;
}

void SynthPanel::timerCallback()
{
    runTimerTick();
}

// Sets every control without notification: otherwise each change would come back through
// controlMoved() and write its field again, limited to the control's range.
void SynthPanel::showFieldsInControls()
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto value = rows[i].read();

        if (auto* knob = dynamic_cast<juce::Slider*> (controls[i]))
            knob->setValue (value, juce::dontSendNotification);
        else if (auto* choice = dynamic_cast<juce::ComboBox*> (controls[i]))
            choice->setSelectedId ((int) juce::jlimit (1.0, (double) choice->getNumItems(), value),
                                   juce::dontSendNotification);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SynthPanel::makePresetElement() const
{
    auto element = std::make_unique<juce::XmlElement> ("PRESET");

    if (! rows.empty())
        design.writePreset (*element);

    return element;
}

void SynthPanel::applyPresetElement (const juce::XmlElement& element)
{
    if (rows.empty())
        return;

    design.readPreset (element);
    // The fields must be read in first. This silent update marks nothing, so the reel is marked
    // separately.
    showFieldsInControls();
    engine.markReelChanged();
}

//==============================================================================
void SynthPanel::setKeyboardShown (bool shown)
{
    InternalInstrumentWindow::instrumentKeyboardShown = shown;
    keyboardButton.setToggleState (shown, juce::dontSendNotification);
    keyboard.reset();

    if (shown)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, slot);
        addAndMakeVisible (*keyboard);
    }

    // The window refits and gives the panel its new height; alone, the
    // panel takes it itself.
    if (onKeyboardToggled != nullptr)
        onKeyboardToggled();
    else
        setSize (design.width, panelHeight + (shown ? keyboardHeight : 0));

    // Called outright because setSize() skips it when the size is unchanged, and the new keyboard
    // would be left without bounds.
    resized();
    grabKeyboardFocus();
}

bool SynthPanel::keyPressed (const juce::KeyPress& key)
{
    return keyboard != nullptr && keyboard->keyPressed (key);
}

bool SynthPanel::keyStateChanged (bool isKeyDown)
{
    return keyboard != nullptr && keyboard->keyStateChanged (isKeyDown);
}

void SynthPanel::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

//==============================================================================
void SynthPanel::chooseLook()
{
    if (! destroying)
        applyInstrumentPanelLook (*this, vintageLook, labels,
                                  { &learnMode.midiLearnButton, &keyboardButton }, inLookChange);
}

void SynthPanel::lookAndFeelChanged()
{
    chooseLook();
}

void SynthPanel::parentHierarchyChanged()
{
    chooseLook();
}

//==============================================================================
SynthPanel::Layout SynthPanel::headerLayout (int a, int b, int width, int height)
{
    // a is the band's width and b its left edge; the buttons are counted back from the right edge.
    // With 1124 and 112, r is 1236 and the preset button runs from 1086 to 1216. Sections,
    // controls and captions are not filled here.
    const auto r = a + b;
    Layout layout;
    layout.title = { b, 42, a, 40 };
    layout.rule = { b + 20, 82, a - 40, 2 };
    layout.presetButton = { r - 150, 52, 130, 20 };
    layout.learnButton = { r - 250, 52, 90, 20 };
    layout.keyboardButton = { r - 310, 52, 50, 20 };
    layout.glassPane = { 0, 0, width, height };
    layout.keyboard = { 0, height - keyboardHeight, width, keyboardHeight };
    return layout;
}

void SynthPanel::resized()
{
    // Kept for paint(), which needs the title and sections even when there are no rows.
    layout = design.layout (getWidth(), getHeight());

    if (rows.empty())
        return;

    presetButton.setBounds (layout.presetButton);
    learnMode.midiLearnButton.setBounds (layout.learnButton);
    keyboardButton.setBounds (layout.keyboardButton);
    learnMode.layOut();

    if (keyboard != nullptr)
        keyboard->setBounds (layout.keyboard);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i]->setBounds (layout.controls[i]);
        labels[(int) i]->setBounds (layout.captions[i]);
    }
}

void SynthPanel::paint (juce::Graphics& g)
{
    const auto look = PanelKnobs::PanelLook::current();

    // The picture keeps to panelHeight, so opening the keyboard below does not stretch it.
    if (look.flat)
        g.fillAll (look.background);
    else
        picture.draw (g, { 0, 0, getWidth(), panelHeight });

    PanelKnobs::drawTitle (g, look, layout.title, design.title, layout.rule);

    // Stops at the shorter list, so a section needs both a title and a rectangle to be drawn.
    for (size_t i = 0; i < design.sections.size() && i < layout.sections.size(); ++i)
        PanelKnobs::drawSection (g, look, layout.sections[i], design.sections[i].title,
                                 design.sections[i].divider);
}

void SynthPanel::paintOverChildren (juce::Graphics& g)
{
    learnMode.paintOverChildren (g);
}
