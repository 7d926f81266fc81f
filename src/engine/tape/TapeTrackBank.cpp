#include "TapeTrackBank.h"

#include "devices/NumericGuards.h"

#include <cmath>

TapeTrackBank::TapeTrackBank (int lanesWanted)
    : instructionSet (TapeKernels::best()), kernels (TapeKernels::tableFor (instructionSet))
{
    prepare (lanesWanted);
}

TapeTrackBank::~TapeTrackBank()
{
    // Every track goes before its bank: a track is a handle onto the bank's lanes.
    for (int lane = 0; lane < getNumLanes(); ++lane)
        jassert (getTrack (lane) == nullptr);
}

void TapeTrackBank::prepare (int lanesWanted)
{
    for (int lane = 0; lane < getNumLanes(); ++lane)
        jassert (getTrack (lane) == nullptr); // the tracks hold references into the groups

    maxLanes = juce::jmax (0, lanesWanted);
    const auto groupCount = (maxLanes + TapeLanes::groupSize - 1) / TapeLanes::groupSize;
    groups = std::vector<TapeLaneGroup> ((size_t) groupCount);
    lanes.assign ((size_t) getNumLanes(), LaneControls{});
    kept = std::make_unique<TapeLaneGroup>();
    dirtyLanes = std::make_unique<std::atomic<bool>[]> ((size_t) juce::jmax (1, maxLanes));

    for (int lane = 0; lane < maxLanes; ++lane)
        dirtyLanes[(size_t) lane].store (false);

    run.groups = groups.data();
    run.kept = kept.get();
    run.numUnits = 0;
}

TapeTrack* TapeTrackBank::getTrack (int lane) const noexcept
{
    if (! juce::isPositiveAndBelow (lane, getNumLanes()))
        return nullptr;

    return groups[(size_t) (lane / TapeLanes::groupSize)].track[slotOf (lane)];
}

TapeLaneGroup& TapeTrackBank::attach (int lane, TapeTrack& track) noexcept
{
    jassert (juce::isPositiveAndBelow (lane, maxLanes) && getTrack (lane) == nullptr);
    auto& group = groupOf (lane);
    group.resetLane (slotOf (lane));
    group.track[slotOf (lane)] = &track;
    lanes[(size_t) lane] = {};
    dirtyLanes[(size_t) lane].store (false); // a new track has nothing unsaved
    return group;
}

void TapeTrackBank::detach (int lane, TapeTrack& track) noexcept
{
    auto& group = groupOf (lane);

    if (group.track[slotOf (lane)] == &track)
    {
        group.resetLane (slotOf (lane));
        dirtyLanes[(size_t) lane].store (false); // a free lane holds no unsaved work
    }
}

void TapeTrackBank::setControls (int lane, const TapeTrack::Controls& controls) noexcept
{
    if (juce::isPositiveAndBelow (lane, getNumLanes()))
        lanes[(size_t) lane].controls = controls;
}

void TapeTrackBank::setBounce (int lane, int sourceLane, float gain) noexcept
{
    if (! juce::isPositiveAndBelow (lane, getNumLanes()))
        return;

    const auto valid = sourceLane != lane && juce::isPositiveAndBelow (sourceLane, getNumLanes());
    lanes[(size_t) lane].bounceSource = valid ? sourceLane : -1;
    lanes[(size_t) lane].bounceGain = valid ? gain : 0.0f;
}

bool TapeTrackBank::setInstructionSet (InstructionSet set) noexcept
{
    const auto* table = TapeKernels::tableFor (set);

    if (table == nullptr)
        return false;

    kernels = table;
    instructionSet = set;
    return true;
}

