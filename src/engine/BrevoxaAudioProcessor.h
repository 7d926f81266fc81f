#pragma once

#include "AutomationLanes.h"
#include "ClickTrack.h"
#include "ConsoleMix.h"
#include "ConsoleRefreshTarget.h"
#include "EngineJob.h"
#include "EngineNotices.h"
#include "EngineParameters.h"
#include "EnginePostBox.h"
#include "MidiClockOut.h"
#include "MidiIntake.h"
#include "MidiLearn.h"
#include "MusicalTyping.h"
#include "PendingReelLoad.h"
#include "ReelDeviceSwitch.h"
#include "RenderHolds.h"
#include "RenderTally.h"
#include "SlotRack.h"
#include "SoundVoice.h"
#include "TapeSection.h"
#include "Transport.h"
#include "plugins/PluginCatalogue.h"
#include "reels/EngineFolders.h"
#include "reels/ReelFiles.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** What a new engine starts besides itself. The application takes the
    defaults; a tool's or a test's engine may skip or replace the jobs. */
struct EngineStartup
{
    /** The one-shot first-run job: it gets copies of the engine's folders and
        never the engine. Runs on a thread of its own; none skips it. It asks
        the question between its steps and ends when the answer is yes: the
        engine's destructor asks it to and waits for it (bounded). A failure
        it returns is posted to the message thread and shown once as a notice
        while the engine lives. */
    std::function<juce::Result (const EngineFolders&, const EngineJob::ShouldStop&)> firstRunJob;

    /** Asks the maker's service whether a newer version exists: its release
        notes, or nothing. Runs once on the update-check job's thread; none
        skips the check. */
    std::function<std::optional<juce::String>()> updateCheck;

    /** The application's start: the demo reel and factory presets, no update
        check until one is installed (setDefaultUpdateCheck). */
    static EngineStartup standard();
};

/** The tape machine's engine: the one audio processor of the application.

    A shell over parts that own their state and say their thread contract:
    TapeSection (the reel's tracks, wear, drift, defects; the save lock),
    Transport (keys, punch, zero mark, loop, shuttle, sounds, reel mechanics),
    ConsoleMix (routing, strips, buffers, sends, aux returns, master, meters,
    live bounce), SlotRack (instruments, inserts, aux plug-ins; the slot lock),
    AutomationLanes (groups and lanes; the automation lock), ClickTrack (click
    and tempo) and MidiClockOut (MIDI clock and tape position). The processor
    keeps the names other code calls, does the work that spans parts (locks in
    their order, suspended processing, the reel's changed flag) and runs the
    callback as a list of calls into the parts.

    It is also the play head of every plug-in it hosts.

    Its definition is split by concern over BrevoxaAudioProcessor_*.cpp. */
class BrevoxaAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioPlayHead,
                              private juce::ValueTree::Listener
{
public:
    /** Builds the engine, reads known_plugins.xml, global_settings.xml and
        midi_map.xml (a missing or unreadable file keeps the defaults), creates
        session.lock and starts the jobs of `startup`. Reports nothing.
        Message thread. */
    explicit BrevoxaAudioProcessor (EngineFolders folders = EngineFolders::standard());
    BrevoxaAudioProcessor (EngineFolders folders, EngineStartup startup);

    /** Stops the engine's threads (offline renders, the auto-saver and
        imports to their end,
        the first-run job up to 4000 ms, then left to finish alone), deletes
        session.lock, ends a live bounce and makes every weak reference to the
        engine empty before anything is destroyed. Message thread. */
    ~BrevoxaAudioProcessor() override;

    /** The first-run job of the application: the demo reel into the library as
        "Demo", then installFactoryPresets; both end early once `shouldStop`
        says so, and the result names all that either could not do. Any thread. */
    static juce::Result installFirstRunContent (const EngineFolders& folders,
                                                const EngineJob::ShouldStop& shouldStop = {});

    /** Writes every factory preset (FactoryPresets) that has no file or folder
        of its name yet, through the settings writer. One failure for all that
        could not be written: how many, and the first one's file and reason.
        Stops between presets once `shouldStop` says so (what is missing is
        written at the next start). Any thread. */
    static juce::Result installFactoryPresets (const juce::File& appData,
                                               const EngineJob::ShouldStop& shouldStop = {});

    /** The update check that EngineStartup::standard() hands every engine made
        after this call (the application shell installs its own). Message
        thread, before the engine is made. */
    static void setDefaultUpdateCheck (std::function<std::optional<juce::String>()> check);

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static BusesProperties makeBusesProperties();

    //==============================================================================
    const juce::String getName() const override { return "KVL Tamberlo"; }

    /** Audio thread (called by the player before the device starts). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    /** Runs the tape machine over one device block. A block longer than the
        prepared size runs as sub-blocks of at most that size, each with its
        share of the incoming MIDI (from its own start) and its output shifted
        back into the block. Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    /** Makes the engine's editor. The GUI installs it, so that the engine holds
        no window code. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(BrevoxaAudioProcessor&)>;

    /** Installs the function that createEditor() calls; with none (or an empty
        one) the engine has no editor. Message thread, before any editor is made. */
    void setEditorFactory (EditorFactory factory) { editorFactory = std::move (factory); }

    /** Message thread. */
    juce::AudioProcessorEditor* createEditor() override
    {
        return editorFactory != nullptr ? editorFactory (*this) : nullptr;
    }
    bool hasEditor() const override { return editorFactory != nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The parameter tree as XML (root "PARAMETERS") with the rack state and
        the automation appended, in the framework's binary XML wrapper.
        Message thread. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** Reads what getStateInformation wrote: the parameters when the root is
        "PARAMETERS", then the rack and the automation it carries. Data that
        is not such a blob changes nothing. Message thread. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Rack state (BrevoxaAudioProcessor_RackState.cpp)

    /** The rack and routing as a new "RACK_STATE" element (caller owns it):
        instruments, aux returns' plug-ins, the three insert lists, routing and
        groups. A hosted slot without its plug-in (refused, failed or still
        loading) is written as the element it was read from. Holds the slot
        lock only to copy the lists and for the aux returns; hosted states are
        read outside it. Any thread but the audio thread (the reel save holds
        the save lock). */
    std::unique_ptr<juce::XmlElement> writeRackState();

    /** Throws the rack away and rebuilds it from a "RACK_STATE" element, with
        processing suspended and the slot lock held; clears the suspension when
        done. Built-in slots are complete on return. A hosted slot is listed at
        once as a placeholder; its plug-in is made later on the message thread,
        and only when hosting is on, the plug-in is in the known list under an
        absolute path and on neither blocked list; otherwise the placeholder
        stays. Message thread (the reel load holds the save and slot locks). */
    void readRackState (const juce::XmlElement& rackState);

    /** The hosted plug-in element `tag` of a running instance: its description
        ("PLUGIN"), "customPath" when `path` is not empty, and its state as
        base-64 text. Nothing without an instance. Any thread but the audio thread. */
    static std::unique_ptr<juce::XmlElement> writePluginSlot (juce::AudioPluginInstance* instance,
                                                              const juce::String& tag,
                                                              const juce::String& path);

    /** Told once, on the message thread, with a restored plug-in (or none) and
        its path; an instance it does not take is destroyed. */
    using PluginSlotDone =
        std::function<void (std::unique_ptr<juce::AudioPluginInstance>, const juce::String& path)>;

    /** Starts re-creating the plug-in a hosted element describes, for a slot of
        `kind`: made asynchronously, then given the engine as play head, its
        slot's buses, its saved state, prepared, handed to `done`, and the
        console refresh posted. A refused or unreadable element tells `done`
        none at once and posts no refresh. Message thread. */
    void readPluginSlot (const juce::XmlElement* element, SlotRack::HostedSlot kind,
                         PluginSlotDone done);

    /** Appends one insert slot read from a child of "INSERTS", "TRACK_INSERTS"
        or "MASTER_INSERTS" to `list`, of `kind`. Message thread, with the slot
        lock held and processing suspended. */
    void readInsertChainState (const juce::XmlElement& element, SlotRack::InsertList& list,
                               SlotRack::HostedSlot kind);

    /** Where the console refresh goes (the editor); none drops it. Message thread. */
    void setConsoleRefreshTarget (ConsoleRefreshTarget* target) noexcept
    {
        consoleRefreshTarget = target;
    }
    /** Asks for the console refresh on the message thread. Any thread but the
        audio thread. */
    void postConsoleRefresh() noexcept { postBox.post (EnginePostBox::Kind::consoleRefresh); }

    /** The rate and block size slots are made and restored for: the engine's,
        or 44,100 Hz and 512 before the first preparation. Any thread. */
    double slotSampleRate() const noexcept;
    int slotBlockSize() const noexcept;

    //==============================================================================
    // Application-wide settings, session lock and update (BrevoxaAudioProcessor.cpp)

    static constexpr const char* sessionLockFileName = "session.lock";

    /** Reads global_settings.xml (any root tag): plug-in hosting, the custom
        plug-in folders, the momentary transport, auto-disarm and MIDI clock
        parameters and the musical varispeed snap; a missing attribute gives
        its default, a missing or unreadable file changes nothing. The
        constructor calls it. Message thread. */
    void readGlobalSettings();

    /** What a reel load takes again from global_settings.xml over what the
        reel restored: the momentary transport, auto-disarm and the musical
        varispeed snap, which belong to the player rather than the reel. The
        rest (the MIDI clock among it) stays as the reel has it. Message thread. */
    void reapplyGlobalSettingsForReel();

    /** Whether hosted plug-ins may be made from a reel's rack. Any thread. */
    bool isPluginHostingEnabled() const noexcept { return pluginHostingEnabled.load(); }
    /** The settings panel's switch (it also rewrites the settings file). Any thread. */
    void setPluginHostingEnabled (bool on) noexcept { pluginHostingEnabled.store (on); }

    /** Varispeed snaps to semitones. Any thread. */
    bool isMusicalVarispeedSnap() const noexcept { return musicalVarispeedSnap.load(); }
    void setMusicalVarispeedSnap (bool on) noexcept { musicalVarispeedSnap.store (on); }
    /** Turns the snap over in one exchange and returns its new state. Message thread. */
    bool flipMusicalVarispeedSnap() noexcept
    {
        const auto on = ! musicalVarispeedSnap.load();
        musicalVarispeedSnap.exchange (on);
        return on;
    }

    /** Set once the update check found a newer version; the notes read
        "New in this version:" and the release notes. Message thread. */
    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }
    juce::String getUpdateNotes() const { return updateNotes; }

    /** The user's account with the maker's services; empty while there is
        none (nothing here signs in yet). Message thread. */
    juce::String userAccountId;

    //==============================================================================
    // The parts. Their headers say which of their members each thread may use.
    TapeSection& getTape() noexcept { return tape; }
    const TapeSection& getTape() const noexcept { return tape; }
    Transport& getTransport() noexcept { return transport; }
    const Transport& getTransport() const noexcept { return transport; }
    ConsoleMix& getConsole() noexcept { return console; }
    const ConsoleMix& getConsole() const noexcept { return console; }
    SlotRack& getSlots() noexcept { return slots; }
    const SlotRack& getSlots() const noexcept { return slots; }
    AutomationLanes& getLanes() noexcept { return lanes; }
    const AutomationLanes& getLanes() const noexcept { return lanes; }
    /** The typing octave, velocity and switches and the keyboard state that
        plays the instruments (channel 1; the rack's keyboard target picks them). */
    MusicalTyping& getMusicalTyping() noexcept { return typing; }

    //==============================================================================
    // Tape tracks and their defect maps (TapeSection)

    /** Replaces the reel's tracks by `count` new, unprepared ones (at most 24).
        Message thread, with processing suspended. */
    void createTapeTracks (int count) { tape.createTracks (count); }

    /** Any thread; the track list changes only with processing suspended. */
    int getNumTapeTracks() const noexcept { return tape.getNumTracks(); }
    TapeTrack* getTapeTrack (int index) noexcept { return tape.getTrack (index); }

    /** Every reel track's defect map to 0 (the click track's map stays).
        Message thread, or audio thread for a learned button. */
    void clearTapeDefects() noexcept { tape.clearDefects(); }

    /** Paints one brush stroke into every reel track's map: position is a
        fraction 0..1 of the 30-second map, the stroke 1.2 times as wide and twice
        as strong as a defect of the same radius and strength seeded by age.
        Message thread (brushes) or audio thread (wear). */
    void paintTapeDefect (float position, int band, int kind, float radiusSeconds,
                          float strength) noexcept
    {
        tape.paintDefect (position, band, kind, radiusSeconds, strength);
    }

    /** Restarts every generator of the tape's sound from one seed: wear and
        drift, then each reel track's and the click track's tape noise, so that
        a render can be repeated sample for sample. Message thread, before the
        device starts or with processing suspended. */
    void seedRandomGenerators (juce::int64 seed) noexcept;

    //==============================================================================
    // Transport and punch-in (Transport; BrevoxaAudioProcessor_Transport.cpp)

    /** 0 stop, 1 play, 2 record, 3 rewind, 4 fast forward, 5 hand. These values
        are shared with the editor and learned MIDI buttons: never renumber. */
    using TransportState = Transport::State;
    static constexpr TransportState stopped = Transport::stopped, playing = Transport::playing,
                                    recording = Transport::recording,
                                    rewinding = Transport::rewinding,
                                    fastForwarding = Transport::fastForwarding,
                                    hand = Transport::hand;

    /** The transport keys' state machine: sounds, record-ready, punch-out
        disarming, pre-roll placement (the callback moves the heads at its next
        block unless called on the audio thread). Message or audio thread. */
    void setTransportState (int newState) { transport.setTransportState (newState); }
    int getTransportState() const noexcept { return transport.getTransportState(); }

    /** The record key: arms or disarms record-ready, or punches in and out.
        Message or audio thread. */
    void recordButtonPressed() { transport.recordButtonPressed(); }

    /** Winds the tape back to the zero mark. Message or audio thread. */
    void returnToZero() { transport.returnToZero(); }

    /** Makes track 1's position the zero mark and returns it (seconds).
        Message or audio thread. */
    double setZeroPoint() { return transport.setZeroPoint(); }

    /** Loop points from track 1's position, and the loop on and off; the reel
        becomes changed. Message or audio thread. */
    void setLoopInHere();
    void setLoopOutHere();
    void clearLoop();
    void toggleLoop();

    /** Removes the tape between the loop points from every track, with
        processing suspended; returns the old loop start. Message thread. */
    double cutLoopRegion();

    /** Any thread. */
    bool isRecordReady() const noexcept { return transport.isRecordReady(); }
    bool isLocatingToZero() const noexcept { return transport.isLocatingToZero(); }
    double getZeroOffset() const noexcept { return transport.getZeroOffset(); }
    double getLoopStart() const noexcept { return transport.getLoopStart(); }
    double getLoopEnd() const noexcept { return transport.getLoopEnd(); }
    bool isLoopActive() const noexcept { return transport.isLoopActive(); }

    /** Direct writes for reel loads, ejects and the tape strip's loop handles;
        no sound, no changed flag. Message thread. */
    void setZeroOffset (double seconds) noexcept { transport.setZeroOffset (seconds); }
    void setLoopPoints (double startSeconds, double endSeconds, bool active) noexcept
    {
        transport.setLoopPoints (startSeconds, endSeconds, active);
    }

    /** Puts every track's heads and the click track's at `seconds` of tape time
        (the counter's typed locate). Message thread, with processing suspended. */
    void placeTapeAt (double seconds) noexcept
    {
        tape.placeTracksAt (seconds);
        click.setPositionSeconds (seconds);
    }

    /** A reel whose rate differs from the device's: record becomes play.
        Any thread. */
    bool isReadOnlyReel() const noexcept { return transport.isReadOnlyReel(); }
    void setReadOnlyReel (bool isReadOnly) noexcept { transport.setReadOnlyReel (isReadOnly); }

    /** The next block takes the shuttle knob's position as it finds it instead
        of as a move, so that a knob restored with a reel or changed while no
        device ran does not fling the tape. Any thread. */
    void resyncShuttle() noexcept { transport.resyncShuttle(); }

    //==============================================================================
    // Posted work and notices (BrevoxaAudioProcessor_Notices.cpp)

    /** Where notices are shown (the application's message boxes, a test's
        recorder); none drops them. Message thread. */
    void setNotices (EngineNotices* target) noexcept { postBox.setNotices (target); }

    /** Shows a warning on the message thread. Any thread but the audio thread. */
    void postNotice (const juce::String& title, const juce::String& text);

    /** Cuts the loop region on the message thread. Audio thread; lock- and
        allocation-free. */
    void postLoopCut() noexcept;

    /** Runs posted work now. Message thread (a timer does it on its own). */
    void deliverPostedWork() { postBox.deliverPending(); }

    /** Whether the engine's own timer delivers posted work; a screen that calls
        deliverPostedWork on its own tick turns it off while it lives. Message
        thread. */
    void setPostedWorkPolling (bool on) { postBox.setPolling (on); }
    bool isPollingPostedWork() const noexcept { return postBox.isPolling(); }

    //==============================================================================
    // Audio callback, device preparation and routing
    // (ConsoleMix, SlotRack; BrevoxaAudioProcessor_Callback.cpp, _Device.cpp, _Effects.cpp,
    // _Reel.cpp)

    static constexpr int maxRoutedTracks = ConsoleMix::maxRoutedTracks;
    static constexpr int maxInstrumentSlots = SlotRack::maxInstrumentSlots;
    static constexpr int numAutomationLanes = AutomationLanes::numLanes;

    /** Built-in instrument and effect types and list codes; stored in reels:
        never renumber (SlotRack). */
    using BuiltInInstrumentType = SlotRack::BuiltInInstrumentType;
    static constexpr BuiltInInstrumentType hostedInstrument = SlotRack::hostedInstrument,
                                           monoSynthType = SlotRack::monoSynthType,
                                           rhythmMachineType = SlotRack::rhythmMachineType,
                                           polySynthType = SlotRack::polySynthType,
                                           tannerinType = SlotRack::tannerinType,
                                           stageKeyboardType = SlotRack::stageKeyboardType;
    using BuiltInEffectType = SlotRack::BuiltInEffectType;
    static constexpr BuiltInEffectType hostedEffect = SlotRack::hostedEffect,
                                       analogReverbType = SlotRack::analogReverbType,
                                       tapeEchoType = SlotRack::tapeEchoType,
                                       optoCompressorType = SlotRack::optoCompressorType,
                                       lineAmpType = SlotRack::lineAmpType,
                                       equalizerType = SlotRack::equalizerType,
                                       multiModulatorType = SlotRack::multiModulatorType,
                                       fetCompressorType = SlotRack::fetCompressorType;
    using InsertListCode = SlotRack::InsertListCode;
    static constexpr InsertListCode inputInsertList = SlotRack::inputInsertList,
                                    trackInsertList = SlotRack::trackInsertList,
                                    masterInsertList = SlotRack::masterInsertList;

    using InstrumentPlugin = SlotRack::InstrumentPlugin;
    using InsertPlugin = SlotRack::InsertPlugin;

    //==============================================================================
    // Reel save, load and eject (BrevoxaAudioProcessor_Reel.cpp)

    /** Save slots: -1 the recovery copy, 0 the reel folder itself, 1 the
        auto-save copy, 2 to 4 the user's states. Stored as folder names: never
        renumber. */
    static constexpr int recoverySlot = -1, mainSlot = 0, autoSaveSlot = 1;

    /** Writes the reel with its rack and automation into a slot of the folder
        named by the reel's name without " (Recovered)", under the save lock.
        Slots 0 and 2 to 4 suspend processing and become the loaded slot; -1
        and 1 let it run. A main save of a recovered reel is a Save As under its
        folder's name; a main save of "Untitled", any save of a reel without a
        name and any save of a read-only reel write nothing (ok). A main save
        that succeeded leaves the reel clean and removes its recovery copy; a
        failure names the files and leaves every flag as it was. While a render
        or an import print holds the tape nothing is written and the result
        says so (a render waits for a save that started first). Any thread but
        the audio thread (the message thread, a saving thread, the auto-saver). */
    juce::Result saveReel (int slot);

    /** Names the reel `newName`, marks everything changed, leaves read-only and
        saves the main slot; once that succeeded, the folder literally named by
        a temporary old name ("Untitled", "... (Recovered)") goes. Same threads
        as saveReel. */
    juce::Result saveReelAs (const juce::String& newName);

    /** Loads slot `slot` of the reel `name` (its folder's name) with the save
        lock, suspended processing and the slot lock held throughout: asks the
        device for the reel's rate, reads the files, then the transport stops,
        the application's own settings win over the reel's, and the rack and
        lanes come back (reset when the reel has none). A main-slot load whose
        rate the device does not take opens read-only with a notice. A reel that
        cannot be read changes nothing and says why. Its steps are checkReelLoad,
        PendingReelLoad::read and applyReelLoad, run at once for a load in
        place. Message thread. */
    juce::Result loadReel (const juce::String& name, int slot);

    /** The first step of a load, with nothing of the engine changed: for a
        read beside the loaded reel, checks the slot as the load's read does
        and opens its track files (under the save lock). A load in place, and
        one whose reel asks the device for another rate (which replaces the
        loaded reel's tapes) or that does not fit in memory beside the loaded
        reel, is checked when applied and reads there, as loadReel always has.
        Returns null with the reason in `result` when the slot cannot be
        loaded. Message thread. */
    std::unique_ptr<PendingReelLoad> checkReelLoad (const juce::String& name, int slot,
                                                    ReelFiles::ReadPlace place,
                                                    juce::Result& result);

    /** The last step of a load whose read has returned (see loadReel): with the
        save lock, suspended processing and the slot lock held, the read tracks
        replace the loaded ones and everything after the read follows. A load
        whose read was stopped changes nothing. Message thread. */
    juce::Result applyReelLoad (PendingReelLoad& load);

    /** Empties the machine's name: a temporary reel's folder (literally
        "Untitled" or "... (Recovered)") goes, the reel becomes a clean
        "Untitled", the transport stops, zero and loop go back to 0 and 0-5 s
        and the click goes off. Audio, rack, lanes and groups stay. Message thread. */
    void ejectReel();

    /** The slot last saved to or loaded (0, 2-4; 1 after loading the auto-save
        copy). Any thread. */
    int loadedSlot() const noexcept { return activeSaveSlot.load(); }

    /** The state tree changed since the last main save or load. Any thread. */
    bool isReelChanged() const noexcept { return reelChanged.load(); }

    /** The background copies' thread ("AutoSaver", AutoSaveThread.h), started
        by the constructor and stopped first by the destructor. */
    class AutoSaveThread;

    /** The device a load asks for the reel's rate; none uses the device manager
        (when set). Tests hand in their own. Message thread. */
    void setReelDeviceSwitch (ReelDeviceSwitch* device) noexcept { deviceSwitch = device; }

    /** The file part of a save: writes the loaded reel (tracks, parameters, tape
        position, zero mark, the tracks' rate) into a slot (-1 to 4) of the folder
        named by the reel's name without " (Recovered)", holding the save lock.
        Processing may go on (background copies). With `withAutomation` the lanes
        are streamed into automation.xml; without, the slot's file is deleted.
        Any thread but the audio thread. */
    juce::Result writeReelSlot (int slot, const juce::XmlElement* rackState, bool withAutomation);
    /** The same, with properties that the settings file takes beside the
        state tree's (a saving thread may not store them into the live tree). */
    juce::Result writeReelSlot (int slot, const juce::XmlElement* rackState, bool withAutomation,
                                const juce::NamedValueSet& settingsProperties);

    /** The file part of a load: reads a slot of the named reel into the tracks,
        the parameters and the automation lanes (reset to the faders when the slot
        has no automation), holding the save lock with processing suspended; the
        track count follows the reel. A refused read changes nothing. A load that
        fails half-way (results.problems) leaves the reel read-only with a notice,
        so its silent tracks never overwrite the files; an automation lane whose
        curve was damaged is named there too. Message thread. */
    juce::Result readReelSlot (const juce::String& name, int slot, ReelFiles::ReadResults& results);

    /** Appends a complete built-in insert of `type` (1-7) to the list of
        `listCode`, its effect made and prepared at the engine's rate. An unknown
        type or list code does nothing. Message thread; suspends processing. */
    void addBuiltInEffect (int type, int targetTrack, int listCode);

    //==============================================================================
    // Instrument and insert slots (SlotRack; BrevoxaAudioProcessor_Effects.cpp, _Hosted.cpp).
    // Every change to a list or an aux return's plug-in happens with processing
    // suspended and the slot lock held.

    /** Appends a complete built-in instrument of `type` (1-5), its state made
        and prepared at the engine's rate (44,100 Hz before the first
        preparation); a rhythm machine starts on factory pattern 0. An unknown
        type does nothing. Message thread; suspends processing. */
    void addBuiltInInstrument (int type);

    /** Told once whether a hosted add's plug-in was made and its slot filled. */
    using HostedAddDone = std::function<void (bool created)>;

    /** The hosted adds: each starts creating the plug-in and returns; when it
        exists, on the message thread, the engine becomes its play head, an
        insert or aux plug-in gets its slot's bus layout, it is prepared at the
        engine's rate and block size (44,100 Hz and 512 before the first
        preparation), an insert or aux plug-in over 5.0 ms of latency posts the
        "High Latency Plugin" notice, and the slot is filled. A plug-in that
        cannot be made leaves everything as it was and shows nothing. `done`,
        when given, is told the outcome on the message thread afterwards. An
        instrument replaces slot `slotIndex`, or is appended when the index is
        outside the list; inserts are appended. Message thread. */
    void addInstrumentPlugin (const juce::PluginDescription& description, int slotIndex,
                              HostedAddDone done = {});
    void addInputInsertPlugin (const juce::PluginDescription& description, int targetTrack,
                               HostedAddDone done = {});
    void addTrackInsertPlugin (const juce::PluginDescription& description, int targetTrack,
                               HostedAddDone done = {});
    void addMasterInsertPlugin (const juce::PluginDescription& description,
                                HostedAddDone done = {});
    /** Replaces aux return `auxIndex` (0 or 1)'s plug-in and sets its custom path. */
    void setAuxReturnPlugin (int auxIndex, const juce::PluginDescription& description,
                             HostedAddDone done = {});

    /** Removes one entry; later ones move down. An index outside the list does
        nothing. The removed holder is released on the message thread after this
        call has returned, when a posted message that carries it is disposed of.
        Message thread; suspends processing. */
    void removeInstrument (int index);
    void removeInputInsert (int index);
    void removeTrackInsert (int index);
    void removeMasterInsert (int index);

    /** Plain writes the callback reads at its next block; each marks the reel
        changed, since the reel keeps them. An index outside the list does
        nothing. Message thread. */
    void setMasterInsertBypass (int index, bool bypass);
    void setTrackInsertBypass (int index, bool bypass);
    void setInputInsertTargetTrack (int index, int track);
    void setInstrumentMidiChannel (int index, int channel);

    /** Exchanges entries a and b of the insert list of `listCode` and marks
        the reel changed; an unknown list, an equal pair or an index outside the
        list does nothing. Message thread; suspends processing. */
    void swapInsertSlots (int listCode, int a, int b);

    /** Takes aux return `auxIndex` (0 or 1)'s hosted plug-in out (released on
        the message thread after this call), forgets its path and the reel's
        element it was still loading from, and marks the reel changed; a
        pending restore of that return is dropped when it arrives. Message
        thread; suspends processing. */
    void removeAuxReturnPlugin (int auxIndex);
    /** Sets aux return `auxIndex` (0 or 1)'s built-in effect (0 none, 1 analog
        reverb, 2 tape echo) and marks the reel changed. Message thread. */
    void setAuxReturnBuiltIn (int auxIndex, int type);
    /** Whether aux return `auxIndex` is still making a plug-in the reel
        names: its element is kept and no plug-in is there yet. Message thread. */
    bool isAuxReturnLoading (int auxIndex) const;

    /** Erases every binding whose target begins with `prefix` ("INST_3_"
        clears every poly synthesizer's controls), then rewrites midi_map.xml
        after the lock. Message thread; takes the slot lock. */
    void removeMidiMappingsWithPrefix (const juce::String& prefix);

    /** The framework's basic audio formats (WAV, AIFF, FLAC, Ogg, MP3). Message thread. */
    juce::AudioFormatManager& getAudioFormatManager() noexcept { return audioFormats; }

    /** The formats hosted plug-ins are made through: VST3. Message thread. */
    juce::AudioPluginFormatManager& getPluginFormatManager() noexcept { return pluginFormats; }
    /** The known and blocked plug-ins and the custom folders; a hosted add
        refuses what it blocks. Message thread (its list has its own lock). */
    PluginCatalogue& getPluginCatalogue() noexcept { return pluginCatalogue; }

    /** The play head of the hosted plug-ins: track 1's time, the project's
        tempo and signature, playing and recording, and the loop points (seconds,
        as the engine keeps them) only while the loop is on. Plain reads of the
        engine; any thread (normally the audio thread). */
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

    /** The device's reported latency as of the last preparation. Message thread. */
    int getDeviceLatencySamples() const noexcept { return console.getDeviceLatencySamples(); }

    /** Starts a loopback latency measurement: the callback emits a burst of noise
        on the master pair and listens for it on track 1's input. Message thread. */
    void startLoopbackMeasurement() noexcept { console.startLoopbackMeasurement(); }

    /** Records the output into a 24-bit stereo WAV file at the engine's rate,
        written by a background thread beside the file and renamed over it at
        the stop; a running bounce is finished first, and its end told as a
        stop tells it. Fails (and stays off), saying why, when the file cannot
        be written. Message thread. */
    ConsoleMix::LiveBounceStart startLiveBounce (const juce::File& file);
    /** Finishes the live bounce, if one runs, and says how it ended (the
        file's fate, the audio lost to a busy writer). Message thread. */
    ConsoleMix::LiveBounceEnd stopLiveBounce() { return console.stopLiveBounce(); }
    /** Samples the running live bounce has lost so far. Any thread. */
    juce::int64 getLiveBounceDroppedSamples() const noexcept
    {
        return console.getLiveBounceDroppedSamples();
    }
    /** Whether any of the reel's tracks is armed for recording. Any thread. */
    bool isAnyTrackArmed() const noexcept { return tape.isAnyTrackArmed(); }
    bool isLiveBouncing() const noexcept { return console.isLiveBouncing(); }
    /** The file of the last live bounce started. Message thread. */
    juce::File getLiveBounceFile() const { return console.getLiveBounceFile(); }

    /** Master meters of the last block, the clip flag (held until both peaks fall
        below 0.9) and the smoothed share of the block spent in the callback. Any thread. */
    float getMasterPeakLeft() const noexcept { return console.getMasterPeakLeft(); }
    float getMasterPeakRight() const noexcept { return console.getMasterPeakRight(); }
    bool isMasterClipping() const noexcept { return console.isMasterClipping(); }
    /** Clears the clip flag (the console's meter box click). Any thread. */
    void clearMasterClip() noexcept { console.clearMasterClip(); }
    /** A track's meter (linear, 1 = full scale) as of the last block; 0 outside the
        reel's tracks. Any thread. */
    float getTrackMeterLevel (int track) const noexcept { return tape.getPublishedMeter (track); }
    float getDspLoadPercent() const noexcept { return console.getDspLoadPercent(); }

    /** Track 1's play position minus the zero mark, in seconds. Audio thread. */
    double getCounterSeconds() const noexcept;

    /** Names the loaded reel; the reel code calls it on load and save. Message
        thread; the name has a lock of its own, so a saving thread reads it whole. */
    void setCurrentReelName (const juce::String& name);

    /** The reel mechanics (tape speed, flutter, reels). Audio thread; the editor
        reads its angles from any thread. */
    const TapeTransport& getReelMechanics() const noexcept { return transport.getMechanics(); }

    //==============================================================================
    // Printing audio files onto tracks (src/exchange/BrevoxaAudioProcessor_Print.cpp)

    /** How a stereo file is laid onto tape; the import panel's mode box. */
    static constexpr int printMonoSum = 0, printSplitStereo = 1, printLeftOnly = 2,
                         printRightOnly = 3;

    /** What a print did, for the import's summary. */
    struct PrintResult
    {
        bool printed = false;    // samples landed on the tape, the whole print
        bool split = false;      // onto the track and the next, a channel each
        int channels = 0;        // the file's, once a reader took it
        juce::String problem;    // why nothing was printed
        juce::String repairs;    // damage mended while printing
        double secondsCut = 0.0; // tape seconds that fell past the tape's end
    };

    /** Prints an audio file onto track `trackIndex` (0-based), or as a split
        stereo pair onto it and the next, from `insertTime` seconds after the
        zero point, through the record path of a private tape model (see
        TapePrinter) at the track's rate, resampled with the varispeed unless
        bouncing. The printed tracks monitor the tape (a split pair panned hard
        left and right) and, with `autoName`, are named after the file on the
        message thread. A file that cannot be read, or a print that lands
        nowhere, changes nothing and says why. Processing is suspended, under
        the save lock, only for the landing: a plain copy onto the tracks of
        the reel it read (else nothing is printed). `shouldStop` is asked at
        every stage up to the landing: a yes leaves the tracks as they were
        (problem "stopped"); past that the print lands whole (printed). Any
        thread but the audio thread (the import's, or a bounce's render's). */
    PrintResult printFileToTrack (const juce::File& file, int trackIndex, double insertTime,
                                  int mode, float drive, float gain, bool bounce,
                                  bool printTapePhysics, bool printGainAndEq, bool autoName,
                                  const EngineJob::ShouldStop& shouldStop = {});

    //==============================================================================
    // Offline renders (src/exchange/BrevoxaAudioProcessor_Mixdown.cpp, _Stems.cpp)

    /** Told the fraction written (0 to 1) after every 50th block; false cancels
        the render. A render on a juce::Thread (the export windows') is also
        cancelled by its thread's exit, at a block or while it waits for a disk. */
    using RenderProgress = std::function<bool (float)>;

    using RenderTally = ::RenderTally;

    /** Renders the mix between `start` and `end` (seconds from the zero point)
        into `file`, stereo, 24 bits, at the reel's rate, in the format its
        extension names (WAV when none does), through the engine's own tape,
        strips, returns and master section, faster than real time, with live
        processing suspended. `excludedTracks` (0-based) feed nothing. In
        `bounce` mode every track monitors its tape at unity speed with no head
        gap and the file holds the master bus alone. The file is written beside
        the target and renamed over it only when whole; a failure leaves the
        old file as it was and says why. A cancel keeps what was written in a
        new file and drops it over an old one (RenderTally::dropsOnCancel); the
        engine's end or a quit's stop drops it, and fails. `tally` is told what
        was written. Any thread but the audio thread. */
    juce::Result renderOfflineMixdown (const juce::File& file, double start, double end,
                                       RenderProgress progress, juce::Array<int> excludedTracks,
                                       bool bounce, RenderTally* tally = nullptr);

    /** Renders, in one pass, a stereo stem per listed track (0-based) and per
        asked aux return into `folder` (created when missing), as the mixdown
        would play them; the tape wears as played live (a worn tape marks the
        reel changed). A failed file is named in the result, the others still
        written; once none is left it stops. A cancel and the engine's end end
        each stem as they end the mixdown's file (`tally` names what a cancel
        kept). Any thread but the audio thread (the stem export thread). */
    juce::Result renderStems (const juce::File& folder, double start, double end,
                              RenderProgress progress, juce::Array<int> tracks, bool writeAux1,
                              bool writeAux2, RenderTally* tally = nullptr);

    /** What a render on a thread of its caller's (an export thread) holds
        while it may use the engine: taken before that thread starts, let go
        after the render returned. The destructor asks every render to stop
        (it ends at its next block, as a cancel does) and waits for every
        hold first. Empty once the engine is going. Message thread. */
    RenderHolds::Hold holdForRender (RenderHolds::Work work = RenderHolds::Work::mixdown)
    {
        return renderHolds.take (work);
    }

    /** Whether a render or an import print uses the tape now (each holds it):
        a reel must not load nor save, nor the app quit unasked. Any thread. */
    bool isRenderRunning() const noexcept { return renderHolds.anyHeld(); }
    /** Whether a reel save (any slot, from any thread) writes now. Any thread. */
    bool isSaveRunning() const { return renderHolds.anySaving(); }

    /** What holds the tape now, when anything does. Any thread. */
    std::optional<RenderHolds::Work> runningRender() const { return renderHolds.running(); }

    /** Asks the running renders and import prints to stop, as the engine's
        end does; each lets go of its hold within a block, leaving its words
        of what it kept for takeStopReports. Message thread. */
    void stopRenders() { renderHolds.askToStop(); }

    /** Waits while a reel save runs, before a render or print begins (telling
        `whileWaiting` as it starts to); false when it is to stop. Its own thread. */
    bool waitForSavesBeforeRender (const std::function<void()>& whileWaiting = {}) const
    {
        return renderHolds.waitForSaves (whileWaiting);
    }

    /** What the work stopRenders() ended kept, in its words; once. Message thread. */
    juce::StringArray takeStopReports() { return renderHolds.takeStopReports(); }

    /** Whether the running renders are to stop, by stopRenders() or the
        engine's end. Any thread. */
    bool rendersAreStopping() const noexcept { return renderHolds.shouldStop(); }

    /** Whether stopRenders() asked the running renders to stop. Any thread. */
    bool renderStopWasAsked() const noexcept { return renderHolds.stopWasAsked(); }

    /** The stem file name of track `index` (0-based): "01_Track_1", then "_"
        and the track's name with the characters no file name may hold turned
        to "_", then ".wav". Message thread or the render's. */
    juce::String stemFileName (int index) const;

    /** Runs `work` (an import) on a thread the engine owns. The destructor
        asks it to stop and waits for it to end before anything goes, so the
        work may use the engine until its stop question says yes. Message
        thread. */
    void launchJob (EngineJob::Work work);

    //==============================================================================
    // Groups, automation lanes and track swap (AutomationLanes; BrevoxaAudioProcessor_Lanes.cpp)

    static constexpr int numGroups = AutomationLanes::numGroups;
    static constexpr int automationLaneLength = AutomationLanes::automationLaneLength;
    static constexpr int firstAuxLane = AutomationLanes::firstAuxLane;

    /** Enables the lowest group that is not enabled and, when name is not empty,
        names it; returns its number, or -1 (changing nothing) when all twelve are
        in use. Message thread. */
    int createGroup (const juce::String& name) { return lanes.createGroup (name); }
    /** Ignored outside 1-12. Message thread. */
    void setGroupName (int group, const juce::String& name) { lanes.setGroupName (group, name); }
    /** Group 0 is "None"; other numbers outside 1-12 give an empty text. Any thread. */
    juce::String getGroupName (int group) const { return lanes.getGroupName (group); }
    /** False for any number outside 1-12. Any thread. */
    bool isGroupEnabled (int group) const noexcept { return lanes.isGroupEnabled (group); }
    /** Every group free, named "Group n", linking mute and solo only; every lane in
        no group. Message thread. */
    void resetGroups() { lanes.resetGroups(); }

    /** Automation modes; stored in reels, never renumber. */
    using AutomationMode = AutomationLanes::AutomationMode;
    static constexpr AutomationMode automationOff = AutomationLanes::automationOff,
                                    automationRead = AutomationLanes::automationRead,
                                    automationTouch = AutomationLanes::automationTouch,
                                    automationLatch = AutomationLanes::automationLatch,
                                    automationWrite = AutomationLanes::automationWrite;

    /** Stores the mode unchecked for lanes 0-25. Any thread. */
    void setAutomationMode (int lane, int mode) noexcept { lanes.setAutomationMode (lane, mode); }
    int getAutomationMode (int lane) const noexcept { return lanes.getAutomationMode (lane); }

    /** Fills one lane with its fader's current value and clears its latch; the mode
        and touch stay. Message thread; takes the automation lock. */
    void resetFaderAutomation (int lane) { lanes.resetFaderAutomation (lane); }
    /** The lanes of the reel's tracks and both aux returns start from their faders,
        off, untouched (a reel without automation). Message thread; automation lock. */
    void resetAutomationToFaders() { lanes.resetAutomationToFaders (tape.getNumTracks()); }

    /** Silences one track (0-based): every sample 0, recorded extent 0, the track
        changed, so the next save writes it. Nothing outside the reel's tracks.
        Message thread; takes the save lock and suspends processing, as every
        replacement of a track's tape does. */
    void eraseTrack (int track);

    /** Exchanges two tracks (0-based) of the reel: audio, position in tape time,
        routing, lanes, strip parameters, names and insert targets; both become
        changed. Nothing for an equal or invalid pair. Message thread; takes the save
        lock, suspends processing and takes the slot lock. */
    void swapTracks (int a, int b);

    /** The "AUTOMATION" element of the reel (caller owns it). Any thread (a saving
        thread pauses 5 ms after each lane); takes no lock. */
    std::unique_ptr<juce::XmlElement> writeAutomation() const
    {
        return lanes.writeAutomation (tape.getNumTracks());
    }
    //==============================================================================
    // Click and tempo (ClickTrack; BrevoxaAudioProcessor_Click.cpp)

    /** Tempo 20-300 BPM, beats per bar and beat unit at least 1; stores them in
        the reel, re-renders an existing click and marks the reel changed.
        Message thread. */
    void setProjectTempo (double bpm, int beatsPerBar, int beatUnit);

    /** Turns the metronome on (creating and rendering the click track for the
        reel's length) or off (releasing it). A bpm above 0 first becomes the
        project's tempo and signature, stored with the subdivision. Message
        thread; from any other thread (a learned MIDI button on the audio thread)
        the change is posted to the message thread, because rendering the click
        allocates and computes up to an hour of audio. */
    void setClickEnabled (bool on, double bpm, int beatsPerBar, int beatUnit, int subdivision);

    /** Fills the click track with bar, beat and subdivision clicks on a grid
        anchored at the zero mark; nothing when there is no click track.
        Subdivision 1 eighths, 2 sixteenths, anything else none. Message thread
        (or with processing suspended); never the audio thread. */
    void renderClickTrack (double bpm, int beatsPerBar, int beatUnit, int subdivision);

    /** Tempo and signature from the reel's properties, as stored (a reel load or a
        state restore). Message thread. */
    void restoreTempoFromState();

    /** Prepares an existing click track for track 1's length at the engine's rate,
        places it with track 1 and renders it from the members and the stored
        subdivision (device preparation, reel load). Message thread, with
        processing suspended; takes the slot lock. */
    void prepareClickTrack();

    /** The metronome off without touching the reel's properties (ejects). Message
        thread; takes the slot lock. */
    void releaseClickTrack();

    /** Any thread. */
    double getProjectTempo() const noexcept { return click.getTempo(); }
    int getBeatsPerBar() const noexcept { return click.getBeatsPerBar(); }
    int getBeatUnit() const noexcept { return click.getBeatUnit(); }

    /** The click track, nullptr while the metronome is off. Message thread. */
    const TapeTrack* getClickTrack() const noexcept { return click.getTrack(); }

    //==============================================================================
    // MIDI learn and map, MIDI intake and remote commands
    // (MidiLearn, MidiIntake; BrevoxaAudioProcessor_Midi.cpp)

    /** Arms MIDI learn: the next bindable event binds its channel's key to the
        target (a parameter ID, a button, "ARM_" n or "INST_" type "_" control).
        A second call replaces the target. Message thread. */
    void startMidiLearn (const juce::String& target);
    /** Disarms MIDI learn. Message thread. */
    void cancelMidiLearn();
    /** Any thread (the controls show which one waits). */
    bool isMidiLearnActive() const noexcept { return midiLearn.isLearning(); }
    /** Empty when not learning. Message thread. */
    juce::String getMidiLearnTarget() const { return midiLearn.getLearnTarget(); }

    /** Erases every binding of exactly this target, then rewrites midi_map.xml.
        Message thread; takes the slot lock. */
    void removeMidiMappingsForParameter (const juce::String& target);
    /** Erases every binding, then rewrites midi_map.xml. Message thread; takes
        the slot lock. */
    void clearMidiMappings();
    /** The bindings, key to target, in map order. Message thread. */
    const MidiLearn::Map& getMidiMap() const noexcept { return midiLearn.getMap(); }
    /** Rewrites midi_map.xml from the map; the result names a failure, which
        changes nothing in memory and is posted as a notice. Message thread. */
    juce::Result saveMidiMap();
    /** Reads midi_map.xml; a missing, unreadable or foreign file leaves the map
        as it is. The constructor calls it. Message thread; takes the slot lock. */
    void loadMidiMap();

    /** Sets a control (a key of its type's table) of a built-in instrument slot
        from x in 0..1 and marks the reel changed, also when the key or slot
        names nothing. Message thread; takes the slot lock. */
    void setBuiltInControl (int slotIndex, const juce::String& key, float x);

    /** Performs one remote command (transport, arm, mute, solo, monitor, master
        and click volume, click, varispeed); others are ignored. Message thread. */
    void performRemoteCommand (int command, int value);
    /** Hands every queued remote command to performRemoteCommand, oldest first;
        the queue's one reader. Returns how many. Message thread (the editor's timer). */
    int drainRemoteCommands();

    //==============================================================================
    /** The application shell hands over its device manager. Message thread. */
    void setAudioDeviceManager (juce::AudioDeviceManager* manager) noexcept
    {
        deviceManager = manager;
    }
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return deviceManager; }

    /** The folders themselves, for views that must follow a change of library
        at once. Message thread for the library folder (its only writer); the
        application-data folder never changes. */
    const EngineFolders& getFolders() const noexcept { return folders; }
    /** Makes `folder` the library and remembers it in library_path.txt, as
        setReelLibraryFolder does; the folder changes under the reel name's
        lock, so that no save reads it half-way. Message thread. */
    juce::Result setLibraryFolder (const juce::File& folder);
    /** Any thread but the audio thread (the reel name's lock). */
    juce::File getLibraryFolder() const;

    /** The loaded reel's name, "Untitled" when none. Any thread but the audio
        thread (the name's own lock). */
    juce::String getCurrentReelName() const;

    /** The reel-changed flag or any track's dirty flag. Message thread or the
        auto-save thread (it takes the save lock); never the audio thread. */
    bool hasUnsavedChanges() const;
    /** Marks the reel changed (a choice the reel keeps: routing, names, groups).
        Any thread. */
    void markReelChanged() noexcept { reelChanged.store (true); }

    /** The 0-based track whose waveform the tape strip draws; the strips store
        their track here while "AUTO_WAVE" is on. Any thread. */
    int getWaveformTrack() const noexcept { return waveformTrack.load(); }
    void setWaveformTrack (int track) noexcept { waveformTrack.store (track); }

    /** Blocks processed since construction; lets tests and the performance view
        see that the device is driving the engine. Any thread. */
    juce::int64 getProcessedBlockCount() const noexcept { return processedBlocks.load(); }

    juce::AudioProcessorValueTreeState parameters;

    //==============================================================================
    // Parameter cache and the reel properties kept in the state tree.

    /** Raw values of every parameter, looked up once here (after `parameters`,
        whose layout it caches); the audio thread reads parameters only through it. */
    const EngineParameters params{ parameters };

    /** Reel properties of the state tree beside the parameters. Getters give the
        default of a reel that lacks the property; setters store the value as given
        (their callers clamp). A reel's state replaces them with the tree. Message thread. */
    juce::String getTrackName (int trackNumber) const; // "Track n" when absent
    bool hasTrackName (int trackNumber) const;
    void setTrackName (int trackNumber, const juce::String& name);
    bool getShowMaskingTape() const; // false when absent
    void setShowMaskingTape (bool show);
    double getStoredLoopStart() const; // 0 s
    void setStoredLoopStart (double seconds);
    double getStoredLoopEnd() const; // 5 s
    void setStoredLoopEnd (double seconds);
    bool getStoredLoopActive() const; // false
    void setStoredLoopActive (bool active);
    double getStoredBpm() const; // 120
    void setStoredBpm (double bpm);
    int getStoredBeatsPerBar() const; // 4
    void setStoredBeatsPerBar (int numerator);
    int getStoredBeatUnit() const; // 4
    void setStoredBeatUnit (int denominator);
    int getStoredClickSubdivision() const; // 0
    void setStoredClickSubdivision (int subdivision);
    /** The tempo and time signature into the engine and the reel's properties. */
    void storeTempo (double bpm, int beatsPerBar, int beatUnit);
    //==============================================================================

