#include "BrevoxaAudioProcessor.h"

#include "devices/FactoryPresets.h"
#include "reels/DemoReelInstall.h"
#include "reels/ReelLibrary.h"
#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace
{
// JUCE 7's Thread::launch deletes its thread object on the new thread while
// startThread may still hold that object's lock; a plain detached thread has
// no such object.
template <typename Job>
void runDetached (Job&& job)
{
    std::thread (std::forward<Job> (job)).detach();
}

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
    : BrevoxaAudioProcessor (std::move (foldersToUse), EngineStartup::standard())
{
}

BrevoxaAudioProcessor::BrevoxaAudioProcessor (EngineFolders foldersToUse, EngineStartup startup)
    // 1-4: the buses and the base; the plain members, the internal aux effects,
    // the parameter tree, the empty MIDI map, the reel mechanics and the three
    // transport sounds (decoded by Transport, steps 10-11) are the members'
    // own construction, in declaration order.
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      folders (std::move (foldersToUse))
{
    // 5. The library folder, made when missing.
    if (folders.library != juce::File())
        folders.library.createDirectory();

    // 6-7. Reel name "Untitled", zero mark and loop, cleared lanes and the
    // groups' names and flags are the members' defaults; the random generators
    // seed themselves from the clock.

    // 8-9. A live bounce starts its own writer thread, so nothing waits for one.

    // 10. The transport sounds were decoded by Transport; pad samples and
    // imports read through these.
    audioFormats.registerBasicFormats();

    // 12. Hosted plug-ins are VST3.
    pluginFormats.addFormat (new juce::VST3PluginFormat());

    // 13. The demo reel and the factory presets, off this thread.
    launchFirstRunJob (startup.firstRunJob);

    // 14-15.
    pluginCatalogue.readKnownPluginList();
    readGlobalSettings();

    // 16. Routing defaults are ConsoleMix's; eight tracks; no lane in a group.
    createTapeTracks (8);
    // Room for a busy block's events, so that the callback never grows it.
    instrumentsMidi.ensureSize (32768);
    slots.inputInserts.reserve (32);
    slots.trackInserts.reserve (32);
    slots.masterInserts.reserve (32);

    // 17-18.
    loadMidiMap();
    createSessionLock();

    // 19. From here on every change of the state tree marks the reel changed;
    // the settings just read go into the tree first, so they do not count.
    parameters.copyState();
    parameters.state.addListener (this);

    // 20. The background copies start once everything they read exists.
    autoSaver = makeAutoSaver (*this);
    autoSaver->startThread (juce::Thread::Priority::background);

    // 21. The weak reference's master is made here, on this thread, before
    // any job or posted message copies it.
    const juce::WeakReference<BrevoxaAudioProcessor> self (this);
    juce::ignoreUnused (self);

    // 22.
    launchUpdateCheck (std::move (startup.updateCheck));
}

BrevoxaAudioProcessor::~BrevoxaAudioProcessor()
{
    // An import print holds the engine as a render does: asked to stop first,
    // so that the wait below does not wait for it to end by itself. Only
    // asked: a wait with no time would let its thread run on alone past the
    // engine's end.
    for (auto& job : jobs)
        job->askToStop();

    // An export's render uses every part of the engine from its own thread:
    // it ends at its next block and is waited for before anything goes.
    renderHolds.closeAndWait();

    // The first-run job ends between two of its files (up to 4000 ms): a
    // process that ends under it would pull its data from beneath it.
    firstRunJob.reset();

    // Imports use the engine itself: each ends between two blocks of its
    // read, and is waited for to the end, since none may outlive the engine.
    for (auto& job : jobs)
        job->stopAndWait (-1);

    jobs.clear();

    // 1. The auto-save thread stops first: a copy in progress still uses the
    // tracks, lanes and rack, and ends whole. It is waited for to its end; the
    // framework's answer to a thread past a bound is to kill it, which takes
    // the process down mid-copy.
    if (autoSaver != nullptr)
        autoSaver->stopThread (-1);

    parameters.state.removeListener (this);

    // 2-4.
    deleteSessionLock();
    stopLiveBounce();

    // 5. A plug-in creation, the update check's answer or posted work that
    // arrives from now on finds no engine.
    masterReference.clear();
    postBox.cancel();

    // 6. The members, in reverse order of declaration.
}

//==============================================================================
namespace
{
std::function<std::optional<juce::String>()>& defaultUpdateCheck()
{
    static std::function<std::optional<juce::String>()> check;
    return check;
}

void setParameterFlag (juce::AudioProcessorValueTreeState& tree, const char* id, bool on)
{
    if (auto* p = tree.getParameter (id))
        p->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

EngineStartup EngineStartup::standard()
{
    EngineStartup startup;
    startup.firstRunJob = BrevoxaAudioProcessor::installFirstRunContent;
    startup.updateCheck = defaultUpdateCheck();
    return startup;
}

void BrevoxaAudioProcessor::setDefaultUpdateCheck (
    std::function<std::optional<juce::String>()> check)
{
    defaultUpdateCheck() = std::move (check);
}

juce::Result BrevoxaAudioProcessor::installFirstRunContent (const EngineFolders& f,
                                                            const EngineJob::ShouldStop& shouldStop)
{
    const auto demo = installDemoReel (f.library, "Demo", shouldStop);
    const auto presets = installFactoryPresets (f.appData, shouldStop);

    // One notice says all that the first start could not do.
    juce::StringArray failures;

    for (const auto& r : { demo, presets })
        if (r.failed())
            failures.add (r.getErrorMessage());

    return failures.isEmpty() ? juce::Result::ok()
                              : juce::Result::fail (failures.joinIntoString ("\n\n"));
}

juce::Result BrevoxaAudioProcessor::installFactoryPresets (const juce::File& appData,
                                                           const EngineJob::ShouldStop& shouldStop)
{
    // Without an application-data folder there is nowhere the panels would look.
    if (appData == juce::File())
        return juce::Result::ok();

    juce::StringArray failures;

    for (const auto* category : FactoryPresets::installedCategories)
        for (const auto& preset : FactoryPresets::presetsOf (category))
        {
            if (shouldStop != nullptr && shouldStop())
                return juce::Result::ok();

            if (auto r = SettingsWriter::writeIfMissing (
                    FactoryPresets::presetFile (appData, category, preset.name), preset.element);
                r.failed())
                failures.add (r.getErrorMessage());
        }

    if (failures.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail (juce::String (failures.size())
                               + " factory presets could not be written; the next start tries "
                                 "them again.\n\n"
                               + failures[0]);
}

void BrevoxaAudioProcessor::launchFirstRunJob (const decltype (EngineStartup::firstRunJob)& job)
{
    if (job == nullptr)
        return;

    // The job holds its own copies of the folders and nothing of the engine.
    // Its one result reaches the engine on the message thread, where the weak
    // reference is emptied in the destructor: a failure at start is told
    // once, and never to an engine that is gone, nor when the job was stopped.
    firstRunJob = std::make_unique<EngineJob> (
        [job, copies = folders, engine = juce::WeakReference<BrevoxaAudioProcessor> (this)] (
            const EngineJob::ShouldStop& shouldStop)
        {
            const auto result = job (copies, shouldStop);

            if (result.failed() && ! shouldStop())
                juce::MessageManager::callAsync (
                    [engine, text = result.getErrorMessage()]
                    {
                        if (auto* e = engine.get())
                            e->postNotice ("First Start Incomplete", text);
                    });
        });
}

void BrevoxaAudioProcessor::launchJob (EngineJob::Work work)
{
    jobs.erase (
        std::remove_if (jobs.begin(), jobs.end(), [] (const auto& job) { return job->hasEnded(); }),
        jobs.end());
    jobs.push_back (std::make_unique<EngineJob> (std::move (work)));
}

void BrevoxaAudioProcessor::launchUpdateCheck (std::function<std::optional<juce::String>()> check)
{
    if (check == nullptr)
        return;

    runDetached (
        [check = std::move (check), engine = juce::WeakReference<BrevoxaAudioProcessor> (this)]
        {
            const auto notes = check();

            if (! notes.has_value())
                return;

            // The answer is stored on the message thread, and only while the
            // engine lives: the weak reference is emptied first thing in its
            // destructor.
            juce::MessageManager::callAsync (
                [engine, text = *notes]
                {
                    if (auto* e = engine.get())
                    {
                        e->updateNotes = "New in this version:\n\n" + text;
                        e->updateAvailable.store (true);
                    }
                });
        });
}

std::unique_ptr<juce::XmlElement> BrevoxaAudioProcessor::parseGlobalSettings() const
{
    const auto file = folders.appData.getChildFile (PluginCatalogue::settingsFileName);

    if (folders.appData == juce::File() || ! file.existsAsFile())
        return {};

    return XmlReadGate::parseFile (file, XmlReadGate::appSettings);
}

void BrevoxaAudioProcessor::readGlobalSettings()
{
    const auto xml = parseGlobalSettings();

    if (xml == nullptr)
        return;

    pluginHostingEnabled.store (xml->getBoolAttribute ("enable3rdPartyPlugins", false));
    pluginCatalogue.readCustomPluginFolders (*xml);
    setParameterFlag (parameters, "MIDI_CLOCK", xml->getBoolAttribute ("midiClockOut", false));
    applyMachineHabits (*xml);
}

void BrevoxaAudioProcessor::reapplyGlobalSettingsForReel()
{
    if (const auto xml = parseGlobalSettings())
        applyMachineHabits (*xml);
}

void BrevoxaAudioProcessor::applyMachineHabits (const juce::XmlElement& xml)
{
    setParameterFlag (parameters, "MOMENTARY_TRANSPORT",
                      xml.getBoolAttribute ("momentaryTransport", false));
    setParameterFlag (parameters, "DISABLE_AUTO_DISARM",
                      xml.getBoolAttribute ("disableAutoDisarm", false));
    musicalVarispeedSnap.store (xml.getBoolAttribute ("varispeedMusicalSnap", false));
}

void BrevoxaAudioProcessor::createSessionLock()
{
    if (folders.appData == juce::File())
        return;

    folders.appData.createDirectory();
    // An existing one, left by a run that crashed, simply stays.
    folders.appData.getChildFile (sessionLockFileName).create();
}

void BrevoxaAudioProcessor::deleteSessionLock()
{
    if (folders.appData != juce::File())
        folders.appData.getChildFile (sessionLockFileName).deleteFile();
}

void BrevoxaAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    reelChanged.exchange (true);
}

void BrevoxaAudioProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    reelChanged.exchange (true);
}

void BrevoxaAudioProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    reelChanged.exchange (true);
}

void BrevoxaAudioProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    reelChanged.exchange (true);
}

void BrevoxaAudioProcessor::valueTreeParentChanged (juce::ValueTree&)
{
    reelChanged.exchange (true);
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

juce::File BrevoxaAudioProcessor::getLibraryFolder() const
{
    const juce::SpinLock::ScopedLockType lock (reelNameLock);
    return folders.library;
}

juce::Result BrevoxaAudioProcessor::setLibraryFolder (const juce::File& folder)
{
    // The check and library_path.txt are written on a copy, outside the lock;
    // only the assignment is made under it.
    auto changed = folders;
    const auto result = setReelLibraryFolder (changed, folder);

    if (changed.library != folders.library)
    {
        const juce::SpinLock::ScopedLockType lock (reelNameLock);
        std::swap (folders.library, changed.library);
    }

    return result;
}

BrevoxaAudioProcessor::ReelPlace BrevoxaAudioProcessor::getReelPlace() const
{
    const juce::SpinLock::ScopedLockType lock (reelNameLock);
    return { currentReelName, folders };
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
