#pragma once

#include "EngineParameters.h"
#include "EnginePostBox.h"
#include "SoundVoice.h"
#include "SpeedRamp.h"
#include "tape/TapeTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class AutomationLanes;
class ClickTrack;
class TapeSection;

/** The transport: the keys' state machine, record-ready and punch-in, the zero
    mark, loop points, the shuttle, the transport sounds and the reel mechanics
    that turn a commanded speed into the tape's speed sample by sample.

    Thread contract: the keys (setTransportState, recordButtonPressed, ...) may
    be pressed on the message thread or the audio thread (a learned MIDI
    button, the punch); everything both threads write is atomic. The callback
    alone moves the tape: a key pressed off the audio thread that has to move
    the heads (pre-roll) leaves the move for the next block, which applies it
    before anything reads a position. The per-block functions, the mechanics
    and the speeds are the audio thread's. */
class Transport
{
public:
    /** 0 stop, 1 play, 2 record, 3 rewind, 4 fast forward, 5 hand. These values
        are shared with the editor and learned MIDI buttons: never renumber. */
    enum State
    {
        stopped = 0,
        playing = 1,
        recording = 2,
        rewinding = 3,
        fastForwarding = 4,
        hand = 5
    };

    /** Looks up the monitor parameters and decodes the transport sounds. Message thread. */
    Transport (juce::AudioProcessorValueTreeState& parameters, const EngineParameters& params,
               TapeSection& tape, ClickTrack& click, AutomationLanes& lanes,
               EnginePostBox& postBox);

    /** Marks the calling thread as the audio thread for the scope's life: the
        callback makes one at its start. Audio thread. */
    struct CallbackScope
    {
        CallbackScope() noexcept;
        ~CallbackScope();
        CallbackScope (const CallbackScope&) = delete;
        CallbackScope& operator= (const CallbackScope&) = delete;

    private:
        bool wasInCallback;
    };

    //==============================================================================
    // The keys. Message or audio thread.
    void setTransportState (int newState);
    int getTransportState() const noexcept { return transportState.load(); }
    void recordButtonPressed();
    void returnToZero();
    double setZeroPoint();
    void setLoopInHere();
    void setLoopOutHere();
    void clearLoop();
    void toggleLoop();

    /** Posts the read-only warning to the message thread. Any thread. */
    void showReadOnlyNotice() noexcept;

    /** Any thread. */
    bool isRecordReady() const noexcept { return recordReady.load(); }
    bool isLocatingToZero() const noexcept { return locatingToZero.load(); }
    double getZeroOffset() const noexcept { return zeroOffset.load(); }
    double getLoopStart() const noexcept { return loopStart.load(); }
    double getLoopEnd() const noexcept { return loopEnd.load(); }
    bool isLoopActive() const noexcept { return loopActive.load(); }
    double getPunchStopAt() const noexcept { return punchStopAt.load(); }
    bool isReadOnlyReel() const noexcept { return readOnlyReel.load(); }
    void setReadOnlyReel (bool isReadOnly) noexcept { readOnlyReel.store (isReadOnly); }
    void resyncShuttle() noexcept { shuttleResync.store (true); }

    /** Direct writes, no sound. Message thread. */
    void setZeroOffset (double seconds) noexcept;
    void setLoopPoints (double startSeconds, double endSeconds, bool active) noexcept;
    void setLoopActive (bool active) noexcept { loopActive.store (active); }

    /** Turns a track's monitor to TAPE (posted by a disarm on the audio
        thread). Message thread. */
    void switchMonitorToTape (int trackIndex);

    //==============================================================================
    // Editor inputs: written by the editor and tape strip, read by the callback.
    std::atomic<float> reelBrake{ 0.0f };    // hand on the supply reel, 0..1
    std::atomic<bool> handOnReel{ false };   // holds the shuttle's idle countdown
    std::atomic<float> shuttleSpeed{ 0.0f }; // speed in the hand state
    SoundVoice uiVoice;                      // the editor's button clicks

