#pragma once

#include "TapeChannel.h"
#include "TapeLaneState.h"
#include "TapePeaks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

class TapeTrackBank;

/** One track of the reel: the whole tape as a mono buffer in memory, the record
    head's position, the play head trailing it by the head gap, the strip EQ
    (before or after the tape), input monitoring, the loop and the track's
    TapeChannel.

    A track is a handle onto a lane of a TapeTrackBank, where the tape model
    keeps its state, and it owns its tape. The engine's tracks sit in the
    lanes of its bank and run there, eight side by side; a track made on its
    own gets a bank of one lane. */
class TapeTrack
{
public:
    /** The shortest tape a track ever gets, in samples. */
    static constexpr int minimumTapeSamples = 1024;

    /** Limits of the per-sample values: the transport never runs the tape
        faster, no head gap is longer, and an input beyond 60 dB over full scale
        is a fault upstream. */
    static constexpr double maximumSpeed = 100.0;
    static constexpr float maximumHeadGapMs = 60000.0f;
    static constexpr float maximumInput = 1000.0f;

    /** How the audio callback runs a track for a block. */
    struct Controls
    {
        float headGapMs = 0.0f;    // the play head's distance behind the record head
        bool recordEnable = false; // the transport records at speed; an armed track records
        int monitorMode = 0;       // 1 plays the tape, anything else the input
        int recordOffset = 0;      // record latency in samples
        bool tapeOnly = false;     // the input is heard only through the tape
        bool elastic = true;       // the write follows the tape's speed
        bool eqPreTape = false;    // the strip EQ sits before the tape
        bool soundOnSound = false; // recording keeps the old signal under the new
        bool punchDuck = false;    // the repro ducks while the record head writes
    };

    /** A track with a bank of its own. Message thread. */
    TapeTrack();

    /** The track in a lane of `bank` (the lane must be free). Message thread,
        outside the bank's blocks. */
    TapeTrack (TapeTrackBank& bank, int lane);

    /** Frees the lane. Message thread, outside the bank's blocks. */
    ~TapeTrack();

    /** Sizes the tape for `seconds` at the rate (the audio stays when the length
        does not change, otherwise the tape is new and silent), prepares the
        channel, resets the ramps and the EQ and disarms the track. Allocates:
        message thread, or with processing stopped. */
    void prepare (double sampleRate, double seconds);

    /** One sample of this track alone: records `in` when asked and returns
        what the track plays. readOffset is the flutter offset of the play head
        in samples, speed the tape speed in samples per sample. Audio thread,
        outside the bank's blocks; the bank runs its tracks itself. */
    float processSample (float in, double readOffset, double speed,
                         const Controls& controls) noexcept;

    /** Any thread. */
    void setArmed (bool shouldBeArmed) noexcept
    {
        armed.store (shouldBeArmed, std::memory_order_relaxed);
    }
    bool isArmed() const noexcept { return armed.load (std::memory_order_relaxed); }

    /** New ramp targets. Audio thread, once per block. */
    void setOutputGain (float gain) noexcept;
    void setDrive (float newDrive) noexcept;

    /** Input trim and the two aux send levels. Audio thread, once per block. */
    void setGains (float input, float aux1, float aux2) noexcept;

    /** High shelf at 10 kHz, mid peak, low shelf at 100 Hz (gains as factors);
        redesigned only when a value changes. Audio thread, once per block. */
    void setStripEq (double sampleRate, float highGain, float midGain, float midHz,
                     float lowGain) noexcept;

    /** The strip EQ's three filters for these settings, in the order they run
        (high shelf, mid peak, low shelf); what setStripEq designs. Any thread. */
    static std::array<juce::IIRCoefficients, 3> designStripEq (double sampleRate, float highGain,
                                                               float midGain, float midHz,
                                                               float lowGain) noexcept;

    /** Length of the record fade: 0.05 s, or the punch crossfade under auto-punch.
        Audio thread, once per block. */
    void setRecordRamp (bool autoPunch, bool crossfade, float crossfadeMs) noexcept;

    /** Audio thread, once per block. */
    void setLoop (double startSeconds, double endSeconds, bool active) noexcept;

    /** Record-head position. Audio thread (the transport). */
    double getPositionSeconds() const noexcept { return group.position[slot] / getSampleRate(); }
    void setPositionSeconds (double seconds) noexcept;
    double getPositionSamples() const noexcept { return group.position[slot]; }

