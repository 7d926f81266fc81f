#include "BrevoxaAudioProcessor.h"

#include "reels/ContentHash.h"
#include "reels/ReelName.h"
#include "reels/XmlReadGate.h"

#include <cmath>
#include <optional>

namespace
{
const char* const incompleteLoadTitle = "Tape Loaded Incomplete";
const char* const incompleteLoadText =
    "could not be read in full; what is listed below did not load. Recording and saving are "
    "disabled so that the files on disk stay as they are; 'Save As...' keeps what did load "
    "under a new name.";

const char* const rateMismatchTitle = "Sample Rate Mismatch (Read-Only)";
const char* const recoveryNotDeletedTitle = "Recovery Copy Not Deleted";

// The reel's loop in its state tree; stored on disk, never rename.
const juce::Identifier loopStartId ("LOOP_START"), loopEndId ("LOOP_END"),
    loopActiveId ("LOOP_ACTIVE");

constexpr double fallbackSampleRate = 44100.0;
constexpr double sameRateHz = 1.0;
/** A main save waits this long after suspending, so that a block in progress ends. */
constexpr int suspendSettleMs = 20;

bool suspendsProcessing (int slot) noexcept
{
    return slot == BrevoxaAudioProcessor::mainSlot || slot >= 2;
}

juce::String kiloHertz (double rate)
{
    return juce::String (rate / 1000.0, 1);
}

/** The library folder literally named `name` (no suffix removed) goes, so
    that a temporary reel's folder goes and never the reel it was recovered from. */
void deleteTemporaryFolder (const juce::File& library, const juce::String& name)
{
    ReelFiles::deleteReelFolder (library, name);
}
} // namespace

juce::Result BrevoxaAudioProcessor::writeReelSlot (int slot, const juce::XmlElement* rackState,
                                                   bool withAutomation)
{
    return writeReelSlot (slot, rackState, withAutomation, {});
}

juce::Result BrevoxaAudioProcessor::writeReelSlot (int slot, const juce::XmlElement* rackState,
                                                   bool withAutomation,
                                                   const juce::NamedValueSet& settingsProperties)
{
    const auto saving = tape.holdSaveLock();
    return writeReelSlotAt (getReelPlace(), slot, rackState, withAutomation, settingsProperties);
}

juce::Result BrevoxaAudioProcessor::writeReelSlotAt (const ReelPlace& place, int slot,
                                                     const juce::XmlElement* rackState,
                                                     bool withAutomation,
                                                     const juce::NamedValueSet& settingsProperties)
{
    // Held for the whole write: no preparation, load or track swap may replace
    // a buffer while it is being copied to disk.
    const auto saving = tape.holdSaveLock();

    const double prepared = preparedSampleRate;
    auto rate = prepared > 0.0 ? prepared : fallbackSampleRate;

    if (tape.trackOneSampleRate() > 0.0)
        rate = tape.trackOneSampleRate();

    ReelFiles::AutomationWriter automation;

    if (withAutomation)
        automation = [this, trackCount = tape.getNumTracks()] (juce::OutputStream& out)
        { lanes.writeAutomationText (out, trackCount); };

    ReelFiles::WriteExtras extras;
    extras.settingsProperties = settingsProperties;

    // The background copies are written every minute: what they wrote last
    // and what has not changed since is linked, not written again.
    if (slot == recoverySlot || slot == autoSaveSlot)
    {
        extras.memory = slot == recoverySlot ? &recoveryMemory : &autoSaveMemory;
        extras.automationStamp = withAutomation ? automationStamp() : 0;
    }

    return ReelFiles::writeReelFiles (place.folders.library, ReelName::folderNameOf (place.name),
                                      tape.getTrackList(), parameters,
                                      tape.trackOnePublishedSeconds(), getZeroOffset(), rate,
                                      rackState, automation, slot, extras);
}

juce::uint64 BrevoxaAudioProcessor::automationStamp()
{
    // Read without the lock, as the writer does: a point written meanwhile
    // changes the stamp of the next copy, which then writes the file again.
    auto hash = ContentHash::add (ContentHash::start, (juce::uint64) tape.getNumTracks());
    const auto length = lanes.getAutomationLaneLength();

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        hash = ContentHash::add (hash, (juce::uint64) (juce::int64) lanes.getAutomationMode (lane));

        if (length > 0)
            hash = ContentHash::add (hash, lanes.getAutomationCurve (lane),
                                     (size_t) length * sizeof (float));
    }

    return hash == 0 ? 1 : hash;
}

