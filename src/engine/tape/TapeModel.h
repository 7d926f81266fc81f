#pragma once

// The tape model, once: the record path, the elastic write, the transport of
// the heads and the loop, the defect lookup, the play head's filters and the
// track's output stage, generic over the lane type (TapeLanes::One for one
// track, TapeLanes::Eight for eight side by side). Only TapeKernels.cpp
// includes this file; the build compiles that file once per instruction set.

#include "TapeKernels.h"
#include "TapeLaneState.h"
#include "TapeLanes.h"
#include "TapeTrack.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace TapeModel
{
// Each set's build of the model under names of its own: a function the
// compiler leaves out of line must never be merged with another set's copy.
inline namespace TAMBERLO_LANE_SET
{
using namespace TapeLanes;
using G = TapeLaneGroup;

using SampleContext = TapeSampleContext;

constexpr double maximumSpeed = TapeTrack::maximumSpeed;
constexpr float maximumInput = TapeTrack::maximumInput;
constexpr int cellsPerSecond = 400;
constexpr std::uint64_t randomMultiplier = 0x5deece66dULL; // the framework generator's
constexpr std::int64_t prefetchSamples = 256;              // how far ahead tapes are fetched
constexpr int samplesPerLine = 16;

// The model's stages inline into one function per unit width, which is what
// makes it fast. Instrumented for AddressSanitizer that function takes the
// compiler many minutes, so that build makes each stage a function of its own.
#if TAMBERLO_TAPE_STAGES_OUT_OF_LINE
#define TAMBERLO_STAGE __attribute__ ((noinline))
#else
#define TAMBERLO_STAGE TAMBERLO_LANE
#endif

TAMBERLO_LANE float flushTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-20f ? 0.0f : x;
}

TAMBERLO_LANE double flushTiny (double x) noexcept
{
    return std::abs (x) < 1.0e-30 ? 0.0 : x;
}

template <typename V>
TAMBERLO_LANE V flushTinyLanes (V x) noexcept
{
    return select (below (absolute (x), 1.0e-30), V{}, x);
}

template <>
TAMBERLO_LANE Eight::F flushTinyLanes (Eight::F x) noexcept
{
    return select (below (absolute (x), 1.0e-20f), Eight::F{}, x);
}

template <>
TAMBERLO_LANE Sixteen::F flushTinyLanes (Sixteen::F x) noexcept
{
    return select (below (absolute (x), 1.0e-20f), Sixteen::F{}, x);
}

template <>
TAMBERLO_LANE float flushTinyLanes (float x) noexcept
{
    return flushTiny (x);
}

//==============================================================================
// Building blocks.

/** The framework's 48-bit generator and its float draw in the lanes of `draw`;
    the other lanes keep their state. The top 32 bits of the state become a
    float in two exact halves and one rounding, as a direct conversion rounds. */
template <typename L, typename Mask>
TAMBERLO_STAGE typename L::F nextRandom (G& g, int s, Mask draw) noexcept
{
    using F = typename L::F;
    using I = typename L::I;
    auto seeds = L::load (g.seed, s);

    // The multiplier as a value loaded from memory: as a constant the compiler
    // expands it into a long run of shifts and adds.
    const typename L::W next = (seeds * L::load (g.randomMultiplier, s) + 11u) & 0xffffffffffffULL;
    seeds = select (L::widen (draw), next, seeds);
    L::store (g.seed, s, seeds);

    const I bits = L::truncate (next >> 16);

    const auto high = L::toFloat ((bits >> 16) & 0xffff);
    const auto low = L::toFloat (bits & 0xffff);
    const F result = (high * 65536.0f + low) / 4294967296.0f;
    return select (equals (result, 1.0f), L::splat (1.0f - std::numeric_limits<float>::epsilon()),
                   result);
}

/** A ramp's next value in the lanes of `on`. A ramp that no lane moves this
    block holds its target all block long. */
template <typename L, typename Mask>
TAMBERLO_STAGE typename L::F nextRampValue (RampLanes& r, int s, bool moving, Mask on) noexcept
{
    if (! moving)
        return L::load (r.target, s);

    const auto count = L::load (r.countdown, s);
    const auto current = L::load (r.current, s);
    const auto smoothing = maskAnd (above (count, 0), on);
    const auto remaining = select (smoothing, count - 1, count);
    const auto next =
        select (above (remaining, 0), current + L::load (r.step, s), L::load (r.target, s));
    const auto value = select (smoothing, next, current);
    L::store (r.countdown, s, remaining);
    L::store (r.current, s, value);
    return value; // a ramp at rest holds its current value equal to its target
}

/** A peak meter's step: up to the level at once, else down by 0.995 with the
    tiniest values flushed. */
template <typename F>
TAMBERLO_LANE F peak (F level, F meter) noexcept
{
    return select (above (level, meter), level, flushTinyLanes (meter * 0.995f));
}

/** One biquad in the lanes of `on`; the others keep their state. */
template <typename L, typename Mask>
TAMBERLO_STAGE typename L::F filter (BiquadLanes& f, int s, typename L::F in, Mask on,
                                     const TapeUnitFlags& flags, int index) noexcept
{
    using F = typename L::F;

    if ((flags.idleFilters >> index) & 1u)
        return in;

    const auto v1 = L::load (f.v1, s), v2 = L::load (f.v2, s);
    const F out = L::load (f.b0, s) * in + v1;
    const auto snapped = select (above (absolute (out), 1.0e-8f), out, F{});
    const F next1 = L::load (f.b1, s) * in - L::load (f.a1, s) * snapped + v2;
    const F next2 = L::load (f.b2, s) * in - L::load (f.a2, s) * snapped;

    if ((flags.plainFilters >> index) & 1u)
    {
        L::store (f.v1, s, select (on, next1, v1));
        L::store (f.v2, s, select (on, next2, v2));
        return out;
    }

    // After a change to gain 1 the old state rings out; once it is below
    // -140 dB the filter stops computing.
    const auto pass = L::loadMask (f.passThrough, s);
    const auto settled =
        maskAnd (L::loadMask (f.identity, s), below (absolute (next1) + absolute (next2), 1.0e-7f));
    const auto update = maskAnd (on, maskNot (pass));
    L::store (f.v1, s, select (update, select (settled, F{}, next1), v1));
    L::store (f.v2, s, select (update, select (settled, F{}, next2), v2));
    L::storeMask (f.passThrough, s, maskOr (pass, maskAnd (update, settled)));
    return select (pass, in, out);
}

/** The strip EQ: high shelf, mid peak, low shelf. */
template <typename L, typename Mask>
TAMBERLO_STAGE typename L::F stripEq (G& g, int s, TapeUnitFlags& fl, typename L::F x,
                                      Mask on) noexcept
{
    x = filter<L> (g.eqHigh, s, x, on, fl, G::eqHighFilter);
    x = filter<L> (g.eqMid, s, x, on, fl, G::eqMidFilter);
    return filter<L> (g.eqLow, s, x, on, fl, G::eqLowFilter);
}

//==============================================================================
// Per-lane work, rare enough to go one lane at a time.

/** The defect cell m (a blank cell without a map) as the one under lane k's
    play head. Its sums and band losses are worked out again only when its
    values change: along the tape a cell lasts 2.5 ms, and most cells hold the
    same values as the last. */
inline void readCell (G& g, int k, int m) noexcept
{
    std::uint32_t changed = g.cellBitsValid[k] != 0 ? 0u : 1u;
    const auto* cellValues =
        g.defects[k] != nullptr && g.cellCount[k] > 0.0 ? &g.defects[k][m] : nullptr;

    for (int i = 0; i < G::numBands; ++i)
    {
        const auto value = cellValues != nullptr ? cellValues->get (i) : 0.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        changed |= bits ^ g.cellBits[i][k];
        g.cellBits[i][k] = bits;
    }

    g.cellBitsValid[k] = -1;
    g.dragAmount[k] = g.sumDrag[k];

    if (changed == 0)
        return;

    float drag = 0.0f, crinkle = 0.0f, flutter = 0.0f, splice = 0.0f, dropout = 0.0f;

    for (int i = 0; i < G::numBands; ++i)
    {
        float c;
        std::memcpy (&c, &g.cellBits[i][k], sizeof (c));

        if (c >= 30.0f)
            drag += c - 30.0f;
        else if (c >= 20.0f)
            crinkle += c - 20.0f;
        else if (c >= 10.0f)
            flutter += c - 10.0f;
        else if (c < -0.5f)
            splice += c;
        else if (c > 0.0f)
            dropout += c;

        // What each kind takes out of its band: a dropout most of its amount,
        // a splice all of it, flutter and crinkle their amount, drag nothing.
        g.lossInput[i][k] = c >= 30.0f   ? 0.0f
                            : c >= 20.0f ? c - 20.0f
                            : c >= 10.0f ? c - 10.0f
                            : c < -0.5f  ? 1.0f
                                         : c * 0.8f;
    }

    g.sumDrag[k] = drag;
    g.sumCrinkle[k] = crinkle;
    g.sumFlutter[k] = flutter;
    g.sumSplice[k] = splice;
    g.sumDropout[k] = dropout;
    g.dragAmount[k] = drag;

    // Drag holds the head back and cancels a splice's jump; otherwise flutter
    // wobbles it, else a crinkle holds it back.
    const auto dragged = drag > 0.001f, fluttering = flutter > 0.001f;
    const auto crinkled = ! fluttering && crinkle > 0.001f;
    g.steadyShift[k] = dragged || crinkled ? -1 : 0;
    g.flutterOnly[k] = ! dragged && fluttering ? -1 : 0;
    g.steadySum[k] = dragged ? drag : crinkled ? crinkle : 0.0f;
    g.steadyScale[k] = dragged ? 1.5 : 2.5;
    g.spliceTarget[k] = ! dragged && splice < -0.5f ? 4.0 : 0.0;
    g.dropoutTarget[k] = dropout > 0.0f ? 2.0 * (double) dropout : 0.0;
}

/** Whether a head over these sums is moved, or its splice or dropout shift
    still settles. */
inline bool headShifts (const G& g, int k) noexcept
{
    return g.sumFlutter[k] > 0.001f || g.sumCrinkle[k] > 0.001f || g.sumDrag[k] > 0.001f
           || g.sumSplice[k] < -0.5f || g.sumDropout[k] > 0.0f || g.spliceShift[k] != 0.0
           || g.dropoutShift[k] != 0.0;
}

/** Whether some band of lane k still loses level to a defect. */
inline bool bandsLose (const G& g, int k) noexcept
{
    for (int i = 0; i < G::numBands; ++i)
        if (g.bandLoss[i][k] != 0.0f || g.lossInput[i][k] != 0.0f)
            return true;

    return false;
}

/** cellIndexFor, and the first cell position of the pass of the map it lies
    on. Positions on that pass then give their cell by a subtraction: for whole
    multiples of the cell count up to 2^31 below a position of up to 2^31, both
    the difference and its truncation are exact, so the cell is the same.
    Negative positions truncate towards zero before the modulo and keep the
    general case. */
inline int cellOnNewPass (double cellPosition, int count, double& base) noexcept
{
    const auto cell = TapeChannel::cellIndexFor (cellPosition, count);
    base = cellPosition >= 0.0 && cellPosition < 2.0e9
               ? (double) ((juce::int64) cellPosition - (juce::int64) cell)
               : 0.0;
    return cell;
}

/** The cell under lane k's play head at p samples, t seconds; and the play
    positions around p that surely lie in the same cell, a margin inside its
    edges far wider than any rounding of the cell's position. */
inline int findCell (G& g, int k, double p, double t) noexcept
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const auto count = (int) g.cellCount[k];

    if (count <= 0)
    {
        g.cellFrom[k] = -infinity;
        g.cellTo[k] = infinity;
        return 0;
    }

    const auto cellPosition = t * (double) cellsPerSecond;
    const auto onPass = cellPosition - g.cellBase[k];
    const auto m = onPass >= 0.0 && onPass < (double) count
                       ? (int) onPass
                       : cellOnNewPass (cellPosition, count, g.cellBase[k]);

    // Positions on the map's pass give their cell by the subtraction above;
    // anywhere else (or with seconds that are not the position's) every
    // sample works it out again.
    const auto rate = g.sampleRate[k];

    if (cellPosition >= 0.0 && cellPosition < 2.0e9 && t == p / rate)
    {
        const auto margin = 1.0e-9 * (std::abs (p) + rate);
        g.cellFrom[k] = (g.cellBase[k] + m) * rate / (double) cellsPerSecond + margin;
        g.cellTo[k] = (g.cellBase[k] + m + 1.0) * rate / (double) cellsPerSecond - margin;
    }
    else
    {
        g.cellFrom[k] = infinity;
        g.cellTo[k] = -infinity;
    }

    return m;
}

