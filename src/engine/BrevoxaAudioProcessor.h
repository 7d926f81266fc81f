#pragma once

#include "EngineFolders.h"
#include "EngineNotices.h"
#include "EngineParameters.h"
#include "EnginePostBox.h"
#include "SoundVoice.h"
#include "devices/AnalogReverb.h"
#include "devices/FetCompressor.h"
#include "devices/FiveBandEqualizer.h"
#include "devices/LineAmp.h"
#include "devices/MultiModulator.h"
#include "devices/OptoCompressor.h"
#include "devices/RhythmMachine.h"
#include "devices/StageKeyboard.h"
#include "devices/TannerinSynth.h"
#include "devices/TapeEcho.h"
#include "reels/ReelFiles.h"
#include "tape/TapeTrack.h"
#include "tape/TapeTrackBank.h"
#include "tape/TapeTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The tape machine's engine: the one audio processor of the application.
    Its definition is split by concern over BrevoxaAudioProcessor_*.cpp. */
class BrevoxaAudioProcessor : public juce::AudioProcessor
{
public:
    /** Message thread. */
    explicit BrevoxaAudioProcessor (EngineFolders folders = EngineFolders::standard());
    ~BrevoxaAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static BusesProperties makeBusesProperties();

    //==============================================================================
    const juce::String getName() const override { return "KVL Tamberlo"; }

    /** Audio thread (called by the player before the device starts). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    //==============================================================================
    // Tape tracks and their defect maps (BrevoxaAudioProcessor_Defects.cpp)

    /** Replaces the reel's tracks by `count` new, unprepared ones (at most 24).
        Message thread, with processing suspended. */
    void createTapeTracks (int count);

    /** Any thread; the track list changes only with processing suspended. */
    int getNumTapeTracks() const noexcept { return trackCount; }
    TapeTrack* getTapeTrack (int index) noexcept;

    /** Every reel track's defect map to 0 (the click track's map stays).
        Message thread, or audio thread for a learned button. */
    void clearTapeDefects() noexcept;

    /** Paints one brush stroke into every reel track's map: position is a
        fraction 0..1 of the 30-second map, the stroke 1.2 times as wide and twice
        as strong as a defect of the same radius and strength seeded by age.
        Message thread (brushes) or audio thread (wear). */
    void paintTapeDefect (float position, int band, int kind, float radiusSeconds,
                          float strength) noexcept;

    /** One wear step: with probability `amount` paints a small dropout or
        splice and nudges the drift force. Audio thread. */
    void applyRandomWear (float amount) noexcept;

    /** The wear schedule, once per sample: every 0.1 s of moving tape one wear
        step with amount AGE x 0.05, plus the wear rate when wear is on. Audio thread. */
    void advanceWear (float age, bool degradeOn, float degradeRate, double tapeSpeed,
                      double sampleRate) noexcept;

    /** The drift force on the tension arm, once per sample: drag under track 1's
        play head and the digital finger stagger the tape, an old tape jolts now
        and then, and the force dies away while the tape stands. Audio thread. */
    void updateDriftForce (bool rolling, float trackOneDrag, float digitalFinger, float age,
                           bool degradeOn) noexcept;

    /** Audio thread. */
    float getDriftForce() const noexcept { return driftForce; }

    /** Restarts every generator of the tape's sound from one seed: wear and
        drift, then each reel track's and the click track's tape noise, so that
        a render can be repeated sample for sample. Message thread, before the
        device starts or with processing suspended. */
    void seedRandomGenerators (juce::int64 seed) noexcept;

    //==============================================================================
    // Transport and punch-in (BrevoxaAudioProcessor_Transport.cpp)

    /** 0 stop, 1 play, 2 record, 3 rewind, 4 fast forward, 5 hand. These values
        are shared with the editor and learned MIDI buttons: never renumber. */
    enum TransportState
    {
        stopped = 0,
        playing = 1,
        recording = 2,
        rewinding = 3,
        fastForwarding = 4,
        hand = 5
    };

    /** The transport keys' state machine: sounds, record-ready, punch-out
        disarming, pre-roll placement. Message or audio thread. */
    void setTransportState (int newState);
    int getTransportState() const noexcept { return transportState.load(); }

    /** The record key: arms or disarms record-ready, or punches in and out.
        Message or audio thread. */
    void recordButtonPressed();

    /** Winds the tape back to the zero mark. Message or audio thread. */
    void returnToZero();

