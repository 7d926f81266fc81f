#include "BrevoxaAudioProcessor.h"

#include "reels/ReelName.h"

juce::Result BrevoxaAudioProcessor::writeReelSlot (int slot, const juce::XmlElement* rackState,
                                                   const juce::XmlElement* automation)
{
    // Held for the whole write: no preparation, load or track swap may replace
    // a buffer while it is being copied to disk.
    const juce::ScopedLock sl (saveLock);

    auto rate = preparedSampleRate > 0.0 ? preparedSampleRate : 44100.0;

    if (auto* first = getTapeTrack (0); first != nullptr && first->getSampleRate() > 0.0)
        rate = first->getSampleRate();

    return ReelFiles::writeReelFiles (getLibraryFolder(), ReelName::folderNameOf (currentReelName),
                                      tracks, parameters, trackOnePositionSeconds(),
                                      zeroOffset.load(), rate, rackState, automation, slot);
}

juce::Result BrevoxaAudioProcessor::readReelSlot (const juce::String& name, int slot,
                                                  ReelFiles::ReadResults& results)
{
    const juce::ScopedLock sl (saveLock);
    suspendProcessing (true);

    const auto deviceRate = preparedSampleRate > 0.0 ? preparedSampleRate : 44100.0;
    auto result = ReelFiles::readReelFiles (getLibraryFolder(), name, tracks, parameters,
                                            deviceRate, slot, results);
    trackCount = (int) tracks.size();

    suspendProcessing (false);
    return result;
}
