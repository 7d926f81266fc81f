/*
 * Moves linked faders together and records or plays back fader curves, one block at a time.
 * runFaderGroupsAndAutomation drives it: under a lock it lets followFaderGroups pass a held
 * fader's movement to its group, then decides for each lane whether to write the curve, read it or
 * leave it alone. Fader positions are read through the pointers that cacheLaneParameters fills, so
 * it has to run first. New positions are not set here but left in pendingFaderValue.
 */
#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
constexpr float groupMoveThreshold = 0.000001f; // a touched fader that moved less did not move
constexpr float snapshotThreshold = 0.001f;     // an untouched fader moved by hand or by a host
constexpr float snapshotLowest = 0.01f, snapshotHighest = 0.99f;
constexpr float readThreshold = 0.001f; // a point this close to the fader is not sent
// One curve point covers 10 ms, so a counter at 2.5 s falls on point 250.
constexpr double pointsPerSecond = 100.0;
} // namespace

void BrevoxaAudioProcessor::cacheLaneParameters()
{
    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        const auto id = lane == firstAuxLane       ? juce::String ("AUX1_RETURN")
                        : lane == firstAuxLane + 1 ? juce::String ("AUX2_RETURN")
                                                   : "VOL_" + juce::String (lane + 1);
        laneParameters[(size_t) lane] = parameters.getParameter (id);
    }
}

// True if another lane of this lane's group is held; the lane's own touch does not count. A group
// number of 0 or less means no group. With activeLanesOnly, lanes between the track count and the
// first aux lane are passed over.
bool BrevoxaAudioProcessor::isFollowingGroupTouched (int lane, bool activeLanesOnly) const noexcept
{
    const auto group = laneGroup[(size_t) lane].load (std::memory_order_relaxed);

    if (group <= 0 || ! isGroupEnabled (group))
        return false;

    for (int other = 0; other < numAutomationLanes; ++other)
    {
        if (other == lane || (activeLanesOnly && other >= trackCount && other < firstAuxLane))
            continue;

        if (laneGroup[(size_t) other].load (std::memory_order_relaxed) == group
            && laneTouched[(size_t) other].load (std::memory_order_relaxed))
            return true;
    }

    return false;
}

// The snapshot is the position a lane's movement is measured from. A held fader that goes from
// 0.50 to 0.60 moves the rest of its group by the same 0.10, so a follower at 0.30 goes to 0.40.
void BrevoxaAudioProcessor::followFaderGroups() noexcept
{
    auto isActive = [this] (int lane) { return lane < trackCount || lane >= firstAuxLane; };

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        auto* parameter = laneParameters[(size_t) lane];

        if (! isActive (lane) || parameter == nullptr)
            continue;

        const auto group = laneGroup[(size_t) lane].load (std::memory_order_relaxed);
        const auto linked = group > 0 && isGroupEnabled (group);
        auto& snapshot = faderSnapshot[(size_t) lane];

        if (laneTouched[(size_t) lane].load (std::memory_order_relaxed))
        {
            if (! linked)
                continue;

            const auto v = parameter->getValue();
            // The difference has to be taken before the snapshot is overwritten, or every movement
            // would come out as 0.
            const auto d = v - snapshot;
            snapshot = v;

            if (std::abs (d) <= groupMoveThreshold)
                continue;

            for (int other = 0; other < numAutomationLanes; ++other)
            {
                auto* follower = laneParameters[(size_t) other];

                if (other == lane || ! isActive (other) || follower == nullptr
                    || laneGroup[(size_t) other].load (std::memory_order_relaxed) != group)
                    continue;

                auto& followerSnapshot = faderSnapshot[(size_t) other];

                if (laneTouched[(size_t) other].load (std::memory_order_relaxed))
                {
                    // A held fader obeys its own hand. Refreshing its snapshot also means that
                    // when two held faders move in the same block, the later lane finds no
                    // movement on its turn and the followers are not shifted twice.
                    followerSnapshot = follower->getValue();
                }
                else
                {
                    // The snapshot keeps the unclamped sum, so a follower pushed
                    // against its end keeps its distance when the leader comes back.
                    followerSnapshot += d;
                    // A follower at 0.95 pushed up by 0.10 keeps 1.05 in its snapshot and is sent
                    // 1.0; when the leader goes back by 0.10 it returns to 0.95.
                    pendingFaderValue[(size_t) other].store (
                        juce::jlimit (0.0f, 1.0f, followerSnapshot), std::memory_order_relaxed);
                }
            }
        }
        else
        {
            // A follower of a group in motion keeps the snapshot the leader gives it.
            if (linked && isFollowingGroupTouched (lane, false))
                continue;

            const auto v = parameter->getValue();

            // Positions near either end are not taken over: a released follower resting at 1.0
            // with a snapshot of 1.05 would otherwise lose the distance it has to keep.
            if (std::abs (v - snapshot) > snapshotThreshold && v > snapshotLowest
                && v < snapshotHighest)
                snapshot = v;
        }
    }
}