/** Two dozen tapes are more streams than the processor's own prefetcher
    follows: a head asks for its tape a few cache lines ahead, once per line. */
template <int forWriting>
TAMBERLO_LANE void prefetch (const float* tape, juce::int64 length, juce::int64 index, double speed,
                             juce::int64& line) noexcept
{
    const auto ahead = index + (speed < 0.0 ? -prefetchSamples : prefetchSamples);
    const auto wanted = juce::jlimit ((juce::int64) 0, length - 1, ahead);

    if (wanted / samplesPerLine != line)
    {
        line = wanted / samplesPerLine;
        __builtin_prefetch (tape + wanted, forWriting);
    }
}

/** The loop wrap of lane k: the record head jumps to the other end of the
    loop, the output crossfades from the last value and the loop thumps; what
    it recorded goes to the peaks. */
inline double wrapLoop (G& g, int k, double position) noexcept
{
    // The run written up to the loop's end is not beside what comes next.
    if (auto* track = g.track[k])
        track->foldWritten();

    const auto start = g.loopStart[k], end = g.loopEnd[k];
    const auto wrapped = position >= end ? start + std::fmod (position - end, end - start)
                                         : end - std::fmod (start - position, end - start);
    g.fadeFrom[k] = g.lastOutput[k];
    g.loopThump[k] = 1.0f;
    g.fadeActive[k] = -1;
    g.fadeCount[k] = 0;
    return wrapped;
}