    /** Makes track 1's position the zero mark and returns it (seconds).
        Message or audio thread. */
    double setZeroPoint();

    /** Loop points from track 1's position, and the loop on and off.
        Message or audio thread. */
    void setLoopInHere();
    void setLoopOutHere();
    void clearLoop();
    void toggleLoop();

    /** Removes the tape between the loop points from every track, with
        processing suspended; returns the old loop start. Message thread. */
    double cutLoopRegion();

    /** Posts the read-only warning to the message thread. Any thread;
        lock- and allocation-free. */
    void showReadOnlyNotice() noexcept;

    /** Any thread. */
    bool isRecordReady() const noexcept { return recordReady.load(); }
    bool isLocatingToZero() const noexcept { return locatingToZero.load(); }
    double getZeroOffset() const noexcept { return zeroOffset.load(); }
    double getLoopStart() const noexcept { return loopStart.load(); }
    double getLoopEnd() const noexcept { return loopEnd.load(); }
    bool isLoopActive() const noexcept { return loopActive.load(); }
    double getPunchStopAt() const noexcept { return punchStopAt.load(); }

    /** Direct writes for reel loads, ejects and the tape strip's loop handles;
        no sound, no changed flag. Message thread. */
    void setZeroOffset (double seconds) noexcept;
    void setLoopPoints (double startSeconds, double endSeconds, bool active) noexcept;

    /** A reel whose rate differs from the device's: record becomes play.
        Any thread. */
    bool isReadOnlyReel() const noexcept { return readOnlyReel.load(); }
    void setReadOnlyReel (bool isReadOnly) noexcept { readOnlyReel.store (isReadOnly); }

    /** The next block takes the shuttle knob's position as it finds it instead
        of as a move, so that a knob restored with a reel or changed while no
        device ran does not fling the tape. Any thread. */
    void resyncShuttle() noexcept { shuttleResync.store (true); }

    /** Commanded speed of this block from the state, shuttle, locate, loop wrap
        and tape ends; mechanicsSpeed is the reel mechanics' current speed.
        Audio thread, once per block before the samples. */
    void decideBlockSpeed (double mechanicsSpeed) noexcept;

    /** Auto punch-in and -out and the punch stop; returns whether recording is
        engaged for the block (record state and the tape up to speed, with
        mechanicsSpeed read before this call). Audio thread, once per block. */
    bool runPunchForBlock (double mechanicsSpeed) noexcept;

    /** The speed handed to the reel mechanics for the next sample. Audio thread. */
    double nextCurrentSpeed() noexcept;

    /** This block's command, in multiples of play speed. Audio thread. */
    double getCommandedSpeed() const noexcept { return commandedSpeed; }

    /** Recording with elastic write off holds the tape steady: WOW, FLUTTER and
        AGE count as 0 for this block. Audio thread. */
    bool isSteadyRecordBlock() const noexcept { return steadyRecordBlock; }

    /** Adds the transport sound, then the editor's click, into the master pair.
        Audio thread. */
    void renderSoundVoices (juce::AudioBuffer<float>& master, int numSamples) noexcept;

    /** Any thread. */
    const SoundVoice& getTransportVoice() const noexcept { return transportVoice; }
    const juce::AudioBuffer<float>& getStartSound() const noexcept { return startSound; }
    const juce::AudioBuffer<float>& getStopSound() const noexcept { return stopSound; }

    //==============================================================================
    // Editor inputs: written by the editor and tape strip, read by the callback.

    std::atomic<float> reelBrake{ 0.0f };    // hand on the supply reel, 0..1
    std::atomic<bool> handOnReel{ false };   // holds the shuttle's idle countdown
    std::atomic<float> shuttleSpeed{ 0.0f }; // speed in the hand state
    SoundVoice uiVoice;                      // the editor's button clicks
    juce::MidiMessageCollector keyboardCollector;
    std::atomic<int> keyboardTargetSlot{ 0 }; // -1 for every instrument slot

    //==============================================================================
    // Posted work and notices (BrevoxaAudioProcessor_Notices.cpp)

    /** Where notices are shown (the application's message boxes, a test's
        recorder); none drops them. Message thread. */
    void setNotices (EngineNotices* target) noexcept { postBox.setNotices (target); }

    /** Shows a warning on the message thread. Any thread but the audio thread. */
    void postNotice (const juce::String& title, const juce::String& text);

    /** A loopback measurement's result: sets REC_OFFSET and ends the
        measurement on the message thread. Audio thread; lock- and allocation-free. */
    void postMeasuredLatency (float measuredSamples) noexcept;

