#include "BrevoxaAudioProcessor.h"

namespace
{
// Both buses carry up to 24 discrete channels so that the engine can follow
// any device; the player picks the device's own channel counts.
constexpr int maxDeviceChannels = 24;

} // namespace

juce::AudioProcessor::BusesProperties BrevoxaAudioProcessor::makeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::discreteChannels (maxDeviceChannels), true)
        .withOutput ("Output", juce::AudioChannelSet::discreteChannels (maxDeviceChannels), true);
}

BrevoxaAudioProcessor::BrevoxaAudioProcessor (EngineFolders foldersToUse)
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      folders (std::move (foldersToUse))
{
    folders.appData.createDirectory();
    tapeBank.prepare (clickLane + 1);
    createTapeTracks (8);
    resetRoutingAndLanes();
    initialiseGroupsAndLanes(); // Groups, automation lanes and track swap
    cacheLaneParameters();      // Fader groups and automation in the callback
    initialiseTransport();
}

BrevoxaAudioProcessor::~BrevoxaAudioProcessor()
{
    postBox.cancel();
}

bool BrevoxaAudioProcessor::hasUnsavedChanges() const
{
    if (reelChanged.load())
        return true;

    // The track list is replaced only under the save lock.
    const juce::ScopedLock lock (saveLock);

    for (int t = 0; t < trackCount; ++t)
        if (tracks[(size_t) t] != nullptr && tracks[(size_t) t]->isDirty())
            return true;

    return false;
}

bool BrevoxaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Any device will do as long as it has somewhere to play: channels past the
    // routing tables' 24 are left silent.
    return ! layouts.getMainOutputChannelSet().isDisabled();
}
