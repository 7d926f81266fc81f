/*
 * Moves grouped faders together and records or plays fader curves once per audio block; between
 * blocks it resets, loads, saves and swaps those curves. runFaderGroupsAndAutomation is the
 * callback's way in: followFaderGroups first spreads a held fader's move over its group, then each
 * active lane's mode, touch and latch choose between writing the curve and leaving a value in
 * pendingFaderValue. No parameter is set here; faders are only read. The curves have no points
 * until prepare has sized them, and until then lane reads and writes do nothing.
 */
#include "AutomationLanes.h"

#include "tape/TapePages.h"

#include <algorithm>
#include <cmath>

namespace
{
static_assert (AutomationLanes::numLanes == AutomationFile::numLanes,
               "the automation file holds every lane");
static_assert (std::atomic<bool>::is_always_lock_free, "group flags are read lock-free");

// Lanes count from 0 but the parameter IDs from 1: lane 0 is VOL_1 and lane 23 is VOL_24. The
// range is the caller's to keep.
juce::String laneParameterId (int lane)
{
    if (lane == AutomationLanes::firstAuxLane)
        return "AUX1_RETURN";
    if (lane == AutomationLanes::firstAuxLane + 1)
        return "AUX2_RETURN";
    return "VOL_" + juce::String (lane + 1);
}

juce::String defaultGroupName (int group)
{
    return group == 0 ? juce::String ("None") : "Group " + juce::String (group);
}

// Two separate atomic steps, not one: a value another thread stores in y between the load and the
// store is overwritten, so callers need both to be left alone meanwhile.
template <typename Value>
void exchange (std::atomic<Value>& x, std::atomic<Value>& y) noexcept
{
    y.store (x.exchange (y.load()));
}
} // namespace

//==============================================================================
AutomationLanes::AutomationLanes (juce::AudioProcessorValueTreeState& parametersToUse)
    : parameters (parametersToUse)
{
    // The public atomic arrays have no initialiser in the class, so they get their first values
    // here. A parameter the tree does not know is cached as nullptr, and the callback passes over
    // such a lane.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        laneTouched[(size_t) lane] = false;
        laneGroup[(size_t) lane] = 0;
        laneParameters[(size_t) lane] = parameters.getParameter (laneParameterId (lane));
    }

    resetGroups();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        automationModes[(size_t) lane] = 0;
        laneLatched[(size_t) lane] = false;
        // Fader values run from 0 to 1, so -1 can stand for "nothing pending".
        pendingFaderValue[(size_t) lane] = -1.0f;
    }
}

void AutomationLanes::resetGroups()
{
    {
        // Strings cannot be atomics, so the names need this lock; the flags below do without it.
        const juce::ScopedLock sl (groupNameLock);

        for (int g = 0; g <= numGroups; ++g)
            groupNames[(size_t) g] = defaultGroupName (g);
    }

    for (int g = 0; g <= numGroups; ++g)
    {
        groupEnabled[(size_t) g] = false;
        // Index 0 is "no group" and links nothing; groups 1-12 start with mute and solo linked,
        // pan and EQ trim not.
        groupLinkMuteSolo[(size_t) g] = g > 0;
        groupLinkPan[(size_t) g] = false;
        groupLinkEqTrim[(size_t) g] = false;
    }

    for (auto& group : laneGroup)
        group = 0;
}

// Takes the lowest free number, so a group switched off earlier is used again first. No lane joins
// here; -1 means that all 12 are in use.
int AutomationLanes::createGroup (const juce::String& name)
{
    for (int g = 1; g <= numGroups; ++g)
    {
        if (groupEnabled[(size_t) g].load())
            continue;

        groupEnabled[(size_t) g] = true;

        // An empty name leaves the one the number already holds: its default, or what an earlier
        // group of that number was called.
        if (name.isNotEmpty())
            setGroupName (g, name);

        return g;
    }

    return -1;
}

void AutomationLanes::setGroupName (int group, const juce::String& name)
{
    // Group 0 keeps its "None": it can be read by getGroupName but not renamed.
    if (group < 1 || group > numGroups)
        return;

    const juce::ScopedLock sl (groupNameLock);
    groupNames[(size_t) group] = name;
}

