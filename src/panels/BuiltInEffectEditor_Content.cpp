/*
 * Builds, lays out and services the controls of one effect type. The constructor picks the
 * builders by type, and they bind a control to a field of the insert slot or, without a slot, to
 * the engine parameter of the same ID. In insert mode a change is stored in the slot and the reel
 * is marked changed; in aux mode attachments carry it, except that the mode keys write their
 * parameter directly. Captions sit in one list whose order the layout relies on. A timer refreshes
 * texts that depend on sync or mode, and the gain reduction needle.
 */
#include "BuiltInEffectEditor.h"
#include "EffectPanelText.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

#include <cmath>

using Slot = SlotRack::InsertPlugin;
using Layer = BuiltInEffectEditor::ContentLayer;

namespace
{
// Selects the text conversion buildSlider() installs. The last two depend on the sync state or
// mode at the moment of display, so they need functions that read the panel, not plain ones.
enum class TextKind
{
    percent,
    pan,
    decibel,
    integer,
    attack,
    release,
    echoTime,
    modulatorSpeed
};

constexpr const char* echoSyncId = "INT_ECHO_SYNC";
constexpr const char* modulatorSyncId = "INT_MFX_SYNC";
constexpr const char* modulatorTypeId = "INT_MFX_TYPE";
// The number only has to be nonzero, since JUCE takes 0 as no group, and shared by the mode keys,
// which as siblings then switch each other off.
constexpr int modeRadioGroup = 404;
} // namespace

// One slider's description. `field` is a pointer to member, so a spec can be written without a
// slot and is resolved against one only in insert mode. `min` and `max` are likewise used in
// insert mode alone; an attached slider takes its range from the parameter.
struct BuiltInEffectEditor::ContentLayer::SliderSpec
{
    const char* caption;
    const char* id;
    double min, max;
    TextKind text;
    Slot::Float Slot::*field;
};

