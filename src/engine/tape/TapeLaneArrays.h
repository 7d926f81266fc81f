#pragma once

#include <cstdint>

namespace TapeLanes
{
/** Tracks whose tape model state sits side by side in one group; the model
    runs a whole group, half of one or a single lane at a time. */
constexpr int groupSize = 16;

/** Eight values of one field, aligned for a vector load. */
template <typename T>
struct alignas (64) Lanes
{
    T v[groupSize]{};

    T& operator[] (int i) noexcept { return v[i]; }
    const T& operator[] (int i) const noexcept { return v[i]; }
};

/** Masks are stored as 0 or -1 in int32 lanes. */
using MaskLanes = Lanes<std::int32_t>;
} // namespace TapeLanes