//==============================================================================
void TapeTrackBank::applyControls (int lane) noexcept
{
    auto& g = groupOf (lane);
    const auto s = slotOf (lane);
    auto* track = g.track[s];

    if (track == nullptr)
        return;

    const auto& tape = track->getTapeBuffer();
    const auto active = tape.getNumChannels() >= 1 && tape.getNumSamples() > 0;
    g.active[s] = active ? -1 : 0;

    if (! active)
    {
        g.readTape[s] = TapeLaneGroup::silentTape;
        g.length[s] = 0.0;
        g.lastIndex[s] = 0;
        return;
    }

    // A read pointer: only a write marks the tape as holding sound.
    const auto n = tape.getNumSamples();
    g.readTape[s] = tape.getReadPointer (0);
    g.length[s] = (double) n;
    g.lastIndex[s] = n - 1;
    g.fadeSamples[s] = 0.05 * g.sampleRate[s];
    g.fadeEnd[s] = (double) n - g.fadeSamples[s];

    const auto& c = lanes[(size_t) lane].controls;

    if (std::isfinite (c.headGapMs))
        g.headGap.setTargetValue (s, juce::jlimit (0.0f, TapeTrack::maximumHeadGapMs, c.headGapMs));

    g.monitorBlend.setTargetValue (s, c.monitorMode == 1 ? 1.0f : 0.0f);

    const auto recording = c.recordEnable && track->isArmed();

    if (recording && ! track->isDirty())
        track->setDirty (true);

    g.recording[s] = recording ? -1 : 0;
    g.printing[s] = recording && g.noisePrint[s] != 0 ? -1 : 0;
    g.recordGain.setTargetValue (s, recording ? 1.0f : 0.0f);
    g.nominalSpeed[s] = recording && ! c.elastic ? -1 : 0;
    g.recordOffset[s] = c.recordOffset;
    g.tapeOnly[s] = c.tapeOnly ? -1 : 0;
    g.elastic[s] = c.elastic ? -1 : 0;
    g.preEq[s] = c.eqPreTape ? -1 : 0;
    g.postEq[s] = c.eqPreTape ? 0 : -1;
    g.soundOnSound[s] = c.soundOnSound ? -1 : 0;
    g.duck[s] = c.punchDuck && ! c.soundOnSound ? -1 : 0;
    g.hasRecording[s] = track->getRecordedExtent() >= 1 ? -1 : 0;
    g.looping[s] = g.loopActive[s] != 0 && g.loopStart[s] < g.loopEnd[s] ? -1 : 0;
}

void TapeTrackBank::addLaneUnit (int lane) noexcept
{
    auto& g = groupOf (lane);
    const auto s = slotOf (lane);
    auto& unit = run.units[(size_t) run.numUnits++];
    unit.laneGroup = &g;
    unit.slot = (std::int16_t) s;
    unit.first = (std::int16_t) lane;
    unit.kind = g.active[s] != 0 ? TapeUnit::lane : TapeUnit::passInput;
    const auto& controls = lanes[(size_t) lane];
    unit.bounceSource = (std::int16_t) controls.bounceSource;
    unit.bounceGain = controls.bounceGain;
}

void TapeTrackBank::planUnits() noexcept
{
    run.numUnits = 0;

    // A half where two or more lanes keep moving runs whole: lanes at rest
    // among them would leave each moving lane to run alone, which costs more
    // than running eight side by side. A lane at rest runs as it stands (its
    // state is where a step leaves it), so the numbers are the same.
    constexpr int half = TapeLanes::groupSize / 2;

    for (int from = 0; from < getNumLanes(); from += half)
    {
        auto moving = 0;

        for (int lane = from; lane < from + half; ++lane)
            moving += getTrack (lane) != nullptr && ! lanes[(size_t) lane].atRest ? 1 : 0;

        if (moving >= 2)
            for (int lane = from; lane < from + half; ++lane)
                lanes[(size_t) lane].atRest = false;
    }

    // Lanes the last block left at rest run apart from the others; units never share a lane.
    planUnits (false);
    planUnits (true);
}

void TapeTrackBank::planUnits (bool atRest) noexcept
{
    for (size_t i = 0; i < groups.size(); ++i)
    {
        auto& g = groups[i];
        const auto groupFirst = (int) i * TapeLanes::groupSize;
        const auto ofThisPlan = [this, &g, groupFirst, atRest] (int s)
        { return g.track[s] != nullptr && lanes[(size_t) (groupFirst + s)].atRest == atRest; };

        // Whether lanes from..to of this plan are all prepared and none belongs
        // to the other, and how many of this plan are prepared.
        auto count = [&g, &ofThisPlan] (int from, int to, bool& allReady)
        {
            auto prepared = 0;
            allReady = true;

            for (int s = from; s < to; ++s)
            {
                const auto attached = g.track[s] != nullptr;
                const auto ours = ofThisPlan (s);
                prepared += ours && g.active[s] != 0 ? 1 : 0;
                allReady = allReady && (! attached || (ours && g.active[s] != 0));
            }

            return prepared;
        };

        auto addUnit = [this, &g, groupFirst] (int slot, TapeUnit::Kind kind)
        {
            auto& unit = run.units[(size_t) run.numUnits++];
            unit = {};
            unit.laneGroup = &g;
            unit.slot = (std::int16_t) slot;
            unit.first = (std::int16_t) (groupFirst + slot);
            unit.kind = kind;
        };

        // Eight lanes cost not much more than one, and where the registers are
        // wide sixteen side by side keep more of the processor busy than two
        // runs of eight: a group runs whole when more than half of it holds
        // tracks, its halves run as eight lanes when they hold at least two,
        // and a lone track runs as one lane. A track without a tape always
        // runs alone, so that the lanes around it never move it.
        bool wholeReady = false, lowReady = false, highReady = false;
        const auto whole = count (0, TapeLanes::groupSize, wholeReady);
        constexpr int half = TapeLanes::groupSize / 2;

        if (wholeReady && whole > half && kernels->sixteenLanes)
        {
            addUnit (0, TapeUnit::sixteen);
            continue;
        }

        for (int from : { 0, half })
        {
            auto& ready = from == 0 ? lowReady : highReady;

            if (count (from, from + half, ready) >= 2 && ready)
            {
                addUnit (from, TapeUnit::eight);
                continue;
            }

            for (int s = from; s < from + half; ++s)
                if (ofThisPlan (s))
                    addLaneUnit (groupFirst + s);
        }
    }
}

