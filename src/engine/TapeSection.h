#pragma once

#include "EngineParameters.h"
#include "SpeedRamp.h"
#include "tape/TapeTrack.h"
#include "tape/TapeTrackBank.h"
#include "tape/TapeTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class ClickTrack;
class ConsoleMix;

/** The reel's tape: its tracks in order, the bank that runs them side by side,
    wear, drift and the tracks' defect maps. Every use of the tape model for the
    reel's tracks lives here, so that the model can be swapped in one place.

    Thread contract: the track list and the track buffers are replaced only
    under the save lock (holdSaveLock) and with processing suspended; the
    callback reads them without a lock. Wear, drift and the per-block tape
    settings are the audio thread's. */
class TapeSection
{
public:
    static constexpr int maxTracks = 24;

    /** The tape bank's lanes: the reel's tracks, then the click track's. A row
        of the bank holds bankLanes values. */
    static constexpr int clickLane = maxTracks;
    static constexpr int bankLanes =
        (clickLane + TapeLanes::groupSize) / TapeLanes::groupSize * TapeLanes::groupSize;

    using TrackList = std::vector<std::unique_ptr<TapeTrack>>;

    /** Sizes the bank for 24 tracks and the click. Message thread. */
    TapeSection();

    /** The bank whose lanes hold the tracks' tape model; the click track takes
        clickLane. Message thread. */
    TapeTrackBank& getBank() noexcept { return tapeBank; }

    /** A new track in lane `index` (which must be free), for a reel reader
        that adds tracks to the list. Message thread, with processing suspended. */
    std::unique_ptr<TapeTrack> makeTrack (int index)
    {
        return std::make_unique<TapeTrack> (tapeBank, index);
    }

    //==============================================================================
    /** Replaces the tracks by `count` new, unprepared ones (at most 24); takes
        the save lock. Message thread, with processing suspended. */
    void createTracks (int count);

    /** Any thread; the list changes only with processing suspended. */
    int getNumTracks() const noexcept { return trackCount; }
    TapeTrack* getTrack (int index) noexcept;
    const TapeTrack* getTrack (int index) const noexcept;

    /** Track 1's play position in seconds, 0 without tracks, as the block
        being processed moves it. Audio thread. */
    double trackOnePositionSeconds() const noexcept;
    /** Track 1's position where the last block left it or a placement put it,
        in seconds, 0 without tracks. Any thread. */
    double trackOnePublishedSeconds() const noexcept;

    /** Track 1's tape in samples and its rate, 0 without tracks. Any thread. */
    int trackOneLengthSamples() const noexcept;
    double trackOneSampleRate() const noexcept;

    /** Moves every track's heads to `seconds`. Audio thread, or the message
        thread with processing suspended. */
    void placeTracksAt (double seconds) noexcept;

    /** Any thread. */
    bool isAnyTrackArmed() const noexcept;
    /** Message thread with processing suspended, or audio thread. */
    void disarmAll() noexcept;
    /** Disarms one track (ignored outside the list); returns whether it was
        armed. Message or audio thread. */
    bool disarmTrack (int index) noexcept;

    /** Every track's changed flag. Message thread. */
    void setAllDirty (bool dirty) noexcept;

    /** Copies every track's meter for the screens, once per block after the
        samples. Audio thread. */
    void publishMeters() noexcept;
    /** A track's meter as of the last block (linear, 1 = full scale); 0 outside
        the reel's tracks. Any thread. */
    float getPublishedMeter (int index) const noexcept;

    /** Silences a track's tape: every sample 0 (and every peak), recorded
        extent 0, the track changed; nothing for an index outside the list.
        Message thread, under the save lock with processing suspended. */
    void eraseTape (int index) noexcept;

    /** Prepares every track for `tapeSeconds` at `sampleRate` and disarms it,
        under the save lock. Message thread, with processing suspended. */
    void prepare (double sampleRate, double tapeSeconds);

    //==============================================================================
    // The save lock

    /** Holds the save lock: taken around every reel write and every
        replacement of a track buffer (preparation, reel loads, track swaps),
        so that a background save never copies a buffer that is being replaced.
        Lock order: the save lock, then the slot rack's lock, then the
        automation lock. Never taken by the audio callback. Any thread but the
        audio thread. */
    [[nodiscard]] juce::ScopedLock holdSaveLock() const noexcept
    {
        return juce::ScopedLock (saveLock);
    }

    /** The track list for a reel file's reader or writer. Under holdSaveLock();
        a reader that replaces tracks calls trackListReplaced() after it, with
        processing suspended. */
    TrackList& getTrackList() noexcept { return tracks; }
    /** Counts the new list and folds every track's tape into its peaks (the
        tapes are the reader's now, with no block running, each silent past its
        recorded extent). */
    void trackListReplaced();

    /** Whether any track has changes not on disk. Takes no lock and never
        waits for a running save. Any thread. */
    bool hasDirtyTrack() const noexcept;