// The order matters: the controls are built first, then the pan is hidden, the colours set and the
// timer started, because the later steps reach into the labels and sliders the builders filled.
// Within a case the combo goes before the sliders, which puts its caption at index 0.
Layer::ContentLayer (BrevoxaAudioProcessor& e, int t, std::shared_ptr<Slot> s)
    : engine (e), type (t), slot (std::move (s))
{
    using Items = juce::StringArray;

    switch (type)
    {
    case 1:
        buildCombo ("ALGORITHM", "INT_REV_TYPE", Items{ "Spring", "Plate", "Hall", "Dream" },
                    slot != nullptr ? &slot->revType : nullptr);
        buildSlider (0, { "DECAY", "INT_REV_DECAY", 0, 1, TextKind::percent, &Slot::revDecay });
        buildSlider (1, { "DAMPING", "INT_REV_DAMP", 0, 1, TextKind::percent, &Slot::revDamp });
        buildSlider (2, { "MIX", "INT_REV_MIX", 0, 1, TextKind::percent, &Slot::revMix });
        buildSlider (3, { "PAN", "INT_REV_PAN", -1, 1, TextKind::pan, &Slot::revPan });
        break;
    case 2:
        buildCombo ("TAPE AGE", "INT_ECHO_AGE", Items{ "Clean", "Worn", "Old" },
                    slot != nullptr ? &slot->echoAge : nullptr);
        buildSlider (
            0, { "INPUT GAIN", "INT_ECHO_DRIVE", -24, 24, TextKind::decibel, &Slot::echoDrive });
        buildSlider (1, { "TIME", "INT_ECHO_TIME", 50, 1000, TextKind::echoTime, &Slot::echoTime });
        buildSlider (2, { "FEEDBACK", "INT_ECHO_FB", 0, 1.2, TextKind::percent, &Slot::echoFb });
        buildSlider (3, { "MIX", "INT_ECHO_MIX", 0, 1, TextKind::percent, &Slot::echoMix });
        buildSlider (4, { "PAN", "INT_ECHO_PAN", -1, 1, TextKind::pan, &Slot::echoPan });
        buildSyncButton (echoSyncButton, echoSyncId, slot != nullptr ? &slot->echoSync : nullptr);
        break;
    case 3:
        buildCombo ("MODE", "INT_LA_MODE", Items{ "Compress", "Limit" },
                    slot != nullptr ? &slot->laMode : nullptr);
        buildSlider (0, { "GAIN", "INT_LA_GAIN", 0, 100, TextKind::integer, &Slot::laGain });
        buildSlider (
            1, { "PEAK REDUCTION", "INT_LA_PEAK", 0, 100, TextKind::integer, &Slot::laReduction });
        break;
    case 4:
        buildSlider (0, { "GAIN", "INT_GN_LVL", -24, 24, TextKind::decibel, &Slot::gainLevel });
        break;
    case 5:
        // The display shares the slot; in aux mode it is handed a null one.
        eqDisplay = std::make_unique<InteractiveEQDisplay> (slot);
        addAndMakeVisible (*eqDisplay);
        break;
    case 7:
        buildCombo ("RATIO", "INT_FET_RATIO", Items{ "4:1", "8:1", "12:1", "20:1", "ALL" },
                    slot != nullptr ? &slot->fetRatio : nullptr);
        buildSlider (0, { "INPUT", "INT_FET_IN", -24, 24, TextKind::decibel, &Slot::fetInput });
        buildSlider (1, { "OUTPUT", "INT_FET_OUT", -24, 24, TextKind::decibel, &Slot::fetOutput });
        buildSlider (2, { "ATTACK", "INT_FET_ATT", 0.02, 0.8, TextKind::attack, &Slot::fetAttack });
        buildSlider (3,
                     { "RELEASE", "INT_FET_REL", 50, 1100, TextKind::release, &Slot::fetRelease });
        break;
    // Type 6, the modulator, lands here, as would a type without a case of its own.
    default:
        buildModeButtons();
        buildSlider (0, { "AMOUNT", "INT_MFX_P1", 0, 1, TextKind::percent, &Slot::mfxP1 });
        buildSlider (1,
                     { "SPEED / MIX", "INT_MFX_P2", 0, 1, TextKind::modulatorSpeed, &Slot::mfxP2 });
        buildSyncButton (modulatorSyncButton, modulatorSyncId,
                         slot != nullptr ? &slot->mfxSync : nullptr);
        break;
    }

    // An insert has no pan of its own: the rack places it.
    if (slot != nullptr && (type == 1 || type == 2))
    {
        // Pan is the last slider built for both types, and its caption is one further on because
        // the combo's comes first: for type 1 numSliders is 4, so the slider is 3 and the label 4.
        // Both stay in their lists, which keeps the other indices valid; layOutRow() closes the
        // gap.
        const auto pan = (size_t) numSliders - 1;
        sliders[pan].setVisible (false);
        labels[(int) pan + 1]->setVisible (false);
    }

    // The builders set fixed colours; this replaces those that differ under the current default
    // look. It has to follow them, as it walks the finished label list.
    lookAndFeelChanged();

    if (const auto interval = EffectPanelText::timerIntervalMs (type); interval > 0)
        startTimer (interval);

    // One tick at once, so that the mode's captions and the sync key's enabled state are right
    // before the first timer interval has passed.
    if (type == 2 || type == 6)
        timerCallback();

    // Assigning a text function does not redraw a box that already has its value, so the boxes are
    // refreshed once all functions are in place.
    for (int i = 0; i < numSliders; ++i)
        sliders[(size_t) i].updateText();
}

Layer::~ContentLayer()
{
    // The timer and the attachments go first, so that neither acts on the controls while they are
    // taken down.
    stopTimer();
    sliderAttachments.clear();
    comboAttachment.reset();
    buttonAttachment.reset();

    // buttonLook is declared after the buttons and is therefore destroyed before them; they must
    // let go of it here.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::Label& Layer::addCaption (const juce::String& text)
{
    // `labels` owns the caption and its index is the order of the build calls. With a combo,
    // slider n has caption n + 1; in types 4 and 6, which have none, it has caption n.
    auto* label = labels.add (new juce::Label ({}, text));
    label->setColour (juce::Label::textColourId, juce::Colour (0xffe0e0e0));
    label->setFont (MachineFonts::caption (TextSizes::leastHeight));
    label->setJustificationType (juce::Justification::centred);
    // Clicks pass through a caption to whatever lies beneath it.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    return *label;
}

void Layer::buildCombo (const juce::String& caption, const juce::String& id,
                        const juce::StringArray& items, Slot::Int* field)
{
    addCaption (caption);
    combo.setComponentID (id);
    // IDs start at 1 because a ComboBox uses 0 for no selection. The items must be in before the
    // attachment is made, since it selects the parameter's current item straight away.
    combo.addItemList (items, 1);
    combo.setJustificationType (juce::Justification::centred);
    combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151515));
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xfffff0dd));
    combo.setColour (juce::ComboBox::outlineColourId, juce::Colours::black.withAlpha (0.5f));
    combo.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (combo);
    comboField = field;

    if (field != nullptr)
    {
        // Slot fields count from 0 and item IDs from 1: a stored 2 selects ID 3, "Hall" in the
        // reverb's list. The listener is added afterwards, so showing the stored value does not
        // mark the reel changed.
        combo.setSelectedId (field->load() + 1, juce::dontSendNotification);
        combo.addListener (this);
    }
    else if (engine.parameters.getParameter (id) != nullptr)
    {
        comboAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            engine.parameters, id, combo);
    }
}

