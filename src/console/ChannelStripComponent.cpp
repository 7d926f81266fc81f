/*
 * Runs one mixer strip of the console for the track at trackIndex. Knobs, fader and the mute,
 * solo, phase and pre-EQ keys reach the engine through parameter attachments, which find their
 * parameter by the control's component ID, so IDs must be in place before rebindAttachments. Arm,
 * monitor, automation mode and track name have no attachment: click and edit handlers write them
 * to the engine, and update methods read them back. Handlers also copy many changes to the other
 * tracks of an enabled group. A regular tick through timerCallback refreshes colours, lamp and
 * meter and asks for repaints where something visible changed.
 */
#include "ChannelStripComponent.h"

#include "ParameterAttachment.h"
#include "StripRouting.h"
#include "StudioConsoleComponent.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ModernLookAndFeel.h"
#include "look/ScreenContext.h"
#include "look/ValueText.h"
#include "pluginscreens/TrackInsertWindow.h"

namespace
{
constexpr juce::uint32 keyColour = 0xffd0c0b0, keyOnColour = 0xffb0a090;
constexpr juce::uint32 insertColour = 0xff849c82, insertOnColour = 0xff6e826c;

// Caption and text colour of the automation key for one mode.
struct AutomationLook
{
    const char* text;
    juce::uint32 colour;
};

// Indexed by automation mode, 0 to 4, in the same order as the items of makeAutomationMenu. A new
// mode needs an entry here, a menu item, and wider limits in updateAutomationButton and
// applyAutomationChoice.
constexpr AutomationLook automationLooks[] = { { "OFF", 0xff808080 },
                                               { "READ", 0xff008000 },
                                               { "TCH", 0xffff8c00 },
                                               { "LTCH", 0xffb8860b },
                                               { "WRT", 0xffff0000 } };

// Off and on text get the same colour, so toggling changes the key's face but not its caption.
void setKeyColours (juce::Button& button, juce::uint32 colour, juce::uint32 onColour,
                    juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}
} // namespace

bool ChannelStripComponent::StripTabListener::keyPressed (const juce::KeyPress& key,
                                                          juce::Component*)
{
    // Returning false hands any other key on to the text editor, so typing works as usual.
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;

    // Consumed also without a neighbour: Tab never leaves the console's names.
    owner->focusNeighbourName (key.getModifiers().isShiftDown());
    return true;
}

