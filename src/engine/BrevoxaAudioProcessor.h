#pragma once

#include "EngineFolders.h"
#include "EngineParameters.h"
#include "TapeTrack.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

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
    void paintTapeDefect (float position, int band, int kind, float radiusSeconds, float strength) noexcept;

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

    /** Message or audio thread. */
    void setTransportState (int newState);
    int getTransportState() const noexcept { return transportState.load(); }

    /** Commanded speed of this block from the state, shuttle, locate, loop wrap
        and tape ends. Audio thread, once per block before the samples. */
    void decideBlockSpeed() noexcept;

    /** Auto punch-in and -out and the punch stop. Audio thread, once per block. */
    void runPunchForBlock() noexcept;

    /** The speed handed to the reel mechanics for the next sample. Audio thread. */
    double nextCurrentSpeed() noexcept;

    //==============================================================================
    /** The application shell hands over its device manager. Message thread. */
    void setAudioDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return deviceManager; }

    const EngineFolders& getFolders() const noexcept { return folders; }
    juce::File getLibraryFolder() const { return folders.library; }

    /** The loaded reel's name, "Untitled" when none. Message thread. */
    const juce::String& getCurrentReelName() const noexcept { return currentReelName; }

    /** The reel-changed flag or any track's dirty flag. Any thread. */
    bool hasUnsavedChanges() const noexcept { return reelChanged.load(); }

    /** Blocks processed since construction; lets tests and the performance view
        see that the device is driving the engine. Any thread. */
    juce::int64 getProcessedBlockCount() const noexcept { return processedBlocks.load(); }

    juce::AudioProcessorValueTreeState parameters;

    //==============================================================================
    // Parameter cache and the reel properties kept in the state tree.

    /** Raw values of every parameter, looked up once here (after `parameters`,
        whose layout it caches); the audio thread reads parameters only through it. */
    const EngineParameters params { parameters };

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
    std::atomic<int> transportState { stopped }; // written by the message and audio threads
    double commandedSpeed = 0.0;                  // this block's command to the reel mechanics
    double currentSpeed = 0.0;                    // approaches commandedSpeed sample by sample
    //==============================================================================

    //==============================================================================
    // Audio callback, device preparation and routing
    //==============================================================================

    EngineFolders folders;
    juce::AudioDeviceManager* deviceManager = nullptr;

    std::atomic<bool> reelChanged { false };
    juce::String currentReelName { "Untitled" };

    std::atomic<juce::int64> processedBlocks { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaAudioProcessor)
};