void Layer::buildSlider (size_t index, const SliderSpec& spec)
{
    addCaption (spec.caption);
    auto& slider = sliders[index];
    slider.setComponentID (spec.id);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // Counts up to the highest index built; the constructor uses it to find the pan and to refresh
    // the texts.
    numSliders = juce::jmax (numSliders, (int) index + 1);

    if (slot != nullptr)
    {
        // Points into the slot, which the shared pointer held by this panel keeps alive as long as
        // the sliders can write to it.
        auto* field = &((*slot).*spec.field);
        sliderFields[index] = field;
        // An interval of 0 means no snapping to steps.
        slider.setRange (spec.min, spec.max, 0.0);
        slider.setValue (field->load(), juce::dontSendNotification);
        // In insert mode a double click goes back to the value the slot had when the panel was
        // built, not to a default of the effect.
        slider.setDoubleClickReturnValue (true, field->load());
        slider.addListener (this);
    }
    else if (auto* parameter = engine.parameters.getParameter (spec.id))
    {
        sliderAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                engine.parameters, spec.id, slider));
        // The parameter's default is normalised, while the slider works in real units, hence the
        // conversion.
        slider.setDoubleClickReturnValue (
            true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    // After the attachment, which brings the parameter's own texts. A typed
    // text is read as the box shows it: a bare number in a percent box is a
    // percentage, not a fraction.
    switch (spec.text)
    {
    case TextKind::percent:
        slider.textFromValueFunction = EffectPanelText::percent;
        slider.valueFromTextFunction = EffectPanelText::percentFromText;
        break;
    case TextKind::pan:
        slider.textFromValueFunction = EffectPanelText::pan;
        slider.valueFromTextFunction = EffectPanelText::panFromText;
        break;
    case TextKind::decibel:
        // No reader is set for this kind, nor for integer, attack and release: typed text goes to
        // the attachment's reader in aux mode and to the Slider's own number parsing in insert
        // mode.
        slider.textFromValueFunction = EffectPanelText::decibel;
        break;
    case TextKind::integer:
        slider.textFromValueFunction = EffectPanelText::integer;
        break;
    case TextKind::attack:
        slider.textFromValueFunction = EffectPanelText::attack;
        break;
    case TextKind::release:
        slider.textFromValueFunction = EffectPanelText::release;
        break;
    case TextKind::echoTime:
        // The sync state is read on each call, so the same position can show a different text once
        // sync is switched. The slider does not notice that switch itself; timerCallback() asks
        // for the new text.
        slider.textFromValueFunction = [this] (double x)
        { return EffectPanelText::echoTime (x, echoSynced()); };
        slider.valueFromTextFunction = [this] (const juce::String& text)
        { return EffectPanelText::echoTimeFromText (text, echoSynced()); };
        break;
    case TextKind::modulatorSpeed:
        // Depends on the mode as well as on sync, both read afresh for writing and for reading the
        // text.
        slider.textFromValueFunction = [this] (double x)
        { return EffectPanelText::modulatorSpeed (x, modulatorMode(), modulatorSynced()); };
        slider.valueFromTextFunction = [this] (const juce::String& text) {
            return EffectPanelText::modulatorSpeedFromText (text, modulatorMode(),
                                                            modulatorSynced());
        };
        break;
    }

    addAndMakeVisible (slider);
}