juce::Result BrevoxaAudioProcessor::readReelSlot (const juce::String& name, int slot,
                                                  ReelFiles::ReadResults& results)
{
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);
    auto result = readReelSlotHeld (name, slot, results);
    suspendProcessing (false);
    return result;
}

double BrevoxaAudioProcessor::currentDeviceRate() const
{
    double deviceRate = preparedSampleRate;

    if (deviceSwitch != nullptr && deviceSwitch->getCurrentSampleRate() > 0.0)
        deviceRate = deviceSwitch->getCurrentSampleRate();
    else if (deviceManager != nullptr)
        if (auto* device = deviceManager->getCurrentAudioDevice())
            deviceRate = device->getCurrentSampleRate();

    return deviceRate > 0.0 ? deviceRate : fallbackSampleRate;
}

juce::Result BrevoxaAudioProcessor::readReelSlotHeld (const juce::String& name, int slot,
                                                      ReelFiles::ReadResults& results)
{
    PendingReelLoad load (name, slot);
    return readPendingHeld (load, results);
}

juce::Result BrevoxaAudioProcessor::readPendingHeld (PendingReelLoad& load,
                                                     ReelFiles::ReadResults& results)
{
    auto& files = load.files;

    if (! load.checked)
    {
        if (auto r = ReelFiles::checkReelFiles (getLibraryFolder(), load.name, tape.getTrackList(),
                                                parameters, currentDeviceRate(), load.slot,
                                                ReelFiles::ReadPlace::inPlace, files);
            r.failed())
            return r;

        load.checked = true;
    }

    // A load in place reads here, after the settings.
    ReelFiles::applyReelFiles (files, tape.getTrackList(), parameters, results,
                               [this] (int index) { return tape.makeTrack (index); });
    tape.trackListReplaced();

    // A damaged curve costs only its own lane; the others are the reel's.
    // A file that cannot be read at all costs the automation, not the reel.
    if (results.automationFile != juce::File())
    {
        AutomationLanes::LaneFaults faults;

        if (auto r = lanes.readAutomationFile (results.automationFile, faults); r.failed())
        {
            results.problems.add (r.getErrorMessage() + "; the reel has no automation");
            resetAutomationToFaders();
        }

        for (const auto& fault : faults)
            results.problems.add (fault.message);
    }
    else
    {
        resetAutomationToFaders();
    }

    // The old reel is gone and some of the new one is missing from memory: a
    // save would overwrite the good files on disk with silence, so the reel
    // stays read-only ("Save As" still keeps what did load) and the user is told.
    if (! results.problems.isEmpty())
    {
        setReadOnlyReel (true);
        postNotice (incompleteLoadTitle, "\"" + load.name + "\" " + incompleteLoadText + "\n\n"
                                             + results.problems.joinIntoString ("\n"));
    }

    return juce::Result::ok();
}

//==============================================================================
juce::Result BrevoxaAudioProcessor::saveReel (int slot)
{
    if (slot < recoverySlot || slot > 4)
        return juce::Result::fail ("There is no save slot " + juce::String (slot));

    // A render suspends processing and reads the tape for its whole length: a
    // save beside it would let processing run again as it ends.
    const auto turn = renderHolds.turnForSave();

    if (! turn)
        return saveRefusedDuringRender();

    if (slot == mainSlot || slot >= 2)
        activeSaveSlot = slot;

    const auto saving = tape.holdSaveLock();
    // One copy of the name and the library for the whole save.
    const auto place = getReelPlace();
    const auto& name = place.name;

    if (name.isEmpty())
        return juce::Result::ok();

    if (slot == mainSlot)
    {
        // A recovered reel goes back into its own folder, whole.
        if (name.endsWith ("(Recovered)"))
            return saveReelAs (name.length() < 13 ? juce::String() : name.dropLastCharacters (12));

        if (name == ReelName::untitled)
            return juce::Result::ok();
    }

    // The tracks may not be the reel's own rate; its files stay as they are.
    if (isReadOnlyReel())
        return juce::Result::ok();

    const auto suspend = suspendsProcessing (slot);

    if (suspend)
    {
        suspendProcessing (true);
        juce::Thread::sleep (suspendSettleMs);
    }

    // The loop points travel in the state tree. The tree belongs to the message
    // thread: a saving thread gives them to the file only.
    juce::NamedValueSet loop;
    loop.set (loopStartId, getLoopStart());
    loop.set (loopEndId, getLoopEnd());
    loop.set (loopActiveId, isLoopActive());

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        setStoredLoopStart (getLoopStart());
        setStoredLoopEnd (getLoopEnd());
        setStoredLoopActive (isLoopActive());
    }

    const auto rack = writeRackState();
    auto result = writeReelSlotAt (place, slot, rack.get(), true, loop);

    if (slot == mainSlot && result.wasOk())
    {
        reelChanged = false;
        tape.setAllDirty (false);

        if (auto r = ReelFiles::deleteReelRecoveryFolder (place.folders.library,
                                                          ReelName::folderNameOf (name));
            r.failed())
            result = r;
    }

    if (suspend)
        suspendProcessing (false);

    return result;
}