/** Lane k wrote samples first to last, next to what it wrote before (the
    heads move at most a few samples a sample, and a loop's wrap or a jump
    folds the run it ends): they widen the block's run of writes, which goes to
    the track's peaks after the block. Every recorded sample of every lane
    passes here, so it only widens; clipping waits for the fold. */
inline void widenWritten (G& g, int k, juce::int64 first, juce::int64 last) noexcept
{
    g.writtenFirst[k] = juce::jmin (g.writtenFirst[k], first);
    g.writtenLast[k] = juce::jmax (g.writtenLast[k], last);
}

/** As widenWritten, for writes that may lie anywhere on the tape of n samples
    (elastic taps wrapped round its ends): they join the run when they touch it,
    else the run goes to the track's peaks and a new one starts. */
inline void noteWritten (G& g, int k, juce::int64 n, juce::int64 first, juce::int64 last) noexcept
{
    first = juce::jmax (first, (juce::int64) 0);
    last = juce::jmin (last, n - 1);

    if (first > last)
        return;

    constexpr juce::int64 touching = TapePeaks::binSamples;

    if (first > g.writtenLast[k] + touching || last < g.writtenFirst[k] - touching)
        g.track[k]->foldWritten();

    widenWritten (g, k, first, last);
}

/** Records u with record gain b at lane k's write point, the tape moving v
    samples per sample: elastically (a windowed sinc spread over 17 samples
    with the erase head ahead) or one sample per sample. A write marks the
    tape as holding sound, and what it wrote goes to the track's peaks. */
inline void writeTape (G& g, int k, float u, float b, double v, SampleContext& context) noexcept
{
    auto& track = *g.track[k];
    auto* t = track.getTapeBuffer().getWritePointer (0);
    const auto n = (juce::int64) g.length[k];
    const auto soundOnSound = g.soundOnSound[k] != 0;
    const auto writePoint =
        juce::jlimit (-1.0e15, 1.0e15, g.position[k] - (double) g.recordOffset[k] * v);
    prefetch<1> (t, n, (juce::int64) writePoint, v, g.writeLine[k]);
    const auto index = (juce::int64) writePoint;
    juce::int64 highest;

    if (g.elastic[k] != 0)
    {
        // The erase head runs ahead of the write, 10 to 29 samples in the
        // direction of travel; its far end lies beyond the taps.
        constexpr juce::int64 eraseNear = 10, eraseReach = 29;

        if (! soundOnSound)
        {
            const auto keep = 1.0f - b;
            auto first = v < 0.0 ? index - eraseReach : index + eraseNear;
            auto last = v < 0.0 ? index - eraseNear : index + eraseReach;

            if (first >= 0 && last < n)
            {
                // The usual case, away from the tape's ends: a fixed run, one vector loop.
                constexpr int eraseSamples = 20;
                auto* erased = t + first;

                for (int i = 0; i < eraseSamples; ++i)
                    erased[i] *= keep;
            }
            else
            {
                first = juce::jmax ((juce::int64) 0, first);
                last = juce::jmin (n - 1, last);

                for (auto i = first; i <= last; ++i)
                    t[i] *= keep;
            }
        }

        const auto frac = (double) index - writePoint;
        auto* weights = g.tapWeights[k];

        if (frac != g.tapFrac[k])
        {
            if (frac != context.sharedTapFrac)
            {
                ElasticWriteKernel::computeWeights (frac, context.sharedTapWeights);
                context.sharedTapFrac = frac;
            }

            std::memcpy (weights, context.sharedTapWeights, sizeof (context.sharedTapWeights));
            g.tapFrac[k] = frac;
        }

        const auto amount = b * u * (float) juce::jmin (std::abs (v), 1.0);
        constexpr auto h = ElasticWriteKernel::halfWidth;

        if (index - h >= 0 && index + h < n)
        {
            auto* centre = t + index - h;

            for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
                centre[tap] += weights[tap] * amount;

            widenWritten (g, k, index - eraseReach, index + eraseReach);
        }
        else
        {
            for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
            {
                auto i = (index + tap - h) % n;

                if (i < 0)
                    i += n;

                t[i] += weights[tap] * amount;
            }

            // The taps wrapped round the tape's ends.
            auto from = (index - h) % n;
            from += from < 0 ? n : 0;
            noteWritten (g, k, n, from, from + 2 * h);
            noteWritten (g, k, n, from - n, from + 2 * h - n);
            // Last, so that the run ends beside the next sample's write.
            noteWritten (g, k, n, index - eraseReach, index + eraseReach);
        }
        // The taps reach up to halfWidth samples past the write point; the
        // sound ends at the last one that put any on the tape (at whole-sample
        // steps only the centre does), and so does what a save keeps of it.
        // Looked for only where the reach could pass the extent: an overdub
        // inside the recorded part never does.
        highest = 0;

        if (index + ElasticWriteKernel::numTaps - h > track.getRecordedExtent())
        {
            auto lastTap = ElasticWriteKernel::numTaps - 1;

            while (lastTap >= 0 && weights[lastTap] * amount == 0.0f)
                --lastTap;

            if (lastTap >= 0)
                highest = juce::jlimit ((juce::int64) 0, n, index + lastTap - h + 1);
        }
    }
    else
    {
        if (index < 0 || index >= n)
            return;

        t[index] = b * u + (soundOnSound ? 1.0f : 1.0f - b) * t[index];
        widenWritten (g, k, index, index);
        highest = index + 1;
    }

    // The extent counts the samples up to the last one written, as a reel's
    // reader counts a track file's: a take saved and loaded again keeps it.
    if (highest > track.getRecordedExtent())
    {
        track.raiseRecordedExtent ((int) highest);
        g.hasRecording[k] = highest >= 1 ? -1 : 0;
    }
}