    /** Cuts the loop region on the message thread. Audio thread; lock- and
        allocation-free. */
    void postLoopCut() noexcept;

    /** Runs posted work now. Message thread (a timer does it on its own). */
    void deliverPostedWork() { postBox.deliverPending(); }

    //==============================================================================
    // Audio callback, device preparation and routing
    // (BrevoxaAudioProcessor_Callback.cpp, BrevoxaAudioProcessor_Device.cpp)

    static constexpr int maxRoutedTracks = 24;   // routing tables and input buffers
    static constexpr int maxInstrumentSlots = 8; // the instrument bus carries 16 channels
    static constexpr int numAutomationLanes = 26;

    /** The tape bank's lanes: the reel's tracks, then the click track. */
    static constexpr int clickLane = maxRoutedTracks;
    static constexpr int bankLanes =
        (clickLane + TapeLanes::groupSize) / TapeLanes::groupSize * TapeLanes::groupSize;

    /** Built-in instrument types of an instrument slot; stored in reels: never renumber. */
    enum BuiltInInstrumentType
    {
        hostedInstrument = 0,
        monoSynthType = 1,
        rhythmMachineType = 2,
        polySynthType = 3,
        tannerinType = 4,
        stageKeyboardType = 5
    };

    /** Built-in effect types of an insert slot and an aux return; stored in reels:
        never renumber. */
    enum BuiltInEffectType
    {
        hostedEffect = 0,
        analogReverbType = 1,
        tapeEchoType = 2,
        optoCompressorType = 3,
        lineAmpType = 4,
        equalizerType = 5,
        multiModulatorType = 6,
        fetCompressorType = 7
    };

