#pragma once

#include "TapeKernels.h"
#include "TapeLaneState.h"
#include "TapeTrack.h"

#include <atomic>
#include <memory>
#include <vector>

/** The tape model's state for up to maxLanes tracks, kept in groups of eight
    lanes (one array of eight per field), and the code that runs them.

    Tracks are handles onto their lanes (see TapeTrack). Each block the bank
    runs a group whose tracks are all prepared as one unit of eight lanes, a
    track alone in its group as one lane, and a lane whose track has no tape
    passes its input. Both run the one source of the tape model
    (TapeModel.h), so a track gives the same numbers whichever way it runs.

    A block whose tracks feed one another (a bounce) runs its tracks one lane
    at a time in lane order, as the callback's tracks run: a track fed from an
    earlier lane hears that lane's sample of the same instant, one fed from a
    later lane hears that lane's previous sample.

    In the audio callback, per block: the tracks' setters, setControls and
    setBounce for each lane, beginBlock, per sample processSample with rows
    of getNumLanes() values, then endBlock. Audio thread throughout; nothing
    allocates but prepare. */
class TapeTrackBank
{
public:
    using InstructionSet = TapeKernels::InstructionSet;

    /** Message thread. */
    explicit TapeTrackBank (int maxLanes = 0);
    ~TapeTrackBank();

    /** Sizes the groups for maxLanes lanes. Allocates: message thread, with no
        track in the bank. */
    void prepare (int maxLanes);

    /** Lanes the bank holds. Any thread. */
    int getMaxLanes() const noexcept { return maxLanes; }

    /** Values in a row of processSample: the lanes rounded up to whole groups. Any thread. */
    int getNumLanes() const noexcept { return (int) groups.size() * TapeLanes::groupSize; }

    /** How a lane runs this block. Audio thread, outside a block. */
    void setControls (int lane, const TapeTrack::Controls& controls) noexcept;

    /** Feeds a lane from another lane's output times `gain` (a bounce); a source
        of -1 ends it. Audio thread, outside a block. */
    void setBounce (int lane, int sourceLane, float gain) noexcept;

    /** Takes the block's controls and settings into the lanes and works out
        how each group runs; call it after the block's setters. Audio thread. */
    void beginBlock() noexcept;

    /** One sample for every lane: inputs[k] is lane k's input (a bounced
        lane's input is written there), outputs[k] receives what it plays. The
        transport's flutter offset and speed are shared by all lanes. Audio
        thread, between beginBlock and endBlock. */
    void processSample (float* inputs, double readOffset, double speed, float* outputs) noexcept;

    /** Notes which lanes the block left at rest: the next block runs them
        apart, so that a lane that keeps moving (a live input, a defect under
        its head) does not keep the others of its group running. Audio thread. */
    void endBlock() noexcept;

    /** One lane alone, as a block of one sample (TapeTrack::processSample).
        Audio thread, outside a block. */
    float runLane (int lane, float input, double readOffset, double speed,
                   const TapeTrack::Controls& controls) noexcept;

    /** For tests: the code of another instruction set, where this build and
        processor have it; returns whether it does. Message thread, outside a block. */
    bool setInstructionSet (InstructionSet set) noexcept;
    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    /** The lane's track, or nullptr. Any thread. */
    TapeTrack* getTrack (int lane) const noexcept;

    /** The group and slot that hold a lane's state. Any thread. */
    TapeLaneGroup& groupOf (int lane) noexcept
    {
        return groups[(size_t) (lane / TapeLanes::groupSize)];
    }
    static int slotOf (int lane) noexcept { return lane % TapeLanes::groupSize; }

    /** A track takes a free lane, which starts as a new track's; returns the
        lane's group. Called by TapeTrack's constructor and destructor. Message
        thread, outside a block. */
    TapeLaneGroup& attach (int lane, TapeTrack& track) noexcept;
    void detach (int lane, TapeTrack& track) noexcept;

    /** The changed flag of the track in a lane (false for a free lane or one
        outside the bank). It lives here, beside the lanes and not in the
        track, so that the screens read it without the track list: a save or
        a load may be replacing the list meanwhile. Any thread (lock-free). */
    bool isLaneDirty (int lane) const noexcept
    {
        return juce::isPositiveAndBelow (lane, maxLanes) && dirtyLanes[(size_t) lane].load();
    }
    /** Returns the lane's flag before the change. Any thread (lock-free). */
    bool setLaneDirty (int lane, bool dirty) noexcept
    {
        return juce::isPositiveAndBelow (lane, maxLanes)
               && dirtyLanes[(size_t) lane].exchange (dirty);
    }

private:
    struct LaneControls
    {
        TapeTrack::Controls controls;
        int bounceSource = -1;
        float bounceGain = 0.0f;
        bool atRest = false; // the last block left it standing
    };

    void applyControls (int lane) noexcept;
    void planUnits() noexcept;
    void planUnits (bool atRest) noexcept;
    void planBounceOrder() noexcept;
    void addLaneUnit (int lane) noexcept;
    TapeSampleContext& contextFor (double readOffset, double speed) noexcept;

    std::vector<TapeLaneGroup> groups;
    std::vector<LaneControls> lanes;
    std::unique_ptr<TapeLaneGroup> kept;             // a unit's lanes before its check
    std::unique_ptr<std::atomic<bool>[]> dirtyLanes; // one per lane, sized with the lanes
    int maxLanes = 0;
    TapeRun run;
    InstructionSet instructionSet;
    const TapeKernels::Table* kernels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeTrackBank)
};