void TapeTrackBank::planBounceOrder() noexcept
{
    // Tracks run one by one in track order, as the callback runs them: a track
    // bounced from an earlier track hears that track's sample of this instant,
    // one bounced from a later track hears its previous sample.
    run.numUnits = 0;

    for (int lane = 0; lane < getNumLanes(); ++lane)
        if (getTrack (lane) != nullptr)
            addLaneUnit (lane);
}

void TapeTrackBank::beginBlock() noexcept
{
    auto anyBounce = false;

    for (int lane = 0; lane < getNumLanes(); ++lane)
    {
        if (getTrack (lane) == nullptr)
            continue;

        applyControls (lane);
        anyBounce = anyBounce || lanes[(size_t) lane].bounceSource >= 0;
    }

    if (anyBounce)
        planBounceOrder();
    else
        planUnits();

    // Any unit may stand but a bounce's, whose lanes hear one another.
    for (int i = 0; i < run.numUnits; ++i)
    {
        auto& unit = run.units[(size_t) i];
        unit.rest =
            anyBounce || unit.kind == TapeUnit::passInput ? TapeUnit::running : TapeUnit::checking;
        unit.settled = 0;
    }

    run.moved = false;
    kernels->beginUnits (run);
}

void TapeTrackBank::endBlock() noexcept
{
    for (auto& lane : lanes)
        lane.atRest = false;

    if (run.moved)
        return;

    for (int i = 0; i < run.numUnits; ++i)
    {
        const auto& unit = run.units[(size_t) i];
        const auto width = unit.kind == TapeUnit::sixteen ? 16
                           : unit.kind == TapeUnit::eight ? 8
                                                          : 1;
        const auto settled = unit.rest == TapeUnit::standing ? (1u << width) - 1u : unit.settled;

        for (int l = 0; l < width; ++l)
            if (unit.kind != TapeUnit::passInput && ((settled >> l) & 1u) != 0)
                lanes[(size_t) (unit.first + l)].atRest = true;
    }
}

TapeSampleContext& TapeTrackBank::contextFor (double readOffset, double speed) noexcept
{
    run.context.readOffset = juce::jlimit (-1.0e9, 1.0e9, finiteOr (readOffset, 0.0));
    run.context.speed =
        juce::jlimit (-TapeTrack::maximumSpeed, TapeTrack::maximumSpeed, finiteOr (speed, 0.0));
    return run.context;
}

void TapeTrackBank::processSample (float* inputs, double readOffset, double speed,
                                   float* outputs) noexcept
{
    contextFor (readOffset, speed);
    kernels->processSample (run, inputs, outputs);
}

float TapeTrackBank::runLane (int lane, float input, double readOffset, double speed,
                              const TapeTrack::Controls& controls) noexcept
{
    auto& c = lanes[(size_t) lane];
    c.controls = controls;
    c.bounceSource = -1;
    applyControls (lane);

    auto& g = groupOf (lane);
    const auto s = slotOf (lane);
    input = std::isfinite (input)
                ? juce::jlimit (-TapeTrack::maximumInput, TapeTrack::maximumInput, input)
                : 0.0f;

    // An unprepared track has no tape: it passes its input.
    if (g.active[s] == 0)
        return input;

    return kernels->runLane (g, s, input, contextFor (readOffset, speed));
}
