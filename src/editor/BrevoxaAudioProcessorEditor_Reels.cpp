/*
 * Takes a reel from the tape room onto the machine, saves it, and ejects it again, and handles the
 * questions asked on the way. Opening runs in steps: a check for a low device rate, an offer of a
 * newer recovery copy, a load on its own thread, and last the screen brought in line with the
 * engine. The steps are chained through callbacks, because a question or a thread answers after
 * the calling method has returned. Those callbacks hold a SafePointer and stop when the editor is
 * gone.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "FeedbackReport.h"
#include "SaveReelThread.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/ProjectAddresses.h"
#include "look/Question.h"
#include "reels/ReelName.h"

namespace
{
using Icon = juce::MessageBoxIconType;
using Question::escapeKey;
using Question::returnKey;

/** Bluetooth headsets drop to this rate while their microphone is open. */
constexpr double lowRateLimitHz = 24000.0;
constexpr double switchedRateHz = 48000.0;
/** The device needs a moment to reopen before the reel asks it for a rate. */
constexpr int deviceSettleMs = 500;

// How long each outcome stays on the save button before its normal caption returns.
constexpr int readOnlyCaptionMs = 2000, noTapeCaptionMs = 1500, savedCaptionMs = 1500;

bool isUnnamed (const juce::String& name)
{
    // An empty name and the untitled one are treated alike: there is no reel to save, and ejecting
    // asks nothing.
    return name.isEmpty() || name == ReelName::untitled;
}

} // namespace

void BrevoxaAudioProcessorEditor::connectReelControls()
{
    const auto addresses = ProjectAddresses::current();
    serviceAddress = addresses.serviceUrl;
    feedbackMailAddress = addresses.feedbackAddress;
    // Kept as a replaceable function, so the feedback code does not open a browser directly and
    // can run without one.
    launchUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    saveButton.onClick = [this] { saveReelButtonClicked(); };
    ejectButton.onClick = [this] { ejectButtonClicked(); };
    feedbackButton.onClick = [this] { sendBetaFeedback(); };
}

void BrevoxaAudioProcessorEditor::releaseAlertLooks()
{
    // A question still open when the editor goes must not keep one of its looks.
    auto& desktop = juce::Desktop::getInstance();

    // Counts down and tests with --i, so the first index is the last component and an empty
    // desktop runs no turn.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (auto* look = &alert->getLookAndFeel(); look == &flatLook || look == &vintageLook)
                alert->setLookAndFeel (nullptr);
}

//==============================================================================
void BrevoxaAudioProcessorEditor::openReelFromTapeRoom (const juce::String& reelName)
{
    auto* manager = engine.getAudioDeviceManager();
    auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;
    const auto rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;

    // With no open device the rate is 0, which fails the first test and goes straight on to
    // loading. A device at 16000 Hz gets the question, one at 44100 Hz does not.
    if (! (rate > 0.0 && rate <= lowRateLimitHz))
    {
        offerRecoveryThenLoad (reelName);
        return;
    }

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    Question::ask (
        "Bluetooth Audio",
        "Bluetooth headset detected.\n\nThe system restricts Bluetooth microphones to "
        "low-quality 24kHz.\n\nWould you like to automatically disable the microphone to mix in "
        "high-quality 48kHz?",
        Icon::WarningIcon, dialogLook(),
        { { "Disable Mic (48kHz)", 1, returnKey }, { "Keep Mic (24kHz)", 0, escapeKey } },
        [self, reelName] (int result, SafeAlertWindow&)
        {
            if (self == nullptr)
                return;

            // Any answer other than the first button keeps the microphone and still opens the
            // reel.
            if (result != 1)
            {
                self->offerRecoveryThenLoad (reelName);
                return;
            }

            if (auto* deviceManager = self->engine.getAudioDeviceManager())
            {
                auto setup = deviceManager->getAudioDeviceSetup();
                // All three settings are needed: with the default input channels left on, the
                // device manager would pick the channels itself and ignore the cleared set.
                setup.inputDeviceName = {};
                setup.inputChannels.clear();
                setup.useDefaultInputChannels = false;
                setup.sampleRate = switchedRateHz;
                // A refusal is not told: the reel's own rate check follows.
                deviceManager->setAudioDeviceSetup (setup, true);
            }

            juce::Timer::callAfterDelay (deviceSettleMs,
                                         [self, reelName]
                                         {
                                             if (self != nullptr)
                                                 self->offerRecoveryThenLoad (reelName);
                                         });
        });
}

