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

#pragma GCC diagnostic ignored "-Wpsabi" // lane types never cross a call: everything is inlined

namespace TapeModel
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
    return select (absolute (x) < 1.0e-30, V{}, x);
}

template <>
TAMBERLO_LANE Floats8 flushTinyLanes (Floats8 x) noexcept
{
    return select (absolute (x) < 1.0e-20f, Floats8{}, x);
}

template <>
TAMBERLO_LANE Floats16 flushTinyLanes (Floats16 x) noexcept
{
    return select (absolute (x) < 1.0e-20f, Floats16{}, x);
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
template <typename L>
TAMBERLO_LANE typename L::F nextRandom (G& g, int s, typename L::M draw) noexcept
{
    using F = typename L::F;
    using I = typename L::I;
    auto seeds = L::load (g.seed, s);
    const auto next = (seeds * randomMultiplier + 11u) & 0xffffffffffffULL;
    seeds = select (L::widen (draw), next, seeds);
    L::store (g.seed, s, seeds);

    I bits;

    if constexpr (L::width == 1)
        bits = (std::int32_t) (next >> 16);
    else
        bits = __builtin_convertvector(next >> 16, I);

    const auto high = L::toFloat ((bits >> 16) & 0xffff);
    const auto low = L::toFloat (bits & 0xffff);
    const F result = (high * 65536.0f + low) / 4294967296.0f;
    return select (result == 1.0f, L::splat (1.0f - std::numeric_limits<float>::epsilon()), result);
}

/** A ramp's next value in the lanes of `on`. A ramp that no lane moves this
    block holds its target all block long. */
template <typename L>
TAMBERLO_LANE typename L::F nextRampValue (RampLanes& r, int s, bool moving,
                                           typename L::M on) noexcept
{
    if (! moving)
        return L::load (r.target, s);

    const auto count = L::load (r.countdown, s);
    const auto current = L::load (r.current, s);
    const auto smoothing = maskAnd (count > 0, on);
    const auto remaining = select (smoothing, count - 1, count);
    const auto next = select (remaining > 0, current + L::load (r.step, s), L::load (r.target, s));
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
    return select (level > meter, level, flushTinyLanes (meter * 0.995f));
}

/** One biquad in the lanes of `on`; the others keep their state. */
template <typename L, bool masked = true>
TAMBERLO_LANE typename L::F filter (BiquadLanes& f, int s, typename L::F in, typename L::M on,
                                    const TapeUnitFlags& flags, int index) noexcept
{
    using F = typename L::F;

    if ((flags.idleFilters >> index) & 1u)
        return in;

    const auto v1 = L::load (f.v1, s), v2 = L::load (f.v2, s);
    const F out = L::load (f.b0, s) * in + v1;
    const auto snapped = select (absolute (out) > 1.0e-8f, out, F{});
    const F next1 = L::load (f.b1, s) * in - L::load (f.a1, s) * snapped + v2;
    const F next2 = L::load (f.b2, s) * in - L::load (f.a2, s) * snapped;

    if ((flags.plainFilters >> index) & 1u)
    {
        L::store (f.v1, s, masked ? select (on, next1, v1) : next1);
        L::store (f.v2, s, masked ? select (on, next2, v2) : next2);
        return out;
    }

    // After a change to gain 1 the old state rings out; once it is below
    // -140 dB the filter stops computing.
    const auto pass = L::loadMask (f.passThrough, s);
    const auto settled =
        maskAnd (L::loadMask (f.identity, s), absolute (next1) + absolute (next2) < 1.0e-7f);
    const auto update = maskAnd (on, maskNot (pass));
    L::store (f.v1, s, select (update, select (settled, F{}, next1), v1));
    L::store (f.v2, s, select (update, select (settled, F{}, next2), v2));
    L::storeMask (f.passThrough, s, maskOr (pass, maskAnd (update, settled)));
    return select (pass, in, out);
}

/** The strip EQ: high shelf, mid peak, low shelf. */
template <typename L>
TAMBERLO_LANE typename L::F stripEq (G& g, int s, typename L::F x, typename L::M on) noexcept
{
    const auto& fl = g.flags[s];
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
    loop, the output crossfades from the last value and the loop thumps. */
inline double wrapLoop (G& g, int k, double position) noexcept
{
    const auto start = g.loopStart[k], end = g.loopEnd[k];
    const auto wrapped = position >= end ? start + std::fmod (position - end, end - start)
                                         : end - std::fmod (start - position, end - start);
    g.fadeFrom[k] = g.lastOutput[k];
    g.loopThump[k] = 1.0f;
    g.fadeActive[k] = -1;
    g.fadeCount[k] = 0;
    return wrapped;
}

/** Records u with record gain b at lane k's write point, the tape moving v
    samples per sample: elastically (a windowed sinc spread over 17 samples
    with the erase head ahead) or one sample per sample. A write marks the
    tape as holding sound. */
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
        // The erase head runs ahead of the write, 10 to 29 samples in the direction of travel.
        if (! soundOnSound)
        {
            const auto keep = 1.0f - b;
            auto first = v < 0.0 ? index - 29 : index + 10;
            auto last = v < 0.0 ? index - 10 : index + 29;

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
        }

        highest = juce::jlimit ((juce::int64) 0, n - 1, index);
    }
    else
    {
        if (index < 0 || index >= n)
            return;

        t[index] = b * u + (soundOnSound ? 1.0f : 1.0f - b) * t[index];
        highest = index;
    }

    if (highest > track.getRecordedExtent())
    {
        track.raiseRecordedExtent ((int) highest);
        g.hasRecording[k] = highest >= 1 ? -1 : 0;
    }
}

