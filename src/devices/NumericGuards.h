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

/** `x` when it is a finite number, else 0. */
template <typename Value>
inline Value finiteOrZero (Value x) noexcept
{
    return finiteOr (x, Value (0));
}