private:
    // The callback (BrevoxaAudioProcessor_Callback.cpp).
    /** How an offline render plays the tape: the chain without the live
        engine's inputs, instruments, punch, click, meters, fade-in, room,
        bounce, sounds or MIDI out, the lanes read into the console's options. */
    struct OfflinePass
    {
        double speed = 1.0;   // fixed for the whole render, no motor ramp
        bool bounce = false;  // no head gap
        bool wear = false;    // moving tape wears (stems)
        bool winding = false; // a mixdown hears the live transport's winding (not stems)
    };

    /** Every step of the callback over a block of at most the prepared size;
        returns whether the block was rendered (no guard silenced it). With an
        offline pass the result is in the console's master pair and its options'
        stems; the render's thread calls it with processing suspended. */
    bool processSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                          const OfflinePass* offline = nullptr) noexcept;
    /** A device block longer than the prepared size, through processSubBlock
        in sub-blocks of that size. */
    bool processInSubBlocks (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    /** Step 2: fader groups and the automation lanes, for the block's position. */
    void runFaderGroupsAndAutomation (int numSamples) noexcept;
    /** Empties the device block's MIDI buffer for the engine's own MIDI out. A
        buffer without the room that out may take (the framework's player never
        reserves any) swaps storage with midiOutRoom instead of growing on the
        audio thread; the player keeps its buffer, so it swaps once. Audio thread. */
    void clearForMidiOut (juce::MidiBuffer& midi) noexcept;

    // Offline renders (src/exchange/BrevoxaAudioProcessor_Mixdown.cpp).
    /** Takes the block's in-range samples [first, first + count) from the
        console; false stops the pass (a file failed, or a stop came while it
        waited). */
    using RenderSink = std::function<bool (int first, int count)>;
    /** The frames a render of `start` to `end` writes at the reel's rate. */
    juce::int64 renderLength (double start, double end, double speed) const noexcept;
    /** The reel's rate: track 1's, else the engine's. */
    double renderRate() const noexcept;
    /** One pass of the chain over the range, with live processing suspended
        and the engine's state given back on every way out; the console takes
        `options` and the lanes fill its fader values. Fails when the engine
        has never been prepared, and when it goes (the caller then drops its
        files). `tally` is told what the sink took and whether a cancel stopped it. */
    juce::Result runOfflinePass (double start, double end, const OfflinePass& pass,
                                 ConsoleMix::RenderOptions& options, const RenderProgress& progress,
                                 const RenderSink& sink, RenderTally& tally);
    /** Whether the running render is to stop: the engine goes (`renderHolds`),
        or the render's juce::Thread was asked to exit (a cancel). The render's thread. */
    bool renderShouldStop() const noexcept;
    /** A save's answer while a render or a print holds the tape. */
    juce::Result saveRefusedDuringRender() const;

    // Lifecycle (BrevoxaAudioProcessor.cpp).
    void createSessionLock();
    void deleteSessionLock();
    std::unique_ptr<juce::XmlElement> parseGlobalSettings() const;
    void applyMachineHabits (const juce::XmlElement& settings);
    void launchFirstRunJob (const decltype (EngineStartup::firstRunJob)& job);
    void launchUpdateCheck (std::function<std::optional<juce::String>()> check);
    /** Every change of the state tree marks the reel changed. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override;

    // Rack state (BrevoxaAudioProcessor_RackState.cpp).
    struct HeldInsert;
    static void writeInsertSlot (juce::XmlElement& list, const HeldInsert& held,
                                 const juce::String& tag);
    void writeRouting (juce::XmlElement& rack) const;
    void readRouting (const juce::XmlElement& routing);
    std::shared_ptr<InstrumentPlugin> readBuiltInInstrument (const juce::XmlElement& element);
    void readHostedInstrument (const juce::XmlElement& element, bool readChannel);
    /** The completion that puts a re-created plug-in into its instrument or
        insert slot and lets go of what the slot read from the reel. */
    template <typename Slot>
    PluginSlotDone installRestoredPlugin (std::shared_ptr<Slot> slot);
    void readAuxReturn (const juce::XmlElement& rack, int aux);
    /** The known list's description to make for a saved one, or nothing when
        the rack may not make it (hosting off, unknown, relative or blocked). */
    std::optional<juce::PluginDescription>
    admitRestoredPlugin (const juce::PluginDescription& saved, const juce::String& path) const;

    // Slots (BrevoxaAudioProcessor_Effects.cpp, _Hosted.cpp).
    void addHostedPlugin (const juce::PluginDescription& description, SlotRack::HostedSlot slot,
                          int indexOrTarget, HostedAddDone done);
    void installHostedPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin,
                              const juce::PluginDescription& description, SlotRack::HostedSlot slot,
                              int indexOrTarget);
    template <typename Holder>
    void removeSlot (std::vector<std::shared_ptr<Holder>>& list, int index);
    /** Counts the changes of each aux return's plug-in, so that a restore
        started before one is dropped. Message thread. */
    std::array<juce::uint32, 2> auxPluginGeneration{};

    void handlePostedWork (const EnginePostBox::Work& work);
    void applyMeasuredLatency (float measuredSamples);
    /** Seconds of tape a click track gets: track 1's length, or 10 minutes. */
    double clickTapeSeconds (double rate, double trackOneRate) const noexcept;

    EngineFolders folders;

    // Cancelled first thing in the destructor, so no work runs on a dying engine.
    EnginePostBox postBox{ [this] (const EnginePostBox::Work& work) { handlePostedWork (work); } };

    // The parts, in the order they are made: each takes only what is made before it.
    TapeSection tape;
    ClickTrack click{ tape.getBank(), TapeSection::clickLane };
    AutomationLanes lanes{ parameters };
    SlotRack slots;
    MusicalTyping typing{ slots.keyboardNotes };
    juce::AudioPluginFormatManager pluginFormats;
    juce::AudioFormatManager audioFormats; // pad samples of a restored rhythm machine
    PluginCatalogue pluginCatalogue{ folders.appData };
    ConsoleMix console{ params, postBox };
    Transport transport{ parameters, params, tape, click, lanes, postBox };
    MidiClockOut midiClock{ params };

    juce::AudioDeviceManager* deviceManager = nullptr;
    // Written by prepareToPlay, read by background saves and bounces.
    std::atomic<double> preparedSampleRate{ 0.0 };
    int preparedBlockSize = 0;

    // A device block longer than the prepared size runs through these, sized by
    // prepareToPlay: a copy of its channels (a buffer referring to them would
    // allocate past 32 channels) and its MIDI in and out.
    juce::AudioBuffer<float> subBlockAudio;
    juce::MidiBuffer subBlockMidi, subBlockMidiOut;
    // The MIDI of a long device block and of each of its sub-blocks, as the
    // instruments' buffer holds it; also the room the engine's MIDI out takes.
    static constexpr int reservedMidiBytes = 32768;
    // Storage of reservedMidiBytes, sized by prepareToPlay, for a device block's
    // MIDI buffer that has no room of its own (clearForMidiOut), and where it is.
    juce::MidiBuffer midiOutRoom;
    const juce::uint8* midiOutRoomStorage = nullptr;

    EditorFactory editorFactory;

    std::atomic<bool> reelChanged{ false };
    std::atomic<int> waveformTrack{ 0 }; // see getWaveformTrack

    // Application-wide settings (global_settings.xml) and the update check's answer.
    std::atomic<bool> pluginHostingEnabled{ false };
    std::atomic<bool> musicalVarispeedSnap{ false };
    std::atomic<bool> updateAvailable{ false };
    juce::String updateNotes;
    ConsoleRefreshTarget* consoleRefreshTarget = nullptr;

    // Reel save, load and eject (BrevoxaAudioProcessor_Reel.cpp).
    /** readReelSlot's work, for a caller that holds the save lock and has
        suspended processing. */
    juce::Result readReelSlotHeld (const juce::String& name, int slot,
                                   ReelFiles::ReadResults& results);
    /** readReelSlotHeld for a pending load: checks it when it was not, reads
        it in place when it does not read beside, then applies the files, the
        automation and the incomplete-load notice. */
    juce::Result readPendingHeld (PendingReelLoad& load, ReelFiles::ReadResults& results);
    /** The rate the device runs at (the prepared rate without one, else 44.1 kHz). */
    double currentDeviceRate() const;
    /** A reel without a rack: no slots, no aux plug-ins, no track inputs, free
        groups, the built-in aux effects; outputs stay. Under the slot lock. */
    void resetRack();
    /** A fingerprint of what automation.xml would hold now. */
    juce::uint64 automationStamp();
    std::atomic<int> activeSaveSlot{ mainSlot };
    ReelDeviceSwitch* deviceSwitch = nullptr;
    // What the background copies last wrote; under the save lock.
    ReelFiles::CopyMemory recoveryMemory, autoSaveMemory;

    // The reel's name and the library folder: set on the message thread, read
    // whole by a saving thread; the audio thread never touches them.
    juce::String currentReelName{ "Untitled" };
    juce::SpinLock reelNameLock;

    /** The reel's name and the folders, read together under the name's lock:
        a save works from one such copy whatever the message thread changes. */
    struct ReelPlace
    {
        juce::String name;
        EngineFolders folders;
    };
    ReelPlace getReelPlace() const;
    juce::Result writeReelSlotAt (const ReelPlace& place, int slot,
                                  const juce::XmlElement* rackState, bool withAutomation,
                                  const juce::NamedValueSet& settingsProperties);

    std::atomic<juce::int64> processedBlocks{ 0 };

    // MIDI learn and intake (BrevoxaAudioProcessor_Midi.cpp).
    /** Step 3 of the callback: fills instrumentsMidi and hands it to the slots. */
    void runMidiIntake (const juce::MidiBuffer& midi) noexcept;
    void applyMidiBinding (const MidiLearn::Binding& binding, int value) noexcept;
    void applyBuiltInControl (const MidiLearn::BuiltInControl& control, float x) noexcept;
    /** Adds the binding of a learn the callback completed; message thread. */
    void finishMidiLearn();
    /** The click on or off from the reel's tempo settings; message thread. */
    void toggleClickFromReel();

    MidiLearn midiLearn{ parameters, folders.appData.getChildFile (MidiLearn::fileName) };
    juce::MidiBuffer instrumentsMidi;

    /** The auto-save thread over `engine`, not started. Defined beside the
        thread (AutoSaveThread.cpp), which includes this header: the engine
        holds it as a plain thread and never includes the thread's. */
    static std::unique_ptr<juce::Thread> makeAutoSaver (BrevoxaAudioProcessor& engine);
    std::unique_ptr<juce::Thread> autoSaver;
    std::unique_ptr<EngineJob> firstRunJob;
    /** The renders that run on their callers' threads. */
    RenderHolds renderHolds;
    /** launchJob's jobs; the ended ones go at the next launch. */
    std::vector<std::unique_ptr<EngineJob>> jobs;

    // Hosted creations finish after their add has returned and may find the engine gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (BrevoxaAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaAudioProcessor)
};