juce::Result BrevoxaAudioProcessor::saveRefusedDuringRender() const
{
    return juce::Result::fail (
        "The reel cannot be saved while "
        + RenderHolds::describe (runningRender().value_or (RenderHolds::Work::mixdown))
        + " is running. Save it again once that has ended.");
}

juce::Result BrevoxaAudioProcessor::saveReelAs (const juce::String& newName)
{
    // Refused before the name changes, as the save itself would be.
    const auto turn = renderHolds.turnForSave();

    if (! turn)
        return saveRefusedDuringRender();

    const auto oldName = getCurrentReelName();
    const auto temporary = oldName == ReelName::untitled || oldName.endsWith ("(Recovered)");

    setCurrentReelName (newName);
    tape.setAllDirty (true);
    reelChanged = true;
    setReadOnlyReel (false);

    auto result = saveReel (mainSlot);

    // Only the temporary folder itself, and only once the work is safe in the
    // new one: "Song (Recovered)" saved as "Song" must keep "Song", and a failed
    // save keeps the recovery copy that may be all that is left.
    if (result.wasOk() && temporary && oldName != newName)
        deleteTemporaryFolder (getLibraryFolder(), oldName);

    return result;
}

juce::Result BrevoxaAudioProcessor::loadReel (const juce::String& name, int slot)
{
    auto result = juce::Result::ok();
    const auto load = checkReelLoad (name, slot, ReelFiles::ReadPlace::inPlace, result);

    if (load == nullptr)
        return result;

    load->read();
    return applyReelLoad (*load);
}

std::unique_ptr<PendingReelLoad> BrevoxaAudioProcessor::checkReelLoad (const juce::String& name,
                                                                       int slot,
                                                                       ReelFiles::ReadPlace place,
                                                                       juce::Result& result)
{
    result = juce::Result::ok();
    std::unique_ptr<PendingReelLoad> load (new PendingReelLoad (name, slot));

    if (place == ReelFiles::ReadPlace::inPlace)
        return load;

    // A switch of the device's rate re-sizes the loaded reel's tapes: such a
    // load replaces the reel in place, as it always did.
    std::optional<DeviceManagerSwitch> managerSwitch;
    auto* device = deviceSwitch;

    if (device == nullptr && deviceManager != nullptr)
        device = &managerSwitch.emplace (*deviceManager);

    if (device != nullptr)
    {
        const auto reelRate = ReelFiles::readReelSampleRate (getLibraryFolder(), name);

        if (reelRate > 0.0 && std::abs (reelRate - device->getCurrentSampleRate()) > sameRateHz)
            return load;
    }

    // Settling what a killed save left writes into the reel's folder.
    const auto saving = tape.holdSaveLock();
    result = ReelFiles::checkReelFiles (getLibraryFolder(), name, tape.getTrackList(), parameters,
                                        currentDeviceRate(), slot, place, load->files);

    if (result.failed())
        return nullptr;

    load->checked = true;
    return load;
}