    /** Any thread. */
    const SoundVoice& getTransportVoice() const noexcept { return transportVoice; }
    const juce::AudioBuffer<float>& getStartSound() const noexcept { return startSound; }
    const juce::AudioBuffer<float>& getStopSound() const noexcept { return stopSound; }

    //==============================================================================
    // The callback. Audio thread.

    /** The device's rate; the mechanics rest and the motor stops; a device
        change is no shuttle move. Message thread, while no block runs. */
    void prepare (double sampleRate);

    /** The rate of the last preparation, 0 before the first. Any thread. */
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** A placement asked for off the audio thread, applied now. Audio thread,
        at the start of a block before anything reads a position. */
    void applyPendingPlacement() noexcept;

    /** Commanded speed of this block from the state, shuttle, locate, loop wrap
        and tape ends; mechanicsSpeed is the reel mechanics' current speed. Once
        per block before the samples. */
    void decideBlockSpeed (double mechanicsSpeed) noexcept;

    /** Auto punch-in and -out and the punch stop; returns whether recording is
        engaged for the block (record state and the tape up to speed, with
        mechanicsSpeed read before this call). Once per block. */
    bool runPunchForBlock (double mechanicsSpeed) noexcept;

    /** This block's command, in multiples of play speed. */
    double getCommandedSpeed() const noexcept { return speedRamp.getCommanded(); }

    /** Recording with elastic write off holds the tape steady: WOW, FLUTTER and
        AGE count as 0 for this block. */
    bool isSteadyRecordBlock() const noexcept { return steadyRecordBlock; }

    /** Adds the transport sound, then the editor's click, into the master pair. */
    void renderSoundVoices (juce::AudioBuffer<float>& master, int numSamples) noexcept;

    /** The ramp from the block's command to the speed of each sample, which the
        tape section steps. Audio thread. */
    SpeedRamp& getSpeedRamp() noexcept { return speedRamp; }

    /** The reel mechanics. Audio thread; the editor reads its angles from any thread. */
    TapeTransport& getMechanics() noexcept { return reelMechanics; }
    const TapeTransport& getMechanics() const noexcept { return reelMechanics; }

private:
    enum class DisarmAfterRecording
    {
        no,
        yes
    };

    void changeTransportState (int newState, DisarmAfterRecording disarm);
    void playTransportSound (const juce::AudioBuffer<float>& sound, float gain) noexcept;
    float drawSoundGain() noexcept;
    bool sfxEnabled() const noexcept;
    void disarmAfterRecording() noexcept;
    void placeTracksAt (double seconds) noexcept;
    double trackOnePositionSeconds() const noexcept;

    const EngineParameters& params;
    TapeSection& tape;
    ClickTrack& click;
    AutomationLanes& lanes;
    EnginePostBox& postBox;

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
    // Set by prepare; a key pressed on the message thread may read it.
    std::atomic<double> sampleRate{ 0.0 };

    // Where the next block puts the heads (pre-roll asked for off the audio
    // thread), s; below 0 none.
    std::atomic<double> pendingPlacement{ -1.0 };

    // Audio thread only.
    float scrubLast = 0.5f;
    int scrubIdleBlocks = 0;
    SpeedRamp speedRamp; // this block's command, approached sample by sample
    bool steadyRecordBlock = false;
    TapeTransport reelMechanics;

    SoundVoice transportVoice;
    juce::AudioBuffer<float> startSound, thunkSound, stopSound;

    // Looked up once: the audio thread switches monitoring after recording.
    std::array<juce::RangedAudioParameter*, EngineParameters::numTracks> monitorParameters{};

    static_assert (std::atomic<double>::is_always_lock_free, "the transport is shared lock-free");
    static_assert (std::atomic<juce::int64>::is_always_lock_free, "sounds start lock-free");

    JUCE_DECLARE_NON_COPYABLE (Transport)
};