//==============================================================================
// The play head.

/** The read head over the tape at p samples (t seconds), the tape moving v
    samples per sample, in the lanes of `reading`; `withSound` are the lanes
    whose tape has ever been recorded on. Returns what the head plays, before
    the fades at the tape's ends and the punch duck. */
template <typename L>
TAMBERLO_LANE typename L::F playHead (G& g, int s, typename L::D p, typename L::D t,
                                      typename L::D v, typename L::M reading,
                                      typename L::M withSound) noexcept
{
    using F = typename L::F;
    using D = typename L::D;
    using I = typename L::I;
    auto& fl = g.flags[s];
    const auto readingWide = L::widen (reading);

    // The defect cell under each head and the flutter clock.
    const auto cellCount = L::load (g.cellCount, s);
    const D cellPosition = t * (double) cellsPerSecond;
    const D onPass = cellPosition - L::load (g.cellBase, s);
    const auto inMap = maskAnd (onPass >= 0.0, onPass < cellCount);
    auto cell = L::truncate (select (inMap, onPass, D{}));

    {
        auto clock = L::load (g.flutterClock, s) + L::load (g.secondsPerSample, s);
        clock = select (clock > 1000.0, clock - 1000.0, clock);
        L::store (g.flutterClock, s, select (readingWide, clock, L::load (g.flutterClock, s)));
    }

    // Rare: a head off the defect map's pass, or in another cell.
    const auto offMap =
        maskAnd (L::narrow (maskAnd (readingWide, maskNot (inMap))), L::loadMask (g.mapped, s));
    const auto newCell = maskOr (offMap, maskAnd (reading, cell != L::load (g.cell, s)));

    forEachLane<L> (newCell,
                    [&] (int l)
                    {
                        const auto k = s + l;
                        auto m = L::get (cell, l);

                        if (L::lane (offMap, l))
                        {
                            m = cellOnNewPass (L::get (cellPosition, l), (int) g.cellCount[k],
                                               g.cellBase[k]);
                            L::set (cell, l, m);
                        }

                        if (m != g.cell[k])
                        {
                            g.cell[k] = m;
                            readCell (g, k, m);
                            fl.anyShift = fl.anyShift || headShifts (g, k);
                            fl.lossBusy = fl.lossBusy || bandsLose (g, k);
                        }
                    });

    // The heads moved by flutter, crinkle, drag, splices and dropouts.
    D point;

    if (fl.anyShift)
    {
        const D u = largerOf (absolute (v), L::splat (0.1));
        const auto sumFlutter = L::load (g.sumFlutter, s), sumCrinkle = L::load (g.sumCrinkle, s),
                   sumDrag = L::load (g.sumDrag, s);
        const auto fluttering = maskAnd (reading, sumFlutter > 0.001f);
        const auto crinkled = L::widen (maskAnd (maskNot (fluttering), sumCrinkle > 0.001f));
        const auto dragged = L::widen (sumDrag > 0.001f);
        D shift = select (crinkled, -(u * L::toDouble (sumCrinkle) * 2.5), D{});

        forEachLane<L> (fluttering,
                        [&] (int l)
                        {
                            const auto k = s + l;
                            L::set (shift, l,
                                    std::sin (g.flutterClock[k] * 6.28318 * 28.0) * g.sumFlutter[k]
                                        * 10.0 * L::get (u, l));
                        });

        shift = select (dragged, -(u * L::toDouble (sumDrag) * 1.5), shift);

        const auto spliceTarget =
            select (maskAnd (maskNot (dragged), L::widen (L::load (g.sumSplice, s) < -0.5f)),
                    L::splat (4.0), D{});
        const auto sumDropout = L::load (g.sumDropout, s);
        const auto dropoutTarget =
            select (L::widen (sumDropout > 0.0f), 2.0 * L::toDouble (sumDropout), D{});
        const auto oldSplice = L::load (g.spliceShift, s), oldDropout = L::load (g.dropoutShift, s);
        const auto splice = flushTinyLanes (oldSplice + (spliceTarget - oldSplice) * 0.05);
        const auto dropout = flushTinyLanes (oldDropout + (dropoutTarget - oldDropout) * 0.0005);
        L::store (g.spliceShift, s, select (readingWide, splice, oldSplice));
        L::store (g.dropoutShift, s, select (readingWide, dropout, oldDropout));
        point = shift + splice - dropout * 20.0 + p;

        // Once every head has settled on clean tape, the shifts stay exactly 0.
        if (! L::any (maskOr (maskOr (L::narrow (maskOr (splice != 0.0, dropout != 0.0)),
                                      maskOr (sumFlutter > 0.001f, sumCrinkle > 0.001f)),
                              maskOr (maskOr (sumDrag > 0.001f, L::load (g.sumSplice, s) < -0.5f),
                                      sumDropout > 0.0f))))
            fl.anyShift = false;
    }
    else
    {
        point = D{} + p;
    }

    point = limit (L::splat (-1.0e15), L::splat (1.0e15), point);

    // The tape samples around the point, read round the tape's ends.
    const auto length = L::load (g.length, s);
    const auto onTape = maskAnd (point >= 0.0, point < length);
    auto index = L::truncate (select (onTape, point, D{}));
    auto frac = L::toFloat (point - L::toDouble (index));

    forEachLane<L> (maskAnd (readingWide, maskNot (onTape)),
                    [&] (int l)
                    {
                        const auto n = (juce::int64) g.length[s + l];
                        const auto x = L::get (point, l);
                        auto i = (juce::int64) x;
                        L::set (frac, l, (float) (x - (double) i));
                        i %= n;
                        L::set (index, l, (int) (i < 0 ? i + n : i));
                    });

    const auto lastIndex = L::load (g.lastIndex, s);
    const I next = select (index == lastIndex, I{}, index + 1);
    F a, b;

    if constexpr (L::width == 1)
    {
        a = g.readTape[s][index];
        b = g.readTape[s][next];
    }
    else
    {
        const auto* const* tapes = g.readTape.v + s;

        for (int l = 0; l < L::width; ++l)
        {
            a[l] = tapes[l][index[l]];
            b[l] = tapes[l][next[l]];
        }
    }

    // Each head asks for its tape a few cache lines ahead, once a line.
    {
        const auto ahead =
            index + (L::get (v, 0) < 0.0 ? -(int) prefetchSamples : (int) prefetchSamples);
        auto wanted = select (ahead < 0, I{}, ahead);
        wanted = select (wanted > lastIndex, lastIndex, wanted);
        const auto line = wanted >> 4;

        forEachLane<L> (maskAnd (reading, line != L::load (g.readLine, s)),
                        [&] (int l)
                        {
                            const auto k = s + l;
                            g.readLine[k] = L::get (line, l);
                            __builtin_prefetch (g.readTape[k] + L::get (wanted, l), 0);
                        });
    }

    // The tape's weave: a slow random walk.
    {
        const auto oldWobble = L::load (g.wobble, s);
        auto wobble = ((nextRandom<L> (g, s, reading) - 0.5f) * 0.002f + oldWobble) * 0.999f;
        wobble = limit (L::splat (-1.0f), L::splat (1.0f), wobble);
        L::store (g.wobble, s, select (reading, wobble, oldWobble));
    }

    // The tape sample: a linear read between the two samples around the point.
    F x = a + (b - a) * frac;
    x = select (finite (x), x, F{});
    F y{};

    const auto bandsOn = maskAnd (reading, withSound);

    if (L::any (bandsOn))
    {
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
                loss *= select (absolute (loss) >= 1.0e-20f, L::splat (1.0f), F{});
                L::store (g.bandLoss[i], s, select (bandsOn, loss, oldLoss));

                const F headroom = 1.0f - loss - tilt * loss * 2.0f;
                gain = select (0.0f < headroom, headroom, F{});
            }

            // The framework's snap to 0 feeds the state, as a factor.
            const auto v1 = L::load (g.bandV1[i], s), v2 = L::load (g.bandV2[i], s);
            const F out = L::load (g.bandB0[i], s) * x + v1;
            const F snapped = out * select (absolute (out) > 1.0e-8f, L::splat (1.0f), F{});
            const F next1 = L::load (g.bandB1[i], s) * x - L::load (g.bandA1[i], s) * snapped + v2;
            const F next2 = L::load (g.bandB2[i], s) * x - L::load (g.bandA2[i], s) * snapped;
            L::store (g.bandV1[i], s, select (bandsOn, next1, v1));
            L::store (g.bandV2[i], s, select (bandsOn, next2, v2));
            bandOut[i] = out * gain;
        }

        // Summed in pairs: a shorter chain of additions.
        const F sum = ((bandOut[0] + bandOut[1]) + (bandOut[2] + bandOut[3]))
                      + ((bandOut[4] + bandOut[5]) + (bandOut[6] + bandOut[7]));
        y = select (bandsOn, sum * 0.5f, F{});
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
            reading, maskOr (fc != L::load (g.highCutCoeffHz, s),
                             L::load (g.calibration, s) != L::load (g.highCutCoeffCalibration, s)));

        forEachLane<L> (changed,
                        [&] (int l)
                        {
                            const auto k = s + l;
                            const auto hz = L::get (fc, l);
                            const auto rate = g.sampleRate[k];
                            g.highCutCoeffHz[k] = hz;
                            g.highCutCoeffCalibration[k] = g.calibration[k];
                            g.highCutCoeff[k] =
                                g.calibration[k] == 2
                                    ? juce::jmin (0.8f, (float) (hz * 6.28318 / rate))
                                    : (float) (1.0 - std::exp (-6.28318 * hz / rate));
                        });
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

        for (int l = 0; l < L::width; ++l)
        {
            auto& thump = g.loopThump[s + l];

            if (L::lane (reading, l) && thump > 0.001f)
            {
                L::set (out, l,
                        juce::jmax (0.0f, 1.0f - thump * thump * thump) * L::get (out, l)
                            + std::sin (thump * 3.14159f) * 0.05f);
                thump *= 0.992f;
            }

            still = still || thump > 0.001f;
        }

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
TAMBERLO_LANE typename L::F recordPath (G& g, int s, typename L::F x, typename L::F drive) noexcept
{
    using F = typename L::F;
    const auto& fl = g.flags[s];
    const auto all = L::every(); // every lane runs its record path

    auto in = select (absolute (x) >= 1.0e-15f, x, F{}); // tiny, or not a number
    in = limit (L::splat (-1.0e6f), L::splat (1.0e6f), in);
    drive = select (finite (drive), limit (L::splat (-1.0e6f), L::splat (1.0e6f), drive), F{});
    const auto hiss = nextRampValue<L> (g.hiss, s, (fl.movingRamps >> G::hissRamp) & 1u, all);
    const auto printing = L::loadMask (g.printing, s);

    if (fl.anyPrinting)
        in = select (printing, in + (2.0f * nextRandom<L> (g, s, printing) - 1.0f) * hiss * 0.0004f,
                     in);

    // 0.05 is the bias: it tilts the curve so the saturation is asymmetric.
    const F shaped =
        (filter<L, false> (g.preEmphasis, s, in, all, fl, G::preEmphasisFilter) + 0.05f) * drive;
    auto out =
        filter<L, false> (g.dcBlock, s, TapeChannel::saturate (shaped), all, fl, G::dcBlockFilter);

    if (fl.anyPrinting)
        out = select (printing,
                      out
                          + ((nextRandom<L> (g, s, printing) - 0.5f) * 0.0002f
                             + L::load (g.wobble, s) * 0.00025f),
                      out);

    L::store (g.channelMeter, s, peak (absolute (out), L::load (g.channelMeter, s)));
    return out;
}
} // namespace TapeModel

