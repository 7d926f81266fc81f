#include "TapeTrackBank.h"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The lanes must give TapeTrack's numbers: this file is compiled without
// contraction into fused multiply-adds (see Sources.cmake), and every
// expression below keeps the order of operations of the code it mirrors.

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// The kernels again in 256-bit registers, chosen at run time on processors that have them.
#define TAMBERLO_LANES_AVX2 1
#endif

// The lane helpers below are always inlined: no vector ever crosses a call, so
// the note that passing one by value would differ between instruction sets is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
using Floats = TapeTrackBank::Floats;
using Masks = TapeTrackBank::Masks;
using Group = TapeTrackBank::Group;
using BiquadLanes = TapeTrackBank::BiquadLanes;
using Seeds = TapeTrackBank::Seeds;
using WideMasks = TapeTrackBank::WideMasks;

#define TAMBERLO_LANE_INLINE inline __attribute__ ((always_inline))

TAMBERLO_LANE_INLINE Floats splat (float x) noexcept
{
    return Floats{} + x;
}

// Every mask lane is all ones or all zeros: the vector conditional becomes one
// blend instruction where the processor has it.
TAMBERLO_LANE_INLINE Floats select (Masks m, Floats a, Floats b) noexcept
{
    return m ? a : b;
}

TAMBERLO_LANE_INLINE Masks select (Masks m, Masks a, Masks b) noexcept
{
    return m ? a : b;
}

TAMBERLO_LANE_INLINE Floats absolute (Floats x) noexcept
{
    return (Floats) ((Masks) x & 0x7fffffff);
}

/** Whether any of eight lanes is set: one sign-bit gather where the processor has it. */
TAMBERLO_LANE_INLINE bool anyLane (Masks m) noexcept
{
#if defined(__SSE2__)
    __m128 low, high;
    std::memcpy (&low, &m, sizeof (low));
    std::memcpy (&high, reinterpret_cast<const char*> (&m) + sizeof (low), sizeof (high));
    return _mm_movemask_ps (_mm_or_ps (low, high)) != 0;
#else
    return ((m[0] | m[1]) | (m[2] | m[3]) | (m[4] | m[5]) | (m[6] | m[7])) != 0;
#endif
}

/** What a lane without a track reads: two silent samples. */
constexpr float silentTape[2]{};

/** TapeChannel::nextRandomFloat in the lanes whose `draw` mask is set; the
    other lanes keep their generator. */
TAMBERLO_LANE_INLINE Floats nextRandom (Group& g, Masks draw) noexcept
{
    auto& seeds = g.seeds;
    const auto next = (seeds * g.seedMultiplier + 11u) & 0xffffffffffffULL;
    const auto wide = (Seeds) __builtin_convertvector(draw, WideMasks);
    seeds = (wide & next) | (~wide & seeds);

    // The 32 bits above the lowest 16 as a float, rounded once as the scalar
    // conversion rounds: both halves convert exactly, the sum rounds.
    const auto bits = __builtin_convertvector(next >> 16, TapeTrackBank::Masks);
    const auto high = __builtin_convertvector((bits >> 16) & 0xffff, Floats);
    const auto low = __builtin_convertvector(bits & 0xffff, Floats);
    const auto result = (high * 65536.0f + low) / 4294967296.0f;
    return select (result == 1.0f, splat (1.0f - std::numeric_limits<float>::epsilon()), result);
}

/** A channel meter's step: up to the level at once, else down by 0.995 with
    the tiniest values flushed. */
TAMBERLO_LANE_INLINE Floats peak (Floats level, Floats meter) noexcept
{
    const auto fallen = meter * 0.995f;
    return select (level > meter, level, select (absolute (fallen) < 1.0e-20f, Floats{}, fallen));
}

/** As TapeBiquad::process, in the lanes whose `active` mask is set; the other
    lanes keep their state. */
TAMBERLO_LANE_INLINE Floats processBiquad (BiquadLanes& f, Floats in, Masks active) noexcept
{
    // Flat strip EQs and format filters cost nothing; a filter that settles
    // during the block takes the full path, which gives the same numbers.
    if (f.idle)
        return in;

    const auto out = f.b0 * in + f.v1;
    const auto snapped = select (absolute (out) > 1.0e-8f, out, Floats{});
    const auto v1 = f.b1 * in - f.a1 * snapped + f.v2;
    const auto v2 = f.b2 * in - f.a2 * snapped;

    // No lane is an identity filter nor passing: nothing can settle this block.
    if (f.plain)
    {
        f.v1 = select (active, v1, f.v1);
        f.v2 = select (active, v2, f.v2);
        return out;
    }

    const auto settled = f.identity & (absolute (v1) + absolute (v2) < 1.0e-7f);
    const auto update = active & ~f.passThrough;
    const auto wasPassing = f.passThrough;

    f.v1 = select (update, select (settled, Floats{}, v1), f.v1);
    f.v2 = select (update, select (settled, Floats{}, v2), f.v2);
    f.passThrough = f.passThrough | (update & settled);
    return select (wasPassing, in, out);
}

/** TapeTrack's strip EQ: high shelf, mid peak, low shelf. */
TAMBERLO_LANE_INLINE Floats processEq (Group& g, Floats x, Masks active) noexcept
{
    return processBiquad (
        g.eqLow, processBiquad (g.eqMid, processBiquad (g.eqHigh, x, active), active), active);
}

/** As TapeChannel::saturate. */
TAMBERLO_LANE_INLINE Floats saturate (Floats x) noexcept
{
    const auto curve = x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
    return select (x < -3.0f, splat (-1.0f), select (x > 3.0f, splat (1.0f), curve));
}

/** The pre-tape EQ and TapeChannel::processSample's filters and curve; the
    noise terms come from the track pass. */