juce::String AutomationLanes::getGroupName (int group) const
{
    if (! juce::isPositiveAndNotGreaterThan (group, numGroups))
        return {};

    const juce::ScopedLock sl (groupNameLock);
    // The copy is made before the lock is released, so a rename cannot touch the string while it
    // is being copied.
    return groupNames[(size_t) group];
}

bool AutomationLanes::isGroupEnabled (int group) const noexcept
{
    return group >= 1 && group <= numGroups && groupEnabled[(size_t) group].load();
}

//==============================================================================
void AutomationLanes::setAutomationMode (int lane, int mode) noexcept
{
    // Only the lane is checked. A mode outside 1-4 is stored as it is and acts like "off": the
    // callback neither reads nor writes such a lane.
    if (juce::isPositiveAndBelow (lane, numLanes))
        automationModes[(size_t) lane] = mode;
}

int AutomationLanes::getAutomationMode (int lane) const noexcept
{
    return juce::isPositiveAndBelow (lane, numLanes) ? automationModes[(size_t) lane].load() : 0;
}

float* AutomationLanes::getAutomationCurve (int lane) noexcept
{
    return juce::isPositiveAndBelow (lane, numLanes) && getAutomationLaneLength() > 0
               ? automationCurves.getWritePointer (lane)
               : nullptr;
}

bool AutomationLanes::isLaneLatched (int lane) const noexcept
{
    return juce::isPositiveAndBelow (lane, numLanes) && laneLatched[(size_t) lane];
}

// Builds the ID and searches the tree on each call, so it is for the message thread's fills; the
// callback uses the cached laneParameters. The value is the normalised one, 0 to 1, as the curves
// hold it.
float AutomationLanes::laneParameterValue (int lane) const
{
    auto* parameter = parameters.getParameter (laneParameterId (lane));
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// Does nothing before the first preparation. The caller holds the automation lock or knows that no
// block runs.
void AutomationLanes::fillLaneFromFader (int lane) noexcept
{
    if (auto* curve = getAutomationCurve (lane))
        std::fill (curve, curve + getAutomationLaneLength(), laneParameterValue (lane));
}

void AutomationLanes::prepare()
{
    // Cleared before the early return, so that later preparations retake the snapshot too.
    faderSnapshotTaken = false;

    // The curves are sized once: a later preparation keeps the recorded points and the modes.
    if (getAutomationLaneLength() > 0)
        return;

    {
        const juce::ScopedLock sl (automationLock);
        // 26 lanes of 360000 floats, about 37 MB. setSize is not asked to clear them, so the
        // points are undefined until the fill below has run.
        automationCurves.setSize (numLanes, automationLaneLength);
    }

    // The fill below writes every point: large pages make that a few dozen
    // faults instead of thousands, the bulk of a new engine's preparation.
    TapePages::preferLargePages (automationCurves.getWritePointer (0),
                                 (size_t) numLanes * automationLaneLength * sizeof (float));

    for (int lane = 0; lane < numLanes; ++lane)
    {
        fillLaneFromFader (lane);
        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
        pendingFaderValue[(size_t) lane] = -1.0f;
    }
}

// Flattens the lane to where its fader stands now; mode and touch stay as they are.
void AutomationLanes::resetFaderAutomation (int lane)
{
    if (! juce::isPositiveAndBelow (lane, numLanes))
        return;

    const juce::ScopedLock sl (automationLock);
    fillLaneFromFader (lane);
    // laneLatched is a plain bool, not an atomic, so it is changed under the lock the callback
    // must get before it touches the flag.
    laneLatched[(size_t) lane] = false;
}

void AutomationLanes::resetAutomation()
{
    // readAutomation and readAutomationFile already hold this lock when they call in; a JUCE
    // CriticalSection can be entered again by the same thread.
    const juce::ScopedLock sl (automationLock);
    automationCurves.clear();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
    }
}

