#include "BrevoxaAudioProcessor.h"

#include "reels/ReelName.h"

namespace
{
const char* const incompleteLoadTitle = "Tape Loaded Incomplete";
const char* const incompleteLoadText =
    "could not be read in full; what is listed below did not load. Recording and saving are "
    "disabled so that the files on disk stay as they are; 'Save As...' keeps what did load "
    "under a new name.";
} // namespace

juce::Result BrevoxaAudioProcessor::writeReelSlot (int slot, const juce::XmlElement* rackState,
                                                   bool withAutomation)
{
    // Held for the whole write: no preparation, load or track swap may replace
    // a buffer while it is being copied to disk.
    const auto saving = tape.holdSaveLock();

    const double prepared = preparedSampleRate;
    auto rate = prepared > 0.0 ? prepared : 44100.0;

    if (tape.trackOneSampleRate() > 0.0)
        rate = tape.trackOneSampleRate();

    ReelFiles::AutomationWriter automation;

    if (withAutomation)
        automation = [this, trackCount = tape.getNumTracks()] (juce::OutputStream& out)
        { lanes.writeAutomationText (out, trackCount); };

    return ReelFiles::writeReelFiles (
        getLibraryFolder(), ReelName::folderNameOf (getCurrentReelName()), tape.getTrackList(),
        parameters, tape.trackOnePositionSeconds(), getZeroOffset(), rate, rackState, automation,
        slot);
}

juce::Result BrevoxaAudioProcessor::readReelSlot (const juce::String& name, int slot,
                                                  ReelFiles::ReadResults& results)
{
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);

    const double prepared = preparedSampleRate;
    const auto deviceRate = prepared > 0.0 ? prepared : 44100.0;
    auto result = ReelFiles::readReelFiles (getLibraryFolder(), name, tape.getTrackList(),
                                            parameters, deviceRate, slot, results,
                                            [this] (int index) { return tape.makeTrack (index); });
    tape.trackListReplaced();

    if (result.wasOk())
    {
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
    }

    // The old reel is gone and some of the new one is missing from memory: a
    // save would overwrite the good files on disk with silence, so the reel
    // stays read-only ("Save As" still keeps what did load) and the user is told.
    if (! results.problems.isEmpty())
    {
        setReadOnlyReel (true);
        postNotice (incompleteLoadTitle, "\"" + name + "\" " + incompleteLoadText + "\n\n"
                                             + results.problems.joinIntoString ("\n"));
    }

    suspendProcessing (false);
    return result;
}