TAMBERLO_LANE_INLINE void recordPath (Group* groups, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& g = groups[i];

        // The input as TapeTrack takes it: finite and within its limit, then
        // the tiny offset and the trim.
        auto in = g.input;
        const auto finite = ((Masks) in & 0x7f800000) != 0x7f800000;
        in = select (in < -TapeTrack::maximumInput, splat (-TapeTrack::maximumInput),
                     select (TapeTrack::maximumInput < in, splat (TapeTrack::maximumInput), in));
        in = select (finite, in, Floats{});
        g.input = in;
        auto x = (in + 1.0e-15f) * g.inputGain;

        // Noise printed while recording: hiss before the curve, a trace of the
        // tape's weave after it.
        if (g.anyPrinting)
        {
            const auto first = nextRandom (g, g.printing);
            g.recordNoise =
                select (g.printing, (2.0f * first - 1.0f) * g.recordHiss * 0.0004f, Floats{});
            const auto second = nextRandom (g, g.printing);
            g.printNoise =
                select (g.printing, (second - 0.5f) * 0.0002f + g.wobble * 0.00025f, Floats{});
        }
        else
        {
            g.recordNoise = Floats{};
            g.printNoise = Floats{};
        }

        if (g.anyPre)
            x = select (g.preEq, processEq (g, x, g.preEq), x);

        g.x = x;

        in = select (absolute (x) >= 1.0e-15f, x, Floats{});
        in = select (in < -1.0e6f, splat (-1.0e6f), select (1.0e6f < in, splat (1.0e6f), in));
        in = in + g.recordNoise;

        const auto shaped = (processBiquad (g.preEmphasis, in, g.active) + 0.05f) * g.drive;
        g.recorded = processBiquad (g.dcBlock, saturate (shaped), g.active) + g.printNoise;
        g.channelMeter =
            select (g.active, peak (absolute (g.recorded), g.channelMeter), g.channelMeter);
    }
}

/** One filter of the play head's chain for a few groups at once: each
    group's chain is a run of dependent steps, and side by side they overlap. */
TAMBERLO_LANE_INLINE void chainStep (Group* groups, int count, Floats* y,
                                     BiquadLanes Group::*filter) noexcept
{
    for (int j = 0; j < count; ++j)
        if (groups[j].anyReading)
            y[j] = processBiquad (groups[j].*filter, y[j], groups[j].reading);
}

/** TapeChannel::readHead from the tape sample on: calibration bands, de-emphasis,
    low cut, the format's EQ and the high cut. */
TAMBERLO_LANE_INLINE void playHead (Group* allGroups, int allCount) noexcept
{
    constexpr int numBands = TapeChannel::numBands;
    constexpr int groupsAtOnce = 4;

    for (int first = 0; first < allCount; first += groupsAtOnce)
    {
        auto* groups = allGroups + first;
        const auto count = juce::jmin (groupsAtOnce, allCount - first);
        Floats y[groupsAtOnce];

        for (int i = 0; i < count; ++i)
        {
            auto& g = groups[i];

            if (! g.anyReading)
                continue;

            const auto on = g.reading;
            const auto weave = (nextRandom (g, on) - 0.5f) * 0.002f + g.wobble;
            auto wobble = weave * 0.999f;
            wobble = select (wobble < -1.0f, splat (-1.0f),
                             select (1.0f < wobble, splat (1.0f), wobble));
            g.wobble = select (on, wobble, g.wobble);

            // The tape sample: a linear read between the two samples around the point.
            auto x = g.tapeA + (g.tapeB - g.tapeA) * g.tapeFrac;
            x = select (((Masks) x & 0x7f800000) != 0x7f800000, x, Floats{});
            const auto bandsOn = g.hasRecording;
            const auto even = absolute (g.wobble + 0.2f), odd = absolute (g.wobble - 0.2f);
            Floats bandOut[numBands];

            for (int b = 0; b < numBands; ++b)
            {
                // Without defects every band's loss is 0 and its gain exactly 1.
                auto gain = splat (1.0f);

                if (g.lossBusy)
                {
                    const auto tilt = (b & 1) == 0 ? even : odd;
                    auto loss = g.bandLoss[b] * 0.98f + g.lossInput[b] * 0.02f;
                    loss *= select (absolute (loss) >= 1.0e-20f, splat (1.0f), Floats{});
                    g.bandLoss[b] = select (bandsOn, loss, g.bandLoss[b]);

                    const auto headroom = 1.0f - loss - tilt * loss * 2.0f;
                    gain = select (0.0f < headroom, headroom, Floats{});
                }

                const auto out = g.bandB0[b] * x + g.bandV1[b];
                const auto snapped =
                    out * select (absolute (out) > 1.0e-8f, splat (1.0f), Floats{});
                const auto v1 = g.bandB1[b] * x - g.bandA1[b] * snapped + g.bandV2[b];
                const auto v2 = g.bandB2[b] * x - g.bandA2[b] * snapped;
                g.bandV1[b] = select (bandsOn, v1, g.bandV1[b]);
                g.bandV2[b] = select (bandsOn, v2, g.bandV2[b]);
                bandOut[b] = out * gain;
            }

            auto sum = ((bandOut[0] + bandOut[1]) + (bandOut[2] + bandOut[3]))
                       + ((bandOut[4] + bandOut[5]) + (bandOut[6] + bandOut[7]));
            y[i] = select (bandsOn, sum * 0.5f, Floats{});
        }

        chainStep (groups, count, y, &Group::deEmphasis);
        chainStep (groups, count, y, &Group::lowCut);
        chainStep (groups, count, y, &Group::lowShelf);
        chainStep (groups, count, y, &Group::midPeak);
        chainStep (groups, count, y, &Group::highShelf);

        for (int i = 0; i < count; ++i)
        {
            auto& g = groups[i];

            if (! g.anyReading)
                continue;

            const auto on = g.reading;
            const auto lowPassed = g.highCutState + (y[i] - g.highCutState) * g.highCutCoeff;
            const auto flushed = select (absolute (lowPassed) < 1.0e-20f, Floats{}, lowPassed);
            g.highCutState = select (on, flushed, g.highCutState);
            const auto hissNoise =
                g.hissSpeed * (2.0f * nextRandom (g, on) - 1.0f) * g.headHiss * 0.0004f;
            g.headOut = hissNoise + lowPassed;
        }
    }
}

