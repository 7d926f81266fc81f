#pragma once

#include "EngineParameters.h"
#include "tape/TapeTrack.h"
#include "tape/TapeTrackBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** The metronome and the project's tempo: a click track that sounds through
    the same tape as the reel, and the tempo and time signature that the rhythm
    machine, the echoes and the MIDI clock follow.

    Thread contract: the tempo is atomic (any thread reads it). The click track
    itself is made, prepared, rendered and released on the message thread while
    the slot rack's lock is held and processing is suspended (the engine takes
    both); it sounds from a lane of the reel's tape bank, which runs it with
    the reel's tracks, and the callback sets it through beginBlock only. */
class ClickTrack
{
public:
    /** The click runs in `lane` of `bank`. Message thread. */
    ClickTrack (TapeTrackBank& bank, int lane) noexcept : tapeBank (bank), clickLane (lane) {}

    //==============================================================================
    // Tempo. Any thread.
    double getTempo() const noexcept { return projectTempo.load(); }
    int getBeatsPerBar() const noexcept { return projectBeatsPerBar.load(); }
    int getBeatUnit() const noexcept { return projectBeatUnit.load(); }
    void setTempo (double bpm, int beatsPerBar, int beatUnit) noexcept;

    /** Arguments of a click change asked for off the message thread, kept until
        the posted change is delivered. Any thread. */
    struct PostedChange
    {
        double bpm = 0.0;
        int beatsPerBar = 4, beatUnit = 4, subdivision = 0;
    };
    void setPostedChange (const PostedChange& change) noexcept;
    PostedChange getPostedChange() const noexcept;

    //==============================================================================
    // The click track. Message thread, with the slot lock held and processing
    // suspended, unless said otherwise.

    /** Any thread. */
    bool isEnabled() const noexcept { return clickTrack != nullptr; }
    /** nullptr while the metronome is off. Message thread. */
    const TapeTrack* getTrack() const noexcept { return clickTrack.get(); }

    /** Makes the click track for `tapeSeconds` at `sampleRate` when there is none. */
    void create (double sampleRate, double tapeSeconds);

    /** Ends the click track, leaving its lane of the bank, and hands over its
        tape (empty when there is none): the caller frees it outside the lock,
        since it holds up to an hour. */
    juce::AudioBuffer<float> release() noexcept;

    /** Prepares an existing track for `tapeSeconds` at `sampleRate`. */
    void prepare (double sampleRate, double tapeSeconds);

    /** Moves the click's heads to `seconds` and sets its output gain to 1.
        Audio thread, or the message thread under the slot lock. */
    void placeAt (double seconds) noexcept;
    /** Moves the click's heads only. Audio thread, or the message thread under
        the slot lock. */
    void setPositionSeconds (double seconds) noexcept;

    /** Fills the track with bar, beat and subdivision clicks on a grid anchored
        at `zeroOffsetSeconds`; nothing when there is no click track.
        Subdivision 1 eighths, 2 sixteenths, anything else none. Message thread
        (or with processing suspended); never the audio thread. */
    void render (double sampleRate, double zeroOffsetSeconds, double bpm, int beatsPerBar,
                 int beatUnit, int subdivision);

    /** Restarts the click's tape noise from `seed`. Message thread, with
        processing suspended. */
    void seed (juce::int64 seed) noexcept;

    //==============================================================================
    // The callback. Audio thread.

    /** The block's tape settings, the click's lane controls (its input is
        silence, its tape always monitored) and its volume. */
    void beginBlock (const EngineParameters& params, float hissLevel, float highCut, float age,
                     int format, float noise, double sampleRate, double loopStart, double loopEnd,
                     bool loopOn, bool recordEngaged, bool punchMode, float headGapMs,
                     bool elastic) noexcept;

    /** CLICK_VOL as of this block. Audio thread. */
    float getVolume() const noexcept { return clickVolume; }

private:
    std::atomic<double> projectTempo{ 120.0 };
    std::atomic<int> projectBeatsPerBar{ 4 }, projectBeatUnit{ 4 };

    TapeTrackBank& tapeBank;
    const int clickLane;
    std::unique_ptr<TapeTrack> clickTrack;

    std::atomic<double> postedBpm{ 0.0 };
    std::atomic<int> postedBeatsPerBar{ 4 }, postedBeatUnit{ 4 }, postedSubdivision{ 0 };

    // This block's volume, fixed before the samples. Audio thread.
    float clickVolume = 0.0f;

    static_assert (std::atomic<double>::is_always_lock_free, "the tempo is read lock-free");

    JUCE_DECLARE_NON_COPYABLE (ClickTrack)
};
