/*
 * Keeps the editor in step with the engine from a periodic wake-up. A full tick delivers posted
 * work, brings faders, lamps, counter and buttons in line with the engine, and requests repaints
 * for the deck parts that changed. Repaint counts taken around the tick, together with the
 * engine's state, tell whether it was quiet. After ticksToRest quiet ticks in a row the editor
 * rests: wake-ups then compare a small mark of the engine's state and run a full tick only when
 * something moved or restTickMs has passed.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MachineGeometry.h"
#include "MachineStatus.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/MidiIntake.h"

namespace
{
// Mirrors engine state onto a button. Without a notification the change does not count as a click,
// which would send the state back as a command.
void setToggle (juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

// Lanes count from 0 but the volume parameters from 1: lane 5 gives "VOL_6" and lane 23 gives
// "VOL_24". The aux returns follow as lanes 24 and 25.
juce::String laneParameterId (int lane)
{
    if (lane < 24)
        return "VOL_" + juce::String (lane + 1);

    return lane == 24 ? "AUX1_RETURN" : "AUX2_RETURN";
}
} // namespace

void BrevoxaAudioProcessorEditor::runTick()
{
    // Posted work goes first, so the status pass and the strips below already see what it changed.
    engine.deliverPostedWork();
    runStatusTick();
    tapeStrip.runTimerTick();

    if (console != nullptr)
        console->tick();
}

void BrevoxaAudioProcessorEditor::runTickerWakeUp()
{
    const auto now = statusClock();

    // Movement clears the quiet count and ticks now; an elapsed restTickMs ticks now but keeps the
    // count, so one more quiet tick leaves the editor resting; otherwise the wake-up ends here.
    if (resting)
    {
        // A stopped machine asks the engine a few atomics, not every screen
        // its whole state: the tick wakes again at once when the engine moves.
        if (MachineStatus::movedSinceRest (restMark, readRestMark()))
            quietTicks = 0; // what moves is followed at the full rate for a while
        else if (now - lastRestTickMs < (juce::uint32) restTickMs)
            return;

        lastRestTickMs = now;
    }

    const auto drawnBefore = drawnByTicks();
    runTick();

    // One tick that draws, or finds the machine busy, starts the count again from 0. The exchange
    // stores the new state and returns the old one, which shows the moment rest begins.
    quietTicks = tickLeftMachineQuiet (drawnBefore) ? quietTicks + 1 : 0;
    const auto wasResting = std::exchange (resting, quietTicks >= ticksToRest);

    // The first rest period is timed from the tick that began it; later ones were stamped above.
    if (resting && ! wasResting)
        lastRestTickMs = now;

    // The mark is taken again after each resting tick, so the next wake-up compares with what the
    // last tick saw, not with the start of the rest.
    if (resting)
        restMark = readRestMark();
}

MachineStatus::RestMark BrevoxaAudioProcessorEditor::readRestMark() const noexcept
{
    MachineStatus::RestMark mark;
    mark.transport = engine.getTransportState();
    mark.commandsWaiting = MidiIntake::RemoteCommandQueue::instance().getNumWaiting() > 0;
    mark.scrubbing = tapeStrip.isScrubbing();
    mark.directMonitor = directMonitorSwitch != nullptr && directMonitorSwitch->load() > 0.5f;
    // The louder master channel and the track meters below fold into one highest level.
    mark.level = juce::jmax (engine.getMasterPeakLeft(), engine.getMasterPeakRight());

    // Each armed track sets one bit, so tracks 0 and 2 add 1 and 4. The limit of 32 keeps the
    // shift inside a 32-bit value.
    for (int i = 0; i < juce::jmin (engine.getNumTapeTracks(), 32); ++i)
    {
        if (auto* track = engine.getTapeTrack (i); track != nullptr && track->isArmed())
            mark.armedTracks |= 1u << i;

        mark.level = juce::jmax (mark.level, engine.getTrackMeterLevel (i));
    }

    return mark;
}

// The sum means nothing by itself; callers compare two readings to learn whether a repaint was
// requested in between.
int BrevoxaAudioProcessorEditor::drawnByTicks() const noexcept
{
    auto drawn = timerRepaints.getCount() + tapeStrip.getTimerRepaintCount();

    if (console != nullptr)
    {
        drawn += console->getTimerRepaintCount();

        for (int i = 0; i < StudioConsoleComponent::numStrips; ++i)
            if (auto* strip = console->getStrip (i))
                drawn += strip->getTimerRepaintCount();
    }

    return drawn;
}

bool BrevoxaAudioProcessorEditor::tickLeftMachineQuiet (int drawnBefore) const noexcept
{
    // An armed track blinks, a learn or a live bounce waits for the engine, a
    // loading reel or a suspended engine will change the machine's picture.
    if (drawnByTicks() != drawnBefore
        || engine.getTransportState() != BrevoxaAudioProcessor::stopped || engine.isSuspended()
        || isLoadingReel() || tapeStrip.isScrubbing() || engine.isMidiLearnActive()
        || engine.isLiveBouncing())
        return false;

    for (int i = 0; i < engine.getNumTapeTracks(); ++i)
        if (auto* track = engine.getTapeTrack (i); track != nullptr && track->isArmed())
            return false;

    return true;
}

void BrevoxaAudioProcessorEditor::runStatusTick()
{
    // The remote-control commands that arrived as MIDI are performed first, in
    // order; while a reel loads they wait, as the window's own input does.
    if (! isLoadingReel())
        engine.drainRemoteCommands();

    // Faders follow the automation the audio thread plays back.
    auto& pending = engine.getLanes().pendingFaderValue;

    // The exchange takes the value and marks the lane empty in one step. With a separate read and
    // clear, a value written by the audio thread in between would be lost. A negative value means
    // nothing is pending.
    for (int lane = 0; lane < BrevoxaAudioProcessor::numAutomationLanes; ++lane)
    {
        const auto value = pending[(size_t) lane].exchange (-1.0f);

        if (value < 0.0f)
            continue;

        // The pending value is in the parameter's own range, while the host call expects 0 to 1.
        if (auto* p = parameter (laneParameterId (lane)))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    if (auto* tips = engine.parameters.getRawParameterValue ("SHOW_TIPS"))
        if (tooltipWindow.isEnabled() != (tips->load() > 0.5f))
            tooltipWindow.setEnabled (tips->load() > 0.5f);

    // The update notice, once the update check found a newer version.
    if (engine.isUpdateAvailable() && tapeRoom != nullptr
        && ! tapeRoom->getUpdateButton().isVisible())
    {
        // Showing the button also makes the condition above false, so this does not repeat on
        // later ticks while it stays visible.
        tapeRoom->getUpdateButton().setVisible (true);
        tapeRoom->getUpdateButton().setTooltip (engine.getUpdateNotes());
        tapeRoom->repaint();
    }

    // After a device rate change the engine ejects the reel and calls it
    // "Untitled": the machine must not go on showing it.
    const auto reelName = engine.getCurrentReelName();

    if (! tapeRoomShowing && (reelName.isEmpty() || reelName == "Untitled"))
    {
        tapeRoom->refreshTapeList();
        showTapeRoom();
        showNotice ("Reel Ejected", "The Audio Device Sample Rate changed.\nThe reel was "
                                    "auto-ejected to prevent speed/pitch corruption.");
        return;
    }

    // While the engine is suspended, the counter, lamps and deck keep their last picture.
    if (engine.isSuspended())
        return;

    applyStatus();
}

void BrevoxaAudioProcessorEditor::applyStatus()
{
    const auto now = statusClock();
    auto* trackOne = engine.getTapeTrack (0);
    // Seconds from the zero point: 441000 samples at 44100 Hz with a zero offset of 4 give 10 - 4
    // = 6. Without a first track or a valid rate the position counts as 0.
    const auto t =
        trackOne != nullptr && trackOne->getSampleRate() > 0.0
            ? trackOne->getPositionSamples() / trackOne->getSampleRate() - engine.getZeroOffset()
            : -engine.getZeroOffset();

    // On the first pass both times are equal, so the starting position is not taken for a wind.
    if (! counterTimeSeen)
    {
        previousCounterTime = t;
        counterTimeSeen = true;
    }

    const auto delta = MachineStatus::windDelta (t, previousCounterTime);
    previousCounterTime = t;

    // Text the user is typing into the counter must not be overwritten by the running time.
    if (! counterLabel.isBeingEdited())
        counterLabel.setText (MachineStatus::counterText (t), juce::dontSendNotification);

    MachineStatus::TransportInputs in;
    in.state = engine.getTransportState();
    in.windDelta = delta;
    in.recordReady = engine.isRecordReady();
    in.autoPunch = switchOn ("AUTO_PUNCH");
    in.millis = now;

    for (int i = 0; i < engine.getNumTapeTracks(); ++i)
        if (auto* track = engine.getTapeTrack (i); track != nullptr && track->isArmed())
            in.anyTrackArmed = true;

    const auto lamps = MachineStatus::transportLamps (in);
    setToggle (ffButton, lamps.ff);
    setToggle (rewButton, lamps.rew);
    setToggle (stopButton, lamps.stop);
    setToggle (playButton, lamps.play);
    setToggle (recButton, lamps.rec);

    const auto caption = MachineStatus::saveCaption (engine.loadedSlot());
    if (MachineStatus::mayReplaceSaveCaption (saveButton.getButtonText(), caption))
        saveButton.setButtonText (caption);

    if (auto* format = engine.parameters.getRawParameterValue ("FORMAT"))
    {
        const auto name = MachineStatus::formatCaption (format->load());

        if (formatButton.getButtonText() != name)
        {
            formatButton.setButtonText (name);
            formatButton.repaint();
        }
    }

    setToggle (punchButton, switchOn ("AUTO_PUNCH") || switchOn ("PUNCH_IN"));
    // If the parameter does not exist, the button keeps its state instead of being switched off.
    if (parameter ("DIRECT_MON") != nullptr)
        setToggle (monitorButton, switchOn ("DIRECT_MON"));
    if (parameter ("SHOW_WAVE") != nullptr)
        setToggle (waveButton, switchOn ("SHOW_WAVE"));
    setToggle (clickButton, engine.getClickTrack() != nullptr);
    setToggle (loopButton, engine.isLoopActive());

    // The knob follows the strip's span silently; a notification would feed the value back as a
    // user's zoom.
    zoomKnob.setValue (MachineStatus::zoomForSpan (tapeStrip.getViewSpanSeconds()),
                       juce::dontSendNotification);

    // A learn that completes on the engine side takes its highlight away.
    if (engine.isMidiLearnActive())
    {
        learnWasActive = true;

        if (! midiLearnButton.getToggleState())
            midiLearnButton.setToggleState (true, juce::dontSendNotification);
    }
    else if (learnWasActive)
    {
        // Clearing the flag makes this clean-up run once per learn. The target may have been
        // deleted meanwhile, hence the test.
        learnWasActive = false;

        if (auto* target = midiLearnTarget.getComponent())
            target->repaint();

        midiLearnTarget = nullptr;
        repaint();
    }

    undoButton.setVisible (false);

    bool mastersUsed = false;
    // A slot counts as used with a live instance, or with a non-zero type alone.
    for (const auto& slot : engine.getSlots().masterInserts)
        if (slot != nullptr && (slot->instance != nullptr || slot->type != 0))
            mastersUsed = true;

    const juce::Colour fxColour (mastersUsed ? 0xff849c82 : 0xffd0c0b0);
    // The four colours change together, so the button's current colour is enough to tell which set
    // is in place.
    if (masterFxButton.findColour (juce::TextButton::buttonColourId) != fxColour)
    {
        const auto text = mastersUsed ? juce::Colours::white : juce::Colours::black;
        masterFxButton.setColour (juce::TextButton::buttonColourId, fxColour);
        masterFxButton.setColour (juce::TextButton::buttonOnColourId,
                                  juce::Colour (mastersUsed ? 0xff6e826c : 0xffb0a090));
        masterFxButton.setColour (juce::TextButton::textColourOffId, text);
        masterFxButton.setColour (juce::TextButton::textColourOnId, text);
    }

    if (engine.isLiveBouncing())
    {
        if (! mixdownButton.isVisible())
            mixdownButton.setVisible (true);
        if (mixdownButton.getButtonText() != "STOP REC")
            mixdownButton.setButtonText ("STOP REC");
        mixdownButton.setColour (juce::TextButton::buttonColourId,
                                 juce::Colour (MachineStatus::liveBounceColour (now)));
    }
    else if (mixdownButton.isVisible())
    {
        mixdownButton.setVisible (false);
    }

    // The counter and the lamps repaint themselves when they change.
    repaintMovingParts();
}

void BrevoxaAudioProcessorEditor::repaintMovingParts()
{
    if (tapeRoomShowing)
    {
        // The deck is hidden, so the remembered picture goes stale; clearing the flag has every
        // part drawn when it returns.
        deckShown = false;
        return;
    }

    // Low CPU Mode takes the knob labels' shadow and the tape strip's picture
    // away: switching it shows everything once more.
    const auto lightGui = switchOn ("LIGHT_GUI");

    if (deckShown && lightGui != shownLightGui)
    {
        shownLightGui = lightGui;
        timerRepaints.request (*this, getLocalBounds());
        return;
    }

    shownLightGui = lightGui;

    // Only the parts that look different from the last repaint are drawn
    // again: nothing at all while the machine stands still.
    namespace G = MachineGeometry;
    const auto now = readDeckPicture();
    const auto parts =
        deckShown ? MachineStatus::changedDeckParts (shownDeck, now) : MachineStatus::allDeckParts;
    const auto v = G::centreLine (useModernUI);
    juce::RectangleList<int> area;
    const auto add = [this, &area] (juce::Rectangle<float> deckArea)
    { area.add (G::deckToEditor (deckArea, getWidth(), getHeight())); };

    if ((parts & (MachineStatus::deckSides | MachineStatus::tapeBand)) != 0)
    {
        if ((parts & MachineStatus::deckSides) != 0)
        {
            add (G::deckSideArea (v, true));
            add (G::deckSideArea (v, false));
        }

        if ((parts & MachineStatus::tapeBand) != 0)
            add (G::tapeBandArea (v));

        // The play head and reverse sign keep their old values here, because the blocks below
        // handle them separately and need the old head position.
        const auto keep = shownDeck;
        shownDeck = now;
        shownDeck.playHeadX = keep.playHeadX;
        shownDeck.reverse = keep.reverse;
    }

    if ((parts & MachineStatus::playHead) != 0)
    {
        // Both places are needed: for a head moving from 100 to 104, the first area erases it and
        // the second draws it.
        add (G::playHeadArea (shownDeck.playHeadX));
        add (G::playHeadArea (now.playHeadX));
        shownDeck.playHeadX = now.playHeadX;
    }

    if ((parts & MachineStatus::reverseSign) != 0)
    {
        add (G::reverseSignArea (v));
        shownDeck.reverse = now.reverse;
    }

    deckShown = true;

    if (lightGui)
        area.clipTo (MachineStatus::lightGuiArea (getWidth(), getHeight()));

    // If no part changed, the area is still empty here.
    timerRepaints.request (*this, area);
}