// With 8 tracks, lanes 0-7 and the aux lanes 24 and 25 are reset, and 8-23 are left alone.
void AutomationLanes::resetAutomationToFaders (int trackCount)
{
    const juce::ScopedLock sl (automationLock);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (lane >= trackCount && lane < firstAuxLane)
            continue; // lanes of absent tracks keep what they hold

        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
        fillLaneFromFader (lane);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AutomationLanes::writeAutomation (int trackCount) const
{
    // existsAndIsCurrentThread does not create a message manager where there is none; it just
    // answers false, and the pause is then asked for.
    const auto pause = juce::MessageManager::existsAndIsCurrentThread()
                           ? AutomationFile::PauseBetweenLanes::no
                           : AutomationFile::PauseBetweenLanes::yes;
    return AutomationFile::createElement (automationCurves, automationModes, trackCount, pause);
}

void AutomationLanes::writeAutomationText (juce::OutputStream& out, int trackCount) const
{
    const auto pause = juce::MessageManager::existsAndIsCurrentThread()
                           ? AutomationFile::PauseBetweenLanes::no
                           : AutomationFile::PauseBetweenLanes::yes;
    AutomationFile::writeText (out, automationCurves, automationModes, trackCount, pause);
}

AutomationLanes::LaneFaults AutomationLanes::readAutomation (const juce::XmlElement& element)
{
    // One hold for the reset and the fill: no block ever reads a half-filled lane.
    const juce::ScopedLock sl (automationLock);
    // The reset comes first, so lanes the element does not fill end at 0 with their mode off.
    resetAutomation();
    return AutomationFile::apply (element, automationCurves, automationModes);
}

juce::Result AutomationLanes::readAutomationFile (const juce::File& file, LaneFaults& faults)
{
    // Held for the whole read of the file: blocks that run meanwhile skip groups and automation
    // rather than wait.
    const juce::ScopedLock sl (automationLock);
    resetAutomation();
    return AutomationFile::readFile (file, automationCurves, automationModes, faults);
}

// Both lanes must be in 0-25; nothing is checked. Touch, latch, pending value and the fader's
// parameter stay with their lane number.
void AutomationLanes::swapLanes (int a, int b) noexcept
{
    exchange (automationModes[(size_t) a], automationModes[(size_t) b]);
    exchange (laneGroup[(size_t) a], laneGroup[(size_t) b]);

    // No block runs, so the curves change without the automation lock.
    if (getAutomationLaneLength() > 0)
        std::swap_ranges (automationCurves.getWritePointer (a),
                          automationCurves.getWritePointer (a) + getAutomationLaneLength(),
                          automationCurves.getWritePointer (b));
}

void AutomationLanes::latchWriteLanes (int trackCount) noexcept
{
    // Lanes writing automation switch to latch when the tape stops, so that the
    // next pass does not overwrite the whole take again.
    for (int lane = 0; lane < numLanes; ++lane)
        if (lane < trackCount || lane >= firstAuxLane)
        {
            // Set anew for each lane, because a failed exchange puts the lane's actual mode in it.
            // Comparing first means a mode another thread has just chosen is not overwritten, as a
            // plain store would do.
            auto expected = (int) automationWrite;
            automationModes[(size_t) lane].compare_exchange_strong (expected, automationLatch);
        }
}

//==============================================================================
// The callback
namespace
{
constexpr float groupMoveThreshold = 0.000001f; // a touched fader that moved less did not move
constexpr float snapshotThreshold = 0.001f;     // an untouched fader moved by hand or by a host
// Fader positions at or beyond these are not taken into the snapshot, which may hold a sum past
// the fader's end.
constexpr float snapshotLowest = 0.01f, snapshotHighest = 0.99f;
constexpr float readThreshold = 0.001f; // a point this close to the fader is not sent
// Goes with automationLaneLength: 360000 points at this rate make 3600 seconds.
constexpr double pointsPerSecond = 100.0;

/** The point under `seconds` on the counter in a lane of `length` points; the
    limits keep it in the lane, a position that is no number gives the first. */
int pointAt (double seconds, int length) noexcept
{
    // Rounds down: 12.345 seconds gives 1234.5 and so point 1234. jlimit lets a NaN through, hence
    // the check before the cast.
    const auto points = juce::jlimit (0.0, (double) (length - 1), seconds * pointsPerSecond);
    return std::isfinite (points) ? (int) points : 0;
}
} // namespace

// True when another lane of the same enabled group is held. The lane's own touch does not count.
// Without activeLanesOnly, lanes of absent tracks count as well.
bool AutomationLanes::isFollowingGroupTouched (int lane, bool activeLanesOnly,
                                               int trackCount) const noexcept
{
    const auto group = laneGroup[(size_t) lane].load (std::memory_order_relaxed);

    if (group <= 0 || ! isGroupEnabled (group))
        return false;

    for (int other = 0; other < numLanes; ++other)
    {
        if (other == lane || (activeLanesOnly && other >= trackCount && other < firstAuxLane))
            continue;

        if (laneGroup[(size_t) other].load (std::memory_order_relaxed) == group
            && laneTouched[(size_t) other].load (std::memory_order_relaxed))
            return true;
    }

    return false;
}

// faderSnapshot is the position each fader is reckoned from. A held fader's distance from its
// snapshot is the move, which is added to the snapshots of its untouched group members and sent on
// to their pendingFaderValue.
void AutomationLanes::followFaderGroups (int trackCount) noexcept
{
    auto isActive = [trackCount] (int lane) { return lane < trackCount || lane >= firstAuxLane; };

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto* parameter = laneParameters[(size_t) lane];

        if (! isActive (lane) || parameter == nullptr)
            continue;

        const auto group = laneGroup[(size_t) lane].load (std::memory_order_relaxed);
        const auto linked = group > 0 && isGroupEnabled (group);
        auto& snapshot = faderSnapshot[(size_t) lane];

        if (laneTouched[(size_t) lane].load (std::memory_order_relaxed))
        {
            // The snapshot of a held fader outside an enabled group stands still until release,
            // when the branch for untouched lanes takes up the new position.
            if (! linked)
                continue;

            const auto v = parameter->getValue();
            const auto d = v - snapshot;
            snapshot = v;

            if (std::abs (d) <= groupMoveThreshold)
                continue;

            for (int other = 0; other < numLanes; ++other)
            {
                auto* follower = laneParameters[(size_t) other];

                if (other == lane || ! isActive (other) || follower == nullptr
                    || laneGroup[(size_t) other].load (std::memory_order_relaxed) != group)
                    continue;

                auto& followerSnapshot = faderSnapshot[(size_t) other];

                // When two held faders of a group move in one block, the lower lane leads: the
                // other's snapshot is brought up to date here, so on its own turn it finds no move
                // left and the followers are not pushed twice.
                if (laneTouched[(size_t) other].load (std::memory_order_relaxed))
                {
                    followerSnapshot = follower->getValue();
                }
                else
                {
                    // The snapshot keeps the unclamped sum, so a follower pushed
                    // against its end keeps its distance when the leader comes back.
                    followerSnapshot += d;
                    // Leader from 0.50 to 0.60: a follower's snapshot goes from 0.95 to 1.05 and
                    // 1.0 is sent. Leader back to 0.50: the snapshot returns to 0.95 and so does
                    // the fader.
                    pendingFaderValue[(size_t) other].store (
                        juce::jlimit (0.0f, 1.0f, followerSnapshot), std::memory_order_relaxed);
                }
            }
        }
        else
        {
            // A follower of a group in motion keeps the snapshot the leader gives it.
            if (linked && isFollowingGroupTouched (lane, false, trackCount))
                continue;

            const auto v = parameter->getValue();

            // A fader resting on its end must not replace a snapshot that lies beyond it: with a
            // snapshot of 1.05 and the fader at 1.0 the difference is large enough, but 1.0 is
            // above 0.99, so the distance to the leader is kept.
            if (std::abs (v - snapshot) > snapshotThreshold && v > snapshotLowest
                && v < snapshotHighest)
                snapshot = v;
        }
    }
}