namespace TapeModel
{
//==============================================================================
// A whole sample of a track, and the block's flags.

/** One sample for the lanes of a unit: records the input when asked and
    writes what the tracks play to the output row. */
template <typename L>
TAMBERLO_LANE void step (G& g, int s, const float* inputRow, float* outputRow,
                         SampleContext& context) noexcept
{
    using F = typename L::F;
    using D = typename L::D;
    auto& fl = g.flags[s];
    const auto every = L::every();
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
        x = select (pre, stripEq<L> (g, s, x, pre), x);
    }

    const auto u = recordPath<L> (g, s, x, drive);
    const auto b = nextRampValue<L> (g.recordGain, s, moving (G::recordGainRamp), every);

    // Without elastic writing the tape records at nominal speed in the direction of travel.
    D v = L::splat (context.speed);

    if (fl.anyNominalSpeed)
        v = select (L::widen (L::loadMask (g.nominalSpeed, s)),
                    L::splat (context.speed >= 0.0 ? 1.0 : -1.0), v);

    if (fl.anyWriting)
        forEachLane<L> (
            b > 0.0001f, [&] (int l)
            { writeTape (g, s + l, L::get (u, l), L::get (b, l), L::get (v, l), context); });

    D position = L::load (g.position, s) + v;

    if (fl.anyLoop)
    {
        const auto wraps = maskAnd (
            L::widen (L::loadMask (g.looping, s)),
            maskOr (position >= L::load (g.loopEnd, s), position < L::load (g.loopStart, s)));
        forEachLane<L> (wraps,
                        [&] (int l)
                        {
                            L::set (position, l, wrapLoop (g, s + l, L::get (position, l)));
                            fl.anyFade = true;
                            fl.anyThump = true;
                        });
    }