// The order matters: the index comes first because the parameter IDs depend on it, the set-up
// calls then give the controls their IDs, and the attachments are made last from those IDs.
ChannelStripComponent::ChannelStripComponent (int index, ScreenContext& c)
    : context (c), engine (c.getEngine())
{
    buttonLook.learnFrame.setState (&context);
    // The blinking of the arm key and its lamp takes its time from this function, in milliseconds.
    msClock = [] { return juce::Time::getMillisecondCounter(); };
    trackIndex = index;
    trackNumber = index + 1;
    tabListener.owner = this;

    nameLabel.setJustificationType (juce::Justification::centred);
    // A single click opens the editor, a double click does nothing more, and losing the focus
    // keeps the typed text instead of discarding it.
    nameLabel.setEditable (true, false, false);
    nameLabel.setLookAndFeel (&labelLook);
    // The label's normal text colour is transparent; timerCallback sets the separate colours that
    // apply while the name is being edited.
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    nameLabel.onTextChange = [this] { nameEdited(); };
    // The label creates a new text editor each time editing starts, so the Tab listener has to be
    // added to it again each time.
    nameLabel.onEditorShow = [this]
    {
        if (auto* editor = nameLabel.getCurrentTextEditor())
            editor->addKeyListener (&tabListener);
    };
    addAndMakeVisible (nameLabel);
    updateNameLabel();

    ioButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    ioButton.setTooltip ("Routing: Select Input Source and Output Destinations.");
    ioButton.onClick = [this] { showRoutingMenu(); };
    addAndMakeVisible (ioButton);

    setupKnob (trimKnob, "TRIM_", 0xffecf0f1, "Input Trim: Adjusts gain before hitting the tape.");

    preButton.setButtonText ("PRINT EQ");
    preButton.setComponentID (id ("EQ_PRE_"));
    preButton.setClickingTogglesState (true);
    setUpStripButton (preButton, "Toggle Pre-Tape EQ: If ON, EQ is recorded to tape. If OFF, EQ "
                                 "is monitoring only.");
    preButton.onClick = [this] { preClicked(); };

    setUpStripButton (insButton, "Track Inserts: Open post-tape plugin rack.");
    insButton.onClick = [this] { insClicked(); };

    setupKnob (highKnob, "EQ_HIGH_", 0xffe67e22, "High Shelf: 10kHz Boost/Cut.");
    setupKnob (midFreqKnob, "EQ_MID_FREQ_", 0xffe67e22, "Mid Frequency: Sweepable 250Hz - 5kHz.");
    setupKnob (midGainKnob, "EQ_MID_GAIN_", 0xffe67e22,
               "Mid Gain: Boost or Cut the selected frequency.");
    setupKnob (lowKnob, "EQ_LOW_", 0xffe67e22, "Low Shelf: 100Hz Boost/Cut.");
    setupKnob (aux1Knob, "AUX1_", 0xff3498db, "Aux 1 Send (Post-Fader).");
    setupKnob (aux2Knob, "AUX2_", 0xff3498db, "Aux 2 Send (Post-Fader).");
    setupKnob (panKnob, "PAN_", 0xff9b59b6, "Pan: Left/Right stereo placement.");

    volumeFader.setSliderStyle (juce::Slider::LinearVertical);
    volumeFader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    volumeFader.setTooltip ("Channel Volume: Controls playback level of this track.");
    volumeFader.setComponentID (id ("VOL_"));
    // A double click or an Alt-click returns the fader to 1.0, a fixed value, whereas the knobs
    // take theirs from the parameter's default.
    volumeFader.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    volumeFader.setPopupDisplayEnabled (true, false, nullptr, 2000);
    volumeFader.onDragStart = [this] { faderDragStarted(); };
    volumeFader.onDragEnd = [this] { faderDragEnded(); };
    addAndMakeVisible (volumeFader);

    armButton.setComponentID (id ("ARM_"));
    armButton.setTooltip ("Record Arm: Enables this track for recording.");
    armButton.setClickingTogglesState (true);
    armButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    armButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc0392b));
    armButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
    armButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    armButton.onClick = [this] { armClicked(); };
    addAndMakeVisible (armButton);

    // Arming is held by the tape track, not by an attachment, so the key is set from the track
    // here, without a notification that would count as a change by the user.
    if (auto* track = engine.getTapeTrack (trackIndex))
        armButton.setToggleState (track->isArmed(), juce::dontSendNotification);

    monitorButton.setComponentID (id ("MON_"));
    monitorButton.setTooltip ("Monitor Mode: Toggle between Input (Blue) and Repro/Tape (Orange).");
    monitorButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
    monitorButton.onClick = [this] { monitorClicked(); };
    addAndMakeVisible (monitorButton);

    muteButton.setComponentID (id ("MUTE_"));
    muteButton.setClickingTogglesState (true);
    setUpStripButton (muteButton, "Mute Track");
    muteButton.onClick = [this] { muteOrSoloClicked (muteButton, "MUTE_"); };

    soloButton.setComponentID (id ("SOLO_"));
    soloButton.setClickingTogglesState (true);
    setUpStripButton (soloButton, "Solo Track (Mutes others)");
    soloButton.onClick = [this] { muteOrSoloClicked (soloButton, "SOLO_"); };

    phaseButton.setComponentID (id ("PHASE_"));
    phaseButton.setClickingTogglesState (true);
    setUpStripButton (phaseButton, "Phase Invert (Polarity)");
    // The attachment carries the polarity itself; the click has only the waveform selection left
    // to do. Phase is not passed on to a group.
    phaseButton.onClick = [this] { selectWaveform(); };

    setUpStripButton (autoButton, "Automation Read/Write (Placeholder)");
    autoButton.onClick = [this] { autoClicked(); };

    // The formatters must follow the attachments: a JUCE slider attachment installs its own text
    // functions on the slider when it is created and would replace these.
    rebindAttachments();
    installValueFormatters();
    updateMonitorButton();
    updateAutomationButton();

    // The editor's status timer ticks the strips through the console.
    updateRoutingLabels();
    // JUCE no longer clips this component's painting to its bounds, so the paint code has to stay
    // inside them itself.
    setPaintingIsUnclipped (true);
}

