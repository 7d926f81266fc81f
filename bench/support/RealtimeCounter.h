#pragma once

#include <benchmark/benchmark.h>

/** Reports the real-time factor, seconds of audio per wall second, as the
    counter x_realtime, each iteration having processed `audioSeconds`; the
    benchmark runs with UseRealTime(). */
inline void reportRealtimeSeconds (benchmark::State& state, double audioSeconds)
{
    state.counters["x_realtime"] =
        benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

/** As reportRealtimeSeconds, for one block of `blockSize` samples an iteration. */
inline void reportRealtime (benchmark::State& state, int blockSize, double sampleRate)
{
    reportRealtimeSeconds (state, blockSize / sampleRate);
}