/** TapeTrack::processSample after the play head: the loop thump, the
    channel's meter, the fades at the tape's ends, the punch duck, the monitor
    blend, the strip EQ after the tape, the track's meter, tape-only mute,
    output gain, the loop fade and the sends. */
TAMBERLO_LANE_INLINE void outputStage (Group* groups, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& g = groups[i];
        const auto on = g.reading, active = g.active;

        const auto head = select (g.thumping, g.thumpGain * g.headOut + g.thumpAdd, g.headOut);
        g.channelMeter = select (on, peak (absolute (head), g.channelMeter), g.channelMeter);
        const auto t = select (on, head * g.endFade * g.duck, splat (1.0e-15f));

        // The input is monitored after drive but without the tape's saturation.
        const auto m = g.monitor;
        auto y = g.drive * g.x * (1.0f - m) + m * t;

        if (g.anyPost)
            y = select (g.postEq, processEq (g, y, g.postEq), y);

        const auto level = absolute (y);
        auto meter = select (level > g.trackMeter, level, g.trackMeter * 0.995f);
        meter = select (meter < 0.0001f, Floats{}, meter);
        g.trackMeter = select (active, meter, g.trackMeter);

        y = select (g.tapeOnly, y * m, y);
        auto out = g.gain * y;

        const auto fading = g.fadeActive & active;
        const auto f = __builtin_convertvector(g.fadeCount, Floats)
                       / __builtin_convertvector(g.fadeLength, Floats);
        out = select (fading, (1.0f - f) * g.fadeFrom + f * out, out);
        g.fadeCount = g.fadeCount - fading; // a set mask is -1
        g.fadeActive = fading & (g.fadeCount < g.fadeLength);

        g.lastOutput = select (active, out, g.lastOutput);
        g.aux1Out = select (active, out * g.aux1Send, g.aux1Out);
        g.aux2Out = select (active, out * g.aux2Send, g.aux2Out);
        g.out = select (active, out, g.input);
    }
}

void recordPathBaseline (Group* groups, int count) noexcept
{
    recordPath (groups, count);
}
void playHeadBaseline (Group* groups, int count) noexcept
{
    playHead (groups, count);
}
void outputStageBaseline (Group* groups, int count) noexcept
{
    outputStage (groups, count);
}

#if TAMBERLO_LANES_AVX2
__attribute__ ((target ("avx2"))) void recordPathAvx2 (Group* groups, int count) noexcept
{
    recordPath (groups, count);
}
__attribute__ ((target ("avx2"))) void playHeadAvx2 (Group* groups, int count) noexcept
{
    playHead (groups, count);
}
__attribute__ ((target ("avx2"))) void outputStageAvx2 (Group* groups, int count) noexcept
{
    outputStage (groups, count);
}

// With AVX-512 the same 256-bit lanes get twice the registers and a 64-bit multiply.
#define TAMBERLO_AVX512 "avx2,avx512f,avx512vl,avx512dq,avx512bw"
__attribute__ ((target (TAMBERLO_AVX512))) void recordPathAvx512 (Group* groups, int count) noexcept
{
    recordPath (groups, count);
}
__attribute__ ((target (TAMBERLO_AVX512))) void playHeadAvx512 (Group* groups, int count) noexcept
{
    playHead (groups, count);
}
__attribute__ ((target (TAMBERLO_AVX512))) void outputStageAvx512 (Group* groups,
                                                                   int count) noexcept
{
    outputStage (groups, count);
}
#endif

/** The framework generator's multiplier. */
constexpr std::uint64_t randomMultiplier = 0x5deece66dULL;

/** The drive as TapeChannel::processSample takes it. */
float limitDrive (float d) noexcept
{
    return std::isfinite (d) ? juce::jlimit (-1.0e6f, 1.0e6f, d) : 0.0f;
}

/** How far ahead of the heads the tape is fetched into the cache. */
constexpr juce::int64 prefetchSamples = 256;

/** Two dozen tapes are more streams than the processor's own prefetcher
    follows: a head asks for its tape a few cache lines ahead, once per line
    (`line` remembers the last). */
template <int forWriting>
TAMBERLO_LANE_INLINE void prefetch (const float* tape, juce::int64 length, juce::int64 index,
                                    double speed, juce::int64& line) noexcept
{
    const auto ahead = index + (speed < 0.0 ? -prefetchSamples : prefetchSamples);
    const auto wanted = juce::jlimit ((juce::int64) 0, length - 1, ahead);
    constexpr int samplesPerLine = 16;

    if (wanted / samplesPerLine != line)
    {
        line = wanted / samplesPerLine;
        __builtin_prefetch (tape + wanted, forWriting);
    }
}

double flushTiny (double x) noexcept
{
    return std::abs (x) < 1.0e-30 ? 0.0 : x;
}

double finiteOr (double x, double fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

} // namespace

void TapeTrackBank::gather (BiquadLanes& lanes, int lane, const TapeBiquad& f) noexcept
{
    lanes.b0[lane] = f.b0;
    lanes.b1[lane] = f.b1;
    lanes.b2[lane] = f.b2;
    lanes.a1[lane] = f.a1;
    lanes.a2[lane] = f.a2;
    lanes.v1[lane] = f.v1;
    lanes.v2[lane] = f.v2;
    lanes.identity[lane] = f.identity ? -1 : 0;
    lanes.passThrough[lane] = f.passThrough ? -1 : 0;
}

void TapeTrackBank::scatter (const BiquadLanes& lanes, int lane, TapeBiquad& f) noexcept
{
    f.v1 = lanes.v1[lane];
    f.v2 = lanes.v2[lane];
    f.passThrough = lanes.passThrough[lane] != 0;
}

//==============================================================================
TapeTrackBank::TapeTrackBank()
{
    chooseKernels();
}

