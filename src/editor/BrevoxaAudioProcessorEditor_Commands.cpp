/*
 * Turns menu command ids into editor actions. performMenuAction sorts an id by range first: group
 * assignments and group flags go to their own decoders, ids from 3000 up are dealt with next, and
 * the low ids reach a switch that presses an on-screen button, flips a parameter, calls the engine
 * or opens a window. The group methods write the lane settings held by the engine, mark the reel
 * as changed and refresh the console. The look methods at the end keep the theme's stored
 * switches, the look in use and the drawn background in step.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/LookSwitch.h"

namespace
{
/** Flips a parameter between 0 and 1 from its normalised value, telling the
    host; nothing when there is no such parameter. */
void toggle (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
}
} // namespace

void BrevoxaAudioProcessorEditor::performMenuAction (int command, int trackIndex)
{
    // Ids from 7100 to 8299 carry a group and a track in one number, those from 9000 to 9400 a
    // flag and a group. Both tests have to come before the one for ids above 3000, which would
    // return without acting on them.
    if (command >= 7100 && command <= 8299)
    {
        assignTrackToGroup (command);
        return;
    }

    if (command >= 9000 && command <= 9400)
    {
        toggleGroupFlag (command);
        return;
    }

    // Quit and other high ids are the menu bar's own.
    if (command > 3000)
    {
        if (command == 8888)
            askSecretCode();

        return;
    }

    // State 0 has this id to itself; the test above lets it through because it takes strictly
    // higher ids.
    if (command == 3000)
    {
        askToLoadState (0);
        return;
    }

    // triggerClick posts a message, so the button's handler runs after this method has returned,
    // and a disabled button ignores it. Going through the button also flips its toggle state where
    // it has one, which handlers such as toggleWaveform read.
    const auto click = [] (juce::Button& button) { button.triggerClick(); };
    const auto globalSetting = [this] (const juce::String& name, bool on)
    { storeGlobalSetting (name, on); };

    switch (command)
    {
    case 1:
        askImportAudio();
        break;
    case 2:
        click (mixdownButton);
        break;
    case 3:
        click (ejectButton);
        break;
    case 4:
        click (saveButton);
        break;
    case 5:
        askSaveAs();
        break;
    case 6:
        chooseReelToOpen();
        break;
    case 7:
        click (undoButton);
        break;
    case 8:
        engine.cutLoopRegion();
        break;
    case 9:
        engine.clearLoop();
        engine.markReelChanged();
        repaint();
        break;
    case 10:
        engine.clearTapeDefects();
        break;
    case 11:
        engine.clearMidiMappings();
        break;
    case 12:
    case 13:
    case 14:
        // Ids 12, 13 and 14 become states 2, 3 and 4.
        askToSaveState (command - 10);
        break;
    case 15:
    case 16:
    case 17:
    case 18:
        // Ids 15 to 18 become states 1 to 4, so loading reaches one state lower than the save ids
        // above.
        askToLoadState (command - 14);
        break;
    case 19:
        click (ejectButton);
        break;
    case 20:
        toggleMaskingTape();
        break;
    case 21:
        toggleDustCover();
        break;
    case 22:
        click (waveButton);
        break;
    case 23:
        toggle (parameter ("AUTO_WAVE"));
        break;
    case 24:
        toggle (parameter ("SHOW_TIPS"));
        break;
    case 25:
        // Over the machine the SETUP button stands for it. The window deletes
        // itself when closed.
        if (tapeRoomShowing)
            openAudioSettings ({});
        else
            click (setupButton);
        break;
    case 26:
        switchUserInterface();
        break;
    case 27:
        openThemeEditor();
        break;
    case 28:
        switchFlatMode();
        break;
    case 29:
        // A negative index means that the command came without a track.
        if (trackIndex >= 0)
            askEraseTrack (trackIndex);
        break;
    case 30:
        if (trackIndex < 0)
            break;
        // Clears the fader moves and then switches the track's automation off; the strips are
        // refreshed last so that they show both.
        engine.resetFaderAutomation (trackIndex);
        engine.setAutomationMode (trackIndex, BrevoxaAudioProcessor::automationOff);
        if (console != nullptr)
            console->refreshStrips();
        break;
    case 31:
        openTrackReorderWindow();
        break;
    case 32:
        createGroupWithName();
        break;
    case 33:
        askRenameGroups();
        break;
    case 34:
        deleteAllGroups();
        break;
    case 35:
        click (playButton);
        break;
    case 36:
        click (stopButton);
        break;
    case 37:
        click (recButton);
        break;
    case 38:
        click (rewButton);
        break;
    case 39:
        click (ffButton);
        break;
    case 40:
        click (rtzButton);
        break;
    case 41:
        click (loopButton);
        break;
    case 42:
        click (loopInButton);
        break;
    case 43:
        click (loopOutButton);
        break;
    case 44:
        click (clickButton);
        break;
    case 46:
        click (monitorButton);
        break;
    case 45:
        openSettingsPanel (1); // the metronome page
        break;
    case 47:
        toggle (parameter ("LIGHT_GUI"));
        break;
    case 48:
        click (wearButton);
        break;
    case 49:
        click (sosButton);
        break;
    case 50:
        toggle (parameter ("REVERSE"));
        repaint();
        break;
    case 51:
        toggle (parameter ("DISABLE_AUTO_DISARM"));
        // Stored after the toggle, because switchOn has to read the new position and not the old
        // one.
        globalSetting ("disableAutoDisarm", switchOn ("DISABLE_AUTO_DISARM"));
        refreshConsole();
        break;
    case 52:
        toggle (parameter ("MOMENTARY_TRANSPORT"));
        globalSetting ("momentaryTransport", switchOn ("MOMENTARY_TRANSPORT"));
        break;
    case 53:
        // The flip's return value is what gets stored, so engine and settings file change in one
        // step.
        globalSetting ("varispeedMusicalSnap", engine.flipMusicalVarispeedSnap());
        break;
    case 54:
        toggle (parameter ("DISABLE_NOISE"));
        break;
    case 56:
        showPunchWindow();
        break;
    case 57:
        click (feedbackButton);
        break;
    case 58:
    case 59:
        showInfoPanel (command);
        break;
    case 60:
        openManual();
        break;
    case 61:
        openMusicalTypingWindow();
        break;
    case 62:
        chooseLibraryFolder();
        break;
    case 63:
        showPerformanceMonitor();
        break;
    case 64:
        // Switching plugins off happens at once; switching them on goes through a question first.
        if (engine.isPluginHostingEnabled())
            setPluginsEnabled (false);
        else
            askEnablePlugins();
        break;
    default:
        break;
    }
}