juce::Result BrevoxaAudioProcessor::applyReelLoad (PendingReelLoad& load)
{
    if (load.stopped || (load.readsBeside() && ! load.files.readDone))
        return juce::Result::fail ("The load of \"" + load.name + "\" was stopped");

    const auto& name = load.name;
    const auto slot = load.slot;

    // Lock order: the save lock, processing suspended, the slot lock; all of
    // them for the whole load, so no save, block or rack change sees it half done.
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);

    auto result = juce::Result::ok();
    {
        const auto holdSlots = slots.hold();

        std::optional<DeviceManagerSwitch> managerSwitch;
        auto* device = deviceSwitch;

        if (device == nullptr && deviceManager != nullptr)
            device = &managerSwitch.emplace (*deviceManager);

        // A checked load found the device at the reel's rate already.
        if (device != nullptr && ! load.checked)
        {
            // 0 for a file that does not pass the reader: no switch for a reel
            // that will not load.
            const auto reelRate = ReelFiles::readReelSampleRate (getLibraryFolder(), name);

            if (reelRate > 0.0 && std::abs (reelRate - device->getCurrentSampleRate()) > sameRateHz)
                device->requestSampleRate (reelRate);
        }

        ReelFiles::ReadResults results;
        result = readPendingHeld (load, results);

        // A reel that cannot be read leaves everything as it was, the read-only
        // flag and the fade included: nothing of it is checked or told but the failure.
        if (result.wasOk())
        {
            console.restartFadeIn();

            // The rate of the head the reader took; only the reel's own files can
            // be damaged by a save at the wrong rate, the copies are always
            // written again whole.
            const auto reelRate =
                results.sampleRate > 0.0 ? results.sampleRate : fallbackSampleRate;
            const auto deviceRate =
                device != nullptr ? device->getCurrentSampleRate() : getSampleRate();
            // Without a device there is no rate to compare with (and none to name).
            const auto mismatch = slot == mainSlot && deviceRate > 0.0
                                  && std::abs (reelRate - deviceRate) > sameRateHz;

            // An incomplete load stays read-only whatever the rate says.
            setReadOnlyReel (mismatch || ! results.problems.isEmpty());

            if (mismatch)
                postNotice (rateMismatchTitle,
                            "This tape was recorded at " + kiloHertz (reelRate)
                                + " kHz.\n\nYour current hardware is locked to "
                                + kiloHertz (deviceRate)
                                + " kHz.\n\nTamberlo will temporarily resample the audio to make "
                                  "it playable, but this is less than ideal.\n\nTo protect your "
                                  "original audio, Recording and Saving have been DISABLED for "
                                  "this session.");

            resyncShuttle();
            reapplyGlobalSettingsForReel();

            setLoopPoints (getStoredLoopStart(), getStoredLoopEnd(), getStoredLoopActive());
            restoreTempoFromState();

            if (slot == recoverySlot)
            {
                setCurrentReelName (name + ReelName::recoveredSuffix);
            }
            else
            {
                setCurrentReelName (name);
                activeSaveSlot = slot >= 1 ? slot : mainSlot;
            }

            tape.placeTracksAt (results.tapePositionSeconds);
            // The zero mark before the click: its grid is anchored there.
            setZeroOffset (results.zeroOffsetSeconds);
            prepareClickTrack();

            if (results.rackState != nullptr)
                readRackState (*results.rackState);
            else
                resetRack();

            setTransportState (stopped);

            // A state slot is not the reel's own files: the next main save writes it all.
            const auto fromState = slot >= 1;
            reelChanged = fromState;
            tape.setAllDirty (fromState);

            if (results.recoveryCopyProblem.isNotEmpty())
                postNotice (recoveryNotDeletedTitle,
                            "\"" + name
                                + "\" loaded in full, but its recovery copy could not be "
                                  "deleted:\n"
                                + results.recoveryCopyProblem);
        }
    }

    suspendProcessing (false);
    return result;
}

void BrevoxaAudioProcessor::ejectReel()
{
    const auto name = getCurrentReelName();

    if (name == ReelName::untitled || name.endsWith ("(Recovered)"))
    {
        // No background copy may be writing into the folder as it goes.
        const auto saving = tape.holdSaveLock();
        deleteTemporaryFolder (getLibraryFolder(), name);
    }

    reelChanged = false;
    tape.setAllDirty (false);
    setCurrentReelName (ReelName::untitled);
    setTransportState (stopped);
    setZeroOffset (0.0);
    setLoopPoints (0.0, 5.0, false);
    releaseClickTrack();
}

void BrevoxaAudioProcessor::resetRack()
{
    const auto holdSlots = slots.hold();

    slots.instrumentSlots.clear();
    slots.aux1Plugin.reset();
    slots.aux2Plugin.reset();
    slots.aux1CustomPath = {};
    slots.aux2CustomPath = {};
    slots.inputInserts.clear();
    slots.trackInserts.clear();
    slots.masterInserts.clear();

    for (auto& source : console.inputSource)
        source = -1;

    lanes.resetGroups(); // every lane in no group too
    slots.aux1BuiltIn = analogReverbType;
    slots.aux2BuiltIn = tapeEchoType;
}
