#pragma once

#include "TapeLaneState.h"

#include <array>
#include <cstdint>

/** A unit of a block's work: a whole group of sixteen lanes, half of one, a
    lane alone, or a lane without a prepared tape, which passes its input. */
struct TapeUnit
{
    enum Kind : std::int16_t
    {
        sixteen, // a whole group
        eight,   // half a group
        lane,
        passInput
    };

    /** Whether the unit's tape model runs this sample. A tape that stands
        still (speed and flutter offset 0) under silent inputs soon leaves its
        state where it is: the first such sample of a block is run and checked,
        and when nothing but what runs on at a standstill moved, the unit stands
        for the rest of the block (see TapeModel::stand). */
    enum Rest : std::int8_t
    {
        running,  // runs every sample
        checking, // runs, and is checked at its first standing sample
        standing  // stands: only what runs on at a standstill moves
    };

    TapeLaneGroup* laneGroup = nullptr;
    std::int16_t slot = 0;  // first lane of the unit within its group
    std::int16_t first = 0; // first lane of the unit within the bank: its place in the rows
    Kind kind = lane;
    std::int16_t bounceSource = -1; // a lane fed by another lane's output, or -1
    float bounceGain = 0.0f;
    Rest rest = running;
    std::uint16_t settled = 0; // lanes found at rest by the check, bit l for lane first + l
};

/** What the tape model shares between the lanes of one sample: the transport's
    speed and flutter offset, and the elastic taps last computed for any track
    (tracks on one transport usually write at the same fractional point). */
struct TapeSampleContext
{
    double readOffset = 0.0;
    double speed = 0.0;
    double sharedTapFrac = 2.0;
    float sharedTapWeights[ElasticWriteKernel::numTaps]{};
};

/** A block's work in order. */
struct TapeRun
{
    static constexpr int maxUnits = 64;
    std::array<TapeUnit, maxUnits> units;
    int numUnits = 0;
    TapeLaneGroup* groups = nullptr;
    TapeSampleContext context;
    TapeLaneGroup* kept = nullptr; // a unit's lanes as they were before its check
    bool moved = false;            // some sample of the block moved the tape
};

/** The tape model compiled once per instruction set; the build compiles the
    one model source with each set's flags, and the bank picks at run time. */
namespace TapeKernels
{
enum class InstructionSet
{
    baseline, // SSE2, every x86-64 processor
    avx2,     // AVX2 with FMA registers (no fused arithmetic is generated)
    avx512    // AVX-512 F, VL, DQ and BW
};

struct Table
{
    /** Whether sixteen lanes side by side run faster than two runs of eight:
        they do where the registers hold eight floats or more. */
    bool sixteenLanes;

    /** The flags of every unit after the block's settings. */
    void (*beginUnits) (TapeRun& run) noexcept;

    /** One sample of every unit: inputs and outputs are rows with a value per
        lane of the bank; a lane fed by another lane gets that input written
        into its place in the input row. */
    void (*processSample) (TapeRun& run, float* inputs, float* outputs) noexcept;

    /** One lane alone as a block of one sample. */
    float (*runLane) (TapeLaneGroup& group, int slot, float input,
                      TapeSampleContext& context) noexcept;

    /** The record path and the play head of one lane alone, for the channel's
        own interface. */
    float (*recordPath) (TapeLaneGroup& group, int slot, float input, float drive) noexcept;
    float (*playHead) (TapeLaneGroup& group, int slot, double position, double seconds,
                       double speed, bool withSound) noexcept;
};

/** The table of a set, or nullptr when this build or this processor lacks it. Any thread. */
const Table* tableFor (InstructionSet set) noexcept;

/** The fastest set this build and processor have. Any thread. */
InstructionSet best() noexcept;

/** The sets this build has and this processor can run, slowest first. Any thread. */
std::array<bool, 3> available() noexcept;
} // namespace TapeKernels