//==============================================================================
// The play head.

/** The flutter clock of the heads in the lanes of `readingWide`: it runs
    while a head lies on the tape, moving or not. */
template <typename L, typename Mask>
TAMBERLO_LANE void advanceFlutterClock (G& g, int s, Mask readingWide) noexcept
{
    auto clock = L::load (g.flutterClock, s) + L::load (g.secondsPerSample, s);
    clock = select (above (clock, 1000.0), clock - 1000.0, clock);
    L::store (g.flutterClock, s, select (readingWide, clock, L::load (g.flutterClock, s)));
}

/** The tape's weave in the lanes of `reading`: a slow random walk. */
template <typename L, typename Mask>
TAMBERLO_LANE void weave (G& g, int s, Mask reading) noexcept
{
    const auto oldWobble = L::load (g.wobble, s);
    auto wobble = ((nextRandom<L> (g, s, reading) - 0.5f) * 0.002f + oldWobble) * 0.999f;
    wobble = limit (L::splat (-1.0f), L::splat (1.0f), wobble);
    L::store (g.wobble, s, select (reading, wobble, oldWobble));
}

/** Where the play head lies: `gapSamples` behind the record head at
    `position` in the direction of travel v, moved by the flutter offset. */
template <typename L>
TAMBERLO_LANE typename L::D playPoint (typename L::D position, typename L::D gapSamples,
                                       typename L::D v, double readOffset) noexcept
{
    return position - gapSamples * select (atLeast (v, 0.0), L::splat (1.0), L::splat (-1.0))
           + readOffset;
}

/** The lanes whose play head at p lies on their tape. */
template <typename L>
TAMBERLO_LANE auto headsOnTape (const G& g, int s, typename L::D p) noexcept
{
    return maskAnd (atLeast (p, 0.0), below (p, L::load (g.length, s)));
}

/** The eight calibration band-passes of the play head in the lanes of
    `bandsOn`, each losing level to the defects under the head, summed. */
template <typename L, typename Mask>
TAMBERLO_STAGE typename L::F calibrationBands (G& g, int s, TapeUnitFlags& fl, typename L::F x,
                                               Mask bandsOn) noexcept
{
    using F = typename L::F;

    // Even and odd bands wobble against each other, as a weaving tape would.
    const auto wobble = L::load (g.wobble, s);
    const auto even = absolute (wobble + 0.2f), odd = absolute (wobble - 0.2f);
    F bandOut[G::numBands];

#pragma GCC unroll 8
    for (int i = 0; i < G::numBands; ++i)
    {
        // Without defects every band's loss is 0 and its gain exactly 1.
        F gain = L::splat (1.0f);

        if (fl.lossBusy)
        {
            const auto tilt = (i & 1) == 0 ? even : odd;
            const auto oldLoss = L::load (g.bandLoss[i], s);
            F loss = oldLoss * 0.98f + L::load (g.lossInput[i], s) * 0.02f;
            loss *= select (atLeast (absolute (loss), 1.0e-20f), L::splat (1.0f), F{});
            L::store (g.bandLoss[i], s, select (bandsOn, loss, oldLoss));

            const F headroom = 1.0f - loss - tilt * loss * 2.0f;
            gain = select (above (headroom, 0.0f), headroom, F{});
        }

        // The framework's snap to 0 feeds the state, as a factor.
        const auto v1 = L::load (g.bandV1[i], s), v2 = L::load (g.bandV2[i], s);
        const F out = L::load (g.bandB0[i], s) * x + v1;
        const F snapped = out * select (above (absolute (out), 1.0e-8f), L::splat (1.0f), F{});
        const F next1 = L::load (g.bandB1[i], s) * x - L::load (g.bandA1[i], s) * snapped + v2;
        const F next2 = L::load (g.bandB2[i], s) * x - L::load (g.bandA2[i], s) * snapped;
        L::store (g.bandV1[i], s, select (bandsOn, next1, v1));
        L::store (g.bandV2[i], s, select (bandsOn, next2, v2));
        bandOut[i] = out * gain;
    }

    // Summed in pairs: a shorter chain of additions.
    const F sum = ((bandOut[0] + bandOut[1]) + (bandOut[2] + bandOut[3]))
                  + ((bandOut[4] + bandOut[5]) + (bandOut[6] + bandOut[7]));
    return select (bandsOn, sum * 0.5f, F{});
}