    L::store (g.position, s, position);

    // The play head trails the record head by the head gap in the direction of travel.
    const auto rate = L::load (g.sampleRate, s);
    const D gapSamples =
        moving (G::headGapRamp) ? L::toDouble (gapMs) / 1000.0 * rate : L::load (g.gapSamples, s);
    const D p = position - gapSamples * select (v >= 0.0, L::splat (1.0), L::splat (-1.0))
                + context.readOffset;
    const auto readingWide = maskAnd (p >= 0.0, p < L::load (g.length, s));
    const auto reading = L::narrow (readingWide);
    F t = L::splat (1.0e-15f);

    if (L::any (reading))
    {
        auto head = playHead<L> (g, s, p, p / rate, v, reading, L::loadMask (g.hasRecording, s));

        // 50 ms fades at both ends of the tape.
        F endFade = L::splat (1.0f);
        const auto nearEnds =
            maskAnd (readingWide, maskOr (p<L::load (g.fadeSamples, s), p> L::load (g.fadeEnd, s)));
        forEachLane<L> (nearEnds,
                        [&] (int l)
                        {
                            const auto k = s + l;
                            const auto at = L::get (p, l);
                            L::set (endFade, l,
                                    at < g.fadeSamples[k]
                                        ? (float) (at / g.fadeSamples[k])
                                        : (float) ((g.length[k] - at) / g.fadeSamples[k]));
                        });

        head = head * endFade;

        if (fl.anyDuck)
            head = select (L::loadMask (g.duck, s), head * (1.0f - b), head);

        t = select (reading, head, t);
    }

    const auto m = nextRampValue<L> (g.monitorBlend, s, moving (G::monitorRamp), every);

    // The input is monitored after drive but without the tape's saturation.
    F y = drive * x * (1.0f - m) + m * t;

    if (fl.anyPostEq)
    {
        const auto post = L::loadMask (g.postEq, s);
        y = select (post, stripEq<L> (g, s, y, post), y);
    }

    {
        const auto level = absolute (y);
        auto meter = L::load (g.trackMeter, s);
        meter = select (level > meter, level, meter * 0.995f);
        L::store (g.trackMeter, s, select (meter < 0.0001f, F{}, meter));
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
        const auto still = maskAnd (fading, counted < fadeLength);
        L::storeMask (g.fadeActive, s, still);
        fl.anyFade = L::any (still);
    }

    L::store (g.lastOutput, s, out);
    L::store (g.aux1Out, s, out * L::load (g.aux1Send, s));
    L::store (g.aux2Out, s, out * L::load (g.aux2Send, s));
    L::storeRow (outputRow, out);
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
        g.gapSamples[k] = g.headGap.target[k] / 1000.0 * g.sampleRate[k];
    }
}
} // namespace TapeModel
