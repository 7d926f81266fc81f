#pragma once

#include "DustCoverComponent.h"
#include "EditorLayout.h"
#include "MachinePictures.h"
#include "MachineStatus.h"
#include "ReelLoadThread.h"
#include "ShortcutTable.h"
#include "TapeStripComponent.h"
#include "console/StudioConsoleComponent.h"
#include "engine/AliveGuard.h"
#include "engine/ConsoleRefreshTarget.h"
#include "engine/TypedNotes.h"
#include "look/CustomLookAndFeel.h"
#include "look/DetentedSlider.h"
#include "look/FormatDisplayLook.h"
#include "look/FrameTicker.h"
#include "look/KestromButtonLook.h"
#include "look/MidiGlassPane.h"
#include "look/ModernLookAndFeel.h"
#include "look/RightClickSlider.h"
#include "look/ScreenContext.h"
#include "look/TimerRepaints.h"
#include "loungescreens/LoungeRoomComponent.h"
#include "taperoom/TapeRoomComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrevoxaAudioProcessor;
class SafeAudioSetupWindow;
class ToolWindow;

/** The whole tape-machine face, the main window's content: the tape room over
    the whole window until a reel is loaded, then the machine panel, laid out in
    a fixed 1699 x 1133 design space and scaled to the window. A 41 ms tick, on
    the window's display refresh, makes the counter, lamps and captions follow
    the engine.

    Its definition is split by concern: construction and screens here, layout in
    _Layout.cpp, the status timer in _Timer.cpp, the controls' reactions in
    _Controls.cpp. Message thread throughout. */
class BrevoxaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public ConsoleRefreshTarget,
                                    public ScreenContext,
                                    public juce::FileDragAndDropTarget
{
public:
    explicit BrevoxaAudioProcessorEditor (BrevoxaAudioProcessor& engine);
    ~BrevoxaAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintOverChildren (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    //==============================================================================
    // Keys, shortcuts, musical typing and file drops (_Keys.cpp)

    /** A pending capture takes the key; with Global QWERTY on, unmodified note
        keys play and Z X C V set octave and velocity; otherwise the bound
        action runs (Ctrl+O, Ctrl+S and Ctrl+Shift+S open, save and save as
        while no binding takes them). True when the key was used. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Ends typed notes none of whose keys is down and a momentary wind whose
        key was let go. Never consumes the event. */
    bool keyStateChanged (bool isKeyDown) override;
    /** Ends every typed note once neither the editor nor anything in it has
        the keyboard focus: the key-ups go elsewhere from then on. */
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    /** True when one of the paths ends in .wav, .aiff, .mp3 or .flac (any case). */
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    /** Hands every dropped path, sorted, to the import panel. */
    void filesDropped (const juce::StringArray& paths, int, int) override;

    /** The three default keys, written to shortcuts.xml. */
    void resetDefaultShortcuts() override;
    /** Reads shortcuts.xml (the defaults when it is missing or foreign). A
        failed write of shortcuts.xml is told as a notice; the keys work for
        this run all the same. */
    void loadShortcuts();
    void saveShortcuts();
    const ShortcutTable& getShortcuts() const noexcept { return shortcuts; }
    const juce::StringArray& getShortcutActions() const override;
    juce::String getShortcutKeyText (const juce::String& action) const override;

    /** The next key press that reaches the editor becomes `action`'s key
        whatever it is; then `onCaptured` runs. A second call replaces both. */
    void beginShortcutCapture (const juce::String& action,
                               std::function<void()> onCaptured) override;
    /** Drops a pending capture and its callback (the shortcuts page closing). */
    void cancelShortcutCapture() override;
    const juce::String& getPendingCaptureAction() const noexcept { return pendingCaptureAction; }

    /** The notes the editor's keys play (with Global QWERTY on). */
    const TypedNotes& getTypedNotes() const noexcept { return typedNotes; }
    const juce::Array<int>& getHeldNotes() const noexcept { return typedNotes.getHeldNotes(); }

    /** Whether a key is physically down, for typed notes and momentary winds;
        the framework's query unless a test sets another (X11 reports keys for
        our own windows only). */
    void setKeyStateQuery (TypedNotes::KeyStateQuery query)
    {
        typedNotes.setKeyStateQuery (std::move (query));
    }
    /** Opens the import panel for these files ("import_panel", centred on the
        machine, in front), replacing an open one. */
    void openImportPanel (const juce::StringArray& paths);
    /** Closes the import panel; false when none was open. */
    bool closeImportPanel();
    juce::Component* getImportPanel() const;

    /** Where dropped files go instead of the import panel; tests record them. */
    void setImportOpener (std::function<void (const juce::StringArray&)> opener)
    {
        importOpener = std::move (opener);
    }

    /** Opens the musical typing window, or brings the open one forward. */
    void openMusicalTypingWindow();
    juce::Component* getMusicalTypingWindow() const noexcept
    {
        return musicalTypingWindow.getComponent();
    }

    //==============================================================================
    // Screens

    void showTapeRoom();
    void showMachine();
    bool isTapeRoomShowing() const noexcept { return tapeRoomShowing; }
    bool isModernUI() const noexcept override { return useModernUI; }

    BrevoxaAudioProcessor& getEngine() noexcept override { return engine; }

    /** The look the editor wears (the flat one under the modern UI). */
    juce::LookAndFeel& getCurrentLook() noexcept override;

    /** Rebuilds the console's strips from the engine. */
    void refreshConsole() override;

    /** Shows or hides the masking tape of the console's scribble strips and
        stores the choice in the reel ("ShowMaskingTape"). */
    void toggleMaskingTape() override;
    bool isMaskingTapeShown() const noexcept override { return showMaskingTape; }

    /** Closes every tool window and every other top-level window of the
        process but the main window and alert windows. An open menu or list,
        and any window in a modal state of its owner's, is dismissed instead:
        its owner deletes it. */
    void closeAllSecondaryWindows();

    /** SETUP: closes the settings panel when it is open, else closes the
        secondary windows and opens it on its first page (_Settings.cpp). */
    void setupButtonClicked();
    /** Opens the settings panel ("settings_panel") on `tab`, replacing one
        that is open. */
    void openSettingsPanel (int tab);
    /** Removes and deletes the settings panel; false when none was open. */
    bool closeSettingsPanel();

    //==============================================================================
    // Reels from the machine and the tape room (_Reels.cpp)

    /** The tape room's open: the low-rate device question, the recovery offer,
        then the load. */
    void openReelFromTapeRoom (const juce::String& reelName);
    /** The tape room's save: saves the open reel when it is the one named and
        has unsaved changes, then runs `then`; at once when there is nothing to
        save. A failed save is told and `then` does not run. */
    void saveBeforeReelOperation (const juce::String& reelName, std::function<void()> then);
    /** The recovery offer when the reel has a newer Recovery copy, then the load. */
    void offerRecoveryThenLoad (const juce::String& reelName);
    /** Loads a slot of a reel and shows the machine; a failed load is told and
        leaves the screen as it was. The tracks are read beside the loaded reel
        on a load thread (ReelLoadThread) when they fit, behind the progress
        window once the read takes long; a cancelled load changes nothing.
        Nothing while another load runs. */
    void loadReelIntoEditor (const juce::String& reelName, int slot);
    /** The screen's part of a load, once it was applied (or failed). */
    void reelLoadFinished (const juce::Result& result);
    /** True while a load started by loadReelIntoEditor reads or applies. Message thread. */
    bool isLoadingReel() const noexcept { return reelLoad != nullptr && reelLoad->isLoading(); }
    /** The last load started, or null; for tests. */
    ReelLoadThread* getReelLoad() noexcept { return reelLoad.get(); }
    /** For tests: how the next loads read (a test slows them down); empty reads plainly. */
    ReelLoadThread::Read reelReadForTests;
    /** Opens the audio device window, or brings the one open forward (a
        second device selector on the same manager would only fight the
        first); `onClose` runs when it closes, after any given before. */
    void openAudioSettings (std::function<void()> onClose) override;

    /** SAVE REEL and EJECT. */
    void saveReelButtonClicked();
    /** Every save of the editor: on a progress thread (SaveReelThread::start;
        empty name: in place), the message thread free meanwhile. The caption
        says "SAVED!" only for a save that worked; `then` runs after such a
        save; a failed one is told, with `whatStops`, and nothing follows. */
    void saveReelWithProgress (const juce::String& newName, int slot,
                               std::function<void()> then = {}, const juce::String& whatStops = {});
    void ejectButtonClicked();
    void ejectToTapeRoom();

    /** The feedback mail: specs to the clipboard, a notice, the mail client. */
    void sendBetaFeedback();
    /** Where web pages and mail links go; the desktop's handler unless a test
        sets another. */
    void setUrlLauncher (std::function<void (const juce::URL&)> launcher)
    {
        launchUrl = std::move (launcher);
    }
    /** The service and feedback addresses the editor uses (the build's and the
        environment's by default). */
    void setProjectAddresses (const juce::String& serviceUrl, const juce::String& feedbackAddress)
    {
        serviceAddress = serviceUrl;
        feedbackMailAddress = feedbackAddress;
    }
    bool hasManualPage() const noexcept { return serviceAddress.isNotEmpty(); }

    /** Where the export panel's upload form hands a finished mixdown and its
        title, passed on by a posted message (after the form's click has
        returned) to the listening room when one is open (none is, yet).
        Message thread. */
    void handOffLoungeUpload (const juce::String& filePath, const juce::String& title);
    /** The open listening room, or null. Message thread. */
    LoungeRoomComponent* getListeningRoom() const noexcept { return listeningRoom.get(); }

    //==============================================================================
    // Dialogs of the menu commands (_Dialogs.cpp)

    /** A file chooser the editor asks for; `chosen` takes what the user picked
        (nothing on cancel) and runs only while the editor exists. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File start;
        juce::String patterns;
        int flags = 0;
        std::function<void (BrevoxaAudioProcessorEditor&, const juce::Array<juce::File>&)> chosen;
    };
    /** Where the editor's file choosers go; the framework's chooser unless a
        test sets another. */
    void setChooserOpener (std::function<void (ChooserRequest)> opener)
    {
        chooserOpener = std::move (opener);
    }
    void openChooser (ChooserRequest request);

    void askImportAudio();
    void askSaveAs();
    /** Checks a typed "Save As..." name; the reel is saved only when it passes. */
    void saveAsNamed (const juce::String& typedName);
    void chooseReelToOpen();
    /** What "Open Reel..." does with the chosen file or folder. */
    void openChosenReel (const juce::File& chosen);
    /** Asks about unsaved changes, then opens the reel. */
    void openReelByName (const juce::String& reelName);
    void openReelNow (const juce::String& reelName);
    void chooseLibraryFolder();
    void libraryFolderChosen (const juce::File& folder);
    void askEraseTrack (int trackIndex);
    void askEnablePlugins();
    /** The engine's hosting switch, written to global_settings.xml. */
    void setPluginsEnabled (bool on);
    void askSecretCode();
    void openManual();
    void createGroupWithName();
    /** The notice that a read-only reel takes no imported audio. */
    void showReadOnlyImportNotice();
    void askRenameGroups();

    //==============================================================================
    // The status timer (_Timer.cpp)

    /** One tick of the 41 ms timer: the engine's posted work, the status,
        then the tape strip and the console, which have no timers of their own,
        so that one wake-up serves them all and what they change is painted
        together. On a window the tick rides on the display refresh, in the
        wake-up that paints. */
    void runTick();
    const FrameTicker& getTicker() const noexcept { return ticker; }
    /** The status part of a tick alone. */
    void runStatusTick();

    /** One wake-up of the ticker. While the machine rests (the tape stands,
        nothing armed, nothing drawn for a while) it only looks whether the
        engine moved, and runs a whole tick at once when it did, else every
        `restTickMs` for what else may change (a setting, the reel's name). */
    void runTickerWakeUp();
    /** Whether the ticker's wake-ups only watch the engine (the machine rests). */
    bool isResting() const noexcept { return resting; }

    /** The clock the blinks follow; the system's millisecond counter unless a
        test sets another. */
    void setClock (std::function<juce::uint32()> clock) { statusClock = std::move (clock); }

    /** How often the status timer asked for a repaint, and of what (editor
        pixels): tests check that an idle machine asks for none. */
    int getTimerRepaintCount() const noexcept { return timerRepaints.getCount(); }
    const juce::RectangleList<int>& getLastTimerRepaint() const noexcept
    {
        return timerRepaints.getLast();
    }

    /** Where the editor's own notices go; the default shows a SafeAlertWindow. */
    void setNoticeFunction (std::function<void (const juce::String&, const juce::String&)> f)
    {
        showNotice = std::move (f);
    }

    //==============================================================================
    // The controls' reactions (_Controls.cpp)

    /** True when a press of a transport key can move the tape; else tells the
        user that there is no audio device and returns false. */
    bool tapeCanMove();
    void playClicked();
    void stopClicked();
    void recordClicked();
    void returnToZeroClicked();
    void setZeroClicked();
    void windButtonClicked (int state);
    /** REW and FF under momentary transport: wind while held, stop on release. */
    void windButtonStateChanged (int state);
    void setLoopIn();
    void setLoopOut();
    void clearLoop();
    void toggleLoop();
    void cutLoop();
    void toggleClick();
    void toggleDirectMonitor();
    void toggleWaveform();
    void clearDefects();
    void openMasterInserts();
    void pageTracks();
    int getTrackPageOffset() const noexcept { return trackPageOffset; }

    /** The PUNCH button: switches punching on and opens the punch window, or
        switches it off and closes the window. */
    void punchButtonClicked();
    /** Opens the punch window, or brings the open one forward. */
    void showPunchWindow();
    juce::Component* getPunchWindow() const noexcept { return punchWindow.getComponent(); }

    /** The counter's committed entry: locates the tape there. */
    void locateFromCounterText();
    /** The next of the four tape formats. */
    void cycleTapeFormat();
    /** The zoom knob's span for the tape strip, about the tape's place. */
    void applyTapeStripZoom();
    void selectCursorTool();
    void showBrushMenu();
    juce::PopupMenu buildBrushMenu() const;
    void brushMenuChosen (int result);
    /** Shows "UNDID" on the UNDO button for a second; the tape stays as it is. */
    void acknowledgeUndo();
    /** The engine's musical varispeed snap. */
    bool isMusicalVarispeedSnap() const noexcept;

    //==============================================================================
    // Menu commands (_Commands.cpp)

    /** Carries out a menu command or a command shortcut; `trackIndex` (0-based)
        for the per-track commands, else -1. An unknown id does nothing. */
    void performMenuAction (int command, int trackIndex);

    //==============================================================================
    // Save states (_SaveStates.cpp)

    /** The name a save slot goes by in the state dialogs: "Main Mix" (0),
        "Auto-Save" (1), else "Slot " + slot. */
    static juce::String stateSlotLabel (int slot);
    /** Asks before saving the mix into user state `slot` (2-4) and reports how
        it went; a read-only reel is refused with a notice. */
    void askToSaveState (int slot);
    /** Asks before loading save slot `slot` (0-4) of the reel on the machine
        and reports how it went. */
    void askToLoadState (int slot);

    //==============================================================================
    // Overlays (_Overlays.cpp)

    /** MIXDOWN: the Export command. */
    void mixdownButtonClicked();
    /** The Export command: ends a running live bounce and says how it went
        (the file, the audio lost), else opens the export panel
        ("export_overlay") over the machine, its upload hand-off set. */
    void showExportPanel();
    static constexpr const char* exportPanelId = "export_overlay";
    /** Whether MIXDOWN acts: it always does. */
    bool canMixDown() const noexcept;
    /** Removes and deletes the machine panel's child with this ID, if any. */
    void removeOverlay (const juce::String& componentId);
    /** Centres an overlay, a child of the machine panel, at its own size,
        drawn no smaller on the screen than its texts read. */
    void placeOverlay (juce::Component& panel);
    /** The dust cover was lifted by the user: later starts keep it off. */
    void dustCoverTakenOff();
    /** Opens a theme editor on the flat look (several may be open). */
    void openThemeEditor();

    /** The key bound to a shortcut action; a key without a code when none. */
    juce::KeyPress getKeyBinding (const juce::String& action) const;
    ModernLookAndFeel& getFlatLook() noexcept { return flatLook; }

    //==============================================================================
    // Hands on the machine and MIDI-learn mode (_Mouse.cpp)

    void midiLearnButtonClicked();
    void learnPaneClicked (const juce::MouseEvent& event);
    void unlearnMenuChosen (int result, const juce::String& targetId);
    /** True for a component ID MIDI learn can bind: a parameter, a transport,
        loop or other machine button, or a track's arm button. */
    bool isLearnTarget (const juce::String& componentId) const;
    /** The looks' question: true while the engine's MIDI learn is armed for
        the control's ID and the control is this editor's (a hosted plug-in's
        editor and a window of its own are not). */
    bool isBeingLearned (const juce::Component& control) const override;
    juce::Component* getMidiLearnTarget() const noexcept { return midiLearnTarget.getComponent(); }
    int getReelDragMode() const noexcept { return reelDragMode; }

    //==============================================================================
    // The component tree. Public: the menu commands, shortcuts and tests click
    // these buttons as a user would.
    juce::TooltipWindow tooltipWindow{ this };

private:
    bool showMaskingTape = false;
    bool useModernUI = false;
    ModernLookAndFeel flatLook;
    juce::Image backgroundCache;
    juce::Image deckLayer; // grows to the largest deck repaint seen
    juce::Image noiseTexture, stripeTile, scaledFlange;
    MachinePictures::PackRings packRings[2]; // supply, take-up
    bool stripeTileDark = true;

    // The reels' turn, kept between paints for the whole run.
    double leftReelAngle = 0.0, rightReelAngle = 0.0, lastReelPhase = 0.0;
    bool reelPhaseSeen = false;
    juce::Component::SafePointer<juce::Component> midiLearnTarget;
    BrevoxaAudioProcessor& engine;
    CustomLookAndFeel vintageLook;
    KestromButtonLook buttonLook;
    FormatDisplayLook formatLook;
    std::unique_ptr<TapeRoomComponent> tapeRoom;
    // The reel load in flight, or the last one (kept until the next starts).
    std::unique_ptr<ReelLoadThread> reelLoad;
    std::unique_ptr<LoungeRoomComponent> listeningRoom; // nothing sets it yet
    bool tapeRoomShowing = true;

public:
    juce::TextButton ejectButton{ "EJECT" }, saveButton{ "SAVE REEL" }, mixdownButton{ "MIXDOWN" },
        setupButton{ "SETUP" }, midiLearnButton{ "MIDI LEARN" }, pageTracksButton{ "TRACKS 1-8" },
        masterFxButton{ "MASTER FX" }, feedbackButton{ "BETA FEEDBACK" };
    std::array<RightClickSlider, 8> tapeKnobs;
    DetentedSlider varispeedKnob;
    juce::TextButton formatButton{ "1\" MASTER" }, sosButton{ "S.O.S." }, punchButton{ "PUNCH" },
        wearButton{ "WEAR" }, cursorToolButton{ "Ptr" }, brushToolButton{ "Brush: Dropout" },
        clickButton{ "CLICK" }, monitorButton{ "MON" }, waveButton{ "WAVE" };
    juce::Slider zoomKnob;
    juce::TextButton clearDefectsButton{ "CLR" }, undoButton{ "UNDO" }, loopClearButton{ "CLR" },
        loopInButton{ "IN" }, loopOutButton{ "OUT" }, loopButton{ "LOOP" }, loopCutButton{ "CUT" };
    juce::Label counterLabel;
    juce::TextButton rtzButton, zeroButton, rewButton, ffButton, stopButton, playButton, recButton;

    /** The tape knobs' parameter IDs, in the order of construction. */
    static constexpr const char* tapeKnobIds[8] = {
        "DRIVE", "AGE", "NOISE", "WOW", "FLUTTER", "DEGRADE_RATE", "DIGITAL_FINGER", "TIME"
    };

    juce::Component& getMachinePanel() noexcept { return machinePanel; }
    TapeRoomComponent* getTapeRoom() noexcept { return tapeRoom.get(); }
    StudioConsoleComponent* getConsole() noexcept { return console.get(); }
    DustCoverComponent* getDustCover() noexcept { return dustCover.get(); }
    TapeStripComponent& getTapeStrip() noexcept { return tapeStrip; }
    RightClickSlider& getMasterFader() noexcept { return masterFader; }
    MidiGlassPane& getGlassPane() noexcept { return glassPane; }

    /** The placed component of a layout table row. */
    juce::Component* componentFor (EditorLayout::Control control) noexcept;

private:
    /** The export panel, fresh, centred on the machine. */
    void openExportPanel();
    void paintBackground (juce::Graphics& g);
    void paintHeadBlock (juce::Graphics& g, const MachinePictures::Flat* flat);
    MachineStatus::DeckPicture readDeckPicture() const;
    void turnReels (const MachineStatus::DeckPicture& deck);
    void paintDeckParts (juce::Graphics& g, const MachinePictures::Flat* flat,
                         const MachineStatus::DeckPicture& deck, int parts,
                         juce::Rectangle<int> area);
    void paintDeck (juce::Graphics& g, const MachinePictures::Flat* flat,
                    const MachineStatus::DeckPicture& deck, int parts);
    void repaintMovingParts();
    void paintLabels (juce::Graphics& g);
    juce::Point<float> toDeck (const juce::MouseEvent& event) const;
    juce::uint32 clickClock() const { return statusClock(); }
    void toggleReverse();
    void assignTrackToGroup (int command);
    void toggleGroupFlag (int command);
    void deleteAllGroups();
    void toggleDustCover();
    void switchUserInterface();
    void switchFlatMode();
    void showReelMenu();
    void showMidiMapMenu();
    void buildMachine();
    void loadTheme();
    /** Shows a failed settings write through the notice function. */
    void tellIfFailed (const juce::String& title, const juce::Result& result);
    /** Sets one attribute of global_settings.xml; a failure is told. */
    void storeGlobalSetting (const juce::String& name, bool on);
    void setUpTextButton (juce::TextButton& button, juce::uint32 colour, juce::uint32 textColour,
                          const juce::String& tooltip);
    void setUpToggle (juce::TextButton& button, const juce::String& componentId,
                      const juce::String& tooltip);
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    bool switchOn (const juce::String& id) const;
    float parameterValue (const juce::String& id) const;
    void applyStatus();
    void installVarispeedSnap();
    // Panels and tool windows of the Help and View menus (_Windows.cpp).
    void openTrackReorderWindow();
    void showInfoPanel (int command);
    void closeInfoPanel (int command);
    void showPerformanceMonitor();

    int trackPageOffset = 0;
    juce::Component::SafePointer<juce::Component> masterInsertWindow, musicalTypingWindow,
        performanceWindow, punchWindow;
    juce::Component::SafePointer<SafeAudioSetupWindow> audioSetupWindow;
    std::unique_ptr<StudioConsoleComponent> console;
    std::unique_ptr<DustCoverComponent> dustCover;
    std::unique_ptr<juce::Component> aboutPanel, creditsPanel;
    TapeStripComponent tapeStrip;
    RightClickSlider masterFader;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> masterFaderAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 8> tapeKnobAttachments;
    std::unique_ptr<SliderAttachment> varispeedAttachment;
    std::unique_ptr<ButtonAttachment> sosAttachment, wearAttachment;

    int reelDragMode = -1;
    float lastReelAngle = 0.0f;
    bool learnWasActive = false;
    bool armGrabbed = false;
    juce::uint32 lastClickTime = 0;
    juce::Component machinePanel;
    MidiGlassPane glassPane;

    // Reels and dialogs (_Reels.cpp, _Dialogs.cpp).
    void connectReelControls();
    /** A restore of the SAVE REEL caption after `delayMs`, while the editor lives. */
    void showSaveOutcome (const juce::String& caption, int delayMs);
    /** Lets every open alert drop the editor's looks before they go. */
    void releaseAlertLooks();
    juce::LookAndFeel* dialogLook() noexcept { return &getCurrentLook(); }
    std::function<void (const juce::URL&)> launchUrl;
    std::function<void (ChooserRequest)> chooserOpener;
    juce::String serviceAddress, feedbackMailAddress;
    AliveGuard alive;
    /** Puts "SAVE REEL" back after a save's outcome was shown; owned by the
        editor, so it goes with it. */
    struct SaveCaptionRestore : juce::Timer
    {
        std::function<void()> restore;
        void timerCallback() override
        {
            stopTimer();
            restore();
        }
    } saveCaptionRestore;

    // Key handling (_Keys.cpp).
    void runShortcut (const juce::String& action);
    void windFromKey (int state);
    /** Sends the keys and key state changes `window` does not use to the
        editor, while the editor lives. */
    void forwardUnusedKeys (ToolWindow& window);
    ShortcutTable shortcuts;
    juce::String pendingCaptureAction;
    std::function<void()> captureCallback;
    bool rewindKeyHeld = false, fastForwardKeyHeld = false;
    TypedNotes typedNotes;
    std::function<void (const juce::StringArray&)> importOpener;

    std::function<juce::uint32()> statusClock;
    std::function<void (const juce::String&, const juce::String&)> showNotice;
    double previousCounterTime = 0.0;
    bool counterTimeSeen = false;

    // What the screen shows of the deck, as of the timer's last repaint.
    MachineStatus::DeckPicture shownDeck;
    bool deckShown = false, shownLightGui = false;
    TimerRepaints timerRepaints;

    // The machine at rest: whole ticks that drew nothing in a row, and what the
    // engine showed when it came to rest.
    MachineStatus::RestMark readRestMark() const noexcept;
    int drawnByTicks() const noexcept;
    bool tickLeftMachineQuiet (int drawnBefore) const noexcept;
    static constexpr int ticksToRest = 12; // half a second of whole ticks
    static constexpr int restTickMs = 250;
    std::atomic<float>* directMonitorSwitch = nullptr;
    int quietTicks = 0;
    bool resting = false;
    juce::uint32 lastRestTickMs = 0;
    MachineStatus::RestMark restMark;

    // Last: it goes first, so no tick reaches a member on its way out.
    static constexpr int tickMs = 41;
    FrameTicker ticker{ *this, tickMs, [this] { runTickerWakeUp(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaAudioProcessorEditor)
};