/** The read head over the tape at p samples (lane l at secondsOf (l)
    seconds), the tape moving v samples per sample, in the lanes of `reading`;
    `withSound` are the lanes whose tape has ever been recorded on. Returns
    what the head plays, before the fades at the tape's ends and the punch duck. */
template <typename L, typename Reading, typename Seconds>
TAMBERLO_STAGE typename L::F playHead (G& g, int s, TapeUnitFlags& fl, typename L::D p,
                                       Seconds&& secondsOf, typename L::D v, Reading reading,
                                       typename L::M withSound) noexcept
{
    using F = typename L::F;
    using D = typename L::D;
    using I = typename L::I;
    const auto readingWide = L::widen (reading);
    advanceFlutterClock<L> (g, s, readingWide);

    // The defect cell under each head, worked out again only where a head
    // nears the edge of the cell it was in (a cell lasts 2.5 ms of tape) and
    // at the start of a block.
    const auto inCell =
        L::narrow (maskAnd (above (p, L::load (g.cellFrom, s)), below (p, L::load (g.cellTo, s))));

    if (const auto nearEdge = L::bits (maskAnd (reading, maskNot (inCell))))
    {
        const auto at = L::spill (p);

        for (auto lanes = nearEdge; lanes != 0; lanes &= lanes - 1)
        {
            const auto l = lowestLane (lanes);
            const auto k = s + l;
            const auto m = findCell (g, k, at[(size_t) l], secondsOf (l, at[(size_t) l]));

            if (m != g.cell[k])
            {
                g.cell[k] = m;
                readCell (g, k, m);
                fl.anyShift = fl.anyShift || headShifts (g, k);
                fl.lossBusy = fl.lossBusy || bandsLose (g, k);
            }
        }
    }

    // The heads moved by flutter, crinkle, drag, splices and dropouts.
    D point;

    if (fl.anyShift)
    {
        const D u = largerOf (absolute (v), L::splat (0.1));
        D shift = select (
            L::widen (L::loadMask (g.steadyShift, s)),
            -(u * L::toDouble (L::load (g.steadySum, s)) * L::load (g.steadyScale, s)), D{});

        if (const auto fluttering = L::bits (maskAnd (reading, L::loadMask (g.flutterOnly, s))))
        {
            auto shifts = L::spill (shift);
            const auto speeds = L::spill (u);

            for (auto lanes = fluttering; lanes != 0; lanes &= lanes - 1)
            {
                const auto l = (size_t) lowestLane (lanes);
                const auto k = s + (int) l;
                shifts[l] = std::sin (g.flutterClock[k] * 6.28318 * 28.0) * g.sumFlutter[k] * 10.0
                            * speeds[l];
            }

            shift = L::fill (shifts);
        }

        const auto oldSplice = L::load (g.spliceShift, s), oldDropout = L::load (g.dropoutShift, s);
        const auto splice =
            flushTinyLanes (oldSplice + (L::load (g.spliceTarget, s) - oldSplice) * 0.05);
        const auto dropout =
            flushTinyLanes (oldDropout + (L::load (g.dropoutTarget, s) - oldDropout) * 0.0005);
        L::store (g.spliceShift, s, select (readingWide, splice, oldSplice));
        L::store (g.dropoutShift, s, select (readingWide, dropout, oldDropout));
        point = shift + splice - dropout * 20.0 + p;
    }
    else
    {
        // Every head on clean tape with its shifts settled to exactly 0.
        point = D{} + p;
    }

    point = limit (L::splat (-1.0e15), L::splat (1.0e15), point);

    // The tape samples around the point, read round the tape's ends.
    const auto length = L::load (g.length, s);
    const auto onTape = maskAnd (atLeast (point, 0.0), below (point, length));
    auto index = L::truncate (select (onTape, point, D{}));
    auto frac = L::toFloat (point - L::toDouble (index));

    if (const auto offTape = L::bits (maskAnd (readingWide, maskNot (onTape))))
    {
        const auto points = L::spill (point);
        auto indices = L::spill (index);
        auto fracs = L::spill (frac);

        for (auto lanes = offTape; lanes != 0; lanes &= lanes - 1)
        {
            const auto l = (size_t) lowestLane (lanes);
            const auto n = (juce::int64) g.length[s + (int) l];
            auto i = (juce::int64) points[l];
            fracs[l] = (float) (points[l] - (double) i);
            i %= n;
            indices[l] = (int) (i < 0 ? i + n : i);
        }

        index = L::fill (indices);
        frac = L::fill (fracs);
    }

    const auto lastIndex = L::load (g.lastIndex, s);
    const I next = select (equals (index, lastIndex), I{}, index + 1);
    F a, b;

    if constexpr (L::width == 1)
    {
        a = g.readTape[s][index];
        b = g.readTape[s][next];
    }
    else
    {
        // Built lane by lane in registers: stores of single samples read back
        // as a vector would wait for every store.
        const auto* const* tapes = g.readTape.v + s;
        a = L::template make<F> ([ tapes, index ](auto lane) __attribute__ ((always_inline)) {
            constexpr int l = decltype (lane)::value;
            return tapes[l][L::template at<l> (index)];
        });
        b = L::template make<F> ([ tapes, next ](auto lane) __attribute__ ((always_inline)) {
            constexpr int l = decltype (lane)::value;
            return tapes[l][L::template at<l> (next)];
        });
    }

    // Each head asks for its tape a few cache lines ahead, once a line.
    {
        const auto ahead =
            index + (L::get (v, 0) < 0.0 ? -(int) prefetchSamples : (int) prefetchSamples);
        auto wanted = select (below (ahead, 0), I{}, ahead);
        wanted = select (above (wanted, lastIndex), lastIndex, wanted);
        const auto line = wanted >> 4;

        if (const auto fetch = L::bits (maskAnd (reading, differs (line, L::load (g.readLine, s)))))
        {
            const auto lines = L::spill (line), wants = L::spill (wanted);

            for (auto lanes = fetch; lanes != 0; lanes &= lanes - 1)
            {
                const auto l = (size_t) lowestLane (lanes);
                const auto k = s + (int) l;
                g.readLine[k] = lines[l];
                __builtin_prefetch (g.readTape[k] + wants[l], 0);
            }
        }
    }

    weave<L> (g, s, reading);

    // The tape sample: a linear read between the two samples around the point.
    F x = a + (b - a) * frac;
    x = select (finite (x), x, F{});
    F y{};

    // The calibration bands hear a tape that has ever been recorded on.
    if constexpr (std::is_same_v<Reading, EveryLane>)
    {
        if (L::all (withSound))
            y = calibrationBands<L> (g, s, fl, x, EveryLane{});
        else if (L::any (withSound))
            y = calibrationBands<L> (g, s, fl, x, withSound);
    }
    else
    {
        const auto bandsOn = maskAnd (reading, withSound);

        if (L::any (bandsOn))
            y = calibrationBands<L> (g, s, fl, x, bandsOn);
    }

    y = filter<L> (g.deEmphasis, s, y, reading, fl, G::deEmphasisFilter);
    y = filter<L> (g.lowCut, s, y, reading, fl, G::lowCutFilter);
    y = filter<L> (g.lowShelf, s, y, reading, fl, G::lowShelfFilter);
    y = filter<L> (g.midPeak, s, y, reading, fl, G::midPeakFilter);
    y = filter<L> (g.highShelf, s, y, reading, fl, G::highShelfFilter);

    // High-frequency loss of the head and tape: a one-pole low-pass whose
    // coefficient follows the cut-off and the calibration.
    {
        const auto cutOff =
            nextRampValue<L> (g.highCut, s, (fl.movingRamps >> G::highCutRamp) & 1u, reading);
        const auto fc = largerOf (L::splat (2000.0f), cutOff);
        const auto changed = maskAnd (
            reading,
            maskOr (differs (fc, L::load (g.highCutCoeffHz, s)),
                    differs (L::load (g.calibration, s), L::load (g.highCutCoeffCalibration, s))));

        if (const auto moved = L::bits (changed))
        {
            const auto cutOffs = L::spill (fc);

            for (auto lanes = moved; lanes != 0; lanes &= lanes - 1)
            {
                const auto l = (size_t) lowestLane (lanes);
                const auto k = s + (int) l;
                const auto hz = cutOffs[l];
                const auto rate = g.sampleRate[k];
                g.highCutCoeffHz[k] = hz;
                g.highCutCoeffCalibration[k] = g.calibration[k];
                g.highCutCoeff[k] = g.calibration[k] == 2
                                        ? juce::jmin (0.8f, (float) (hz * 6.28318 / rate))
                                        : (float) (1.0 - std::exp (-6.28318 * hz / rate));
            }
        }
    }

    const auto state = L::load (g.highCutState, s);
    const F lowPassed = state + (y - state) * L::load (g.highCutCoeff, s);
    L::store (g.highCutState, s, select (reading, flushTinyLanes (lowPassed), state));

    // The record path has already moved the hiss ramp this sample when it prints noise.
    const auto noisePrint = L::loadMask (g.noisePrint, s);
    const auto hissMoving = (fl.movingRamps >> G::hissRamp) & 1u;
    const auto hiss =
        select (noisePrint, L::load (g.hiss.current, s),
                nextRampValue<L> (g.hiss, s, hissMoving, maskAnd (reading, maskNot (noisePrint))));
    const auto hissSpeed = L::toFloat (smallerOf (L::splat (1.0), absolute (v)));
    F out = hissSpeed * (2.0f * nextRandom<L> (g, s, reading) - 1.0f) * hiss * 0.0004f + lowPassed;

    if (fl.anyThump)
    {
        auto still = false;
        auto outs = L::spill (out);
        const auto heads = L::bits (reading);

        for (size_t l = 0; l < (size_t) L::width; ++l)
        {
            auto& thump = g.loopThump[s + (int) l];

            if ((heads >> l) & 1u && thump > 0.001f)
            {
                outs[l] = juce::jmax (0.0f, 1.0f - thump * thump * thump) * outs[l]
                          + std::sin (thump * 3.14159f) * 0.05f;
                thump *= 0.992f;
            }

            still = still || thump > 0.001f;
        }

        out = L::fill (outs);

        fl.anyThump = still;
    }

    const auto meter = L::load (g.channelMeter, s);
    L::store (g.channelMeter, s, select (reading, peak (absolute (out), meter), meter));
    return out;
}