void BrevoxaAudioProcessorEditor::offerRecoveryThenLoad (const juce::String& reelName)
{
    // The usual case: with no newer recovery copy the saved reel is loaded without a question.
    if (! ReelFiles::hasNewerRecovery (engine.getLibraryFolder(), reelName))
    {
        loadReelIntoEditor (reelName, BrevoxaAudioProcessor::mainSlot);
        return;
    }

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    Question::ask (
        "Crash Recovery",
        "An auto-saved version of '" + reelName
            + "' was found from a previous session.\n\nIt may contain unsaved audio from a "
              "crash.\nRecover this version?",
        Icon::WarningIcon, dialogLook(), { { "Recover", 1, returnKey }, { "Discard", 2, 0 } },
        [self, reelName] (int result, SafeAlertWindow&)
        {
            if (self == nullptr)
                return;

            if (result == 1)
            {
                // Recovering reads the other slot only; the recovery folder is not deleted here.
                self->loadReelIntoEditor (reelName, BrevoxaAudioProcessor::recoverySlot);
                return;
            }

            // Neither button was chosen, so nothing is loaded and nothing deleted.
            if (result != 2)
                return;

            // Deleting the recovery copy cannot be undone, so a second question stands before it.
            // Cancelling there also loads nothing, and the copy is offered again the next time
            // this reel is opened.
            Question::ask ("Discard Unsaved Work?",
                           "Are you sure?\nThis will permanently delete your unsaved crash data.",
                           Icon::WarningIcon, self->dialogLook(),
                           { { "Yes, Discard", 1, returnKey }, { "Cancel", 0, escapeKey } },
                           [self, reelName] (int confirmed, SafeAlertWindow&)
                           {
                               if (self == nullptr || confirmed != 1)
                                   return;

                               // The copy goes first, then the saved reel is loaded from the main
                               // slot.
                               ReelFiles::deleteReelRecoveryFolder (self->engine.getLibraryFolder(),
                                                                    reelName);
                               self->loadReelIntoEditor (reelName, BrevoxaAudioProcessor::mainSlot);
                           });
        });
}

void BrevoxaAudioProcessorEditor::loadReelIntoEditor (const juce::String& reelName, int slot)
{
    // A second request during a load is dropped, because starting it would replace reelLoad while
    // its thread is at work.
    if (isLoadingReel())
        return;

    auto checked = juce::Result::ok();
    auto load = engine.checkReelLoad (reelName, slot, ReelFiles::ReadPlace::beside, checked);

    // Without a load object there is nothing for a thread to read. The outcome is already in
    // checked, so it goes straight to the same closing step a finished thread reports to.
    if (load == nullptr)
    {
        reelLoadFinished (checked);
        return;
    }

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    // The checked load is handed over to the thread object, which the editor owns through
    // reelLoad.
    reelLoad = std::make_unique<ReelLoadThread> (
        engine, std::move (load), *this, dialogLook(),
        [self] (const juce::Result& result, bool cancelled)
        {
            // A cancelled load changed nothing and needs no word.
            if (self != nullptr && ! cancelled)
                self->reelLoadFinished (result);
        },
        reelReadForTests);
    reelLoad->start();
}

void BrevoxaAudioProcessorEditor::reelLoadFinished (const juce::Result& result)
{
    // A reel that cannot be read leaves the engine as it was: the machine would
    // show the old reel under the new one's shelf, so the screen stays too.
    if (result.failed())
    {
        showNotice ("Cannot Load Reel", result.getErrorMessage());
        return;
    }

    // The engine now holds the new reel's settings, so the editor's own copy is refreshed before
    // the console is told about it.
    showMaskingTape = engine.getShowMaskingTape();

    // A track chosen on a longer reel would leave the tape strip empty.
    const auto lastTrack = juce::jmax (0, engine.getNumTapeTracks() - 1);
    // With track 11 chosen and a new reel of 8 tracks, the choice becomes 7. A reel without tracks
    // gives a range of 0 to 0 instead of a negative limit.
    engine.setWaveformTrack (juce::jlimit (0, lastTrack, engine.getWaveformTrack()));

    if (console != nullptr)
    {
        console->refreshStrips();
        console->setMaskingTapeVisible (showMaskingTape);
        console->setTrackPage (0);
    }

    // The page offset, the button's caption and the console's page are separate pieces of state
    // and have to be reset together, or they would name different tracks.
    trackPageOffset = 0;
    pageTracksButton.setVisible (engine.getNumTapeTracks() > 8);
    pageTracksButton.setButtonText ("TRACKS 1-8");
    showMachine();
}