void TapeTrackBank::prepare (int newMaxTracks)
{
    maxTracks = juce::jmax (0, newMaxTracks);
    const auto groupCount = (maxTracks + laneCount - 1) / laneCount;
    groups.assign ((size_t) groupCount, Group{});
    tracks.assign ((size_t) maxTracks, nullptr);
    controls.assign ((size_t) maxTracks, Controls{});
    passes.assign ((size_t) maxTracks, TrackPass{});
    numTracks = numGroups = 0;
}

void TapeTrackBank::setTracks (TapeTrack* const* newTracks, int count) noexcept
{
    numTracks = newTracks != nullptr ? juce::jlimit (0, maxTracks, count) : 0;

    for (int i = 0; i < numTracks; ++i)
        tracks[(size_t) i] = newTracks[i];

    numGroups = (numTracks + laneCount - 1) / laneCount;

    // Lanes without a track compute on zeros and change nothing.
    for (auto& g : groups)
        g = Group{};
}

void TapeTrackBank::setControls (int trackIndex, const Controls& c) noexcept
{
    if (trackIndex >= 0 && trackIndex < maxTracks)
        controls[(size_t) trackIndex] = c;
}

void TapeTrackBank::setInstructionSet (InstructionSet set) noexcept
{
    instructionSet = set;
    chooseKernels();
}