//==============================================================================
// The record path.

/** The record path up to the tape: input guard, printed noise, pre-emphasis,
    bias, saturation and the 10 Hz high-pass. */
template <typename L>
TAMBERLO_STAGE typename L::F recordPath (G& g, int s, TapeUnitFlags& fl, typename L::F x,
                                         typename L::F drive) noexcept
{
    using F = typename L::F;
    const EveryLane all; // every lane runs its record path

    auto in = select (atLeast (absolute (x), 1.0e-15f), x, F{}); // tiny, or not a number
    in = limit (L::splat (-1.0e6f), L::splat (1.0e6f), in);
    drive = select (finite (drive), limit (L::splat (-1.0e6f), L::splat (1.0e6f), drive), F{});
    const auto hiss = nextRampValue<L> (g.hiss, s, (fl.movingRamps >> G::hissRamp) & 1u, all);
    const auto printing = L::loadMask (g.printing, s);

    if (fl.anyPrinting)
        in = select (printing, in + (2.0f * nextRandom<L> (g, s, printing) - 1.0f) * hiss * 0.0004f,
                     in);

    // 0.05 is the bias: it tilts the curve so the saturation is asymmetric.
    const F shaped =
        (filter<L> (g.preEmphasis, s, in, all, fl, G::preEmphasisFilter) + 0.05f) * drive;
    auto out = filter<L> (g.dcBlock, s, TapeChannel::saturate (shaped), all, fl, G::dcBlockFilter);

    if (fl.anyPrinting)
        out = select (printing,
                      out
                          + ((nextRandom<L> (g, s, printing) - 0.5f) * 0.0002f
                             + L::load (g.wobble, s) * 0.00025f),
                      out);

    L::store (g.channelMeter, s, peak (absolute (out), L::load (g.channelMeter, s)));
    return out;
}
} // namespace TAMBERLO_LANE_SET
} // namespace TapeModel