ChannelStripComponent::~ChannelStripComponent()
{
    // The plug-in window is a separate window that the strip opened, so it goes with the strip.
    // The pointer is null if the window has already gone, and deleting null does nothing.
    delete insertWindow.getComponent();

    // The controls must let go of the look objects that belong to the strip before those are
    // destroyed. The list matches the keys given a look by setUpStripButton, plus the name label.
    nameLabel.setLookAndFeel (nullptr);
    for (auto* b : { &preButton, &muteButton, &soloButton, &autoButton, &phaseButton, &insButton })
        b->setLookAndFeel (nullptr);

    // An attachment takes itself off its control as a listener when it is destroyed, so all of
    // them go while the sliders and buttons still exist, whatever the order of the members.
    for (auto* a : { &muteAttachment, &soloAttachment, &phaseAttachment, &preAttachment })
        a->reset();
    for (auto* a :
         { &trimAttachment, &highAttachment, &midFreqAttachment, &midGainAttachment, &lowAttachment,
           &aux1Attachment, &aux2Attachment, &volumeAttachment, &panAttachment })
        a->reset();
}

//==============================================================================
void ChannelStripComponent::setupKnob (RightClickSlider& knob, const juce::String& prefix,
                                       juce::uint32 fillColour, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (fillColour));
    knob.setTooltip (tooltip);
    // With no text box, the popup shown during a drag is where the value can be read; its text
    // comes from the functions set in installValueFormatters.
    knob.setPopupDisplayEnabled (true, false, nullptr, 2000);
    // The ID must be set before setKnobReturnValue, which looks up the parameter by it.
    knob.setComponentID (id (prefix));
    setKnobReturnValue (knob);
    // heldKnob marks the knob under the hand. knobValueChanged uses it to tell a user's move from
    // a value that arrived through the attachment.
    knob.onDragStart = [this, &knob]
    {
        heldKnob = &knob;
        selectWaveform();
    };
    knob.onDragEnd = [this, &knob]
    {
        // Cleared only if it still points at this knob, so a late drag end cannot release another
        // knob that has been taken up since.
        if (heldKnob == &knob)
            heldKnob = nullptr;
    };
    knob.onValueChange = [this, &knob] { knobValueChanged (knob); };
    addAndMakeVisible (knob);
}

