// The tape model compiled for one instruction set: the build compiles this
// file once per set with that set's flags and TAMBERLO_TAPE_SET naming the
// namespace of its table (see TapeKernels.cpp). Without contraction into fused
// multiply-adds, every set gives the same numbers.

#include "TapeModel.h"

#ifndef TAMBERLO_TAPE_SET
#error "TAMBERLO_TAPE_SET names the instruction set this file is compiled for"
#endif

namespace TapeKernels
{
namespace TAMBERLO_TAPE_SET
{
namespace
{
using namespace TapeModel;

void beginUnits (TapeRun& run) noexcept
{
    for (int i = 0; i < run.numUnits; ++i)
    {
        const auto& unit = run.units[(size_t) i];

        if (unit.kind == TapeUnit::sixteen)
            beginUnit (*unit.laneGroup, unit.slot, 16);
        else if (unit.kind == TapeUnit::eight)
            beginUnit (*unit.laneGroup, unit.slot, 8);
        else if (unit.kind == TapeUnit::lane)
            beginUnit (*unit.laneGroup, unit.slot, 1);
    }
}

float guardedInput (float x) noexcept
{
    return std::isfinite (x) ? juce::jlimit (-maximumInput, maximumInput, x) : 0.0f;
}

bool silent (const float* row, int width) noexcept
{
    auto any = false;

    for (int l = 0; l < width; ++l)
        any |= row[l] != 0.0f;

    return ! any;
}

/** One sample of a unit of L's width from `slot`: its tape model runs, or
    stands (see TapeUnit::Rest). */
template <typename L>
TAMBERLO_LANE void runUnit (TapeRun& run, TapeUnit& unit, int slot, float* inputs, float* outputs,
                            bool tapeStands) noexcept
{
    auto& g = *unit.laneGroup;
    auto& context = run.context;
    const auto first = unit.first;

    if (unit.rest == TapeUnit::standing)
    {
        if (tapeStands && silent (inputs + first, L::width))
        {
            stand<L> (g, slot, outputs + first, context);
            return;
        }

        // The tape or an input moves: the model runs for the rest of the block.
        unit.rest = TapeUnit::running;
        unit.settled = 0;
    }

    // One call of the model, which inlines into this function.
    const auto check = unit.rest == TapeUnit::checking && tapeStands;

    if (check)
        g.keepLanes (*run.kept, slot, L::width);

    step<L> (g, slot, inputs + first, outputs + first, context);

    if (check)
    {
        const auto all = (1u << L::width) - 1u;
        const auto settled = restingLanes (g, slot, L::width, inputs + first,
                                           g.unchangedLanes (*run.kept, slot, L::width));
        unit.settled = (std::uint16_t) settled;
        unit.rest = settled == all ? TapeUnit::standing : TapeUnit::running;
    }
}

void processSample (TapeRun& run, float* inputs, float* outputs) noexcept
{
    auto& context = run.context;
    const auto tapeStands = context.speed == 0.0 && context.readOffset == 0.0;
    run.moved = run.moved || ! tapeStands;

    for (int i = 0; i < run.numUnits; ++i)
    {
        auto& unit = run.units[(size_t) i];
        const auto first = unit.first;

        if (unit.kind == TapeUnit::sixteen)
        {
            // Sets narrower than 256 bits run eights only (see the table).
            if constexpr (TapeLanes::registerBytes >= 32)
                runUnit<Sixteen> (run, unit, 0, inputs, outputs, tapeStands);
            continue;
        }

        if (unit.kind == TapeUnit::eight)
        {
            // The slot as a constant: every field's address becomes a fixed offset.
            if (unit.slot == 0)
                runUnit<Eight> (run, unit, 0, inputs, outputs, tapeStands);
            else
                runUnit<Eight> (run, unit, 8, inputs, outputs, tapeStands);
            continue;
        }

        // A bounce hears its source's last output: of this instant when the
        // source ran before it, else of the previous one.
        if (unit.bounceSource >= 0)
        {
            const auto& source = run.groups[unit.bounceSource / TapeLanes::groupSize];
            inputs[first] =
                source.lastOutput[unit.bounceSource % TapeLanes::groupSize] * unit.bounceGain;
        }

        if (unit.kind == TapeUnit::lane)
            runUnit<One> (run, unit, unit.slot, inputs, outputs, tapeStands);
        else
            outputs[first] = guardedInput (inputs[first]);
    }
}

float runLane (TapeLaneGroup& group, int slot, float input, TapeSampleContext& context) noexcept
{
    beginUnit (group, slot, 1);
    float output = 0.0f;
    step<One> (group, slot, &input, &output, context);
    return output;
}

float recordPathAlone (TapeLaneGroup& group, int slot, float input, float drive) noexcept
{
    beginUnit (group, slot, 1);
    return recordPath<One> (group, slot, group.flags[slot], input, drive);
}

float playHeadAlone (TapeLaneGroup& group, int slot, double position, double seconds, double speed,
                     bool withSound) noexcept
{
    beginUnit (group, slot, 1);
    return playHead<One> (
        group, slot, group.flags[slot], position, [seconds] (int, double) { return seconds; },
        speed, true, withSound);
}
} // namespace

extern const Table table;
const Table table{ TapeLanes::registerBytes >= 32,
                   beginUnits,
                   processSample,
                   runLane,
                   recordPathAlone,
                   playHeadAlone };
} // namespace TAMBERLO_TAPE_SET
} // namespace TapeKernels