namespace TapeModel
{
inline namespace TAMBERLO_LANE_SET
{
//==============================================================================
// A whole sample of a track, and the block's flags.

/** What the play head gives in the lanes of `reading`, with the fades at the
    tape's ends and the punch duck. */
template <typename L, typename Reading>
TAMBERLO_STAGE typename L::F headOnTape (G& g, int s, TapeUnitFlags& fl, typename L::D p,
                                         typename L::D v, typename L::F b, Reading reading) noexcept
{
    using F = typename L::F;
    const auto readingWide = L::widen (reading);
    const auto seconds = [&g, s] (int l, double at) { return at / g.sampleRate[s + l]; };
    auto head = playHead<L> (g, s, fl, p, seconds, v, reading, L::loadMask (g.hasRecording, s));

    // 50 ms fades at both ends of the tape.
    F endFade = L::splat (1.0f);
    const auto nearEnds = maskAnd (readingWide, maskOr (below (p, L::load (g.fadeSamples, s)),
                                                        above (p, L::load (g.fadeEnd, s))));
    if (const auto ends = L::bits (nearEnds))
    {
        const auto at = L::spill (p);
        auto fades = L::spill (endFade);

        for (auto lanes = ends; lanes != 0; lanes &= lanes - 1)
        {
            const auto l = (size_t) lowestLane (lanes);
            const auto k = s + (int) l;
            fades[l] = at[l] < g.fadeSamples[k]
                           ? (float) (at[l] / g.fadeSamples[k])
                           : (float) ((g.length[k] - at[l]) / g.fadeSamples[k]);
        }

        endFade = L::fill (fades);
    }

    head = head * endFade;

    if (fl.anyDuck)
        head = select (L::loadMask (g.duck, s), head * (1.0f - b), head);

    return head;
}

/** One sample for the lanes of a unit: records the input when asked and
    writes what the tracks play to the output row. */
template <typename L>
TAMBERLO_STAGE void step (G& g, int s, const float* inputRow, float* outputRow,
                          SampleContext& context) noexcept
{
    using F = typename L::F;
    using D = typename L::D;

    // The block's flags in a local copy: stores to the lanes cannot change them.
    auto fl = g.flags[s];
    const EveryLane every;
    const auto moving = [&fl] (int ramp) { return ((fl.movingRamps >> ramp) & 1u) != 0; };

    auto input = L::loadRow (inputRow);
    input = select (finite (input),
                    limit (L::splat (-maximumInput), L::splat (maximumInput), input), F{});

    const auto gapMs = nextRampValue<L> (g.headGap, s, moving (G::headGapRamp), every);
    const auto gain = nextRampValue<L> (g.outputGain, s, moving (G::outputGainRamp), every);
    const auto drive = nextRampValue<L> (g.drive, s, moving (G::driveRamp), every);

    // The tiny offset keeps the filters out of denormals on silent input.
    F x = (input + 1.0e-15f) * L::load (g.inputGain, s);

    if (fl.anyPreEq)
    {
        const auto pre = L::loadMask (g.preEq, s);
        x = select (pre, stripEq<L> (g, s, fl, x, pre), x);
    }

    const auto u = recordPath<L> (g, s, fl, x, drive);
    const auto b = nextRampValue<L> (g.recordGain, s, moving (G::recordGainRamp), every);

    // Without elastic writing the tape records at nominal speed in the direction of travel.
    D v = L::splat (context.speed);

    if (fl.anyNominalSpeed)
        v = select (L::widen (L::loadMask (g.nominalSpeed, s)),
                    L::splat (context.speed >= 0.0 ? 1.0 : -1.0), v);

    if (fl.anyWriting)
        if (const auto writing = L::bits (above (b, 0.0001f)))
        {
            const auto signals = L::spill (u), gains = L::spill (b);
            const auto speeds = L::spill (v);

            for (auto lanes = writing; lanes != 0; lanes &= lanes - 1)
            {
                const auto l = (size_t) lowestLane (lanes);
                writeTape (g, s + (int) l, signals[l], gains[l], speeds[l], context);
            }
        }

    D position = L::load (g.position, s) + v;

    if (fl.anyLoop)
    {
        const auto wraps = maskAnd (L::widen (L::loadMask (g.looping, s)),
                                    maskOr (atLeast (position, L::load (g.loopEnd, s)),
                                            below (position, L::load (g.loopStart, s))));
        if (const auto wrapping = L::bits (wraps))
        {
            auto positions = L::spill (position);

            for (auto lanes = wrapping; lanes != 0; lanes &= lanes - 1)
            {
                const auto l = (size_t) lowestLane (lanes);
                positions[l] = wrapLoop (g, s + (int) l, positions[l]);
            }

            position = L::fill (positions);
            fl.anyFade = true;
            fl.anyThump = true;
        }
    }

    L::store (g.position, s, position);

    // The play head trails the record head by the head gap in the direction of travel.
    const auto rate = L::load (g.sampleRate, s);
    const D gapSamples =
        moving (G::headGapRamp) ? L::toDouble (gapMs) / 1000.0 * rate : L::load (g.gapSamples, s);
    const D p = playPoint<L> (position, gapSamples, v, context.readOffset);
    const auto readingWide = headsOnTape<L> (g, s, p);
    const auto reading = L::narrow (readingWide);
    F t = L::splat (1.0e-15f);

    if (L::all (reading))
        t = headOnTape<L> (g, s, fl, p, v, b, EveryLane{});
    else if (L::any (reading))
        t = select (reading, headOnTape<L> (g, s, fl, p, v, b, reading), t);

    const auto m = nextRampValue<L> (g.monitorBlend, s, moving (G::monitorRamp), every);

    // The input is monitored after drive but without the tape's saturation.
    F y = drive * x * (1.0f - m) + m * t;

    if (fl.anyPostEq)
    {
        const auto post = L::loadMask (g.postEq, s);
        y = select (post, stripEq<L> (g, s, fl, y, post), y);
    }

    {
        const auto level = absolute (y);
        auto meter = L::load (g.trackMeter, s);
        meter = select (above (level, meter), level, meter * 0.995f);
        L::store (g.trackMeter, s, select (below (meter, 0.0001f), F{}, meter));
    }

    if (fl.anyTapeOnly)
        y = select (L::loadMask (g.tapeOnly, s), y * m, y);

    F out = gain * y;

    if (fl.anyFade)
    {
        const auto fading = L::loadMask (g.fadeActive, s);
        const auto count = L::load (g.fadeCount, s), fadeLength = L::load (g.fadeLength, s);
        const F f = L::toFloat (count) / L::toFloat (fadeLength);
        out = select (fading, (1.0f - f) * L::load (g.fadeFrom, s) + f * out, out);
        const auto counted = select (fading, count + 1, count);
        L::store (g.fadeCount, s, counted);
        const auto still = maskAnd (fading, below (counted, fadeLength));
        L::storeMask (g.fadeActive, s, still);
        fl.anyFade = L::any (still);
    }

    L::store (g.lastOutput, s, out);
    L::store (g.aux1Out, s, out * L::load (g.aux1Send, s));
    L::store (g.aux2Out, s, out * L::load (g.aux2Send, s));
    L::storeRow (outputRow, out);

    g.flags[s] = fl;
}

/** One sample for the lanes of a unit whose tape stands (speed and flutter
    offset 0) with silent inputs, once `step` has been seen to leave its state
    as it was (see restingLanes): of all `step` does, only what runs on at a
    standstill moves (the flutter clock, the weave, and the hiss's draw,
    which adds nothing with the tape at rest), and the lanes play what they
    played. */
template <typename L>
TAMBERLO_STAGE void stand (G& g, int s, float* outputRow, const SampleContext& context) noexcept
{
    using D = typename L::D;
    const D v = L::splat (context.speed);
    const D position = L::load (g.position, s) + v;
    const D p = playPoint<L> (position, L::load (g.gapSamples, s), v, context.readOffset);
    const auto readingWide = headsOnTape<L> (g, s, p);
    const auto reading = L::narrow (readingWide);

    // In the order step draws: the weave's number, then the hiss's.
    advanceFlutterClock<L> (g, s, readingWide);
    weave<L> (g, s, reading);
    nextRandom<L> (g, s, reading);
    L::storeRow (outputRow, L::load (g.lastOutput, s));
}

/** The lanes of the unit of `width` from `s` (bit l for lane s + l) that may
    stand from now on, after a sample of `step` with the tape at rest: those
    of `unchanged` (whose state the sample left as it was, see
    TapeLaneGroup::unchangedLanes) that heard no input and write nothing, and
    for which what runs on at a standstill is heard by nothing: the weave
    feeds the bands' losses and the printed noise, the flutter clock a
    flutter defect's wobble. */
inline unsigned restingLanes (const G& g, int s, int width, const float* inputRow,
                              unsigned unchanged) noexcept
{
    const auto& fl = g.flags[s];

    if (fl.anyWriting || fl.anyPrinting)
        return 0;

    for (int l = 0; l < width; ++l)
    {
        const auto k = s + l;

        if (inputRow[l] != 0.0f || g.flutterOnly[k] != 0 || bandsLose (g, k))
            unchanged &= ~(1u << l);
    }

    return unchanged;
}

/** The block's flags of a unit of `width` lanes from `s`, from the lanes'
    settings and state after the block's setters. */
inline void beginUnit (G& g, int s, int width) noexcept
{
    auto& fl = g.flags[s];
    fl = {};

    BiquadLanes* filters[] = {
        &g.eqHigh,     &g.eqMid,  &g.eqLow,    &g.preEmphasis, &g.dcBlock,
        &g.deEmphasis, &g.lowCut, &g.lowShelf, &g.midPeak,     &g.highShelf
    };
    RampLanes* ramps[] = { &g.headGap,    &g.outputGain, &g.drive,  &g.monitorBlend,
                           &g.recordGain, &g.hiss,       &g.highCut };

    for (int i = 0; i < (int) std::size (filters); ++i)
    {
        auto idle = true, plain = true;

        for (int k = s; k < s + width; ++k)
        {
            idle = idle && filters[i]->passThrough[k] != 0;
            plain = plain && filters[i]->identity[k] == 0 && filters[i]->passThrough[k] == 0;
        }

        fl.idleFilters |= idle ? 1u << i : 0u;
        fl.plainFilters |= plain ? 1u << i : 0u;
    }

    for (int i = 0; i < (int) std::size (ramps); ++i)
        for (int k = s; k < s + width; ++k)
            if (ramps[i]->isSmoothing (k))
                fl.movingRamps |= 1u << i;

    for (int k = s; k < s + width; ++k)
    {
        fl.anyPreEq = fl.anyPreEq || g.preEq[k] != 0;
        fl.anyPostEq = fl.anyPostEq || g.postEq[k] != 0;
        fl.anyWriting = fl.anyWriting || g.recording[k] != 0 || g.recordGain.isSmoothing (k)
                        || g.recordGain.target[k] > 0.0001f;
        fl.anyPrinting = fl.anyPrinting || g.printing[k] != 0;
        fl.anyLoop = fl.anyLoop || g.looping[k] != 0;
        fl.anyFade = fl.anyFade || g.fadeActive[k] != 0;
        fl.anyThump = fl.anyThump || g.loopThump[k] > 0.001f;
        fl.lossBusy = fl.lossBusy || bandsLose (g, k);
        fl.anyShift = fl.anyShift || headShifts (g, k);
        fl.anyTapeOnly = fl.anyTapeOnly || g.tapeOnly[k] != 0;
        fl.anyDuck = fl.anyDuck || g.duck[k] != 0;
        fl.anyNominalSpeed = fl.anyNominalSpeed || g.nominalSpeed[k] != 0;

        // The cell under the head is read again at the start of every block: a
        // stroke painted meanwhile arrives within a block, as it would arrive
        // at some sample anyway.
        g.cell[k] = -1;
        g.cellFrom[k] = std::numeric_limits<double>::infinity();
        g.cellTo[k] = -std::numeric_limits<double>::infinity();
        g.gapSamples[k] = g.headGap.target[k] / 1000.0 * g.sampleRate[k];
    }
}
} // namespace TAMBERLO_LANE_SET
} // namespace TapeModel