void ChannelStripComponent::setKnobReturnValue (RightClickSlider& knob)
{
    // An ID without a parameter leaves the knob's return value as it was.
    auto* p = parameter (knob.getComponentID());

    if (p == nullptr)
        return;

    // A parameter's default is normalised, 0 to 1, while the slider wants a real value. With a
    // linear range of -12 to 12, for example, a default of 0.5 becomes 0. Snapping then puts it on
    // a step the range allows.
    const auto& range = p->getNormalisableRange();
    const auto value = range.snapToLegalValue (
        range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
    knob.setDoubleClickReturnValue (true, value, juce::ModifierKeys::altModifier);
}

void ChannelStripComponent::setUpStripButton (juce::TextButton& button, const juce::String& tooltip)
{
    button.setTooltip (tooltip);
    setKeyColours (button, keyColour, keyOnColour, juce::Colours::black);
    button.setLookAndFeel (&buttonLook);
    addAndMakeVisible (button);
}

// Binds each control to the parameter named by its component ID. It serves both the first set-up
// and a change of track. The arm and monitor keys are left out because their handlers do the
// writing.
void ChannelStripComponent::rebindAttachments()
{
    auto slider = [this] (std::unique_ptr<SliderAttachment>& a, juce::Slider& s)
    { attachToParameter (a, engine.parameters, s.getComponentID(), s); };
    auto button = [this] (std::unique_ptr<ButtonAttachment>& a, juce::Button& b)
    { attachToParameter (a, engine.parameters, b.getComponentID(), b); };

    slider (trimAttachment, trimKnob);
    slider (highAttachment, highKnob);
    slider (midFreqAttachment, midFreqKnob);
    slider (midGainAttachment, midGainKnob);
    slider (lowAttachment, lowKnob);
    slider (aux1Attachment, aux1Knob);
    slider (aux2Attachment, aux2Knob);
    slider (panAttachment, panKnob);
    slider (volumeAttachment, volumeFader);
    button (muteAttachment, muteButton);
    button (soloAttachment, soloButton);
    button (phaseAttachment, phaseButton);
    button (preAttachment, preButton);
}

// Gives the sliders their units, in pairs that turn a value into text and typed text back into a
// value. It has to run again after every rebindAttachments.
void ChannelStripComponent::installValueFormatters()
{
    for (auto* s : { &trimKnob, &volumeFader })
    {
        s->textFromValueFunction = [] (double v)
        { return ValueText::gainText (v, ValueText::Sign::plusAndMinus); };
        s->valueFromTextFunction = [] (const juce::String& t)
        { return ValueText::gainFromText<double> (t); };
    }

    for (auto* s : { &highKnob, &midGainKnob, &lowKnob })
    {
        s->textFromValueFunction = [] (double v) { return ValueText::eqGainText (v); };
        s->valueFromTextFunction = [] (const juce::String& t)
        { return ValueText::eqGainFromText (t); };
    }

    midFreqKnob.textFromValueFunction = [] (double v) { return ValueText::frequencyText (v); };
    midFreqKnob.valueFromTextFunction = [] (const juce::String& t)
    { return ValueText::frequencyFromText (t); };
    aux1Knob.textFromValueFunction = [] (double v)
    { return ValueText::percentText (v, ValueText::UnitSpacing::spaced); };
    aux1Knob.valueFromTextFunction = [] (const juce::String& t)
    { return ValueText::percentFromText (t); };
    // Copies the functions of the first aux knob, which therefore must be assigned before this
    // point.
    aux2Knob.textFromValueFunction = aux1Knob.textFromValueFunction;
    aux2Knob.valueFromTextFunction = aux1Knob.valueFromTextFunction;
    panKnob.textFromValueFunction = [] (double v) { return ValueText::panText (v); };
    panKnob.valueFromTextFunction = [] (const juce::String& t)
    { return ValueText::panFromText (t); };
}

// Points an existing strip at another track without rebuilding its controls. Index and number
// change first, then the IDs, then the attachments made from them, and finally the formatters and
// the displayed state.
void ChannelStripComponent::setTrackIndex (int index)
{
    trackIndex = index;
    trackNumber = index + 1;

    // Every control that carries a parameter ID belongs in this table. One that is left out would
    // go on controlling the previous track.
    const std::pair<juce::Component*, const char*> ids[] = {
        { &trimKnob, "TRIM_" },           { &highKnob, "EQ_HIGH_" },
        { &midFreqKnob, "EQ_MID_FREQ_" }, { &midGainKnob, "EQ_MID_GAIN_" },
        { &lowKnob, "EQ_LOW_" },          { &aux1Knob, "AUX1_" },
        { &aux2Knob, "AUX2_" },           { &panKnob, "PAN_" },
        { &volumeFader, "VOL_" },         { &armButton, "ARM_" },
        { &monitorButton, "MON_" },       { &muteButton, "MUTE_" },
        { &soloButton, "SOLO_" },         { &phaseButton, "PHASE_" },
        { &preButton, "EQ_PRE_" }
    };

    for (const auto& [component, prefix] : ids)
        component->setComponentID (id (prefix));

    rebindAttachments();
    installValueFormatters();
    updateNameLabel();
    updateRoutingLabels();
    updateMonitorButton();
    updateAutomationButton();

    if (auto* track = engine.getTapeTrack (trackIndex))
        armButton.setToggleState (track->isArmed(), juce::dontSendNotification);

    setKnobReturnValue (trimKnob);
    repaint();
}

//==============================================================================
void ChannelStripComponent::updateNameLabel()
{
    // A track without a name of its own shows an empty label. No notification is sent, or
    // nameEdited would take the refresh for an edit.
    nameLabel.setText (engine.hasTrackName (trackNumber) ? engine.getTrackName (trackNumber)
                                                         : juce::String(),
                       juce::dontSendNotification);
}

void ChannelStripComponent::updateRoutingLabels()
{
    // The console's routing arrays are indexed by track, so an index outside them leaves the
    // caption and colour untouched.
    if (! juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::maxRoutedTracks))
        return;

    auto& console = engine.getConsole();
    const auto source = console.inputSource[(size_t) trackIndex].load();
    const auto mask = (juce::uint32) console.outputMap[(size_t) trackIndex].load();
    ioButton.setButtonText (StripRouting::ioText (source, ioButton.getButtonText()));
    ioButton.setColour (
        juce::TextButton::textColourOffId,
        StripRouting::ioColour (source, mask, console.masterL.load(), console.masterR.load()));
}

void ChannelStripComponent::updateMonitorButton()
{
    // The monitor key has no attachment, so its caption is taken from the parameter here: below
    // 0.5 means input, shown as a blue IN, and from 0.5 up means tape, shown as an orange T.
    auto* p = engine.parameters.getRawParameterValue (id ("MON_"));

    if (p == nullptr)
        return;

    const auto input = p->load() < 0.5f;
    monitorButton.setButtonText (input ? "IN" : "T");
    monitorButton.setColour (juce::TextButton::textColourOffId,
                             juce::Colour (input ? 0xff6495ed : 0xffffa500));
}