void Layer::buildSyncButton (juce::TextButton& button, const juce::String& id, Slot::Bool* field)
{
    syncButton = &button;
    button.setComponentID (id);
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&buttonLook);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    // A light amber: pressed, the key's face darkens by a sixth, and black
    // captions still read there at 7:1, which their smoothed strokes need
    // when the window is drawn smaller than its design.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfff0b030));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (button);

    if (field != nullptr)
    {
        button.setToggleState (field->load(), juce::dontSendNotification);
        // The toggle state has already flipped when onClick runs, so the new state is what gets
        // stored. `button` is a member of this panel and `field` lies in the slot it holds, so
        // both outlive the callback.
        button.onClick = [this, field, &button]
        {
            field->store (button.getToggleState());
            engine.markReelChanged();
        };
    }
    else if (engine.parameters.getParameter (id) != nullptr)
    {
        buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            engine.parameters, id, button);
    }
}

void Layer::buildModeButtons()
{
    const auto current = slot != nullptr ? slot->mfxType.load() : 0;

    for (int i = 0; i < EffectPanelText::numModulatorModes; ++i)
    {
        auto& button = modeButtons[(size_t) i];
        button.setButtonText (EffectPanelText::modulatorModes[i]);
        button.setComponentID (juce::String ("MFX_MODE_") + juce::String (i));
        button.setClickingTogglesState (true);
        button.setRadioGroupId (modeRadioGroup);
        button.setLookAndFeel (&buttonLook);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button.setToggleState (i == current, juce::dontSendNotification);
        button.onClick = [this, i]
        {
            // In a radio group the key that is switched off gets a click callback too. Without
            // this test the mode being left would be stored as well.
            if (! modeButtons[(size_t) i].getToggleState())
                return;

            if (slot != nullptr)
            {
                slot->mfxType.store (i);
                engine.markReelChanged();
            }
            else if (auto* parameter = engine.parameters.getParameter (modulatorTypeId))
            {
                // The host takes a normalised value, so modes 0 to 6 are spread over 0 to 1: mode
                // 3 is sent as 0.5.
                parameter->setValueNotifyingHost ((float) i / 6.0f);
            }
        };
        addAndMakeVisible (button);
    }
}

juce::Component* Layer::findControl (const juce::String& id) const
{
    // Looks at direct children only. A control becomes a child when its builder runs, so an ID
    // belonging to another effect type gives null.
    for (auto* child : getChildren())
        if (child->getComponentID() == id)
            return child;

    return nullptr;
}

//==============================================================================
void Layer::sliderValueChanged (juce::Slider* slider)
{
    // Finds the field by the slider's position in the array. The panel listens to sliders in
    // insert mode alone, where buildSlider() has filled the matching entry of sliderFields.
    for (size_t i = 0; i < sliders.size(); ++i)
        if (slider == &sliders[i] && sliderFields[i] != nullptr)
        {
            sliderFields[i]->store ((float) slider->getValue());
            engine.markReelChanged();
        }
}

void Layer::comboBoxChanged (juce::ComboBox*)
{
    // With nothing selected the ID is 0, which would be stored as -1.
    if (comboField == nullptr || combo.getSelectedId() < 1)
        return;

    // Undoes the offset of buildCombo(): ID 3 is stored as 2.
    comboField->store (combo.getSelectedId() - 1);
    engine.markReelChanged();
}

bool Layer::isSynced (Slot::Bool* field, const char* parameterId) const
{
    // The slot's field wins when there is one. Otherwise the parameter's raw value, a float even
    // for a switch, is cut at 0.5, and a missing parameter counts as not synced.
    if (field != nullptr)
        return field->load();

    if (const auto* value = engine.parameters.getRawParameterValue (parameterId))
        return value->load() > 0.5f;

    return false;
}

bool Layer::echoSynced() const
{
    return isSynced (slot != nullptr ? &slot->echoSync : nullptr, echoSyncId);
}

bool Layer::modulatorSynced() const
{
    return isSynced (slot != nullptr ? &slot->mfxSync : nullptr, modulatorSyncId);
}

int Layer::modulatorMode() const
{
    if (slot != nullptr)
        return slot->mfxType.load();

    // The raw value is in the parameter's own range rather than normalised, so rounding gives the
    // mode index directly. Without slot or parameter the mode is 0.
    if (const auto* value = engine.parameters.getRawParameterValue (modulatorTypeId))
        return juce::roundToInt (value->load());

    return 0;
}

