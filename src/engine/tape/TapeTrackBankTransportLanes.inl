// The body of TapeTrackBank's transport lanes, included by TapeTrackBank.cpp
// once per instruction set: TAMBERLO_TRANSPORT_LANES names the function,
// TAMBERLO_TRANSPORT_HELPERS the namespace of its helpers, and
// TAMBERLO_TRANSPORT_WHOLE_COMPARES says whether eight doubles compare at once.

namespace
{
namespace TAMBERLO_TRANSPORT_HELPERS
{
using Doubles = TapeTrackBank::Doubles;
using DoubleMasks = TapeTrackBank::DoubleMasks;

TAMBERLO_LANE_INLINE Doubles select (DoubleMasks m, Doubles a, Doubles b) noexcept
{
    return m ? a : b;
}

#if TAMBERLO_TRANSPORT_WHOLE_COMPARES
TAMBERLO_LANE_INLINE DoubleMasks below (Doubles a, Doubles b) noexcept
{
    return a < b;
}

TAMBERLO_LANE_INLINE DoubleMasks atLeast (Doubles a, Doubles b) noexcept
{
    return a >= b;
}
#else
using Quad = double __attribute__ ((vector_size (32)));
using QuadMasks = std::int64_t __attribute__ ((vector_size (32)));

TAMBERLO_LANE_INLINE Quad low (Doubles x) noexcept
{
    return __builtin_shufflevector (x, x, 0, 1, 2, 3);
}

TAMBERLO_LANE_INLINE Quad high (Doubles x) noexcept
{
    return __builtin_shufflevector (x, x, 4, 5, 6, 7);
}

TAMBERLO_LANE_INLINE DoubleMasks join (QuadMasks a, QuadMasks b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

TAMBERLO_LANE_INLINE DoubleMasks below (Doubles a, Doubles b) noexcept
{
    return join (low (a) < low (b), high (a) < high (b));
}

TAMBERLO_LANE_INLINE DoubleMasks atLeast (Doubles a, Doubles b) noexcept
{
    return join (low (a) >= low (b), high (a) >= high (b));
}
#endif

TAMBERLO_LANE_INLINE Doubles all (double x) noexcept
{
    return Doubles{} + x;
}

TAMBERLO_LANE_INLINE DoubleMasks widen (Masks m) noexcept
{
    return __builtin_convertvector(m, DoubleMasks);
}

TAMBERLO_LANE_INLINE Masks narrow (DoubleMasks m) noexcept
{
    return __builtin_convertvector(m, Masks);
}

TAMBERLO_LANE_INLINE Doubles widen (Floats x) noexcept
{
    return __builtin_convertvector(x, Doubles);
}

TAMBERLO_LANE_INLINE bool anyWide (DoubleMasks m) noexcept
{
    return anyLane (narrow (m));
}

/** flushTiny in the lanes. */
TAMBERLO_LANE_INLINE Doubles flushTinyLanes (Doubles x) noexcept
{
    const auto magnitude = (Doubles) ((DoubleMasks) x & 0x7fffffffffffffffLL);
    return select (below (magnitude, all (1.0e-30)), Doubles{}, x);
}
} // namespace TAMBERLO_TRANSPORT_HELPERS
} // namespace

/** For the steady groups: trackPassAtTape and trackPassRead for their tracks,
    eight at a time with the positions and the head's shifts in double-precision
    lanes. Each stage runs over every group before the next stage: the groups'
    chains of dependent steps then overlap. Loop wraps, the loop thump, the
    fades at the tape's ends, a new defect cell, flutter and a head moved off
    the tape go lane by lane, as the passes do them. */
void TapeTrackBank::TAMBERLO_TRANSPORT_LANES (double readOffset, double v) noexcept
{
    using namespace TAMBERLO_TRANSPORT_HELPERS;
    const auto sign = v >= 0.0 ? 1.0 : -1.0;
    const auto absSpeed = std::abs (v);
    const auto u2 = juce::jmax (absSpeed, 0.1);

    // The positions, loop wraps, the play heads' points and which heads are on the tape.
    for (int i = 0; i < numGroups; ++i)
    {
        auto& g = groups[(size_t) i];

        if (! g.steady)
            continue;

        auto& t = g.transport;
        const auto first = i * laneCount;
        g.hissSpeed = splat ((float) juce::jmin (1.0, absSpeed));
        g.thumping = Masks{};
        g.endFade = splat (1.0f);

        auto position = t.position + v;
        const auto wraps =
            t.looping & (atLeast (position, t.loopEnd) | below (position, t.loopStart));

        if (anyWide (wraps))
            for (int l = 0; l < laneCount; ++l)
            {
                if (wraps[l] == 0)
                    continue;

                const auto loopStart = t.loopStart[l], loopEnd = t.loopEnd[l];
                const auto x = position[l];
                position[l] = x >= loopEnd
                                  ? loopStart + std::fmod (x - loopEnd, loopEnd - loopStart)
                                  : loopEnd - std::fmod (loopStart - x, loopEnd - loopStart);
                g.fadeFrom[l] = g.lastOutput[l];
                tracks[(size_t) (first + l)]->channel.triggerLoopThump();
                g.fadeActive[l] = -1;
                g.fadeCount[l] = 0;
                g.anyThump = true;
            }

        t.position = position;
        t.p = position - t.gapSamples * sign + readOffset;
        t.readingWide = atLeast (t.p, Doubles{}) & below (t.p, t.length);
        const auto reading = narrow (t.readingWide);
        g.reading = reading;
        g.hasRecording = reading & t.recorded;
        t.anyReading = anyLane (reading);
        g.anyReading = t.anyReading;
    }

    // The defect cell under each head and the flutter clock.
    for (int i = 0; i < numGroups; ++i)
    {
        auto& g = groups[(size_t) i];
        auto& t = g.transport;

        if (! g.steady || ! t.anyReading)
            continue;

        const auto first = i * laneCount;
        const auto p = t.p;
        const auto readingWide = t.readingWide;
        const auto reading = narrow (readingWide);
        const auto cellPosition = p / t.sampleRate * (double) TapeChannel::cellsPerSecond;
        const auto onPass = cellPosition - t.cellBase;
        const auto inMap = atLeast (onPass, Doubles{}) & below (onPass, t.cellCount);
        auto cell = __builtin_convertvector(select (inMap, onPass, Doubles{}), Masks);
        auto clock = t.flutterClock + t.secondsPerSample;
        clock = select (below (all (1000.0), clock), clock - 1000.0, clock);
        t.flutterClock = select (readingWide, clock, t.flutterClock);

        // Rare: a head near an end of the tape, off the defect map's pass,
        // or in another cell.
        const auto nearEnds = readingWide & (below (p, t.fadeSamples) | below (t.fadeEnd, p));
        const auto offMap = readingWide & ~inMap & t.mapped;

        if (anyLane (narrow (nearEnds | offMap) | (reading & (cell != t.cell))))
            for (int l = 0; l < laneCount; ++l)
            {
                if (reading[l] == 0)
                    continue;

                if (nearEnds[l] != 0)
                    g.endFade[l] = p[l] < t.fadeSamples[l]
                                       ? (float) (p[l] / t.fadeSamples[l])
                                       : (float) ((t.length[l] - p[l]) / t.fadeSamples[l]);

                if (offMap[l] != 0)
                    cell[l] = cellOnNewPass (cellPosition[l], (int) t.cellCount[l], t.cellBase[l]);

                if (cell[l] != t.cell[l])
                {
                    t.cell[l] = cell[l];
                    readCell (first + l, g, l, cell[l]);
                }
            }
    }

    // trackPassRead: the heads moved by flutter, crinkle, drag, splices and
    // dropouts, and the tape samples around them.
    for (int i = 0; i < numGroups; ++i)
    {
        auto& g = groups[(size_t) i];
        auto& t = g.transport;

        if (! g.steady || ! t.anyReading)
            continue;

        const auto p = t.p;
        const auto readingWide = t.readingWide;
        const auto reading = narrow (readingWide);
        const auto fluttering = reading & (t.sumFlutter > 0.001f);
        const auto crinkled = widen (~fluttering & (t.sumCrinkle > 0.001f));
        const auto dragged = widen (t.sumDrag > 0.001f);
        auto shift = select (crinkled, -(u2 * widen (t.sumCrinkle) * 2.5), Doubles{});

        if (anyLane (fluttering))
            for (int l = 0; l < laneCount; ++l)
                if (fluttering[l] != 0)
                    shift[l] =
                        std::sin (t.flutterClock[l] * 6.28318 * 28.0) * t.sumFlutter[l] * 10.0 * u2;

        shift = select (dragged, -(u2 * widen (t.sumDrag) * 1.5), shift);

        const auto spliceTarget =
            select (~dragged & widen (t.sumSplice < -0.5f), Doubles{} + 4.0, Doubles{});
        const auto dropoutTarget =
            select (widen (t.sumDropout > 0.0f), 2.0 * widen (t.sumDropout), Doubles{});
        const auto splice = flushTinyLanes (t.spliceShift + (spliceTarget - t.spliceShift) * 0.05);
        const auto dropout =
            flushTinyLanes (t.dropoutShift + (dropoutTarget - t.dropoutShift) * 0.0005);
        t.spliceShift = select (readingWide, splice, t.spliceShift);
        t.dropoutShift = select (readingWide, dropout, t.dropoutShift);

        auto point = shift + splice - dropout * 20.0 + p;
        point = select (below (point, all (-1.0e15)), all (-1.0e15),
                        select (below (all (1.0e15), point), all (1.0e15), point));
        const auto onTape = atLeast (point, Doubles{}) & below (point, t.length);
        auto index = __builtin_convertvector(select (onTape, point, Doubles{}), Masks);
        auto frac =
            __builtin_convertvector(point - __builtin_convertvector(index, Doubles), Floats);
        const auto offTape = readingWide & ~onTape;

        if (anyWide (offTape))
            for (int l = 0; l < laneCount; ++l)
                if (offTape[l] != 0)
                {
                    // Moved off the tape's ends: read round it, as trackPassRead does.
                    const auto n = (juce::int64) t.length[l];
                    auto k = (juce::int64) point[l];
                    frac[l] = (float) (point[l] - (double) k);
                    k %= n;
                    index[l] = (int) (k < 0 ? k + n : k);
                }

        t.index = index;
        g.tapeFrac = frac;
    }

    // The tape samples, and the tapes asked for ahead of the heads.
    for (int i = 0; i < numGroups; ++i)
    {
        auto& g = groups[(size_t) i];
        auto& t = g.transport;

        if (! g.steady || ! t.anyReading)
            continue;

        // Every lane reads: a lane off the tape or without a track reads sample 0.
        const auto index = t.index;
        const auto next = (index == t.lastIndex) ? Masks{} : index + 1;
        const auto* const* tapes = t.tapes;
        g.tapeA = Floats{ tapes[0][index[0]], tapes[1][index[1]], tapes[2][index[2]],
                          tapes[3][index[3]], tapes[4][index[4]], tapes[5][index[5]],
                          tapes[6][index[6]], tapes[7][index[7]] };
        g.tapeB =
            Floats{ tapes[0][next[0]], tapes[1][next[1]], tapes[2][next[2]], tapes[3][next[3]],
                    tapes[4][next[4]], tapes[5][next[5]], tapes[6][next[6]], tapes[7][next[7]] };

        // Two dozen tapes are more streams than the processor's prefetcher
        // follows: each head asks for its tape a few cache lines ahead, once a line.
        const auto ahead = index + (v < 0.0 ? -(int) prefetchSamples : (int) prefetchSamples);
        auto wanted = ahead < 0 ? Masks{} : ahead;
        wanted = wanted > t.lastIndex ? t.lastIndex : wanted;
        const auto line = wanted >> 4;
        const auto fetch = narrow (t.readingWide) & (line != t.readLine);
        t.readLine = fetch ? line : t.readLine;

        if (anyLane (fetch))
            for (int l = 0; l < laneCount; ++l)
                if (fetch[l] != 0)
                    __builtin_prefetch (tapes[l] + wanted[l], 0);
    }

    // The play heads' end: the loop thump, for a while after a wrap.
    for (int gi = 0; gi < numGroups; ++gi)
    {
        auto& g = groups[(size_t) gi];

        if (! g.steady || ! g.anyThump)
            continue;

        const auto first = gi * laneCount;
        auto stillThumping = false;

        for (int l = 0; l < laneCount && first + l < numTracks; ++l)
        {
            if (! passes[(size_t) (first + l)].active)
                continue;

            auto& ch = tracks[(size_t) (first + l)]->channel;

            if (g.reading[l] != 0)
                stepLoopThump (g, l, ch);

            stillThumping = stillThumping || ch.loopThump > 0.001f;
        }

        g.anyThump = stillThumping;
    }
}
