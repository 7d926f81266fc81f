#include "BrevoxaAudioProcessor.h"

#include "AutoSaveThread.h"

#include <utility>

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
    createTapeTracks (8);
    // Room for a busy block's events, so that the callback never grows it.
    instrumentsMidi.ensureSize (32768);
    loadMidiMap();
    pluginFormats.addFormat (new juce::VST3PluginFormat());
    pluginCatalogue.readKnownPluginList();
    pluginCatalogue.readCustomPluginFolders();

    // The background copies start once everything they read exists.
    autoSaver = std::make_unique<AutoSaveThread> (*this);
    autoSaver->startThread (juce::Thread::Priority::background);
}

BrevoxaAudioProcessor::~BrevoxaAudioProcessor()
{
    // First: a copy in progress still uses the tracks, lanes and rack.
    if (autoSaver != nullptr)
        autoSaver->stopThread (4000);

    postBox.cancel();
}

bool BrevoxaAudioProcessor::hasUnsavedChanges() const
{
    return reelChanged.load() || tape.hasDirtyTrack();
}

juce::String BrevoxaAudioProcessor::getCurrentReelName() const
{
    const juce::SpinLock::ScopedLockType lock (reelNameLock);
    return currentReelName;
}

void BrevoxaAudioProcessor::setCurrentReelName (const juce::String& name)
{
    // The old text is released after the lock, so no free happens under it.
    juce::String old (name);

    {
        const juce::SpinLock::ScopedLockType lock (reelNameLock);
        std::swap (old, currentReelName);
    }
}

void BrevoxaAudioProcessor::seedRandomGenerators (juce::int64 seed) noexcept
{
    tape.seedRandomGenerators (seed);
    click.seed (seed + 1 + EngineParameters::numTracks);
}

bool BrevoxaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Any device will do as long as it has somewhere to play: channels past the
    // routing tables' 24 are left silent.
    return ! layouts.getMainOutputChannelSet().isDisabled();
}