    /** One instrument slot: a hosted plug-in or the state of a built-in instrument.
        The list holding it changes only under the slot lock with processing suspended. */
    struct InstrumentPlugin
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String customPath;
        int type = hostedInstrument;
        std::unique_ptr<RhythmMachine> rhythmMachine;
        std::unique_ptr<TannerinSynth> tannerinSynth;
        std::unique_ptr<StageKeyboard> stageKeyboard;
        juce::String name;
        std::atomic<int> midiChannel{ 0 }; // 0 every channel, 1-16 one channel
        juce::String presetName{ "Default" };
    };

    /** One input, track or master insert. The panels write the parameter fields
        without a lock; the callback reads them each block. */
    struct InsertPlugin
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::atomic<int> targetTrack{ -1 };
        juce::String name;
        std::atomic<bool> bypass{ false };
        juce::String customPath;
        int type = hostedEffect;
        std::unique_ptr<AnalogReverb> analogReverb;
        std::unique_ptr<TapeEcho> tapeEcho;
        std::unique_ptr<OptoCompressor> optoCompressor;
        std::unique_ptr<FetCompressor> fetCompressor;
        int revType = 1;
        float revDecay = 0.5f, revDamp = 0.5f, revMix = 0.5f, revPan = 0.0f;
        float echoTime = 300.0f, echoFb = 0.4f;
        int echoAge = 1;
        float echoMix = 0.5f, echoPan = 0.0f;
        bool echoSync = false;
        float echoDrive = -6.0f;
        float laGain = 50.0f, laReduction = 0.0f;
        int laMode = 0;
        float fetInput = 0.0f, fetOutput = 0.0f, fetAttack = 0.8f, fetRelease = 500.0f;
        int fetRatio = 0;
        float gainLevel = 0.0f;
        float eqFreq[5]{ 60.0f, 250.0f, 1000.0f, 4000.0f, 12000.0f };
        float eqGain[5]{};
        float eqQ[5]{ 0.7f, 1.0f, 1.0f, 1.0f, 0.7f };
        std::unique_ptr<LineAmp> lineAmp;
        std::unique_ptr<FiveBandEqualizer> equalizer;
        int mfxType = 0;
        float mfxP1 = 0.5f, mfxP2 = 0.5f;
        bool mfxSync = false;
        std::unique_ptr<MultiModulator> multiModulator;
    };

    /** The listening room's player, attached by its screen; adds the room's
        stream into the master pair. Audio thread. */
    struct ListeningRoom
    {
        virtual ~ListeningRoom() = default;
        virtual void addPlaybackToBuffer (juce::AudioBuffer<float>& masterPair) = 0;
    };

    // Reel folder: the save lock
    /** Held around every reel write and every replacement of a track buffer
        (preparation, reel loads, track swaps), so that a background save never
        copies a buffer that is being replaced. Lock order: saveLock, then
        slotLock, then the automation lock. Never taken by the audio callback. */
    juce::CriticalSection saveLock;

    /** The file part of a save: writes the loaded reel (tracks, parameters, tape
        position, zero mark, the tracks' rate) into a slot (-1 to 4) of the folder
        named by the reel's name without " (Recovered)", holding the save lock.
        Processing may go on (background copies). Any thread but the audio thread. */
    juce::Result writeReelSlot (int slot, const juce::XmlElement* rackState,
                                const juce::XmlElement* automation);

    /** The file part of a load: reads a slot of the named reel into the tracks and
        the parameters, holding the save lock with processing suspended; the track
        count follows the reel. A refused read changes nothing. A load that fails
        half-way (results.problems) leaves the reel read-only with a notice, so its
        silent tracks never overwrite the files. Message thread. */
    juce::Result readReelSlot (const juce::String& name, int slot, ReelFiles::ReadResults& results);

    // Built-in effects (BrevoxaAudioProcessor_Effects.cpp)
    /** List codes of addBuiltInEffect. */
    enum InsertListCode
    {
        inputInsertList = 1,
        trackInsertList = 4,
        masterInsertList = 5
    };

    /** Appends a complete built-in insert of `type` (1-7) to the list of
        `listCode`, its effect made and prepared at the engine's rate. An unknown
        type or list code does nothing. Message thread; suspends processing. */
    void addBuiltInEffect (int type, int targetTrack, int listCode);

    /** Sets the slot's effect from its parameter fields and runs it over the
        buffer in place; a slot without the effect of its type leaves the buffer
        as it is. Audio thread (or an offline render with processing suspended). */
    void processBuiltInInsert (InsertPlugin& slot, juce::AudioBuffer<float>& buffer) noexcept;

    /** Guards the slot lists and the aux returns' plug-ins; the callback only try-locks it. */
    juce::CriticalSection slotLock;
    std::vector<std::shared_ptr<InstrumentPlugin>> instrumentSlots;
    std::vector<std::shared_ptr<InsertPlugin>> inputInserts, trackInserts, masterInserts;
    std::unique_ptr<juce::AudioPluginInstance> aux1Plugin, aux2Plugin;
    juce::String aux1CustomPath, aux2CustomPath;
    std::atomic<int> aux1BuiltIn{ analogReverbType }, aux2BuiltIn{ tapeEchoType };

    /** The aux returns' own effects, driven by the INT_REV_ and INT_ECHO_ parameters. */
    AnalogReverb internalReverb;
    TapeEcho internalEcho;

    /** Track routing, written by the console without a lock and read by the next
        block. Input source: -1 none, 0-23 device input, 100 + 2s / 101 + 2s instrument
        slot s, 200 + t track t + 1, 300-303 the aux returns. Output map bit b: output
        b (masterL/masterR feed the panned master pair); pre map bit b: direct output
        b before the fader. */
    std::array<std::atomic<int>, maxRoutedTracks> inputSource, outputMap, preMap;
    std::atomic<int> masterL{ 0 }, masterR{ 1 };

    /** Device channel number -> channel of the callback's buffer (-1 inactive), as of
        the last preparation. Message thread. */
    int getInputChannelMapping (int deviceChannel) const noexcept;
    int getOutputChannelMapping (int deviceChannel) const noexcept;
    int getDeviceLatencySamples() const noexcept { return deviceLatencySamples; }

    /** Fader touch flags and group numbers of the 26 automation lanes, written by the
        console. Any thread. */
    std::array<std::atomic<bool>, numAutomationLanes> laneTouched;
    std::array<std::atomic<int>, numAutomationLanes> laneGroup;

    /** Starts a loopback latency measurement: the callback emits a burst of noise
        on the master pair and listens for it on track 1's input. Message thread. */
    void startLoopbackMeasurement() noexcept;
    /** Set while a measurement runs; the posted result clears it. Any thread. */
    std::atomic<bool> latencyMeasureActive{ false };

    /** Records the master pair into a 24-bit stereo WAV file at the engine's rate,
        written by a background thread. Returns false (and stays off) when the file
        cannot be written. Message thread. */
    bool startLiveBounce (const juce::File& file);
    /** Flushes and closes the live bounce, if one runs. Message thread. */
    void stopLiveBounce();
    bool isLiveBouncing() const noexcept { return liveBounceActive.load(); }

    /** Attaches the listening room (nullptr detaches). Message thread. */
    void setListeningRoom (ListeningRoom* room) noexcept { listeningRoom.store (room); }

    /** Master meters of the last block, the clip flag (held until both peaks fall
        below 0.9) and the smoothed share of the block spent in the callback. Any thread. */
    float getMasterPeakLeft() const noexcept { return masterPeakLeft.load(); }
    float getMasterPeakRight() const noexcept { return masterPeakRight.load(); }
    bool isMasterClipping() const noexcept { return masterClip.load(); }
    float getDspLoadPercent() const noexcept { return dspLoadPercent.load(); }

    /** Track 1's play position minus the zero mark, in seconds. Audio thread. */
    double getCounterSeconds() const noexcept;

    /** Names the loaded reel; the reel code calls it on load and save. Message thread. */
    void setCurrentReelName (const juce::String& name) { currentReelName = name; }

    /** The reel mechanics (tape speed, flutter, reels). Audio thread; the editor
        reads its angles from any thread. */
    TapeTransport reelMechanics;

    /** Holds the tape model's state of the reel's tracks and the click track
        and runs them side by side, sized once for 24 tracks and the click.
        Audio thread; the tracks are handles onto its lanes. */
    TapeTrackBank tapeBank;
    //==============================================================================

    //==============================================================================
    // Groups, automation lanes and track swap (BrevoxaAudioProcessor_Lanes.cpp)

    static constexpr int numGroups = 12;                // numbered 1-12; 0 is "no group"
    static constexpr int automationLaneLength = 360000; // 100 points a second, one hour
    static constexpr int firstAuxLane = 24;             // lanes 24, 25: AUX1_RETURN, AUX2_RETURN

    /** Enables the lowest group that is not enabled and, when name is not empty,
        names it; returns its number, or -1 (changing nothing) when all twelve are
        in use. Message thread. */
    int createGroup (const juce::String& name);
    /** Ignored outside 1-12. Message thread. */
    void setGroupName (int group, const juce::String& name);
    /** Group 0 is "None"; other numbers outside 1-12 give an empty text. Any thread. */
    juce::String getGroupName (int group) const;
    /** False for any number outside 1-12. Any thread. */
    bool isGroupEnabled (int group) const noexcept;
    /** Every group free, named "Group n", linking mute and solo only; every lane in
        no group. Message thread. */
    void resetGroups();

    /** Group flags, index 0 unused: written by the group and strip menus, read by the
        next block. Any thread. */
    std::array<std::atomic<bool>, numGroups + 1> groupEnabled, groupLinkMuteSolo, groupLinkPan,
        groupLinkEqTrim;

    /** A value the editor's timer gives the lane's parameter; -1 none. Any thread. */
    std::array<std::atomic<float>, numAutomationLanes> pendingFaderValue;

    /** Automation modes; stored in reels, never renumber. */
    enum AutomationMode
    {
        automationOff = 0,
        automationRead = 1,
        automationTouch = 2,
        automationLatch = 3,
        automationWrite = 4
    };

    /** Stores the mode unchecked for lanes 0-25. Any thread. */
    void setAutomationMode (int lane, int mode) noexcept;
    int getAutomationMode (int lane) const noexcept; // 0 outside 0-25

    /** Fills one lane with its fader's current value and clears its latch; the mode
        and touch stay. Message thread; takes the automation lock. */
    void resetFaderAutomation (int lane);
    /** Every curve to 0, every mode off, every touch and latch cleared.
        Message thread; takes the automation lock. */
    void resetAutomation();
    /** The lanes of the reel's tracks and both aux returns start from their faders,
        off, untouched (a reel without automation). Message thread; automation lock. */
    void resetAutomationToFaders();

    /** 0 until the first preparation, then automationLaneLength. Any thread. */
    int getAutomationLaneLength() const noexcept { return automationCurves.getNumSamples(); }
    /** The lane's points, nullptr outside 0-25 or before the first preparation.
        Under the automation lock (or with the slot lock held and processing suspended). */
    float* getAutomationCurve (int lane) noexcept;
    /** Audio thread (set while latch or write mode writes); read by tests. */
    bool isLaneLatched (int lane) const noexcept;

    /** Exchanges two tracks (0-based) of the reel: audio, position in tape time,
        routing, lanes, strip parameters, names and insert targets; both become
        changed. Nothing for an equal or invalid pair. Message thread; takes the save
        lock, suspends processing and takes the slot lock. */
    void swapTracks (int a, int b);

    /** The "AUTOMATION" element of the reel (caller owns it). Any thread (a saving
        thread pauses 5 ms after each lane); takes no lock. */
    std::unique_ptr<juce::XmlElement> writeAutomation() const;
    /** Replaces every lane's mode and curve by the element's. A malformed element
        changes nothing and the result says why. Message thread, with the save and slot
        locks held; takes the automation lock. */
    juce::Result readAutomation (const juce::XmlElement& element);

    /** Guards the curves; the callback only try-locks it. */
    juce::CriticalSection automationLock;
    //==============================================================================

    //==============================================================================
    // Fader groups and automation in the callback (BrevoxaAudioProcessor_Automation.cpp)

    /** Makes the faders of an enabled group follow the one being moved and reads
        or writes every active lane by its mode; values for the faders are left in
        pendingFaderValue. Skipped for the block when the automation lock is busy.
        Audio thread, once per block with the slot lock held. */
    void runFaderGroupsAndAutomation (int numSamples) noexcept;

    /** Writes `value` at the block's automation points of one lane: the current
        point and the next `numPoints` - 1 (the previous ones while the tape runs
        backwards). Audio thread, under the automation lock. */
    void writeAutomationPoints (int lane, float value, int point, int numPoints,
                                bool backwards) noexcept;
    //==============================================================================

    //==============================================================================
    // Click and tempo (BrevoxaAudioProcessor_Click.cpp)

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
    double getProjectTempo() const noexcept { return projectTempo.load(); }
    int getBeatsPerBar() const noexcept { return projectBeatsPerBar.load(); }
    int getBeatUnit() const noexcept { return projectBeatUnit.load(); }
    bool isClickEnabled() const noexcept { return clickTrack != nullptr; }

    /** The click track, nullptr while the metronome is off. Message thread. */
    const TapeTrack* getClickTrack() const noexcept { return clickTrack.get(); }
    //==============================================================================

    //==============================================================================
    // MIDI clock and tape-position output (BrevoxaAudioProcessor_MidiClock.cpp)

    /** Adds the tape-position message (F0 7D 'K' 'V' 'L' 7F sign minutes seconds
        F7) at sample 0 when the counter has entered another quarter second since
        the last one announced. Audio thread. */
    void sendTapePositionMessage (juce::MidiBuffer& midi) noexcept;

    /** Pulses per quarter note for a MIDI_PPQN choice; 24 for anything unknown. Any thread. */
    static int clockPulsesPerQuarter (int ppqnChoice) noexcept;
    //==============================================================================

    //==============================================================================
    /** The application shell hands over its device manager. Message thread. */
    void setAudioDeviceManager (juce::AudioDeviceManager* manager) noexcept
    {
        deviceManager = manager;
    }
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return deviceManager; }

    const EngineFolders& getFolders() const noexcept { return folders; }
    // Library folder ...
    /** The library location itself, for setReelLibraryFolder and for views that
        must follow a change of library at once. Message thread. */
    EngineFolders& getLibraryLocation() noexcept { return folders; }
    // ... library folder
    juce::File getLibraryFolder() const { return folders.library; }

    /** The loaded reel's name, "Untitled" when none. Message thread. */
    const juce::String& getCurrentReelName() const noexcept { return currentReelName; }

    /** The reel-changed flag or any track's dirty flag. Message thread or the
        auto-save thread (it takes the save lock); never the audio thread. */
    bool hasUnsavedChanges() const;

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
    //==============================================================================
    // Tape tracks and their defect maps
    std::vector<std::unique_ptr<TapeTrack>> tracks; // the reel's tracks in order, click excluded
    int trackCount = 0;
    juce::Random wearRandom;   // wear steps and the drift force share it
    float driftForce = 0.0f;   // fed to the tension arm
    int wearSampleCounter = 0; // samples of moving tape since the last wear step
    //==============================================================================

    //==============================================================================
    // Transport and punch-in
    void playTransportSound (const juce::AudioBuffer<float>& sound, float gain) noexcept;
    float drawSoundGain() noexcept;
    bool sfxEnabled() const noexcept;
    void disarmAfterRecording() noexcept;

    enum class DisarmAfterRecording
    {
        no,
        yes
    };

    void changeTransportState (int newState, DisarmAfterRecording disarm);
    void switchMonitorToTape (int trackIndex);
    void latchWriteLanes() noexcept;
    void placeTracksAt (double seconds, bool includeClick) noexcept;
    double trackOnePositionSeconds() const noexcept;
    void initialiseTransport();

    // Both threads write these, so each is atomic; a change from the message
    // thread takes effect for the rest of the block in progress.
    std::atomic<int> transportState{ stopped };
    std::atomic<bool> recordReady{ false };               // the next play punches in
    std::atomic<bool> locatingToZero{ false };            // return to zero is winding
    std::atomic<double> zeroOffset{ 0.0 };                // the counter's zero mark, s
    std::atomic<double> loopStart{ 0.0 }, loopEnd{ 5.0 }; // loop and punch region, s
    std::atomic<bool> loopActive{ false };
    std::atomic<double> punchStopAt{ -1.0 }; // end of post-roll or loop repeat, s; -1 none
    std::atomic<bool> readOnlyReel{ false };
    std::atomic<juce::int64> sfxSeed{ juce::Random().nextInt64() }; // the sound gains' generator

    std::atomic<bool> shuttleResync{ true };

    // Audio thread only.
    float scrubLast = 0.5f;
    int scrubIdleBlocks = 0;
    double commandedSpeed = 0.0; // this block's command to the reel mechanics
    double currentSpeed = 0.0;   // approaches commandedSpeed sample by sample
    bool steadyRecordBlock = false;

    SoundVoice transportVoice;
    juce::AudioBuffer<float> startSound, thunkSound, stopSound;

    // Looked up once: the audio thread switches monitoring after recording.
    std::array<juce::RangedAudioParameter*, EngineParameters::numTracks> monitorParameters{};

    static_assert (std::atomic<double>::is_always_lock_free, "the transport is shared lock-free");
    static_assert (std::atomic<juce::int64>::is_always_lock_free, "sounds start lock-free");
    //==============================================================================

    //==============================================================================
    // Posted work and notices
    void handlePostedWork (const EnginePostBox::Work& work);
    void applyMeasuredLatency (float measuredSamples);

    // Cancelled first thing in the destructor, so no work runs on a dying engine.
    EnginePostBox postBox{ [this] (const EnginePostBox::Work& work) { handlePostedWork (work); } };
    //==============================================================================

    //==============================================================================
    // Audio callback, device preparation and routing
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** A track's strip controls as read at the start of a block. */
    struct StripValues
    {
        float vol = 1.0f, pan = 0.0f, trim = 1.0f, aux1 = 0.0f, aux2 = 0.0f;
        bool muted = false, soloed = false, phase = false, eqPre = false;
        int mon = 0;
        bool audible = true; // not muted and not excluded by another track's solo
    };

    /** Routing defaults and free lanes, as a new engine has them. Message thread. */
    void resetRoutingAndLanes() noexcept;
    void renderInstruments (int numSamples) noexcept;
    void buildTrackInputs (const juce::AudioBuffer<float>& device, int numSamples) noexcept;
    void runTrackInserts (int numSamples) noexcept;
    void mixTracks (juce::AudioBuffer<float>& device, int numSamples) noexcept;
    /** Makes (when missing) and prepares the effect state of a built-in insert. */
    static void prepareBuiltInEffect (InsertPlugin& slot, double rate, int maxBlock);
    /** 10^(dB / 20), silence at or below -100 dB. */
    static float echoDriveGain (float decibels) noexcept;
    /** Runs the built-in reverb (type 1) or tape echo (type 2) of an aux return. */
    void processInternalAuxEffect (int builtInType, juce::AudioBuffer<float>& auxBus) noexcept;
    void processAuxReturn (juce::AudioPluginInstance* plugin, int builtInType,
                           juce::AudioBuffer<float>& auxBus, Ramp& levelRamp, float level,
                           bool muted, Ramp& panRamp, float pan, juce::MidiBuffer& midi,
                           int numSamples) noexcept;
    void runLatencyMeasurement (int sample) noexcept;
    void runHostedPlugin (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer,
                          juce::MidiBuffer& midi) noexcept;

    std::array<int, maxRoutedTracks> inputChannelMap{}, outputChannelMap{};
    int deviceLatencySamples = 0;
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    bool preparedOnce = false;

    std::atomic<int> latencyCounter{ 0 }, latencyPhase{ 0 };
    int defectRefreshIndex = 0;
    float fadeInGain = 0.0f;

    std::atomic<float> masterPeakLeft{ 0.0f }, masterPeakRight{ 0.0f };
    std::atomic<bool> masterClip{ false };
    std::atomic<float> dspLoadPercent{ 0.0f };
    std::atomic<ListeningRoom*> listeningRoom{ nullptr };

    std::array<StripValues, maxRoutedTracks> strips;
    bool anySolo = false;

    // Sized by prepareToPlay; the callback only shrinks them within their allocation.
    std::vector<juce::AudioBuffer<float>> trackInputs, trackOutputs;
    juce::AudioBuffer<float> instrumentBus, instrumentScratch, insertScratch, masterPair;
    juce::AudioBuffer<float> aux1Bus, aux2Bus, aux1Previous, aux2Previous;
    juce::MidiBuffer instrumentMidi, slotMidi, keyboardMidi, emptyMidi;

    std::array<Ramp, maxRoutedTracks> gainRamps, panRamps, aux1SendRamps, aux2SendRamps;
    Ramp masterRamp, aux1LevelRamp, aux1PanRamp, aux2LevelRamp, aux2PanRamp;

    // Live bounce: the thread is declared before the writer so that the writer,
    // which flushes through it, goes first.
    juce::TimeSliceThread liveBounceThread{ "Live Bounce Thread" };
    juce::CriticalSection bounceLock;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> liveBounceWriter;
    std::atomic<bool> liveBounceActive{ false };

    static_assert (std::atomic<float>::is_always_lock_free, "meters are read lock-free");
    static_assert (std::atomic<int>::is_always_lock_free, "routing is read lock-free");
    static_assert (std::atomic<double>::is_always_lock_free, "the tempo is read lock-free");
    //==============================================================================

    //==============================================================================
    // Groups, automation lanes and track swap
    void initialiseGroupsAndLanes();
    void prepareAutomationLanes(); // first preparation: sizes the curves
    float laneParameterValue (int lane) const;
    void fillLaneFromFader (int lane) noexcept;

    juce::AudioBuffer<float> automationCurves; // one channel per lane
    std::array<std::atomic<int>, numAutomationLanes> automationModes{};
    std::array<bool, numAutomationLanes> laneLatched{}; // audio thread's
    std::array<juce::String, numGroups + 1> groupNames;
    juce::CriticalSection groupNameLock; // the rack writer copies names off the message thread
    //==============================================================================

    //==============================================================================
    // Fader groups and automation in the callback
    void cacheLaneParameters();
    void followFaderGroups() noexcept;
    bool isFollowingGroupTouched (int lane, bool activeLanesOnly) const noexcept;

    // Looked up once: the callback reads the faders without searching by ID.
    std::array<juce::RangedAudioParameter*, numAutomationLanes> laneParameters{};
    std::array<float, numAutomationLanes> faderSnapshot{}; // audio thread's
    bool faderSnapshotTaken = false;                       // cleared by every preparation
    //==============================================================================

    //==============================================================================
    // Click and tempo
    void runClickForBlock (float age, int format, float noise, double sampleRate,
                           bool recordEngaged, bool punchMode, float headGapMs) noexcept;

    std::atomic<double> projectTempo{ 120.0 }; // the rhythm machine, echo and clock follow it
    std::atomic<int> projectBeatsPerBar{ 4 }, projectBeatUnit{ 4 };

    // Replaced only under the slot lock with processing suspended.
    std::unique_ptr<TapeTrack> clickTrack;

    // Arguments of a change asked for off the message thread, applied when it is delivered.
    std::atomic<double> postedClickBpm{ 0.0 };
    std::atomic<int> postedClickBeatsPerBar{ 4 }, postedClickBeatUnit{ 4 },
        postedClickSubdivision{ 0 };

    // This block's click settings, fixed before the samples. Audio thread.
    float clickGapMs = 0.0f, clickVolume = 0.0f;
    //==============================================================================

    //==============================================================================
    // MIDI clock and tape-position output
    void runMidiClock (juce::MidiBuffer& midi, int numSamples) noexcept;

    // Audio thread only.
    double clockPosition = 0.0;      // s of tape time from the zero mark, before the offset
    float lastMidiOffset = 0.0f;     // ms the clock was last started with
    juce::int64 clockPulseCount = 0; // pulses since the start of tape time
    bool clockRunning = false;       // a start or continue went out and no stop since
    int lastQuarterSecond = -9999;   // the counter's quarter second last announced
    //==============================================================================

    EngineFolders folders;
    juce::AudioDeviceManager* deviceManager = nullptr;

    std::atomic<bool> reelChanged{ false };
    juce::String currentReelName{ "Untitled" };

    std::atomic<juce::int64> processedBlocks{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaAudioProcessor)
};