void BrevoxaAudioProcessorEditor::saveBeforeReelOperation (const juce::String& reelName,
                                                           std::function<void()> then)
{
    // Only the reel on the machine can have unsaved work in the engine. For another reel, or one
    // without changes, the follow-up runs at once, before this method returns.
    if (reelName != engine.getCurrentReelName() || ! engine.hasUnsavedChanges())
    {
        then();
        return;
    }

    // The follow-up is handed to the save job, so it can run long after this call; it must not
    // rely on the caller's locals. The empty name means no new name is given.
    saveReelWithProgress ({}, BrevoxaAudioProcessor::mainSlot, std::move (then),
                          "Nothing was done with the reel in the tape room.");
}

void BrevoxaAudioProcessorEditor::openAudioSettings (std::function<void()> onClose)
{
    if (auto* open = audioSetupWindow.getComponent(); open != nullptr && open->isVisible())
    {
        // A window that is already open keeps its earlier callback: the old one runs first, then
        // the new one. Assigning the new one alone would silently lose whatever was waiting for
        // the window to close.
        if (onClose != nullptr)
            open->onClose = [before = std::move (open->onClose), after = std::move (onClose)]
            {
                if (before != nullptr)
                    before();

                after();
            };

        open->toFront (true);
        return;
    }

    // The window deletes itself when closed.
    audioSetupWindow = new SafeAudioSetupWindow (engine, getCurrentLook());
    audioSetupWindow->onClose = std::move (onClose);
}

//==============================================================================
void BrevoxaAudioProcessorEditor::showSaveOutcome (const juce::String& caption, int delayMs)
{
    saveButton.setButtonText (caption);
    // A later outcome replaces the pending restore with its own.
    saveCaptionRestore.restore = [this, caption]
    {
        // The caption is put back only if it is still the one set here, so a different text set in
        // the meantime is left alone.
        if (saveButton.getButtonText() == caption)
            saveButton.setButtonText ("SAVE REEL");
    };
    // Starting the timer again restarts its wait, so the newest caption gets its full time.
    saveCaptionRestore.startTimer (delayMs);
}

void BrevoxaAudioProcessorEditor::saveReelButtonClicked()
{
    const auto name = engine.getCurrentReelName();

    // The read-only test stands first because it rules out every way of saving below, whatever the
    // reel is called.
    if (engine.isReadOnlyReel())
    {
        showSaveOutcome ("READ ONLY!", readOnlyCaptionMs);
        Question::tell (
            "Read Only Mode",
            "Saving is disabled because this tape's sample rate does not match your "
            "hardware.\n\nTo convert this tape to your current sample rate, open the Menu and "
            "choose 'Save As...'",
            Icon::WarningIcon);
        return;
    }

    if (isUnnamed (name))
    {
        showSaveOutcome ("NO TAPE!", noTapeCaptionMs);
        return;
    }

    // An ordinary reel is saved under its own name without a question; only a recovered one needs
    // a choice of target.
    if (! name.endsWith (ReelName::recoveredSuffix))
    {
        saveReelWithProgress ({}, BrevoxaAudioProcessor::mainSlot);
        return;
    }

    // The name without its recovery suffix is the original's, both for the question's text and as
    // the target for overwriting.
    const auto base = ReelName::folderNameOf (name);
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    Question::ask ("Save Recovered Reel",
                   "You are saving a recovered session.\nDo you want to overwrite the original '"
                       + base + "' or save it as a new copy?",
                   Icon::QuestionIcon, dialogLook(),
                   { { "Overwrite Original", 1, returnKey },
                     { "Save as Copy", 2, 0 },
                     { "Cancel", 0, escapeKey } },
                   [self, base] (int result, SafeAlertWindow&)
                   {
                       if (self == nullptr)
                           return;

                       // The engine keeps a recovered reel's folder under the
                       // original's name, so a copy needs a name of its own or
                       // it would overwrite the original after all.
                       if (result == 1)
                           self->saveReelWithProgress (base, BrevoxaAudioProcessor::mainSlot);
                       else if (result == 2)
                           self->saveReelWithProgress (
                               ReelName::freeCopyName (self->engine.getLibraryFolder(), base),
                               BrevoxaAudioProcessor::mainSlot);
                   });
}