void TapeTrackBank::chooseKernels() noexcept
{
    recordKernel = recordPathBaseline;
    headKernel = playHeadBaseline;
    outputKernel = outputStageBaseline;
    transportKernel = &TapeTrackBank::transportLanesBaseline;

#if TAMBERLO_LANES_AVX2
    if (instructionSet != InstructionSet::baseline && __builtin_cpu_supports ("avx2"))
    {
        recordKernel = recordPathAvx2;
        headKernel = playHeadAvx2;
        outputKernel = outputStageAvx2;
        transportKernel = &TapeTrackBank::transportLanesAvx2;
    }

    if (instructionSet == InstructionSet::best && __builtin_cpu_supports ("avx512f")
        && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512bw"))
    {
        recordKernel = recordPathAvx512;
        headKernel = playHeadAvx512;
        outputKernel = outputStageAvx512;
        transportKernel = &TapeTrackBank::transportLanesAvx512;
    }
#endif
}

void TapeTrackBank::beginBlock() noexcept
{
    for (int g = 0; g < numGroups; ++g)
    {
        groups[(size_t) g].anyPre = false;
        groups[(size_t) g].anyPost = false;
    }

    for (int k = 0; k < numTracks; ++k)
    {
        auto* trackPointer = tracks[(size_t) k];
        auto& c = controls[(size_t) k];
        auto& g = groups[(size_t) (k / laneCount)];
        const auto l = k % laneCount;
        auto& pass = passes[(size_t) k];

        // A missing or unprepared track passes its input, as an unprepared track does.
        pass.active = trackPointer != nullptr && trackPointer->tape.getNumSamples() > 0
                      && trackPointer->tape.getNumChannels() >= 1;
        g.active[l] = pass.active ? -1 : 0;
        g.preEq[l] = pass.active && c.eqPreTape ? -1 : 0;
        g.postEq[l] = pass.active && ! c.eqPreTape ? -1 : 0;
        g.anyPre = g.anyPre || g.preEq[l] != 0;
        g.anyPost = g.anyPost || g.postEq[l] != 0;

        pass.cell = -1;
        pass.cellBase = 0.0;
        g.fadeActive[l] = 0;
        g.thumping[l] = 0;

        if (! pass.active)
            continue;

        auto& track = *trackPointer;
        auto& ch = track.channel;

        // Targets that the track's step sets every sample to the same value.
        if (std::isfinite (c.headGapMs))
            track.headGapMs.setTargetValue (
                juce::jlimit (0.0f, TapeTrack::maximumHeadGapMs, c.headGapMs));

        track.monitorBlend.setTargetValue (c.monitorMode == 1 ? 1.0f : 0.0f);

        pass.steadyRamps = ! track.headGapMs.isSmoothing() && ! track.outputGain.isSmoothing()
                           && ! track.drive.isSmoothing() && ! track.monitorBlend.isSmoothing();

        if (pass.steadyRamps)
        {
            pass.gap = track.headGapMs.getTargetValue();
            g.gain[l] = track.outputGain.getTargetValue();
            g.drive[l] = limitDrive (track.drive.getTargetValue());
            g.monitor[l] = track.monitorBlend.getTargetValue();
        }

        pass.tape = track.tape.getWritePointer (0);
        pass.length = (juce::int64) track.tape.getNumSamples();
        pass.fadeSamples = 0.05 * track.sampleRate;
        pass.gapMsForSamples = -1.0f;

        // Nothing of the track's transport moves but its position: no ramp,
        // no recording, no fade of the record head, no hiss or cut-off glide.
        pass.steady = pass.steadyRamps && ! c.recordEnable && ! track.recordGain.isSmoothing()
                      && track.recordGain.getTargetValue() == 0.0f && ! ch.hissLevel.isSmoothing()
                      && ! ch.highCutHz.isSmoothing();

        g.inputGain[l] = track.inputGain;
        g.aux1Send[l] = track.aux1Send;
        g.aux2Send[l] = track.aux2Send;
        g.tapeOnly[l] = c.tapeOnly ? -1 : 0;
        g.fadeLength[l] = track.fadeLength;
        g.channelMeter[l] = ch.meter;
        g.trackMeter[l] = track.meter;
        g.lastOutput[l] = track.lastOutput;
        g.fadeFrom[l] = track.fadeFrom;
        g.aux1Out[l] = track.aux1Out;
        g.aux2Out[l] = track.aux2Out;
        g.fadeActive[l] = track.fadeActive ? -1 : 0;
        g.fadeCount[l] = track.fadeCount;
        g.seeds[l] = (std::uint64_t) ch.rndSeed;
        g.wobble[l] = ch.wobble;

        gather (g.eqHigh, l, track.eqHigh);
        gather (g.eqMid, l, track.eqMid);
        gather (g.eqLow, l, track.eqLow);
        gather (g.preEmphasis, l, ch.preEmphasis);
        gather (g.dcBlock, l, ch.dcBlock);
        gather (g.deEmphasis, l, ch.deEmphasis);
        gather (g.lowCut, l, ch.lowCut);
        gather (g.lowShelf, l, ch.lowShelf);
        gather (g.midPeak, l, ch.midPeak);
        gather (g.highShelf, l, ch.highShelf);

        for (int b = 0; b < TapeChannel::numBands; ++b)
        {
            g.bandB0[b][l] = ch.bandB0[b];
            g.bandB1[b][l] = ch.bandB1[b];
            g.bandB2[b][l] = ch.bandB2[b];
            g.bandA1[b][l] = ch.bandA1[b];
            g.bandA2[b][l] = ch.bandA2[b];
            g.bandV1[b][l] = ch.bandV1[b];
            g.bandV2[b][l] = ch.bandV2[b];
            g.bandLoss[b][l] = ch.bandLoss[b];
            g.lossInput[b][l] = ch.cellLossInput[b];
        }

        g.highCutState[l] = ch.highCutState;
        g.highCutCoeff[l] = ch.highCutCoeff;
    }

    for (int i = 0; i < numGroups; ++i)
    {
        auto& g = groups[(size_t) i];
        g.seedMultiplier = Seeds{} + randomMultiplier;

        // Losses stay 0 until a defect comes under a head (see trackPassAtTape).
        Masks losses{};

        for (int b = 0; b < TapeChannel::numBands; ++b)
            losses |= ((Masks) g.bandLoss[b] | (Masks) g.lossInput[b]) & 0x7fffffff;

        g.lossBusy = false;

        for (int l = 0; l < laneCount; ++l)
            g.lossBusy = g.lossBusy || losses[l] != 0;

        for (auto* f : { &g.eqHigh, &g.eqMid, &g.eqLow, &g.preEmphasis, &g.dcBlock, &g.deEmphasis,
                         &g.lowCut, &g.lowShelf, &g.midPeak, &g.highShelf })
        {
            f->idle = true;
            f->plain = true;

            for (int l = 0; l < laneCount; ++l)
            {
                f->idle = f->idle && (g.active[l] == 0 || f->passThrough[l] != 0);
                f->plain = f->plain && f->identity[l] == 0 && f->passThrough[l] == 0;
            }
        }

        const auto first = i * laneCount;
        g.steady = true;

        for (int k = first; k < juce::jmin (numTracks, first + laneCount); ++k)
            g.steady = g.steady && (! passes[(size_t) k].active || passes[(size_t) k].steady);

        if (g.steady)
            beginSteadyGroup (g, first);
    }
}

void TapeTrackBank::beginSteadyGroup (Group& g, int first) noexcept
{
    g.anyThump = false;

    for (int l = 0; l < laneCount; ++l)
    {
        const auto k = first + l;
        const auto* pass = k < numTracks ? &passes[(size_t) k] : nullptr;
        auto& t = g.transport;

        // A lane without a track has no tape: it never reads, loops or thumps.
        t.position[l] = 0.0;
        t.length[l] = 0.0;
        t.fadeSamples[l] = t.fadeEnd[l] = 0.0;
        t.looping[l] = t.mapped[l] = 0;
        t.cellCount[l] = 0.0;
        t.cellBase[l] = 0.0;
        t.sampleRate[l] = 1.0;
        t.cell[l] = -1;
        t.lastIndex[l] = -1;
        t.tapes[l] = silentTape;

        if (pass == nullptr || ! pass->active)
            continue;

        auto& track = *tracks[(size_t) k];
        auto& ch = track.channel;
        const auto& c = controls[(size_t) k];

        t.position[l] = track.position;
        t.loopStart[l] = track.loopStart;
        t.loopEnd[l] = track.loopEnd;
        t.looping[l] = track.loopActive && track.loopStart < track.loopEnd ? -1 : 0;
        t.gapSamples[l] = pass->gap / 1000.0 * track.sampleRate;
        t.length[l] = (double) pass->length;
        t.lastIndex[l] = (int) pass->length - 1;
        t.fadeSamples[l] = pass->fadeSamples;
        t.fadeEnd[l] = (double) pass->length - pass->fadeSamples;
        t.sampleRate[l] = track.sampleRate;
        t.cellCount[l] = ch.cellCount;
        t.mapped[l] = ch.cellCount > 0 ? -1 : 0;
        t.flutterClock[l] = ch.flutterClock;
        t.secondsPerSample[l] = ch.secondsPerSample;
        t.spliceShift[l] = ch.spliceShift;
        t.dropoutShift[l] = ch.dropoutShift;
        takeSums (t, l, ch);
        t.readLine[l] = (int) pass->readLine;
        t.tapes[l] = pass->tape;
        g.anyThump = g.anyThump || ch.loopThump > 0.001f;

        // Without recording these hold all block long.
        t.recorded[l] = track.recordedExtent.load (std::memory_order_relaxed) >= 1 ? -1 : 0;
        const auto b = track.recordGain.getTargetValue();
        g.duck[l] = c.punchDuck && ! c.soundOnSound ? 1.0f - b : 1.0f;
        g.recordHiss[l] = ch.hissLevel.getTargetValue();
        g.headHiss[l] = ch.hissLevel.getTargetValue();
        g.printing[l] = 0;
        ch.updateHighCutCoeff (ch.highCutHz.getTargetValue());
        g.highCutCoeff[l] = ch.highCutCoeff;
    }
}

void TapeTrackBank::endBlock() noexcept
{
    for (int k = 0; k < numTracks; ++k)
    {
        if (! passes[(size_t) k].active)
            continue;

        auto& track = *tracks[(size_t) k];
        const auto& g = groups[(size_t) (k / laneCount)];
        const auto l = k % laneCount;
        auto& ch = track.channel;

        if (g.steady)
        {
            const auto& t = g.transport;
            track.position = t.position[l];
            ch.flutterClock = t.flutterClock[l];
            ch.spliceShift = t.spliceShift[l];
            ch.dropoutShift = t.dropoutShift[l];
            passes[(size_t) k].readLine = t.readLine[l];
        }

        scatter (g.eqHigh, l, track.eqHigh);
        scatter (g.eqMid, l, track.eqMid);
        scatter (g.eqLow, l, track.eqLow);
        scatter (g.preEmphasis, l, ch.preEmphasis);
        scatter (g.dcBlock, l, ch.dcBlock);
        scatter (g.deEmphasis, l, ch.deEmphasis);
        scatter (g.lowCut, l, ch.lowCut);
        scatter (g.lowShelf, l, ch.lowShelf);
        scatter (g.midPeak, l, ch.midPeak);
        scatter (g.highShelf, l, ch.highShelf);

        for (int b = 0; b < TapeChannel::numBands; ++b)
        {
            ch.bandV1[b] = g.bandV1[b][l];
            ch.bandV2[b] = g.bandV2[b][l];
            ch.bandLoss[b] = g.bandLoss[b][l];
        }

        ch.highCutState = g.highCutState[l];
        ch.meter = g.channelMeter[l];
        track.meter = g.trackMeter[l];
        track.lastOutput = g.lastOutput[l];
        track.fadeFrom = g.fadeFrom[l];
        track.aux1Out = g.aux1Out[l];
        track.aux2Out = g.aux2Out[l];
        track.fadeActive = g.fadeActive[l] != 0;
        track.fadeCount = g.fadeCount[l];
        ch.rndSeed = (juce::int64) g.seeds[l];
        ch.wobble = g.wobble[l];
    }
}

//==============================================================================
/** TapeTrack::processSample's ramps and the record path's noise. */
TAMBERLO_LANE_INLINE void TapeTrackBank::trackPassBeforeTape (int k) noexcept
{
    auto& pass = passes[(size_t) k];

    if (! pass.active)
        return;

    auto& g = groups[(size_t) (k / laneCount)];
    const auto l = k % laneCount;
    auto& track = *tracks[(size_t) k];
    auto& ch = track.channel;
    const auto& c = controls[(size_t) k];

    // Steady ramps give their target all block long; beginBlock put it in place.
    if (! pass.steadyRamps)
    {
        pass.gap = track.headGapMs.getNextValue();
        g.gain[l] = track.outputGain.getNextValue();
        const auto d = track.drive.getNextValue();
        g.monitor[l] = track.monitorBlend.getNextValue();
        g.drive[l] = limitDrive (d);
    }

    pass.recording = c.recordEnable && track.isArmed();

    // TapeChannel::processSample's scalar part.
    g.recordHiss[l] = ch.hissLevel.getNextValue();
    const auto printing = ch.noisePrint && pass.recording;
    g.printing[l] = printing ? -1 : 0;
    g.anyPrinting = g.anyPrinting || printing;
}

/** The write, the transport of the tape and the play head's scalar part. */
/** The loop thump of lane l's reading head, as factors for the output stage. */
TAMBERLO_LANE_INLINE void TapeTrackBank::stepLoopThump (Group& g, int l, TapeChannel& ch) noexcept
{
    if (ch.loopThump <= 0.001f)
    {
        g.thumping[l] = 0;
        return;
    }

    g.thumping[l] = -1;
    g.thumpGain[l] = juce::jmax (0.0f, 1.0f - ch.loopThump * ch.loopThump * ch.loopThump);
    g.thumpAdd[l] = std::sin (ch.loopThump * 3.14159f) * 0.05f;
    ch.loopThump *= 0.992f;
}

TAMBERLO_LANE_INLINE void TapeTrackBank::trackPassAtTape (int k, double readOffset,
                                                          double speed) noexcept
{
    auto& pass = passes[(size_t) k];

    if (! pass.active)
        return;

    auto& track = *tracks[(size_t) k];
    auto& ch = track.channel;
    const auto& c = controls[(size_t) k];
    auto& g = groups[(size_t) (k / laneCount)];
    const auto l = k % laneCount;
    const auto n = pass.length;
    const auto u = g.recorded[l];
    auto v = speed;
    float recordTarget = 0.0f;

    if (pass.recording)
    {
        if (! track.dirty.load (std::memory_order_relaxed))
            track.dirty.exchange (true);

        recordTarget = 1.0f;

        if (! c.elastic)
            v = v >= 0.0 ? 1.0 : -1.0;
    }

    track.recordGain.setTargetValue (recordTarget);
    const auto b = track.recordGain.getNextValue();
    pass.speed = v;

    if (b > 0.0001f)
    {
        const auto writePoint =
            juce::jlimit (-1.0e15, 1.0e15, track.position - (double) c.recordOffset * v);
        prefetch<1> (pass.tape, n, (juce::int64) writePoint, v, pass.writeLine);

        if (c.elastic)
        {
            // As writeElastic finds its taps, from the taps shared by the tracks.
            const auto frac = (double) (juce::int64) writePoint - writePoint;

            if (frac != track.tapFrac)
            {
                if (frac != sharedTapFrac)
                {
                    ElasticWriteKernel::computeWeights (frac, sharedTapWeights);
                    sharedTapFrac = frac;
                }

                std::memcpy (track.tapWeights, sharedTapWeights, sizeof (sharedTapWeights));
                track.tapFrac = frac;
            }

            track.writeElastic (n, writePoint, v, b, u, c.soundOnSound);
        }
        else
        {
            const auto index = (juce::int64) writePoint;

            if (index >= 0 && index < n)
            {
                auto* t = pass.tape;
                t[index] = b * u + (c.soundOnSound ? 1.0f : 1.0f - b) * t[index];

                if (index > track.recordedExtent.load (std::memory_order_relaxed))
                    track.recordedExtent.store ((int) index, std::memory_order_relaxed);
            }
        }
    }

    track.position += v;

    if (track.loopActive && track.loopStart < track.loopEnd)
    {
        auto wrapped = false;
        const auto loopStart = track.loopStart, loopEnd = track.loopEnd;

        if (track.position >= loopEnd)
        {
            track.position = loopStart + std::fmod (track.position - loopEnd, loopEnd - loopStart);
            wrapped = true;
        }
        else if (track.position < loopStart)
        {
            track.position = loopEnd - std::fmod (loopStart - track.position, loopEnd - loopStart);
            wrapped = true;
        }

        if (wrapped)
        {
            g.fadeFrom[l] = g.lastOutput[l];
            ch.triggerLoopThump();
            g.fadeActive[l] = -1;
            g.fadeCount[l] = 0;
        }
    }

    // The head gap in samples changes only while its ramp runs.
    if (pass.gap != pass.gapMsForSamples)
    {
        pass.gapMsForSamples = pass.gap;
        pass.gapSamples = pass.gap / 1000.0 * track.sampleRate;
    }

    const auto p = track.position - pass.gapSamples * (v >= 0.0 ? 1.0 : -1.0) + readOffset;
    const auto reading = p >= 0.0 && p < (double) n;
    g.reading[l] = reading ? -1 : 0;

    if (! reading)
    {
        g.hasRecording[l] = 0;
        g.thumping[l] = 0;
        return;
    }

    // The play head's end: the loop thump, the fades at both ends of the tape
    // (50 ms) and the punch duck, as factors for the output stage.
    stepLoopThump (g, l, ch);

    const auto fadeSamples = pass.fadeSamples;
    g.endFade[l] = p < fadeSamples                ? (float) (p / fadeSamples)
                   : p > (double) n - fadeSamples ? (float) (((double) n - p) / fadeSamples)
                                                  : 1.0f;
    g.duck[l] = c.punchDuck && ! c.soundOnSound ? 1.0f - b : 1.0f;

    g.anyReading = true;

    // TapeChannel::readHead up to the tape sample, with its position in seconds and the speed.
    const auto readPositionSeconds = p / track.sampleRate;
    const auto cellPosition = readPositionSeconds * TapeChannel::cellsPerSecond;
    // TapeChannel::cellIndexFor on the pass of the map the head was last on;
    // past the map's first pass a division every sample would cost a good deal.
    const auto onPass = cellPosition - pass.cellBase;
    const auto m = ch.cellCount <= 0 ? 0
                   : onPass >= 0.0 && onPass < (double) ch.cellCount
                       ? (int) onPass
                       : cellOnNewPass (cellPosition, ch.cellCount, pass.cellBase);
    ch.flutterClock += ch.secondsPerSample;

    if (ch.flutterClock > 1000.0)
        ch.flutterClock -= 1000.0;

    // The cell under the head is read again when the head reaches another
    // cell and at the start of every block: a stroke painted meanwhile arrives
    // within a block, as it would arrive at some sample anyway.
    if (m != pass.cell)
    {
        pass.cell = m;
        readCell (k, g, l, m);
    }

    pass.playPosition = p;
    g.hasRecording[l] = track.recordedExtent.load (std::memory_order_relaxed) >= 1 ? -1 : 0;

    if (ch.updateHighCutCoeff (ch.highCutHz.getNextValue()))
        g.highCutCoeff[l] = ch.highCutCoeff;

    g.headHiss[l] = ch.noisePrint ? ch.hissLevel.getCurrentValue() : ch.hissLevel.getNextValue();
    g.hissSpeed[l] = (float) juce::jmin (1.0, std::abs (v));
}

/** The defect cell m under track k's play head (lane l of group g): its
    band losses and the sums the read pass moves the head by. */
void TapeTrackBank::readCell (int k, Group& g, int l, int m) noexcept
{
    auto& ch = tracks[(size_t) k]->channel;

    if (ch.takeCell (m))
        for (int i = 0; i < TapeChannel::numBands; ++i)
        {
            g.lossInput[i][l] = ch.cellLossInput[i];
            g.lossBusy = g.lossBusy || ch.cellLossInput[i] != 0.0f;
        }

    takeSums (g.transport, l, ch);

    // The transport reads track 1's drag every sample; the sums change only here.
    ch.dragAmount = ch.cellSums.drag;
}

/** TapeChannel::cellIndexFor, and the first cell position of the pass of the
    map it lies on. Positions on that pass then give their cell by a
    subtraction: for whole multiples of the cell count up to 2^31 below a
    position of up to 2^31, both the difference and its truncation are exact,
    so the cell is the same. Negative positions truncate towards zero before
    the modulo and keep the general case. */
int TapeTrackBank::cellOnNewPass (double cellPosition, int cellCount, double& base) noexcept
{
    const auto cell = TapeChannel::cellIndexFor (cellPosition, cellCount);
    base = cellPosition >= 0.0 && cellPosition < 2.0e9
               ? (double) ((juce::int64) cellPosition - (juce::int64) cell)
               : 0.0;
    return cell;
}

/** The sums of the defect cell under a channel's head, into lane l. */
void TapeTrackBank::takeSums (TransportLanes& t, int l, const TapeChannel& ch) noexcept
{
    t.sumFlutter[l] = ch.cellSums.flutter;
    t.sumCrinkle[l] = ch.cellSums.crinkle;
    t.sumDrag[l] = ch.cellSums.drag;
    t.sumSplice[l] = ch.cellSums.splice;
    t.sumDropout[l] = ch.cellSums.dropout;
}

/** The play head's point on the tape, moved by the defects under it, and
    the tape samples around it. A pass of its own after every track's
    transport: its chain of dependent steps then overlaps across tracks. */
TAMBERLO_LANE_INLINE void TapeTrackBank::trackPassRead (int k) noexcept
{
    auto& pass = passes[(size_t) k];
    auto& g = groups[(size_t) (k / laneCount)];
    const auto l = k % laneCount;

    if (! pass.active || g.reading[l] == 0)
        return;

    auto& ch = tracks[(size_t) k]->channel;
    const auto n = pass.length;
    const auto v = pass.speed;
    const auto p = pass.playPosition;

    const auto& sums = ch.cellSums;
    const auto u2 = juce::jmax (std::abs (v), 0.1);
    double shift = 0.0;

    if (sums.flutter > 0.001f)
        shift = std::sin (ch.flutterClock * 6.28318 * 28.0) * sums.flutter * 10.0 * u2;
    else if (sums.crinkle > 0.001f)
        shift = -(u2 * sums.crinkle * 2.5);

    ch.dragAmount = sums.drag;
    double spliceTarget = 0.0;

    if (sums.drag > 0.001f)
        shift = -(u2 * sums.drag * 1.5);
    else if (sums.splice < -0.5f)
        spliceTarget = 4.0;

    ch.spliceShift = flushTiny (ch.spliceShift + (spliceTarget - ch.spliceShift) * 0.05);
    ch.dropoutShift =
        flushTiny (ch.dropoutShift
                   + ((sums.dropout > 0.0f ? 2.0 * sums.dropout : 0.0) - ch.dropoutShift) * 0.0005);

    auto point = shift + ch.spliceShift - ch.dropoutShift * 20.0 + p;
    point = juce::jlimit (-1.0e15, 1.0e15, point);
    auto index = (juce::int64) point;
    const auto frac = (float) (point - (double) index);

    if (index < 0 || index >= n)
    {
        index %= n;

        if (index < 0)
            index += n;
    }

    g.tapeFrac[l] = frac;
    g.tapeA[l] = pass.tape[index];
    g.tapeB[l] = pass.tape[index == n - 1 ? 0 : index + 1];

    prefetch<0> (pass.tape, n, index, v, pass.readLine);
}

// The transport lanes work on eight doubles at a time. Written in a function
// of the plain instruction set and inlined into a wider one, such comparisons
// and conversions fall back to one lane at a time; so the body and its helpers
// are compiled once per set. Without 512-bit registers the comparisons go by
// halves, which the compiler keeps in vector registers.
#define TAMBERLO_TRANSPORT_LANES transportLanesBaseline
#define TAMBERLO_TRANSPORT_HELPERS baselineLanes
#define TAMBERLO_TRANSPORT_WHOLE_COMPARES 0
#include "TapeTrackBankTransportLanes.inl"
#undef TAMBERLO_TRANSPORT_LANES
#undef TAMBERLO_TRANSPORT_HELPERS
#undef TAMBERLO_TRANSPORT_WHOLE_COMPARES

#if TAMBERLO_LANES_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
#define TAMBERLO_TRANSPORT_LANES transportLanesAvx2
#define TAMBERLO_TRANSPORT_HELPERS avx2Lanes
#define TAMBERLO_TRANSPORT_WHOLE_COMPARES 0
#include "TapeTrackBankTransportLanes.inl"
#undef TAMBERLO_TRANSPORT_LANES
#undef TAMBERLO_TRANSPORT_HELPERS
#undef TAMBERLO_TRANSPORT_WHOLE_COMPARES
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq,avx512bw") // TAMBERLO_AVX512
#define TAMBERLO_TRANSPORT_LANES transportLanesAvx512
#define TAMBERLO_TRANSPORT_HELPERS avx512Lanes
#define TAMBERLO_TRANSPORT_WHOLE_COMPARES 1
#include "TapeTrackBankTransportLanes.inl"
#undef TAMBERLO_TRANSPORT_LANES
#undef TAMBERLO_TRANSPORT_HELPERS
#undef TAMBERLO_TRANSPORT_WHOLE_COMPARES
#pragma GCC pop_options
#else
void TapeTrackBank::transportLanesAvx2 (double readOffset, double speed) noexcept
{
    transportLanesBaseline (readOffset, speed);
}

void TapeTrackBank::transportLanesAvx512 (double readOffset, double speed) noexcept
{
    transportLanesBaseline (readOffset, speed);
}
#endif

//==============================================================================
// After the passes, which it takes inline: the compiler then schedules each
// loop over the tracks as one piece.
void TapeTrackBank::processSample (const float* inputs, double readOffset, double speed,
                                   float* outputs) noexcept
{
    readOffset = juce::jlimit (-1.0e9, 1.0e9, finiteOr (readOffset, 0.0));
    speed = juce::jlimit (-TapeTrack::maximumSpeed, TapeTrack::maximumSpeed, finiteOr (speed, 0.0));

    // Whole groups move as one vector: lanes stored one by one and then loaded
    // together stall the load.
    for (int g = 0; g < numGroups; ++g)
    {
        const auto first = g * laneCount;
        auto& input = groups[(size_t) g].input;

        if (first + laneCount <= numTracks)
            std::memcpy (&input, inputs + first, sizeof (input));
        else
            for (int k = first; k < numTracks; ++k)
                input[k - first] = inputs[k];
    }

    for (int g = 0; g < numGroups; ++g)
    {
        auto& group = groups[(size_t) g];
        group.anyPrinting = false;

        if (! group.steady)
            for (int k = g * laneCount; k < juce::jmin (numTracks, (g + 1) * laneCount); ++k)
                trackPassBeforeTape (k);
    }

    recordKernel (groups.data(), numGroups);

    auto anySteady = false;

    for (int g = 0; g < numGroups; ++g)
    {
        auto& group = groups[(size_t) g];
        group.anyReading = false;
        anySteady = anySteady || group.steady;

        if (! group.steady)
            for (int k = g * laneCount; k < juce::jmin (numTracks, (g + 1) * laneCount); ++k)
                trackPassAtTape (k, readOffset, speed);
    }

    if (anySteady)
        (this->*transportKernel) (readOffset, speed);

    for (int g = 0; g < numGroups; ++g)
        if (! groups[(size_t) g].steady)
            for (int k = g * laneCount; k < juce::jmin (numTracks, (g + 1) * laneCount); ++k)
                trackPassRead (k);

    headKernel (groups.data(), numGroups);
    outputKernel (groups.data(), numGroups);

    for (int g = 0; g < numGroups; ++g)
    {
        const auto first = g * laneCount;
        const auto& out = groups[(size_t) g].out;

        if (first + laneCount <= numTracks)
            std::memcpy (outputs + first, &out, sizeof (out));
        else
            for (int k = first; k < numTracks; ++k)
                outputs[k] = out[k - first];
    }
}