// Fills a run of points with one value, in the direction the tape moves. Indices outside the lane
// are dropped: 4 points backwards from point 2 write 2, 1 and 0.
void BrevoxaAudioProcessor::writeAutomationPoints (int lane, float value, int point, int numPoints,
                                                   bool backwards) noexcept
{
    auto* curve = getAutomationCurve (lane);
    const auto length = getAutomationLaneLength();

    if (curve == nullptr)
        return;

    for (int k = 0; k < numPoints; ++k)
    {
        const auto index = backwards ? point - k : point + k;

        if (juce::isPositiveAndBelow (index, length))
            curve[index] = value;
    }
}

void BrevoxaAudioProcessor::runFaderGroupsAndAutomation (int numSamples) noexcept
{
    // The audio thread must not wait, so a block that finds the lock taken skips groups and
    // automation. The snapshots stay as they were, and a held leader's movement is picked up by
    // the next block that gets the lock.
    const juce::ScopedTryLock automationGuard (automationLock);

    if (! automationGuard.isLocked())
        return;

    // Seeds the snapshots once from the real positions, so that the first touch is not measured
    // from their starting values.
    if (! faderSnapshotTaken)
    {
        for (int lane = 0; lane < numAutomationLanes; ++lane)
            if (auto* parameter = laneParameters[(size_t) lane])
                faderSnapshot[(size_t) lane] = parameter->getValue();

        faderSnapshotTaken = true;
    }

    // Comes before the length check, so groups work even while there are no curves.
    followFaderGroups();

    const auto length = getAutomationLaneLength();

    if (length <= 0)
        return; // no lanes before the first preparation

    const auto state = getTransportState();
    const auto rolling = state == playing || state == recording;
    const auto sampleRate = preparedSampleRate;
    const auto speed = reelMechanics.getSpeed();

    // The counter is finite (positions are clamped); the limits keep the index in the lane.
    const auto counterPoints =
        juce::jlimit (0.0, (double) (length - 1), getCounterSeconds() * pointsPerSecond);
    const auto point = std::isfinite (counterPoints) ? (int) counterPoints : 0;

    // A block covers |speed| x its length of tape: write every point it passes,
    // plus one, so that no point is left between two blocks.
    auto numPoints = 1;

    if (rolling && sampleRate > 0.0)
    {
        const auto blockSeconds = juce::jmax (0, numSamples) / sampleRate;
        const auto covered =
            juce::jlimit (0.0, (double) length, std::abs (speed) * blockSeconds * pointsPerSecond);
        // At 48000 Hz and speed 1, 512 samples cover 1.07 points, which gives 3: the starting
        // point, the whole point passed and one for the fraction cut off.
        numPoints = 2 + (int) covered;
    }

    const auto backwards = speed < 0.0;

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        if (lane >= trackCount && lane < firstAuxLane)
            continue;

        const auto index = (size_t) lane;
        const auto mode = automationModes[index].load (std::memory_order_relaxed);
        // A follower counts as held while its leader is. Touch and latch then record it too, and
        // reading cannot replace the position followFaderGroups has just left for it.
        const auto touched = laneTouched[index].load (std::memory_order_relaxed)
                             || isFollowingGroupTouched (lane, true);

        // Stopping ends a latch, so in latch mode the next run reads until the fader is touched
        // again.
        if (! rolling)
            laneLatched[index] = false;

        auto* parameter = laneParameters[index];

        if (parameter == nullptr)
            continue;

        const auto v = parameter->getValue();
        auto write = false, read = false;

        switch (mode)
        {
        case automationRead:
            read = ! touched;
            break;
        case automationTouch:
            write = touched;
            read = ! touched;
            break;
        case automationLatch:
            if (touched && rolling)
                laneLatched[index] = true;

            write = laneLatched[index];
            read = ! write;
            break;
        case automationWrite:
            write = true;

            // Sets the latch here too, so switching from write to latch while rolling goes on
            // writing.
            if (rolling)
                laneLatched[index] = true;
            break;
        default:
            break;
        }

        if (! rolling)
            continue;

        if (write)
        {
            writeAutomationPoints (lane, v, point, numPoints, backwards);
        }
        else if (read)
        {
            // Reading takes one value per block, from the point at the counter, however many
            // points the block covers.
            const auto c = automationCurves.getSample (lane, point);

            if (std::abs (v - c) > readThreshold)
                pendingFaderValue[index].store (c, std::memory_order_relaxed);
        }
    }
}