void ChannelStripComponent::updateAutomationButton()
{
    // A track beyond the automation lanes counts as mode 0, since there is no lane to ask.
    const auto mode =
        juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes)
            ? engine.getAutomationMode (trackIndex)
            : 0;
    // Mode 3, for example, picks LTCH; a number outside the table falls back to the OFF entry
    // instead of reading past the end.
    const auto& look = automationLooks[juce::isPositiveAndBelow (mode, 5) ? mode : 0];

    if (autoButton.getButtonText() != look.text)
        autoButton.setButtonText (look.text);

    autoButton.setColour (juce::TextButton::textColourOffId, juce::Colour (look.colour));
    autoButton.setColour (juce::TextButton::textColourOnId, juce::Colour (look.colour));
    autoButton.setToggleState (mode != 0, juce::dontSendNotification);
}

//==============================================================================
juce::RangedAudioParameter* ChannelStripComponent::parameter (const juce::String& paramId) const
{
    // Null for an unknown ID, so callers test the result before using it.
    return engine.parameters.getParameter (paramId);
}

float ChannelStripComponent::rawValue (const juce::String& paramId, float fallback) const
{
    auto* value = engine.parameters.getRawParameterValue (paramId);
    return value != nullptr ? value->load() : fallback;
}

void ChannelStripComponent::setNormalised (const juce::String& paramId, float value) const
{
    // The value is normalised, 0 to 1. A missing parameter is passed over, which lets the group
    // loops write to track numbers without checking them first.
    if (auto* p = parameter (paramId))
        p->setValueNotifyingHost (value);
}