void Layer::timerCallback()
{
    if (type == 2)
    {
        // Slider 1 is TIME, whose text changes with the sync state even when its value does not.
        sliders[1].updateText();
    }
    else if (type == 6)
    {
        const auto mode = modulatorMode();
        const auto [first, second] = EffectPanelText::modulatorCaptions (mode);
        // Type 6 has no combo, so captions 0 and 1 belong to sliders 0 and 1. Polling the mode
        // here also picks up changes that did not come from this panel's keys.
        labels[0]->setText (first, juce::dontSendNotification);
        labels[1]->setText (second, juce::dontSendNotification);
        // In distort mode the sync key cannot be clicked; its stored state is left as it is.
        modulatorSyncButton.setEnabled (mode != EffectPanelText::distortMode);
        sliders[0].updateText();
        sliders[1].updateText();
    }
    else if ((type == 3 || type == 7) && slot != nullptr)
    {
        // The two compressors are of different types, so they are reduced to plain pointers for
        // one shared null test. A compressor that does not exist counts as 0 dB of reduction. In
        // aux mode this branch is not entered and meterLevel stays at 0.
        const auto* optoOrFet = type == 3 ? static_cast<const void*> (slot->optoCompressor.get())
                                          : static_cast<const void*> (slot->fetCompressor.get());
        const auto reduction = optoOrFet == nullptr ? 0.0f
                               : type == 3          ? slot->optoCompressor->getGainReductionDb()
                                                    : slot->fetCompressor->getGainReductionDb();
        // Taken before smoothing, to be compared with the angle after it.
        const auto before = EffectPanelGeometry::needleAngle (meterLevel);
        meterLevel = EffectPanelGeometry::smoothMeter (meterLevel, reduction);

        // Only a needle that moves by a visible step asks for a repaint.
        if (std::abs (EffectPanelGeometry::needleAngle (meterLevel) - before) > 0.0005f)
            timerRepaints.request (*this,
                                   EffectPanelGeometry::meterRepaintArea (
                                       EffectPanelGeometry::innerArea (getWidth(), getHeight())));
    }
}

//==============================================================================
void Layer::lookAndFeelChanged()
{
    // Asks for the application's default look, as the editor does when choosing its own, so that
    // panel and editor agree. The sync keys are left out: the colours from buildSyncButton() serve
    // under both looks.
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    const auto ink = flat != nullptr ? flat->cDark : juce::Colour (0xffe0e0e0);

    for (auto* label : labels)
        label->setColour (juce::Label::textColourId, ink);

    for (auto& slider : sliders)
        slider.setColour (juce::Slider::textBoxTextColourId,
                          flat != nullptr ? flat->cDark : juce::Colours::white);

    // Can only be true with a flat look, so the choices below test for the missing look first and
    // then for dark against light.
    const auto dark = flat != nullptr && ModernLookAndFeel::isDark (flat->cBg);
    combo.setColour (juce::ComboBox::backgroundColourId, flat == nullptr ? juce::Colour (0xff151515)
                                                         : dark          ? juce::Colour (0xff222222)
                                                                         : juce::Colours::white);
    combo.setColour (juce::ComboBox::textColourId,
                     flat != nullptr ? flat->cDark : juce::Colour (0xfffff0dd));
    combo.setColour (juce::ComboBox::outlineColourId,
                     flat == nullptr ? juce::Colours::black.withAlpha ((juce::uint8) 0x80)
                     : dark          ? juce::Colour (0xff444444)
                                     : juce::Colour (0xffbdc3c7));

    for (auto& button : modeButtons)
    {
        const auto text = flat != nullptr ? flat->cDark : juce::Colours::black;
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }
}