void BrevoxaAudioProcessorEditor::saveReelWithProgress (const juce::String& newName, int slot,
                                                        std::function<void()> then,
                                                        const juce::String& whatStops)
{
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    SaveReelThread::Job job;
    job.slot = slot;
    job.newName = newName;
    // The job takes its own copies of everything it needs, since it goes on after this method has
    // returned.
    job.look = dialogLook();
    job.then = std::move (then);
    job.whatStops = whatStops;
    job.ended = [self] (const juce::Result& result)
    {
        if (self == nullptr)
            return;

        // The cached background is dropped and drawn afresh whether or not the save worked, so
        // this stands before the result is looked at.
        self->backgroundCache = {};
        self->repaint();

        // Success shows for a moment and then reverts; a failed save returns the button to its
        // normal caption at once.
        if (result.wasOk())
            self->showSaveOutcome ("SAVED!", savedCaptionMs);
        else
            self->saveButton.setButtonText ("SAVE REEL");
    };

    SaveReelThread::start (engine, std::move (job));
}

//==============================================================================
void BrevoxaAudioProcessorEditor::ejectButtonClicked()
{
    const auto name = engine.getCurrentReelName();

    // With no named reel or no changes there is nothing to lose, so the reel goes without a
    // question.
    if (isUnnamed (name) || ! engine.hasUnsavedChanges())
    {
        ejectToTapeRoom();
        return;
    }

    const auto readOnly = engine.isReadOnlyReel();
    const auto text =
        readOnly ? juce::String (
            "This tape is in READ-ONLY mode due to a sample rate mismatch.\n\nYou cannot save "
            "changes directly. (Use 'Save As' from the menu if you want to convert it).\n\nDo you "
            "want to eject anyway?")
                 : "Do you want to save changes to '" + name + "' before ejecting?";

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    // One handler serves both questions below. The read-only one offers just 2 and 0, so the
    // saving branch cannot be reached from it; 0 falls through and leaves the reel on the machine.
    auto answer = [self, name] (int result, SafeAlertWindow&)
    {
        if (self == nullptr)
            return;

        if (result == 1)
        {
            // Ejecting after a failed save would leave the work nowhere.
            self->saveReelWithProgress (
                {}, BrevoxaAudioProcessor::mainSlot,
                [self]
                {
                    if (self != nullptr)
                        self->ejectToTapeRoom();
                },
                "The reel stays on the machine.");
        }
        else if (result == 2)
        {
            // Work thrown away on purpose must not come back: with the recovery copy left behind,
            // opening this reel again could offer it as crash data. The folder name is used
            // because the reel may carry the recovery suffix.
            ReelFiles::deleteReelRecoveryFolder (self->engine.getLibraryFolder(),
                                                 ReelName::folderNameOf (name));
            self->ejectToTapeRoom();
        }
    };

    // Return never throws work away: only "Save & Eject" carries it.
    if (readOnly)
        Question::ask ("Eject Reel", text, Icon::QuestionIcon, dialogLook(),
                       { { "Eject (Discard Changes)", 2, 0 }, { "Cancel", 0, escapeKey } }, answer);
    else
        Question::ask ("Eject Reel", text, Icon::QuestionIcon, dialogLook(),
                       { { "Save & Eject", 1, returnKey },
                         { "Eject (Discard Changes)", 2, 0 },
                         { "Cancel", 0, escapeKey } },
                       answer);
}

void BrevoxaAudioProcessorEditor::ejectToTapeRoom()
{
    // Secondary windows may still show the reel, so they close before the engine lets go of it.
    closeAllSecondaryWindows();
    engine.ejectReel();
    engine.setTransportState (BrevoxaAudioProcessor::stopped);

    // The list is read again before the room appears, so it shows a reel that was just saved. The
    // room may not have been made yet.
    if (tapeRoom != nullptr)
        tapeRoom->refreshTapeList();

    showTapeRoom();
}

//==============================================================================
void BrevoxaAudioProcessorEditor::sendBetaFeedback()
{
    const auto mailBody = FeedbackReport::body (FeedbackReport::System::current());
    // The report goes to the clipboard before the notice and the mail link, so it can be pasted by
    // hand if no mail program opens.
    juce::SystemClipboard::copyTextToClipboard (mailBody);

    Question::tell ("Beta Feedback", FeedbackReport::noticeText (feedbackMailAddress),
                    Icon::InfoIcon);

    // Without an address there is nobody to write to; the clipboard still helps.
    if (feedbackMailAddress.isNotEmpty() && launchUrl != nullptr)
        launchUrl (FeedbackReport::mailLink (feedbackMailAddress, mailBody));
}