// The group this track follows at the moment, or 0 for none: no lane, no group, or a group that is
// switched off. Callers must test for 0 before using the result as an index into the link flags.
int ChannelStripComponent::enabledGroup() const noexcept
{
    if (! juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        return 0;

    const auto g = engine.getLanes().laneGroup[(size_t) trackIndex].load();
    return engine.isGroupEnabled (g) ? g : 0;
}

juce::Array<int> ChannelStripComponent::otherTracksInGroup (int group) const
{
    // The count is held to the smaller of tape tracks and lanes, so each index returned is valid
    // for both. If tracks 0, 3 and 5 are in the group, the strip of track 3 gets 0 and 5.
    juce::Array<int> others;
    const auto count =
        juce::jmin (engine.getNumTapeTracks(), BrevoxaAudioProcessor::numAutomationLanes);

    for (int i = 0; i < count; ++i)
        if (i != trackIndex && engine.getLanes().laneGroup[(size_t) i].load() == group)
            others.add (i);

    return others;
}

bool ChannelStripComponent::trackHasInserts() const
{
    // A slot counts when it targets this track and either holds an instance or has a non-zero
    // type. Entries in the list may be null.
    for (const auto& slot : engine.getSlots().trackInserts)
        if (slot != nullptr && slot->targetTrack.load() == trackIndex
            && (slot->instance != nullptr || slot->type != 0))
            return true;

    return false;
}

//==============================================================================
void ChannelStripComponent::selectWaveform()
{
    // Called by most click and drag handlers, so that with AUTO_WAVE on the waveform follows the
    // track last worked on.
    if (switchOn ("AUTO_WAVE"))
        engine.setWaveformTrack (trackIndex);
}

void ChannelStripComponent::knobValueChanged (RightClickSlider& knob)
{
    // Only the hand's move follows: values set by the attachment or by another
    // strip's link would otherwise echo round the group.
    if (heldKnob != &knob && ! knob.isMouseButtonDown())
        return;

    const auto group = enabledGroup();

    if (group == 0)
        return;

    const auto& lanes = engine.getLanes();
    const auto knobId = knob.getComponentID();

    // Pan has a link flag of its own, and trim and EQ share one. The aux sends meet neither test,
    // so they follow whenever the group is enabled.
    if (knobId.startsWith ("PAN_") && ! lanes.groupLinkPan[(size_t) group].load())
        return;

    if ((knobId.startsWith ("TRIM_") || knobId.startsWith ("EQ_"))
        && ! lanes.groupLinkEqTrim[(size_t) group].load())
        return;

    auto* own = parameter (knobId);

    if (own == nullptr)
        return;

    // JUCE calls a slider's listeners, the attachment among them, before onValueChange, so the
    // parameter already holds the new value. Copying it in normalised form avoids any conversion
    // between ranges.
    const auto value = own->getValue();
    // Cuts off the track number and keeps the rest: EQ_MID_FREQ_3 gives EQ_MID_FREQ, and the loop
    // makes EQ_MID_FREQ_5 from it for the track at index 4.
    const auto prefix = knobId.upToLastOccurrenceOf ("_", false, false);

    for (auto i : otherTracksInGroup (group))
        setNormalised (prefix + "_" + juce::String (i + 1), value);
}

void ChannelStripComponent::faderDragStarted()
{
    selectWaveform();

    // Marks the lane as touched for the length of the drag. With Ctrl held at the start the fader
    // moves without the mark.
    if (! juce::ModifierKeys::currentModifiers.isCtrlDown()
        && juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        engine.getLanes().laneTouched[(size_t) trackIndex].store (true);
}

void ChannelStripComponent::faderDragEnded()
{
    // Cleared whether or not the drag set it, so a lane cannot stay touched after the fader is
    // released.
    if (juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        engine.getLanes().laneTouched[(size_t) trackIndex].store (false);
}

void ChannelStripComponent::preClicked()
{
    selectWaveform();
    const auto group = enabledGroup();

    // Pre-tape EQ follows the same link flag as the trim and EQ knobs.
    if (group == 0 || ! engine.getLanes().groupLinkEqTrim[(size_t) group].load())
        return;

    for (auto i : otherTracksInGroup (group))
        setNormalised ("EQ_PRE_" + juce::String (i + 1), preButton.getToggleState() ? 1.0f : 0.0f);
}

void ChannelStripComponent::insClicked()
{
    selectWaveform();

    // The pointer turns null when the window is deleted, so a click brings an open window to the
    // front and otherwise creates a new one.
    if (auto* window = insertWindow.getComponent())
        window->toFront (true);
    else
        insertWindow = new TrackInsertWindow (engine, trackIndex);
}

void ChannelStripComponent::closeInsertWindow()
{
    delete insertWindow.getComponent();
}

void ChannelStripComponent::armClicked()
{
    selectWaveform();
    auto* own = engine.getTapeTrack (trackIndex);

    if (own == nullptr)
        return;

    // JUCE has already flipped the key when onClick runs, so this is the state wanted, not the
    // previous one.
    const auto armed = armButton.getToggleState();
    const auto mods = juce::ModifierKeys::currentModifiers;
    auto* console = findParentComponentOfClass<StudioConsoleComponent>();

    // Alt or Ctrl sets every tape track, this one included, and takes precedence over the group.
    if (mods.isAltDown() || mods.isCtrlDown())
    {
        for (int i = 0; i < engine.getNumTapeTracks(); ++i)
            engine.getTapeTrack (i)->setArmed (armed);

        if (console != nullptr)
            console->repaint();
    }
    else
    {
        own->setArmed (armed);

        // Arming has no link flag: all other tracks of an enabled group follow.
        if (const auto group = enabledGroup(); group != 0)
        {
            for (auto i : otherTracksInGroup (group))
                engine.getTapeTrack (i)->setArmed (armed);

            if (console != nullptr)
                console->repaint();
        }
    }

    repaint();
}

void ChannelStripComponent::monitorClicked()
{
    selectWaveform();

    // The key does not toggle by itself, so the click flips the parameter between 0 and 1 around
    // the 0.5 mark that updateMonitorButton also uses.
    if (auto* p = parameter (id ("MON_")))
        p->setValueNotifyingHost (p->getValue() < 0.5f ? 1.0f : 0.0f);

    // Needed for an immediate response, and because with LIGHT_GUI on the tick returns before it
    // gets to this caption.
    updateMonitorButton();
}

void ChannelStripComponent::muteOrSoloClicked (juce::TextButton& button, const juce::String& prefix)
{
    selectWaveform();
    const auto value = button.getToggleState() ? 1.0f : 0.0f;
    const auto mods = juce::ModifierKeys::currentModifiers;

    // This track is skipped because its attachment writes its own parameter. The return keeps the
    // group from being written a second time.
    if (mods.isAltDown() || mods.isCtrlDown())
    {
        for (int i = 0; i < engine.getNumTapeTracks(); ++i)
            if (i != trackIndex)
                setNormalised (prefix + juce::String (i + 1), value);

        return;
    }

    const auto group = enabledGroup();

    if (group == 0 || ! engine.getLanes().groupLinkMuteSolo[(size_t) group].load())
        return;

    for (auto i : otherTracksInGroup (group))
        setNormalised (prefix + juce::String (i + 1), value);
}

void ChannelStripComponent::autoClicked()
{
    selectWaveform();
    const auto mode =
        juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes)
            ? engine.getAutomationMode (trackIndex)
            : 0;
    // The menu answers later, when the strip may already have been deleted; the safe pointer is
    // then null and the choice is dropped.
    juce::Component::SafePointer<ChannelStripComponent> self (this);
    makeAutomationMenu (mode).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                             [self] (int result)
                                             {
                                                 if (self != nullptr)
                                                     self->applyAutomationChoice (result);
                                             });
}

juce::PopupMenu ChannelStripComponent::makeAutomationMenu (int mode)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Automation Mode");
    // Item IDs are the mode plus one, because a JUCE menu reports 0 when it is dismissed without a
    // choice.
    menu.addItem (1, "Off", true, mode == 0);
    menu.addItem (2, "Read", true, mode == 1);
    menu.addItem (3, "Touch", true, mode == 2);
    menu.addItem (4, "Latch", true, mode == 3);
    menu.addSeparator();
    menu.addItem (5, "Write (Overwrite)", true, mode == 4);
    return menu;
}