    /** The record head's position for the screens, in samples: where the last
        block left it or setPositionSeconds put it. Any thread. */
    double getPublishedPositionSamples() const noexcept
    {
        return publishedPosition.load (std::memory_order_relaxed);
    }
    /** Folds the block's recording into the peaks and publishes the position.
        Audio thread, after the block's samples. */
    void publishForScreens() noexcept;
    /** Folds the run of samples recorded since the last fold into the peaks:
        at the block's end, and where the heads jump (a loop's wrap, a new
        position), so that the run stays one short stretch of tape. On the
        thread that writes the tape. */
    void foldWritten() noexcept;

    /** Audio thread. */
    float getLastOutput() const noexcept { return group.lastOutput[slot]; }
    float getMeter() const noexcept { return group.trackMeter[slot]; }
    float getAux1Out() const noexcept { return group.aux1Out[slot]; }
    float getAux2Out() const noexcept { return group.aux2Out[slot]; }

    TapeChannel& getChannel() noexcept { return channel; }
    const TapeChannel& getChannel() const noexcept { return channel; }

    /** The tape itself. Its size changes only in prepare. */
    juce::AudioBuffer<float>& getTapeBuffer() noexcept { return tape; }
    const juce::AudioBuffer<float>& getTapeBuffer() const noexcept { return tape; }

    /** The tape's peaks, which the screens draw instead of reading the tape.
        Recording keeps them up to date; see refreshPeaks for other writers. */
    TapePeaks& getPeaks() noexcept { return peaks; }
    const TapePeaks& getPeaks() const noexcept { return peaks; }

    /** Folds the whole tape into the peaks again (sized to the tape), after it
        was written other than by recording. Allocates when the size changed:
        message thread, with processing suspended (or no block ever run). */
    void refreshPeaks();

    /** refreshPeaks for a tape that a reel's reader filled: past the recorded
        extent the reader left it silent, so only the recorded part is read
        (reading a whole long tape would map in every page the load handed
        back). Message thread, with processing suspended. */
    void refreshLoadedPeaks();

    double getSampleRate() const noexcept { return group.sampleRate[slot]; }

    /** Set by recording; the reel code sets and clears it too. Setting it
        also counts as a change (noteChanged). Kept in the bank's lane (see
        TapeTrackBank::isLaneDirty). Any thread (lock-free). */
    bool isDirty() const noexcept;
    void setDirty (bool isNowDirty) noexcept;

    /** A number unique in the process that changes whenever the audio may
        have changed: background copies skip a track whose stamp is the one they
        last wrote. Any thread. */
    juce::uint64 getChangeStamp() const noexcept { return changeStamp.load(); }

    /** The audio changed: after the samples were written, so that a copy that
        reads the new stamp also finds them. Any thread (lock-free). */
    void noteChanged() noexcept { changeStamp.store (nextStamp()); }

    /** The recorded part of the tape in samples: one past the highest sample
        that recording (or a reel's reader, a print) has put sound on; 0 for
        a blank tape. Any thread. */
    int getRecordedExtent() const noexcept
    {
        return recordedExtent.load (std::memory_order_relaxed);
    }
    void setRecordedExtent (int extent) noexcept;

    /** Recording reached `extent`. Audio thread (the tape model's write). */
    void raiseRecordedExtent (int extent) noexcept
    {
        recordedExtent.store (extent, std::memory_order_relaxed);
    }

    /** Exchanges the tape (buffer, peaks and recorded extent) with another track's,
        for a track swap; the extent travels so that the moved audio is still played
        and saved in full. Message thread, with processing suspended. */
    void swapTapeWith (TapeTrack& other) noexcept;

    /** The track's lane in its bank. Any thread. */
    int getLane() const noexcept { return lane; }

private:
    std::unique_ptr<TapeTrackBank> ownBank;
    TapeTrackBank& bank;
    const int lane;
    TapeLaneGroup& group;
    const int slot;

    static juce::uint64 nextStamp() noexcept
    {
        static std::atomic<juce::uint64> counter{ 0 };
        static_assert (std::atomic<juce::uint64>::is_always_lock_free);
        return ++counter;
    }

    std::atomic<juce::uint64> changeStamp{ nextStamp() };
    juce::AudioBuffer<float> tape;
    TapePeaks peaks;
    std::atomic<double> publishedPosition{ 0.0 };
    std::atomic<bool> armed{ true };
    std::atomic<int> recordedExtent{ 0 };
    TapeChannel channel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeTrack)
};
