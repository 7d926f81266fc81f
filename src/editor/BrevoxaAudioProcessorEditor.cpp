/*
 * Builds the tape machine's main screen, ties its controls to the engine and takes it all down
 * again. Start-up has a fixed order: the theme is loaded first because it decides the look, then
 * the controls are made, and sizing comes last because it lays them out. Some controls reach the
 * engine through parameter attachments, others through click handlers that call editor methods.
 * Components refer to the look objects by plain pointer, so the destructor stops callbacks first,
 * then deletes windows and panels, and detaches the looks at the end. The tape room and the
 * machine share the editor, and one flag says which is showing.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MachineValues.h"
#include "PunchWindow.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/FocusLockButton.h"
#include "look/MachineFonts.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "look/ValueText.h"
#include "reels/XmlReadGate.h"

#include <algorithm>
#include <vector>

namespace
{
// setUpTextButton gives standardButtonOn to each button as its toggled colour, whatever base
// colour the caller passes. A button that needs another one must set it afterwards.
constexpr juce::uint32 standardButton = 0xffd0c0b0, standardButtonOn = 0xffb0a090;

// Matched by position with tapeKnobs and tapeKnobIds in buildMachine, so reordering one list means
// reordering the others. The loop there runs to tapeKnobs.size(), which must not exceed the eight
// entries here.
const char* const knobTooltips[8] = {
    "Input Drive: Pushes the magnetic tape into harmonic saturation.",
    "Tape Age: Simulates oxide shedding and frequency loss.",
    "Hiss Level: Controls the noise floor of the tape formulation.",
    "Wow: Slow motor speed fluctuations (low frequency pitch drift).",
    "Flutter: Fast capstan imperfections (high frequency jitter).",
    "Wear Rate: How fast the tape degrades when Auto-Wear is ON.",
    "Stickiness: Simulates pitch warbles from sticky tape.",
    "Head Gap: Delay time between Record and Repro heads.",
};
} // namespace

BrevoxaAudioProcessorEditor::BrevoxaAudioProcessorEditor (BrevoxaAudioProcessor& e)
    : juce::AudioProcessorEditor (e),
      flatLook (e.getFolders().appData.getChildFile ("modern_theme.xml")), engine (e),
      tapeStrip (e), typedNotes (e.getMusicalTyping(), juce::KeyPress::isKeyCurrentlyDown)
{
    statusClock = [] { return juce::Time::getMillisecondCounter(); };
    // A pointer to the parameter's live atomic value, looked up once here so that later reads need
    // no search by ID.
    directMonitorSwitch = engine.parameters.getRawParameterValue ("DIRECT_MON");
    showNotice = [] (const juce::String& title, const juce::String& text)
    { Question::tell (title, text, juce::MessageBoxIconType::InfoIcon); };
    // Every screen that changes the theme (the menus, the theme editor) writes through this look.
    flatLook.setWriteFailureHandler ([this] (const juce::String& message)
                                     { showNotice ("Theme Not Saved", message); });

    setWantsKeyboardFocus (true);
    loadShortcuts();
    // Must run before getCurrentLook and buildMachine: both depend on useModernUI, which is set in
    // here.
    loadTheme();

    auto& look = getCurrentLook();
    setLookAndFeel (&look);
    // The default look reaches components outside the editor's tree, such as menus and alert
    // windows. It points at a member of this editor, so the destructor has to take it back.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    for (auto* frame : { &vintageLook.learnFrame, &buttonLook.learnFrame, &formatLook.learnFrame })
        frame->setState (this);

    // The library screen; its hooks hold the editor through a safe pointer
    // because the room may call them from a deferred message.
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    // The folder hook captures the engine and needs no check, since a JUCE processor outlives its
    // editor. The hooks that call editor methods test the pointer first and do nothing once the
    // editor has gone.
    tapeRoom = std::make_unique<TapeRoomComponent> (
        engine.getFolders(),
        [&e = engine] (const juce::File& folder) { return e.setLibraryFolder (folder); },
        [self] (const juce::String& name)
        {
            if (self != nullptr)
                self->openReelFromTapeRoom (name);
        },
        [self] (const juce::String& name, std::function<void()> then)
        {
            if (self != nullptr)
                self->saveBeforeReelOperation (name, std::move (then));
        },
        [] {});
    tapeRoom->setOpenAudioSettings (
        [self] (std::function<void()> onClose)
        {
            if (self != nullptr)
                self->openAudioSettings (std::move (onClose));
        });
    tapeRoom->setDeviceManager (engine.getAudioDeviceManager());
    tapeRoom->setTapeForSaveLock (&engine.getTape());
    addChildComponent (*tapeRoom);

    addAndMakeVisible (machinePanel);
    // The panel itself lets clicks through to what lies behind it, while its child controls still
    // receive theirs.
    machinePanel.setInterceptsMouseClicks (false, true);

    buildMachine();
    connectReelControls();

    // setSize calls resized straight away, so it has to follow buildMachine: the layout needs the
    // controls to exist.
    setSize (1360, 906);
    setResizable (true, true);
    // The minimum is the opening size times 0.625: 1360 gives 850, and 906 gives 566.25, cut to
    // 566. This keeps the smallest window close to the opening proportions.
    setResizeLimits (850, 566, 8000, 8000);
    // The engine holds this pointer from here on. The destructor hands it null before the console
    // is destroyed.
    engine.setConsoleRefreshTarget (this);

    // The tick delivers the engine's posted work, in the wake-up it has anyway.
    engine.setPostedWorkPolling (false);
}

// Runs from the outside in: sources of callbacks first, then windows and panels, then the looks.
// The members are destroyed after this body, so by then no component listed here may still refer
// to a look.
BrevoxaAudioProcessorEditor::~BrevoxaAudioProcessorEditor()
{
    ticker.stop();
    // The constructor turned the engine's own polling off because the tick delivers posted work.
    // With the tick stopped, the engine has to poll for itself again or that work would wait.
    engine.setPostedWorkPolling (true);
    // A read still running stops, and its load is dropped.
    reelLoad.reset();
    engine.setConsoleRefreshTarget (nullptr);
    alive.revoke();
    releaseAlertLooks();

    // These windows are held through pointers that turn null when a window is deleted elsewhere,
    // so one the user has already closed is skipped: deleting null does nothing.
    for (auto* window : { masterInsertWindow.getComponent(), musicalTypingWindow.getComponent(),
                          performanceWindow.getComponent(), punchWindow.getComponent() })
        delete window;

    // The information panels are the editor's own; deleting them by their IDs
    // as well freed them twice when the editor went with one open.
    aboutPanel.reset();
    creditsPanel.reset();

    // These panels are found by component ID among the children of machinePanel. One that is not
    // open gives null, and deleting an open one also removes it from its parent.
    for (auto* id : { "import_panel", exportPanelId })
        if (auto* panel = machinePanel.findChildWithID (id))
            delete panel;

    closeSettingsPanel();

    // No component may keep a look that is about to go.
    dustCover->setLookAndFeel (nullptr);
    for (auto& knob : tapeKnobs)
        knob.setLookAndFeel (nullptr);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &varispeedKnob, &sosButton, &formatButton, &masterFader, this })
        c->setLookAndFeel (nullptr);
    // Covers the buttons that setUpTextButton gave buttonLook, without naming each. JUCE expects
    // no component to be using a look when that look is destroyed.
    for (auto* child : machinePanel.getChildren())
        child->setLookAndFeel (nullptr);
    // Undoes the constructor's setDefaultLookAndFeel. Left in place, the default would point into
    // a destroyed editor and the next component to ask for it would read freed memory.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void BrevoxaAudioProcessorEditor::loadTheme()
{
    using Look = ModernLookAndFeel;
    auto xml = XmlReadGate::parseFile (flatLook.getThemeFile(), XmlReadGate::appSettings);

    if (xml == nullptr)
    {
        // The first start (or a broken file, kept as .bad): the dark set,
        // stored, on the vintage machine.
        useModernUI = false;
        flatLook.setDarkMode (true);
        flatLook.saveTheme();
        return;
    }

    // A file that lacks both attributes gives the vintage machine with the dark set, the same
    // choice as having no file at all.
    useModernUI = xml->getBoolAttribute ("useModernUI", false);
    const auto dark = xml->getBoolAttribute ("isDark", true);
    flatLook.setDarkMode (dark);
    const juce::String prefix = dark ? "dark_" : "light_";

    // From the file as read, not as setDarkMode just rewrote it: the mode's own
    // set, else the plain colour, else the default just set.
    for (int i = 0; i < Look::numThemeColours; ++i)
    {
        const auto colour = (Look::ThemeColour) i;
        const juce::String name = Look::attributeName (colour);

        // With isDark false, a colour whose attribute is named "panel" is looked up as
        // "light_panel", then as "panel". If neither exists, the value from setDarkMode stays.
        if (xml->hasAttribute (prefix + name))
            flatLook.setThemeColour (
                colour, Look::colourFromText (xml->getStringAttribute (prefix + name)));
        else if (xml->hasAttribute (name))
            flatLook.setThemeColour (colour, Look::colourFromText (xml->getStringAttribute (name)));
    }

    flatLook.applyThemeColours();
}

// Returns a reference to a member, valid as long as the editor. The answer follows useModernUI, so
// a caller that keeps the reference will not notice a later change of that flag.
juce::LookAndFeel& BrevoxaAudioProcessorEditor::getCurrentLook() noexcept
{
    if (useModernUI)
        return flatLook;

    return vintageLook;
}

// Also adds the button to machinePanel and makes it visible, so anything that differs from this
// pattern, such as another colour or a hidden start, must be set after the call. The button gets
// buttonLook directly and therefore does not inherit the editor's look.
void BrevoxaAudioProcessorEditor::setUpTextButton (juce::TextButton& button, juce::uint32 colour,
                                                   juce::uint32 textColour,
                                                   const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (standardButtonOn));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textColour));
    button.setTooltip (tooltip);
    button.setLookAndFeel (&buttonLook);
    machinePanel.addAndMakeVisible (button);
}

// With clicking set to toggle, JUCE flips the state before it calls onClick, so a click handler
// that reads the button sees the new state.
void BrevoxaAudioProcessorEditor::setUpToggle (juce::TextButton& button,
                                               const juce::String& componentId,
                                               const juce::String& tooltip)
{
    setUpTextButton (button, standardButton, 0xff000000, tooltip);
    button.setComponentID (componentId);
    button.setClickingTogglesState (true);
}

// Called once, by the constructor. The steps inside are ordered too: colours and visibility are
// overridden after the helper calls, and text functions are installed after the attachments.
void BrevoxaAudioProcessorEditor::buildMachine()
{
    console = std::make_unique<StudioConsoleComponent> (*this);
    machinePanel.addAndMakeVisible (*console);
    // The engine keeps this choice, so a newly opened editor shows the masking tape as the last
    // one left it.
    showMaskingTape = engine.getShowMaskingTape();
    console->setMaskingTapeVisible (showMaskingTape);
    console->setFlatLook (useModernUI);

    dustCover = std::make_unique<DustCoverComponent>();
    dustCover->setLookAndFeel (&vintageLook);
    dustCover->onCoverLifted = [this] { dustCoverTakenOff(); };
    machinePanel.addAndMakeVisible (*dustCover);
    dustCover->setBounds (0, 0, EditorLayout::designWidth, EditorLayout::designHeight);

    // The cover is hidden only by an explicit false in the theme file. No file, or a file without
    // the attribute, leaves it on.
    if (auto xml = XmlReadGate::parseFile (flatLook.getThemeFile(), XmlReadGate::appSettings))
        if (! xml->getBoolAttribute ("showDustCover", true))
            dustCover->setVisible (false);

    dustCover->toFront (false);

    setUpTextButton (ejectButton, standardButton, 0xff000000,
                     "Eject Tape: Return to the Tape Room to manage reels.");
    setUpTextButton (saveButton, 0xffc0392b, 0xffffffff,
                     "Save Reel: Persist current audio and settings to disk.");
    setUpTextButton (mixdownButton, standardButton, 0xff000000,
                     "Mixdown: Bounce the tape mix to a WAV file (Live or Offline).");
    mixdownButton.onClick = [this] { mixdownButtonClicked(); };
    setUpTextButton (setupButton, 0xff7f8c8d, 0xffffffff,
                     "Settings: Configure audio, latency, and calibration.");
    setupButton.onClick = [this] { setupButtonClicked(); };
    // EJECT, SAVE, MIXDOWN and SETUP act through the reel and overlay screens;
    // their buttons are placed and shown now.

    setUpTextButton (midiLearnButton, standardButton, 0xff000000,
                     "MIDI Learn Mode: 1. Click this. 2. Click any knob. 3. Move your MIDI "
                     "controller.");
    midiLearnButton.setClickingTogglesState (true);
    // Has to come after setUpTextButton, which writes standardButtonOn to the same colour ID.
    midiLearnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    midiLearnButton.onClick = [this] { midiLearnButtonClicked(); };
    // Its right press opens the editor's MIDI menu.
    midiLearnButton.addMouseListener (this, false);
    // Starts hidden. It is a child of the editor rather than of machinePanel, and stays in front
    // when shown, so a click during learning reaches learnPaneClicked instead of moving the knob
    // underneath.
    addChildComponent (glassPane);
    glassPane.setAlwaysOnTop (true);
    glassPane.onMouseDown = [this] (const juce::MouseEvent& event) { learnPaneClicked (event); };

    setUpTextButton (pageTracksButton, standardButton, 0xff000000, {});
    pageTracksButton.onClick = [this] { pageTracks(); };
    setUpTextButton (masterFxButton, standardButton, 0xff000000, "Open Master Bus Inserts");
    masterFxButton.onClick = [this] { openMasterInserts(); };
    setUpTextButton (feedbackButton, 0xff849c82, 0xff000000,
                     "Send Feedback: Opens email client with system specs included.");

    // One index picks the knob, its parameter ID, its tooltip and its attachment. If the lists
    // fall out of step, a knob drives one parameter while describing another.
    for (size_t i = 0; i < tapeKnobs.size(); ++i)
    {
        auto& knob = tapeKnobs[i];
        knob.setComponentID (tapeKnobIds[i]);
        knob.setTooltip (knobTooltips[i]);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        // The value bubble appears while dragging but not on hover, where the tooltip set above
        // appears. The varispeed knob and master fader get no tooltip here and show their bubble
        // in both cases.
        knob.setPopupDisplayEnabled (true, false, &machinePanel, 2000);
        machinePanel.addAndMakeVisible (knob);
        // The attachment gives the knob the parameter's range and current value, which is why no
        // setRange is needed here, unlike for zoomKnob.
        tapeKnobAttachments[i] =
            std::make_unique<SliderAttachment> (engine.parameters, tapeKnobIds[i], knob);

        // After the attachment, which sets the unclamped default.
        if (auto* p = parameter (tapeKnobIds[i]))
            knob.setDoubleClickReturnValue (
                true, p->getNormalisableRange().snapToLegalValue (
                          p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue()))));
    }

    // getValue is normalised to 0..1, so it is converted to the parameter's own units before the
    // test. If the parameter does not exist, the tooltip window is left as it was.
    if (auto* tips = parameter ("SHOW_TIPS"))
        tooltipWindow.setEnabled (tips->convertFrom0to1 (tips->getValue()) > 0.5f);

    varispeedKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    varispeedKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    varispeedKnob.setComponentID ("VARISPEED");
    varispeedKnob.setDoubleClickReturnValue (true, 1.0);
    varispeedKnob.setPopupDisplayEnabled (true, true, &machinePanel, 2000);
    machinePanel.addAndMakeVisible (varispeedKnob);
    varispeedAttachment =
        std::make_unique<SliderAttachment> (engine.parameters, "VARISPEED", varispeedKnob);
    // Set after the attachment, which installs the parameter's own text functions and would
    // replace these. The snap mode is read at each call, so the text follows a change of mode
    // without being installed again.
    varispeedKnob.textFromValueFunction = [this] (double ratio)
    { return MachineValues::varispeedToText (ratio, isMusicalVarispeedSnap()); };
    varispeedKnob.valueFromTextFunction = MachineValues::textToVarispeed;
    installVarispeedSnap();

    formatButton.setComponentID ("FORMAT");
    formatButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    formatButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffd700));
    formatButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffd700));
    formatButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    formatButton.setLookAndFeel (&formatLook);
    formatButton.onClick = [this] { cycleTapeFormat(); };
    machinePanel.addAndMakeVisible (formatButton);

    setUpToggle (sosButton, "SOUND_ON_SOUND",
                 "Sound On Sound: Disables the erase head for infinite overdubbing.");
    sosAttachment =
        std::make_unique<ButtonAttachment> (engine.parameters, "SOUND_ON_SOUND", sosButton);
    setUpToggle (punchButton, "AUTO_PUNCH",
                 "Auto-Punch Mode: Uses the Loop In/Out flags to automatically start and stop "
                 "recording.");
    // Sound On Sound and Auto-Wear follow their parameters through attachments. This toggle is
    // given none here, so passing on its state is the job of punchButtonClicked.
    punchButton.onClick = [this] { punchButtonClicked(); };
    setUpToggle (wearButton, "DEGRADE_ON",
                 "Auto-Wear: Simulates physical tape degradation over time.");
    wearAttachment =
        std::make_unique<ButtonAttachment> (engine.parameters, "DEGRADE_ON", wearButton);

    setUpTextButton (cursorToolButton, standardButton, 0xff000000,
                     "Cursor: Scrub tape or move loop points.");
    // The cursor is the starting tool. Without a notification, selectCursorTool does not run while
    // the machine is still being built.
    cursorToolButton.setToggleState (true, juce::dontSendNotification);
    cursorToolButton.onClick = [this] { selectCursorTool(); };
    setUpTextButton (brushToolButton, standardButton, 0xff000000,
                     "Select a Tape Defect Brush to draw on the strip.");
    brushToolButton.onClick = [this] { showBrushMenu(); };

    setUpToggle (clickButton, "click_toggle", "Toggle Metronome");
    clickButton.onClick = [this] { toggleClick(); };
    setUpToggle (monitorButton, "DIRECT_MON", "Toggle Input Monitor Mute");
    monitorButton.onClick = [this] { toggleDirectMonitor(); };
    setUpToggle (waveButton, "SHOW_WAVE", "Show Waveform Visualization");
    waveButton.onClick = [this] { toggleWaveform(); };

    zoomKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    zoomKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomKnob.setTooltip ("Zoom: Adjust the waveform and defect visualizer scale.");
    zoomKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffbdc3c7));
    zoomKnob.setRange (0.0, 1.0, 0.01);
    // Set silently and before onValueChange is assigned, so applyTapeStripZoom, which concerns the
    // tape strip, is not called before the strip has been added.
    zoomKnob.setValue (0.0, juce::dontSendNotification);
    zoomKnob.onValueChange = [this] { applyTapeStripZoom(); };
    machinePanel.addAndMakeVisible (zoomKnob);

    setUpTextButton (clearDefectsButton, 0xffc0392b, 0xffffffff, {});
    clearDefectsButton.setComponentID ("clear_defects");
    clearDefectsButton.onClick = [this] { clearDefects(); };
    machinePanel.addAndMakeVisible (tapeStrip);
    setUpTextButton (undoButton, 0xfff1c40f, 0xff000000, {});
    // setUpTextButton has just made the button visible, so it is hidden again here until there is
    // something to show it for.
    undoButton.setVisible (false);
    undoButton.onClick = [this] { acknowledgeUndo(); };

    setUpTextButton (loopClearButton, standardButton, 0xff000000, {});
    loopClearButton.setComponentID ("loop_clear");
    loopClearButton.onClick = [this] { clearLoop(); };
    setUpTextButton (loopInButton, standardButton, 0xff000000, {});
    loopInButton.setComponentID ("loop_in");
    loopInButton.onClick = [this] { setLoopIn(); };
    setUpTextButton (loopOutButton, standardButton, 0xff000000, {});
    loopOutButton.setComponentID ("loop_out");
    loopOutButton.onClick = [this] { setLoopOut(); };
    setUpTextButton (loopButton, standardButton, 0xff000000, {});
    loopButton.setComponentID ("loop_toggle");
    loopButton.setClickingTogglesState (true);
    loopButton.onClick = [this] { toggleLoop(); };
    setUpTextButton (loopCutButton, 0xffe74c3c, 0xff000000, {});
    loopCutButton.setComponentID ("loop_cut");
    loopCutButton.onClick = [this] { cutLoop(); };

    counterLabel.setText ("00:00", juce::dontSendNotification);
    counterLabel.setJustificationType (juce::Justification::centred);
    counterLabel.setFont (MachineFonts::counter (22.0f));
    // One click opens the entry field, a double click has no extra meaning, and leaving the field
    // keeps the typed text, since discarding on lost focus is off by default.
    counterLabel.setEditable (true, false);
    counterLabel.setTooltip ("Click to enter a specific time (e.g. 0420) and press Enter to jump.");
    counterLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff111111));
    counterLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    counterLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    // The status timer sets the reading without notification, so only a
    // committed edit reaches the locate.
    counterLabel.onEditorShow = [this]
    {
        // The text editor exists only while the label is being edited, so its handler is attached
        // anew each time. The handler belongs to that same editor, so the captured pointer cannot
        // outlive it.
        if (auto* entry = counterLabel.getCurrentTextEditor())
            entry->onTextChange = [entry]
            {
                const auto shown = MachineValues::formatCounterEntry (entry->getText());

                if (shown != entry->getText())
                {
                    // Replacing the text without a change message keeps this handler from
                    // triggering itself. The comparison above also leaves the caret alone when the
                    // entry is already in its formatted form.
                    entry->setText (shown, false);
                    entry->moveCaretToEnd();
                }
            };
    };
    counterLabel.onTextChange = [this] { locateFromCounterText(); };
    machinePanel.addAndMakeVisible (counterLabel);

    // Holds references, so the loop below configures the member buttons themselves and not copies.
    struct Key
    {
        juce::TextButton& button;
        const char* id;
        const char* tooltip;
    };

    for (const auto& key :
         { Key{ rtzButton, "rtz_button", "Return To Zero" },
           Key{ zeroButton, "zero_button", "Reset Counter" },
           Key{ rewButton, "rew_button", "Rewind" }, Key{ ffButton, "ff_button", "Fast Forward" },
           Key{ stopButton, "stop_button", "Stop" }, Key{ playButton, "play_button", "Play" },
           Key{ recButton, "rec_button", "Master Record Arm" } })
    {
        // These keys bypass setUpTextButton: with no look of their own set here, they inherit the
        // editor's look and change with it. Their background is fully transparent and they carry
        // no text.
        key.button.setButtonText ({});
        key.button.setComponentID (key.id);
        key.button.setTooltip (key.tooltip);
        key.button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        machinePanel.addAndMakeVisible (key.button);
    }

    rtzButton.onClick = [this] { returnToZeroClicked(); };
    zeroButton.onClick = [this] { setZeroClicked(); };
    rewButton.onClick = [this] { windButtonClicked (BrevoxaAudioProcessor::rewinding); };
    ffButton.onClick = [this] { windButtonClicked (BrevoxaAudioProcessor::fastForwarding); };
    // A state change is reported on press and release, which onClick alone cannot tell apart, but
    // also when the mouse merely enters or leaves. The handler must therefore check the button's
    // actual state.
    rewButton.onStateChange = [this] { windButtonStateChanged (BrevoxaAudioProcessor::rewinding); };
    ffButton.onStateChange = [this]
    { windButtonStateChanged (BrevoxaAudioProcessor::fastForwarding); };
    stopButton.onClick = [this] { stopClicked(); };
    playButton.onClick = [this] { playClicked(); };
    recButton.onClick = [this] { recordClicked(); };

    masterFader.setSliderStyle (juce::Slider::LinearVertical);
    masterFader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    masterFader.setComponentID ("MASTER_VOL");
    masterFader.setDoubleClickReturnValue (true, 1.0);
    masterFader.setPopupDisplayEnabled (true, true, &machinePanel, 2000);
    machinePanel.addAndMakeVisible (masterFader);
    masterFaderAttachment =
        std::make_unique<SliderAttachment> (engine.parameters, "MASTER_VOL", masterFader);
    // As with the varispeed knob, the text functions come after the attachment so that they
    // replace the parameter's own.
    masterFader.textFromValueFunction = [] (double gain)
    { return ValueText::gainText (gain, ValueText::Sign::minusOnly); };
    // Single precision, as the fader's parameter keeps it.
    masterFader.valueFromTextFunction = ValueText::gainFromText<float>;
}

// Gives null for an unknown ID, so callers test the result before using it.
juce::RangedAudioParameter* BrevoxaAudioProcessorEditor::parameter (const juce::String& id) const
{
    return engine.parameters.getParameter (id);
}

// The value is in the parameter's own units, not normalised to 0..1. An unknown ID reads as 0,
// which a caller cannot tell from a real 0.
float BrevoxaAudioProcessorEditor::parameterValue (const juce::String& id) const
{
    if (auto* raw = engine.parameters.getRawParameterValue (id))
        return raw->load();

    return 0.0f;
}

bool BrevoxaAudioProcessorEditor::switchOn (const juce::String& id) const
{
    // Switches are stored as floats, 0 for off and 1 for on, so the test splits them at the
    // middle. An unknown ID counts as off.
    if (auto* raw = engine.parameters.getRawParameterValue (id))
        return raw->load() > 0.5f;

    return false;
}

void BrevoxaAudioProcessorEditor::showTapeRoom()
{
    // The flag changes before the layout and the repaint so that both work for the new screen.
    // Emptying the cached background forces it to be drawn afresh.
    tapeRoomShowing = true;
    backgroundCache = {};
    resized();
    repaint();
}

void BrevoxaAudioProcessorEditor::showMachine()
{
    tapeRoomShowing = false;
    backgroundCache = {};
    resized();
    repaint();
}

void BrevoxaAudioProcessorEditor::toggleMaskingTape()
{
    showMaskingTape = ! showMaskingTape;
    // The engine's copy is what buildMachine reads for the next editor, so it has to change
    // together with the local flag.
    engine.setShowMaskingTape (showMaskingTape);
    backgroundCache = {};

    if (console != nullptr)
        console->setMaskingTapeVisible (showMaskingTape);

    repaint();
}

void BrevoxaAudioProcessorEditor::refreshConsole()
{
    // The console does not exist until buildMachine has made it; a refresh before then does
    // nothing.
    if (console == nullptr)
        return;

    console->refreshStrips();
    console->repaint();
}

// Works in stages: the editor's own windows, the console's windows, then two passes over the
// desktop. The first pass ends modal windows without deleting them, and the second hides what is
// left and deletes those that are not pop-ups. Merging the passes would delete windows whose
// owners still expect to do so.
void BrevoxaAudioProcessorEditor::closeAllSecondaryWindows()
{
    for (auto* window : { masterInsertWindow.getComponent(), musicalTypingWindow.getComponent(),
                          performanceWindow.getComponent(), punchWindow.getComponent() })
        delete window;

    if (console != nullptr)
    {
        console->getRack().closeTrackedWindows();
        console->closeTrackInsertWindows();
    }

    auto* mainWindow = getTopLevelComponent();
    auto& desktop = juce::Desktop::getInstance();
    // Never the main window or a question the user still has to answer.
    const auto stays = [mainWindow] (juce::Component* window)
    {
        // Null counts as staying because deleting one window can take others with it, and an index
        // past the shortened desktop list gives null.
        return window == nullptr || window == mainWindow
               || dynamic_cast<juce::AlertWindow*> (window) != nullptr
               || dynamic_cast<juce::TooltipWindow*> (window) != nullptr;
    };

    // A window in a modal state of its owner's (an open menu or list, a
    // call-out, a chooser) is the owner's to delete once that state has
    // ended: its state is ended here, the window never deleted. A keyboard's
    // focus lock is a tool window's own.
    std::vector<juce::Component::SafePointer<juce::Component>> ended;

    // The windows are gathered before any state is ended, because ending one can change the
    // desktop list during the walk. The false argument finds windows that are modal at any depth,
    // not just the foremost one.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i);
            ! stays (window) && window->isCurrentlyModal (false)
            && ! FocusLockButton::holdsKeyboardFocusOnly (*window))
            ended.emplace_back (window);

    // Comes after the gathering, so that open menus are already in the list and the second pass
    // recognises them although they are no longer modal.
    juce::PopupMenu::dismissAllActiveMenus();

    for (auto& window : ended)
    {
        // Tested again because dismissing the menus, or ending an earlier window, may have deleted
        // this one or ended its state. The result 0 is what JUCE menus and dialogs conventionally
        // report for a cancel.
        if (window != nullptr && window->isCurrentlyModal (false))
            window->exitModalState (0);

        if (window != nullptr)
            window->setVisible (false);
    }

    const auto wasModal = [&ended] (juce::Component* window)
    {
        // A gathered window that has since been deleted reads as null here and matches nothing, so
        // a new window at the same address is not mistaken for it.
        return std::any_of (ended.begin(), ended.end(),
                            [window] (const auto& e) { return e.getComponent() == window; });
    };

    // A pop-up (a menu or list) is its shower's to delete, also once it has
    // ended: a menu ended a moment ago (the click on the window's close ends
    // it) is deleted when its end is delivered.
    const auto isPopUp = [] (juce::Component* window)
    {
        // A window without a native peer has no style flags to test and counts as an ordinary
        // window.
        const auto* peer = window->getPeer();
        return peer != nullptr
               && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
    };

    // The other windows of the process, which this editor does not own.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        // Counting down means that removing the current window shifts only entries already
        // visited.
        auto* window = desktop.getComponent (i);

        if (stays (window) || wasModal (window))
            continue;

        // Hidden before the pop-up test, so a pop-up left for its owner to delete still disappears
        // from the screen at once.
        window->setVisible (false);

        if (! isPopUp (window))
            delete window;
    }
}