void ChannelStripComponent::applyAutomationChoice (int result)
{
    // Drops the 0 of a dismissed menu. Otherwise 3, for example, becomes mode 2, Touch.
    if (result < 1 || result > 5)
        return;

    const auto mode = result - 1;

    if (juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        engine.setAutomationMode (trackIndex, mode);

    // The mode is passed to the whole enabled group without a link flag. A track without a lane
    // gets group 0 and passes nothing on.
    if (const auto group = enabledGroup(); group != 0)
        for (auto i : otherTracksInGroup (group))
            engine.setAutomationMode (i, mode);

    updateAutomationButton();
}

void ChannelStripComponent::nameEdited()
{
    const auto text = nameLabel.getText();

    // Confirming an unchanged name must not mark the reel as changed.
    if (engine.hasTrackName (trackNumber) && engine.getTrackName (trackNumber) == text)
        return;

    engine.setTrackName (trackNumber, text);
    // The reel keeps the name: unsaved, quitting would drop it without a question.
    engine.markReelChanged();
}

void ChannelStripComponent::focusNeighbourName (bool backwards)
{
    auto* console = findParentComponentOfClass<StudioConsoleComponent>();

    if (console == nullptr)
        return;

    const auto position = console->indexOfStrip (this);

    if (position < 0)
        return;

    // From strip 4, Tab goes to 5 and Shift+Tab to 3. There is no wrapping: Shift+Tab on strip 0
    // gives -1, which the next test rejects, and the editor stays open.
    const auto target = position + (backwards ? -1 : 1);

    if (! juce::isPositiveAndBelow (target, StudioConsoleComponent::numStrips))
        return;

    juce::Component::SafePointer<ChannelStripComponent> self (this);
    juce::Component::SafePointer<StudioConsoleComponent> owner (console);
    // The call comes from inside the editor's own key handling, and hiding the editor destroys it.
    // Waiting for the message loop lets that handling finish first; strip and console are checked
    // again because either may have gone by then.
    juce::MessageManager::callAsync (
        [self, owner, target]
        {
            if (self == nullptr || owner == nullptr)
                return;

            // False means the typed text is kept, so moving on with Tab stores the name as a
            // normal edit does.
            self->nameLabel.hideEditor (false);

            if (auto* next = owner->getStrip (target))
                next->nameLabel.showEditor();
        });
}

//==============================================================================
void ChannelStripComponent::timerCallback()
{
    // This and the colours below come before the suspended test, so they stay current while the
    // engine is suspended.
    updateAutomationButton();

    const auto flat = isFlat();
    const auto dark = isDark();

    if (flat)
    {
        // Set on every tick, so a change of look or of light and dark reaches the label without a
        // separate notification.
        nameLabel.setColour (juce::Label::textWhenEditingColourId,
                             flatLook()->getThemeColour (ModernLookAndFeel::dark));
        nameLabel.setColour (juce::Label::backgroundWhenEditingColourId,
                             dark ? juce::Colour (0xff1a1a1a) : juce::Colours::white);
        nameLabel.setColour (juce::Label::outlineWhenEditingColourId,
                             juce::Colour (dark ? 0xff444444 : 0xffbdc3c7));
    }
    else
    {
        nameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff0a0a18));
        nameLabel.setColour (juce::Label::backgroundWhenEditingColourId,
                             juce::Colours::transparentBlack);
        nameLabel.setColour (juce::Label::outlineWhenEditingColourId,
                             juce::Colours::transparentBlack);
    }

    const auto inserts = trackHasInserts();
    const auto wanted = juce::Colour (inserts ? insertColour : keyColour);

    // Comparing first means the key's colours are set when the track gains its first insert or
    // loses its last, not on every tick.
    if (insButton.findColour (juce::TextButton::buttonColourId) != wanted)
    {
        if (inserts)
            setKeyColours (insButton, insertColour, insertOnColour, juce::Colours::white);
        else
            setKeyColours (insButton, keyColour, keyOnColour, juce::Colours::black);
    }

    // While the engine is suspended, the name's visibility, the meter and the arm key stay as they
    // are.
    if (engine.isSuspended())
        return;

    nameLabel.setVisible (context.isMaskingTapeShown());

    if (flat && nameLabel.isVisible())
        nameLabel.setTransform ({});

    // The meters lie in the top 52 pixels, or in the whole strip if it is shorter. Repainting just
    // that part spares the knobs and keys below.
    const auto meterArea = [this]
    { return getLocalBounds().withHeight (juce::jmin (getHeight(), 52)); };
    const auto level = engine.getTrackMeterLevel (trackIndex);

    if (switchOn ("LIGHT_GUI"))
    {
        // Three ticks in four end here and the fourth does the work. This mode also returns before
        // the monitor, arm and lamp updates further down.
        if (++lowCpuTick < 4)
            return;

        lowCpuTick = 0;
        const auto text = ValueText::meterText (level);

        // Repaints when the level's text differs from the last one drawn. The second test covers
        // the first pass, when a missing property would read as empty text and could match an
        // empty reading.
        if (getProperties()["lastDb"].toString() != text || ! getProperties().contains ("lastDb"))
        {
            meterLevel = level;
            getProperties().set ("lastDb", text);

            timerRepaints.request (*this, meterArea());
        }

        return;
    }

    // The meter rises at once and falls by 15 percent a tick: after a peak of 1.0 followed by
    // silence it shows 0.85, 0.7225, then about 0.61.
    meterLevel = level > meterLevel ? level : meterLevel * 0.85f;

    // Below one repaint step the rest of the fall is invisible: settle at 0 at
    // once, so the fall ends while the editor still ticks at full rate instead
    // of creeping on for seconds after the machine has come to rest.
    if (meterLevel < meterRepaintStep)
        meterLevel = 0.0f;

    updateMonitorButton();

    if (auto* track = engine.getTapeTrack (trackIndex))
    {
        // The track decides, since it can be armed from another strip's click; the key follows
        // without a notification.
        if (armButton.getToggleState() != track->isArmed())
            armButton.setToggleState (track->isArmed(), juce::dontSendNotification);

        auto colour = juce::Colour (flat ? 0xffe74c3c : 0xffff0000);

        // An armed track blinks until recording starts, changing every 300 ms. At 750 ms the
        // division gives 2, even, so the key is bright; at 1000 ms it gives 3, odd, so it is dark.
        if (track->isArmed() && engine.getTransportState() != BrevoxaAudioProcessor::recording
            && (msClock() / 300) % 2 == 1)
            colour = juce::Colour (flat ? 0xff902f25 : 0xff550000);

        if (armButton.findColour (juce::TextButton::buttonOnColourId) != colour)
        {
            armButton.setColour (juce::TextButton::buttonOnColourId, colour);
            armButton.setColour (juce::TextButton::textColourOnId, colour);
        }

        // The vintage lamp above the arm button blinks with it.
        const auto lamp = ! track->isArmed() ? 0
                          : engine.getTransportState() == BrevoxaAudioProcessor::recording
                              ? 1
                              : 2 + (int) ((msClock() / 300) % 2);

        // The lamp value is 0 when disarmed, 1 for steady during recording, and 2 or 3 for the two
        // halves of the blink, so any visible change is a change of number.
        if (lamp != lastLampState && ! flat)
        {
            // For a key whose top is at 100 this covers 86 to 99, one pixel clear of the key, and
            // reaches 6 pixels past it on either side.
            const auto lampArea =
                armButton.getBounds().withY (armButton.getY() - 14).withHeight (13).expanded (6, 0);
            timerRepaints.request (*this, lampArea);
        }

        // Kept up to date in the flat look too, although nothing is drawn for it there.
        lastLampState = lamp;
    }

    // The needle and the bar move less than a quarter of a pixel for a smaller
    // step, even on a window filling a 4K screen: a stopped machine's heads on
    // the tape keep the level trembling by that much, and would otherwise
    // repaint the meters at every tick for hours. The fall to rest is drawn.
    if (std::abs (meterLevel - shownLevel) >= meterRepaintStep
        || (meterLevel == 0.0f && shownLevel != 0.0f))
    {
        timerRepaints.request (*this, meterArea());
        // Stored only when a repaint is requested. Small steps therefore add up against the level
        // last drawn, and a slow drift still appears once it reaches one repaint step.
        shownLevel = meterLevel;
    }
}
