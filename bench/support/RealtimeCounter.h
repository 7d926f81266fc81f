#pragma once

#include <benchmark/benchmark.h>

/** Reports the real-time factor, seconds of audio per wall second, as the
    counter x_realtime; the benchmark runs with UseRealTime(). */
inline void reportRealtime (benchmark::State& state, int blockSize, double sampleRate)
{
    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