    /** Removes the tape between `startSeconds` and `endSeconds` (at the
        engine's `sampleRate`) from every track, shifting tape and defect maps
        and the heads; returns whether it cut. Message thread, with processing
        suspended. */
    bool cutRegion (double sampleRate, double startSeconds, double endSeconds) noexcept;

    /** Exchanges two tracks' tape (both valid), each keeping its place in tape
        time; both become changed. Message thread, under the save lock with processing
        suspended. */
    void swapTape (int a, int b) noexcept;

    //==============================================================================
    // Defect maps, wear and drift

    /** Every track's defect map to 0. Message thread, or audio thread. */
    void clearDefects() noexcept;

    /** One brush stroke into every track's map (see the processor's paintTapeDefect).
        Message thread (brushes) or audio thread (wear). */
    void paintDefect (float position, int band, int kind, float radiusSeconds,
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
    /** The drift force and the wear schedule start again from rest (a render's
        start). Audio thread, or the message thread with processing suspended. */
    void restartWearAndDrift() noexcept
    {
        driftForce = 0.0f;
        wearSampleCounter = 0;
    }
    /** Wear steps that painted a defect since construction: a render compares
        it to tell whether the tape changed. Audio thread, or a render. */
    juce::int64 getWearDefectCount() const noexcept { return wearDefects; }

    /** Restarts wear, drift and every track's tape noise from one seed (track
        t gets seed + 1 + t). Message thread, with processing suspended. */
    void seedRandomGenerators (juce::int64 seed) noexcept;

    /** The generator that wear and drift share; the loopback measurement's
        noise burst draws from it too. Audio thread. */
    juce::Random& getWearRandom() noexcept { return wearRandom; }

    //==============================================================================
    // The callback's tape work, in its order. Audio thread.

    /** The tape settings of one block, read from the parameters before the samples. */
    struct BlockSettings
    {
        float headGapMs = 0.0f, drive = 0.0f, age = 0.0f, noise = 0.0f, wow = 0.0f;
        float flutter = 0.0f, digitalFinger = 0.0f, degradeRate = 0.0f, armAngle = 0.0f;
        float brake = 0.0f;
        int format = 0;
        bool elastic = true, soundOnSound = false, degradeOn = false, armGrab = false;

        // Set once the punch has run for the block.
        bool recordEngaged = false, punchMode = false, rolling = false, syncLock = false;
        bool directMonitoring = false, punchMuteMonitor = false;
        bool byHand = false; // the hand state: the shuttle or a hand moves the tape
        int recordOffset = 0;
        float punchMonitorGain = 0.0f;

        // An offline render: every input silent (device, instruments, bounces
        // and returns), no click on the master pair, no latency burst.
        bool offline = false;
        bool wear = true; // moving tape wears (a mixdown leaves the tape as it is)
        // Every track's tape of a render: a tenth while the live transport winds.
        float renderWindingGain = 1.0f;
    };

    /** Each track's output gain, strip gains and EQ from this block's strips,
        and the loop. */
    void setStripsForBlock (const EngineParameters& params, const ConsoleMix& console,
                            double sampleRate, double loopStart, double loopEnd,
                            bool loopOn) noexcept;

    /** One track's defect map per block, in turn. */
    void refreshNextDefectMap() noexcept;

    /** The tape model's per-block settings: hiss, age, high cut, noise print,
        calibration, low cut, format, record ramp and drive. */
    void setTapeForBlock (const EngineParameters& params, const BlockSettings& block, float hiss,
                          float highCut) noexcept;

    /** Zeroes the tracks' output buffers for `numSamples`. */
    void clearTrackOutputs (ConsoleMix& console, int numSamples) noexcept;

    /** The sample loop: the speed ramp into the reel mechanics, drift and wear,
        every track's tape and the click's, side by side in the bank, from its
        input to its output buffer, and the click into the master pair. */
    void runSamples (const BlockSettings& block, int numSamples, double sampleRate,
                     SpeedRamp& speedRamp, TapeTransport& reelMechanics, ConsoleMix& console,
                     ClickTrack& click) noexcept;

    /** The defect maps refresh from the first track again. Message thread,
        while no block runs (preparation). */
    void resetDefectRefresh() noexcept { defectRefreshIndex = 0; }

private:
    // Before the tracks: they are handles onto its lanes and leave them first.
    TapeTrackBank tapeBank;
    TrackList tracks; // the reel's tracks in order, click excluded
    int trackCount = 0;

    juce::Random wearRandom; // wear steps and the drift force share it
    float driftForce = 0.0f; // fed to the tension arm
    // The meters live in the tape model's lanes, which only the callback may
    // touch; the screens read these copies.
    std::array<std::atomic<float>, maxTracks> publishedMeters{};
    int wearSampleCounter = 0; // samples of moving tape since the last wear step
    juce::int64 wearDefects = 0;
    int defectRefreshIndex = 0;

    juce::CriticalSection saveLock;

    JUCE_DECLARE_NON_COPYABLE (TapeSection)
};
