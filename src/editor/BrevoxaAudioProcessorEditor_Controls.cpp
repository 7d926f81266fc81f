/*
 * Carries out what the machine's buttons, knobs and counter ask for. Most handlers pass the
 * request to the engine or a parameter and then bring the tape strip, a button or a window into
 * line with it. Play, record and clicked winding first ask tapeCanMove, which explains a refusal
 * itself. Winding has two handlers for the same buttons, and the MOMENTARY_TRANSPORT switch
 * decides which of them acts. Menus and delayed calls hold the editor through a SafePointer, since
 * it may be gone when they finish.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MachineStatus.h"
#include "MachineValues.h"
#include "PunchWindow.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "pluginscreens/MasterInsertWindow.h"

bool BrevoxaAudioProcessorEditor::isMusicalVarispeedSnap() const noexcept
{
    return engine.isMusicalVarispeedSnap();
}

void BrevoxaAudioProcessorEditor::installVarispeedSnap()
{
    // The snap mode is asked for on every call, so flipping it takes effect without installing the
    // function again.
    varispeedKnob.customSnap = [this] (double proposed)
    { return MachineValues::snapVarispeedRatio (proposed, isMusicalVarispeedSnap()); };
}

bool BrevoxaAudioProcessorEditor::tapeCanMove()
{
    // An engine without a device manager is driven by its host (a test, a
    // bounce); one whose manager has no device would only light the lamps.
    auto* manager = engine.getAudioDeviceManager();

    if (manager == nullptr || manager->getCurrentAudioDevice() != nullptr)
        return true;

    showNotice ("No Audio Device",
                "The tape cannot move without an audio device.\n\nChoose one under Setup > "
                "Audio Device Settings...");
    return false;
}

void BrevoxaAudioProcessorEditor::playClicked()
{
    if (tapeCanMove())
        engine.setTransportState (BrevoxaAudioProcessor::playing);
}

void BrevoxaAudioProcessorEditor::stopClicked()
{
    // Stopping is not held back by tapeCanMove: it has to work also when the device has gone.
    engine.setTransportState (BrevoxaAudioProcessor::stopped);
}

void BrevoxaAudioProcessorEditor::recordClicked()
{
    if (tapeCanMove())
        engine.recordButtonPressed();
}

void BrevoxaAudioProcessorEditor::windButtonClicked (int state)
{
    // Momentary winding follows the button's state instead.
    if (switchOn ("MOMENTARY_TRANSPORT"))
        return;

    if (tapeCanMove())
        engine.setTransportState (state);
}

void BrevoxaAudioProcessorEditor::windButtonStateChanged (int state)
{
    if (! switchOn ("MOMENTARY_TRANSPORT"))
        return;

    // Any state other than rewinding is taken to belong to the fast-forward button.
    auto& button = state == BrevoxaAudioProcessor::rewinding ? rewButton : ffButton;

    // Button states also change when the mouse merely enters or leaves. The tape is therefore
    // stopped only if it is still in this button's winding state; hovering over REW during
    // playback leaves it playing.
    if (button.getState() == juce::Button::buttonDown)
        engine.setTransportState (state);
    else if (engine.getTransportState() == state)
        engine.setTransportState (BrevoxaAudioProcessor::stopped);
}

void BrevoxaAudioProcessorEditor::returnToZeroClicked()
{
    // Runs before the strip is moved, which then shows the zero point through its place in the
    // tape cycle.
    engine.returnToZero();

    // The strip keeps its span and shows the zero point's place in the cycle.
    tapeStrip.setViewRange (tapeStrip.getViewSpanSeconds(),
                            MachineValues::cyclePlace (engine.getZeroOffset()));
}

void BrevoxaAudioProcessorEditor::setZeroClicked()
{
    engine.setZeroPoint();
}

void BrevoxaAudioProcessorEditor::setLoopIn()
{
    engine.setLoopInHere();
    repaint();
}

void BrevoxaAudioProcessorEditor::setLoopOut()
{
    engine.setLoopOutHere();
    repaint();
}

void BrevoxaAudioProcessorEditor::clearLoop()
{
    engine.clearLoop();
    repaint();
}

void BrevoxaAudioProcessorEditor::toggleLoop()
{
    engine.toggleLoop();
    repaint();
}

void BrevoxaAudioProcessorEditor::cutLoop()
{
    engine.cutLoopRegion();
}

void BrevoxaAudioProcessorEditor::toggleClick()
{
    // A project without a usable tempo or meter gets 120 BPM and 4/4: a tempo of 0.0 becomes
    // 120.0, while 95.0 stays as it is.
    const auto tempo = engine.getProjectTempo() > 0.0 ? engine.getProjectTempo() : 120.0;
    const auto beats = engine.getBeatsPerBar() >= 1 ? engine.getBeatsPerBar() : 4;
    const auto unit = engine.getBeatUnit() >= 1 ? engine.getBeatUnit() : 4;
    engine.setClickEnabled (clickButton.getToggleState(), tempo, beats, unit,
                            engine.getStoredClickSubdivision());
}

void BrevoxaAudioProcessorEditor::toggleDirectMonitor()
{
    // Copies the button's toggle state into the parameter instead of flipping the parameter, so
    // the two cannot end up opposite to each other.
    if (auto* p = parameter ("DIRECT_MON"))
        p->setValueNotifyingHost (monitorButton.getToggleState() ? 1.0f : 0.0f);
}

void BrevoxaAudioProcessorEditor::toggleWaveform()
{
    if (auto* p = parameter ("SHOW_WAVE"))
        p->setValueNotifyingHost (waveButton.getToggleState() ? 1.0f : 0.0f);
}

void BrevoxaAudioProcessorEditor::clearDefects()
{
    engine.clearTapeDefects();
}

void BrevoxaAudioProcessorEditor::openMasterInserts()
{
    // An open window is brought forward, so there is one at a time. The pointer turns null by
    // itself once the window is deleted, and the next call then makes a new one.
    if (auto* window = masterInsertWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    masterInsertWindow = new MasterInsertWindow (engine);
}

void BrevoxaAudioProcessorEditor::pageTracks()
{
    // The helper gives both the new offset and the caption that goes with it, so the console and
    // the button follow the same page.
    const auto page = MachineStatus::nextTrackPage (trackPageOffset, engine.getNumTapeTracks());
    trackPageOffset = page.offset;

    if (console != nullptr)
        console->setTrackPage (trackPageOffset);

    pageTracksButton.setButtonText (page.caption);
}

void BrevoxaAudioProcessorEditor::punchButtonClicked()
{
    // The button's toggle state is the wish: on arms a punch and shows the window, off disarms and
    // closes it.
    if (punchButton.getToggleState())
    {
        // With PUNCH_IN already on, a punch is armed and AUTO_PUNCH is left as it was.
        if (! switchOn ("PUNCH_IN"))
            if (auto* p = parameter ("AUTO_PUNCH"))
                p->setValueNotifyingHost (1.0f);

        showPunchWindow();
        return;
    }

    // Both ways of punching are switched off, whichever of them was on.
    for (auto* id : { "AUTO_PUNCH", "PUNCH_IN" })
        if (auto* p = parameter (id))
            p->setValueNotifyingHost (0.0f);

    if (auto* window = dynamic_cast<ToolWindow*> (punchWindow.getComponent()))
    {
        // The member is cleared first, so code that runs during closing already finds no punch
        // window; the local pointer still reaches it.
        punchWindow = nullptr;
        window->closeButtonPressed();
    }
}

void BrevoxaAudioProcessorEditor::showPunchWindow()
{
    // A window closed by its own button is hidden until its deletion runs.
    if (punchWindow == nullptr || ! punchWindow->isVisible())
    {
        // A window that is closed but not yet deleted is not shown again: a new one takes its
        // place and the pointer moves on to it.
        auto* window = new PunchWindow (engine, getCurrentLook());
        forwardUnusedKeys (*window);
        punchWindow = window;
    }

    punchWindow->toFront (true);
    punchWindow->grabKeyboardFocus();
}

void BrevoxaAudioProcessorEditor::locateFromCounterText()
{
    // Text that cannot be read as a time gives no value, and the tape stays where it is.
    const auto entry = MachineValues::counterEntrySeconds (counterLabel.getText());

    if (! entry.has_value())
        return;

    auto* trackOne = engine.getTapeTrack (0);
    // The first track's buffer stands for the length of the tape; without that track the sample
    // count is 0.
    const auto tapeSeconds = MachineValues::tapeLengthSeconds (
        trackOne != nullptr ? trackOne->getTapeBuffer().getNumSamples() : 0, engine.getSampleRate(),
        engine.getNumTapeTracks());
    const auto target = MachineValues::locateTarget (*entry, engine.getZeroOffset(), tapeSeconds);

    // The callback never sees some tracks moved and others not.
    engine.suspendProcessing (true);
    engine.placeTapeAt (target);
    engine.suspendProcessing (false);

    // The strip is centred on the target just sent to the engine, with its zoom unchanged.
    tapeStrip.setViewRange (tapeStrip.getViewSpanSeconds(), MachineValues::cyclePlace (target));
}

void BrevoxaAudioProcessorEditor::cycleTapeFormat()
{
    // Works on the parameter's normalised value from 0 to 1, which is what getValue returns and
    // setValueNotifyingHost expects.
    if (auto* p = parameter ("FORMAT"))
        p->setValueNotifyingHost (MachineValues::nextTapeFormat (p->getValue()));
}

void BrevoxaAudioProcessorEditor::applyTapeStripZoom()
{
    // Stays 0 without a first track or while its sample rate is 0, which also keeps the division
    // below from running. At 44100 Hz, sample 441000 gives 10 seconds.
    auto t = 0.0;

    if (auto* trackOne = engine.getTapeTrack (0);
        trackOne != nullptr && trackOne->getSampleRate() > 0.0)
        t = trackOne->getPositionSamples() / trackOne->getSampleRate();

    tapeStrip.setViewRange (MachineValues::spanForZoom (zoomKnob.getValue()),
                            MachineValues::cyclePlace (t));
}

void BrevoxaAudioProcessorEditor::selectCursorTool()
{
    // The strip's brush and both tool buttons change together; a button left lit would show a tool
    // that is not in use.
    tapeStrip.setBrush (TapeStripComponent::cursor);
    cursorToolButton.setToggleState (true, juce::dontSendNotification);
    brushToolButton.setToggleState (false, juce::dontSendNotification);
}

juce::PopupMenu BrevoxaAudioProcessorEditor::buildBrushMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Select Tape Brush");

    // The brush kind doubles as the item id, so the menu's result can go to setBrush without a
    // table. The brush in hand is ticked.
    for (const auto& choice : MachineValues::brushChoices)
        menu.addItem (choice.kind, choice.item, true, tapeStrip.getBrush() == choice.kind);

    return menu;
}

void BrevoxaAudioProcessorEditor::showBrushMenu()
{
    // The brush button lights while the menu is open, before anything is chosen; brushMenuChosen
    // takes this back if the menu is dismissed with the cursor still in use.
    cursorToolButton.setToggleState (false, juce::dontSendNotification);
    brushToolButton.setToggleState (true, juce::dontSendNotification);

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    buildBrushMenu().showMenuAsync (juce::PopupMenu::Options(),
                                    [self] (int result)
                                    {
                                        if (self != nullptr)
                                            self->brushMenuChosen (result);
                                    });
}

void BrevoxaAudioProcessorEditor::brushMenuChosen (int result)
{
    if (result > 0)
    {
        // A kind without a caption is ignored, so strip and button keep the brush they had.
        if (const auto caption = MachineValues::brushCaption (result); caption.isNotEmpty())
        {
            tapeStrip.setBrush (result);
            brushToolButton.setButtonText (caption);
        }

        return;
    }

    // Dismissed: back to the cursor unless a brush was in hand.
    if (tapeStrip.getBrush() == TapeStripComponent::cursor)
    {
        cursorToolButton.setToggleState (true, juce::dontSendNotification);
        brushToolButton.setToggleState (false, juce::dontSendNotification);
    }
}

void BrevoxaAudioProcessorEditor::acknowledgeUndo()
{
    undoButton.setButtonText ("UNDID");

    // The caption goes back after one second, by which time the editor may have been closed.
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    juce::Timer::callAfterDelay (1000,
                                 [self]
                                 {
                                     if (self != nullptr)
                                         self->undoButton.setButtonText ("UNDO");
                                 });
}