void AutomationLanes::writeAutomationPoints (int lane, float value, int point, int numPoints,
                                             bool backwards) noexcept
{
    auto* curve = getAutomationCurve (lane);
    const auto length = getAutomationLaneLength();

    if (curve == nullptr)
        return;

    for (int k = 0; k < numPoints; ++k)
    {
        const auto index = backwards ? point - k : point + k;

        // Points beyond either end of the lane are dropped. Backwards from point 1 with 3 points
        // writes 1 and 0 and skips -1.
        if (juce::isPositiveAndBelow (index, length))
            curve[index] = value;
    }
}

void AutomationLanes::runFaderGroupsAndAutomation (int numSamples,
                                                   const BlockPosition& position) noexcept
{
    const juce::ScopedTryLock automationGuard (automationLock);

    // The audio thread must not wait. A held fader's move is not lost: its snapshot stays, so the
    // next block's difference includes it.
    if (! automationGuard.isLocked())
        return;

    if (! faderSnapshotTaken)
    {
        // Without this, a held leader at 0.7 would be measured from 0 and push its followers up by
        // 0.7.
        for (int lane = 0; lane < numLanes; ++lane)
            if (auto* parameter = laneParameters[(size_t) lane])
                faderSnapshot[(size_t) lane] = parameter->getValue();

        faderSnapshotTaken = true;
    }

    const auto trackCount = position.trackCount;
    // Before the lane loop, and also with the tape stopped or the curves not yet sized: groups
    // follow whether or not automation runs.
    followFaderGroups (trackCount);

    const auto length = getAutomationLaneLength();

    if (length <= 0)
        return; // no lanes before the first preparation

    const auto rolling = position.rolling;
    const auto sampleRate = position.sampleRate;
    const auto speed = position.speed;

    const auto point = pointAt (position.counterSeconds, length);

    // A block covers |speed| x its length of tape: write every point it passes,
    // plus one, so that no point is left between two blocks.
    auto numPoints = 1;

    if (rolling && sampleRate > 0.0)
    {
        const auto blockSeconds = juce::jmax (0, numSamples) / sampleRate;
        // Limited to the lane's length, so a very high speed cannot overflow the cast to int
        // below.
        const auto covered =
            juce::jlimit (0.0, (double) length, std::abs (speed) * blockSeconds * pointsPerSecond);
        // 512 samples at 48 kHz and normal speed cover 1.07 points, so 3 are written. From 10.9
        // the block ends at 11.97; points 10 to 12 cover that and join the next block.
        numPoints = 2 + (int) covered;
    }

    const auto backwards = speed < 0.0;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (lane >= trackCount && lane < firstAuxLane)
            continue;

        const auto index = (size_t) lane;
        const auto mode = automationModes[index].load (std::memory_order_relaxed);
        // A follower of a held fader counts as touched, so in touch and latch mode it is written
        // along with its leader, and in read mode its curve does not replace the value
        // followFaderGroups has just left for it.
        const auto touched = laneTouched[index].load (std::memory_order_relaxed)
                             || isFollowingGroupTouched (lane, true, trackCount);

        // A latch lasts for one pass: stopping clears it, and the next pass reads until the fader
        // is touched again.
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
            // A touch while stopped does not latch by itself; the fader must be held in a block
            // that rolls.
            if (touched && rolling)
                laneLatched[index] = true;

            write = laneLatched[index];
            read = ! write;
            break;
        case automationWrite:
            write = true;

            // If the mode changes from write to latch while the tape still rolls, this flag keeps
            // the lane writing until a stopped block clears it.
            if (rolling)
                laneLatched[index] = true;
            break;
        default:
            break;
        }

        // Below the switch, since a stopped tape changes no point and sends no curve value.
        if (! rolling)
            continue;

        if (write)
        {
            writeAutomationPoints (lane, v, point, numPoints, backwards);
        }
        else if (read)
        {
            // Only the block's first point is read, however many it passes; writing has to fill
            // them all.
            const auto c = automationCurves.getSample (lane, point);

            if (std::abs (v - c) > readThreshold)
                pendingFaderValue[index].store (c, std::memory_order_relaxed);
        }
    }
}

bool AutomationLanes::readLaneValues (int lane, double startSeconds, double secondsPerSample,
                                      int numSamples, float* values) const noexcept
{
    if (! juce::isPositiveAndBelow (lane, numLanes))
        return false;

    const auto mode = automationModes[(size_t) lane].load (std::memory_order_relaxed);
    const auto* parameter = laneParameters[(size_t) lane];
    const auto length = getAutomationLaneLength();

    // Relies on read, touch and latch being the consecutive numbers 1 to 3. Write mode is refused,
    // as its fader overrides the curve.
    if (mode < automationRead || mode > automationLatch || parameter == nullptr || length <= 0)
        return false;

    const auto* curve = automationCurves.getReadPointer (lane);

    for (int i = 0; i < numSamples; ++i)
    {
        // No interpolation: at 48 kHz and normal speed each point is held for about 480 samples.
        // The position is worked out from the start each time, so rounding errors do not add up.
        const auto point = pointAt (startSeconds + i * secondsPerSample, length);
        // The curve holds normalised values; the limit keeps them in the 0 to 1 that
        // convertFrom0to1 expects before it gives the fader's own units.
        values[i] = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, curve[point]));
    }

    return true;
}