void BrevoxaAudioProcessorEditor::assignTrackToGroup (int command)
{
    // Id 7305 gives 305, so group 3 and track 5, the sixth track counted from 0. The top id 8299
    // gives group 12.
    const auto group = (command - 7000) / 100;
    const auto track = (command - 7000) % 100;
    auto& lanes = engine.getLanes();

    // The last two digits can run up to 99, but only tracks 0 to 25 are written. A higher one
    // changes nothing and just refreshes the console.
    if (track <= 25)
    {
        // Choosing a track's own group again takes it out of every group.
        const auto current = lanes.laneGroup[(size_t) track].load();
        lanes.laneGroup[(size_t) track].exchange (current == group ? 0 : group);
        engine.markReelChanged();
    }

    refreshConsole();
}

void BrevoxaAudioProcessorEditor::toggleGroupFlag (int command)
{
    // Id 9203 means group 3 in the pan links. Ids ending in 00, such as 9400, give group 0, which
    // the range check below turns away.
    const auto group = command % 100;
    auto& lanes = engine.getLanes();
    // Tested from the highest hundred down, so that the first match is the right table; in the
    // other order 9100 would catch the pan and EQ ids too.
    auto& groupFlags = command >= 9300   ? lanes.groupLinkEqTrim
                       : command >= 9200 ? lanes.groupLinkPan
                       : command >= 9100 ? lanes.groupLinkMuteSolo
                                         : lanes.groupEnabled;

    if (group >= 1 && group <= BrevoxaAudioProcessor::numGroups)
        groupFlags[(size_t) group].exchange (! groupFlags[(size_t) group].load());

    engine.markReelChanged();
    refreshConsole();
}

void BrevoxaAudioProcessorEditor::deleteAllGroups()
{
    // Groups count from 1, because 0 in laneGroup stands for a track without a group.
    auto& lanes = engine.getLanes();

    // The names stay; the links go back to mute and solo only.
    for (size_t g = 1; g <= (size_t) BrevoxaAudioProcessor::numGroups; ++g)
    {
        lanes.groupEnabled[g].exchange (false);
        lanes.groupLinkMuteSolo[g].exchange (true);
        lanes.groupLinkPan[g].exchange (false);
        lanes.groupLinkEqTrim[g].exchange (false);
    }

    // The lane table is used for tracks 0 to 25, the same limit as in assignTrackToGroup, however
    // many tracks the reel has.
    for (int t = 0; t < juce::jmin (engine.getNumTapeTracks(), 26); ++t)
    {
        lanes.laneGroup[(size_t) t].exchange (0);
        engine.markReelChanged();
    }

    refreshConsole();
}

void BrevoxaAudioProcessorEditor::toggleDustCover()
{
    // The modern interface has no cover, so the command does nothing there.
    if (dustCover == nullptr || useModernUI)
        return;

    // A cover that is being lifted is off already: the toggle puts it back.
    const auto putOn = ! dustCover->isOn();

    if (putOn)
        dustCover->showCover();
    else
        dustCover->liftCover();

    // Stores the position the cover is heading for, without waiting for it to get there.
    flatLook.setThemeSwitch ("showDustCover", putOn);
}

void BrevoxaAudioProcessorEditor::switchUserInterface()
{
    // Taken before the flag flips, as the look that is being left; the same call after the flip
    // gives the new one. showEverywhere needs both.
    const auto& previous = getCurrentLook();
    useModernUI = ! useModernUI;
    flatLook.setThemeSwitch ("useModernUI", useModernUI);

    auto& look = getCurrentLook();
    // The editor gets the look directly; the default covers components that have none set on
    // themselves or a parent.
    setLookAndFeel (&look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // Back on the normal machine the cover is always on, also after a lift
    // that faded it out; the flat machine has none. The theme keeps what is
    // shown, so that a restart shows it too.
    if (dustCover != nullptr)
    {
        dustCover->setOnAtOnce (! useModernUI);
        flatLook.setThemeSwitch ("showDustCover", ! useModernUI);
    }

    // The main window with its menu bar and every open window, this editor
    // among them, take the new look at once.
    LookSwitch::showEverywhere (*this, &previous);
    // Emptied before the repaint, so that no picture kept from the old look is used again.
    backgroundCache = {};
    resized();
    repaint();
}

void BrevoxaAudioProcessorEditor::switchFlatMode()
{
    // The look object stays the same and only changes its mode, so there is no previous look to
    // hand over and none to set on the editor.
    flatLook.switchMode();
    LookSwitch::showEverywhere (*this);
    backgroundCache = {};
    refreshConsole();
    repaint();
}