void Layer::layOutRow (const EffectPanelGeometry::Inner& inner)
{
    juce::Array<juce::Label*> visible;

    // Hidden captions take no column. An insert's reverb thus has four, the combo and three
    // sliders, where the aux panel has five.
    for (auto* label : labels)
        if (label->isVisible())
            visible.add (label);

    const auto spacing = EffectPanelGeometry::rowSpacing (visible.size());
    auto x = EffectPanelGeometry::rowStart (inner, visible.size());
    const auto cy = inner.cy();

    for (int i = 0; i < visible.size(); ++i)
    {
        // The parts of a column share the centre x + 45: the caption spans x - 5 to x + 95, the
        // combo x to x + 90, the slider x + 10 to x + 80 and the sync key x + 8 to x + 82.
        visible[i]->setBounds (x - 5, cy - 25, 100, 20);

        // The first column is the combo's, as its caption is never hidden.
        if (i == 0)
            combo.setBounds (x, cy, 90, 24);
        else
        {
            // Looked up in the full list, not taken from `i`, so that a hidden caption cannot
            // shift the pairing; the 1 taken off is the combo's caption.
            const auto index = (size_t) labels.indexOf (visible[i]) - 1;
            sliders[index].setBounds (x + 10, cy - 5, 70, 85);

            // Below TIME: the slider ends at cy + 80 and the key starts 5 units lower.
            if (type == 2 && index == 1)
                echoSyncButton.setBounds (x + 8, cy + 85, 74, 20);
        }

        x += spacing;
    }
}

void Layer::resized()
{
    // Works in face units; the editor's transform does the scaling. The labels and the EQ display
    // are used without a check, so the builders must have run before the first resize, as they
    // have once the constructor is done.
    const auto inner = EffectPanelGeometry::innerArea (getWidth(), getHeight());
    const auto cx = inner.cx(), cy = inner.cy(), x0 = inner.x0, y0 = inner.y0;

    switch (type)
    {
    case 1:
    case 2:
        layOutRow (inner);
        break;
    case 3:
    case 7:
        labels[0]->setBounds (cx - 50, cy + 75, 100, 20);
        combo.setBounds (cx - 45, cy + 95, 90, 24);

        if (type == 3)
        {
            // Caption 1 goes with slider 0 and caption 2 with slider 1. The pairs stand about 190
            // units left and right of the centre.
            labels[1]->setBounds (cx - 240, cy + 80, 100, 20);
            sliders[0].setBounds (cx - 227, cy - 20, 75, 91);
            labels[2]->setBounds (cx + 140, cy + 80, 100, 20);
            sliders[1].setBounds (cx + 153, cy - 20, 75, 91);
        }
        else
        {
            // Caption and slider share a centre: the first pair gives -295 + 50 and -277 + 32,
            // both 245 left of cx. The four lie at 245 and 150 on either side.
            const int captionX[] = { cx - 295, cx - 200, cx + 100, cx + 195 };
            const int sliderX[] = { cx - 277, cx - 182, cx + 118, cx + 213 };

            for (size_t i = 0; i < 4; ++i)
            {
                labels[(int) i + 1]->setBounds (captionX[i], cy + 70, 100, 20);
                sliders[i].setBounds (sliderX[i], cy - 15, 64, 80);
            }
        }
        break;
    case 4:
        labels[0]->setBounds (cx - 50, cy + 85, 100, 20);
        sliders[0].setBounds (cx - 50, cy - 40, 100, 116);
        break;
    case 5:
        // Leaves 30 units at each side, 55 above and 65 below; the lower bound of 0 keeps a small
        // panel from producing negative sizes.
        eqDisplay->setBounds (x0 + 30, y0 + 55, juce::jmax (0, inner.width - 60),
                              juce::jmax (0, inner.height - 120));
        break;
    default:
        // Keys of 73 with gaps of 6 give the step of 79. Seven take 6 * 79 + 73 = 547, and
        // starting 273 left of cx centres them.
        for (int k = 0; k < EffectPanelText::numModulatorModes; ++k)
            modeButtons[(size_t) k].setBounds (cx - 273 + 79 * k, y0 + 55, 73, 26);

        // Here caption and slider indices match, as there is no combo. The two pairs are centred
        // 125 units left and right of cx, with the sync key to the right of the second.
        labels[0]->setBounds (cx - 175, y0 + 96, 100, 20);
        sliders[0].setBounds (cx - 159, y0 + 116, 68, 84);
        labels[1]->setBounds (cx + 75, y0 + 96, 100, 20);
        sliders[1].setBounds (cx + 91, y0 + 116, 68, 84);
        modulatorSyncButton.setBounds (cx + 179, y0 + 141, 75, 24);
        break;
    }
}
