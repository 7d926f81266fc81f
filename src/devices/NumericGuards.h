#pragma once

#include <cmath>

/** Guards for values that may arrive as NaN or infinity: from a file, a host, a
    hand-edited reel or a faulty stage upstream. Any thread; no allocation, no lock. */

/** `x` when it is a finite number, else `fallback`. */
template <typename Value>
inline Value finiteOr (Value x, Value fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

/** `value` limited to lowest..highest, or `previous` when it is NaN: a setting
    that arrives broken keeps the last good one. */
inline float clampedOr (float value, float lowest, float highest, float previous) noexcept
{
    if (std::isnan (value))
        return previous;
    return value < lowest ? lowest : (highest < value ? highest : value);
}

/** `x` when it is a finite number, else 0. */
template <typename Value>
inline Value finiteOrZero (Value x) noexcept
{
    return finiteOr (x, Value (0));
}
