#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "TapeLaneArrays.h"

/** The lane types the tape model is written over. The model's source is one
    set of templates: `One` runs it for a single track on plain floats and
    doubles, `Eight` for eight tracks side by side in vectors. Both give the
    same numbers: every operation is elementwise IEEE arithmetic in the same
    order, and the model's sources are compiled without contraction into fused
    multiply-adds.

    State lives in arrays of eight (`Lanes`); `One` reads and writes element
    `slot` of them, `Eight` the whole array at once. */
namespace TapeLanes
{
#define TAMBERLO_LANE inline __attribute__ ((always_inline))

// GCC vectors of 8 and 16 values: the compiler splits them into the registers
// the instruction set has.
using Floats8 = float __attribute__ ((vector_size (32)));
using Ints8 = std::int32_t __attribute__ ((vector_size (32)));
using Doubles8 = double __attribute__ ((vector_size (64)));
using Longs8 = std::int64_t __attribute__ ((vector_size (64)));
using Words8 = std::uint64_t __attribute__ ((vector_size (64)));
using Floats16 = float __attribute__ ((vector_size (64)));
using Ints16 = std::int32_t __attribute__ ((vector_size (64)));
using Doubles16 = double __attribute__ ((vector_size (128)));
using Longs16 = std::int64_t __attribute__ ((vector_size (128)));
using Words16 = std::uint64_t __attribute__ ((vector_size (128)));

template <int N>
struct VectorTypes;

template <>
struct VectorTypes<8>
{
    using F = Floats8;
    using D = Doubles8;
    using I = Ints8;
    using W = Words8;
    using MD = Longs8;
};

template <>
struct VectorTypes<16>
{
    using F = Floats16;
    using D = Doubles16;
    using I = Ints16;
    using W = Words16;
    using MD = Longs16;
};

//==============================================================================
/** A single lane: plain scalars, masks are bools. */
struct One
{
    static constexpr int width = 1;
    using F = float;
    using D = double;
    using I = std::int32_t;
    using W = std::uint64_t;
    using M = bool;  // a mask over float or int lanes
    using MD = bool; // a mask over double lanes

    static TAMBERLO_LANE F load (const Lanes<float>& a, int slot) noexcept { return a[slot]; }
    static TAMBERLO_LANE D load (const Lanes<double>& a, int slot) noexcept { return a[slot]; }
    static TAMBERLO_LANE I load (const Lanes<std::int32_t>& a, int slot) noexcept
    {
        return a[slot];
    }
    static TAMBERLO_LANE W load (const Lanes<std::uint64_t>& a, int slot) noexcept
    {
        return a[slot];
    }
    static TAMBERLO_LANE M loadMask (const MaskLanes& a, int slot) noexcept { return a[slot] != 0; }

    static TAMBERLO_LANE void store (Lanes<float>& a, int slot, F x) noexcept { a[slot] = x; }
    static TAMBERLO_LANE void store (Lanes<double>& a, int slot, D x) noexcept { a[slot] = x; }
    static TAMBERLO_LANE void store (Lanes<std::int32_t>& a, int slot, I x) noexcept
    {
        a[slot] = x;
    }
    static TAMBERLO_LANE void store (Lanes<std::uint64_t>& a, int slot, W x) noexcept
    {
        a[slot] = x;
    }
    static TAMBERLO_LANE void storeMask (MaskLanes& a, int slot, M m) noexcept
    {
        a[slot] = m ? -1 : 0;
    }

    static TAMBERLO_LANE F loadRow (const float* row) noexcept { return *row; }
    static TAMBERLO_LANE void storeRow (float* row, F x) noexcept { *row = x; }

    static TAMBERLO_LANE F splat (float x) noexcept { return x; }
    static TAMBERLO_LANE D splat (double x) noexcept { return x; }
    static TAMBERLO_LANE I splat (std::int32_t x) noexcept { return x; }
    static TAMBERLO_LANE M none() noexcept { return false; }
    static TAMBERLO_LANE M every() noexcept { return true; }

    static TAMBERLO_LANE bool any (M m) noexcept { return m; }
    static TAMBERLO_LANE bool all (M m) noexcept { return m; }
    static TAMBERLO_LANE bool lane (M m, int) noexcept { return m; }

    static TAMBERLO_LANE float get (F x, int) noexcept { return x; }
    static TAMBERLO_LANE double get (D x, int) noexcept { return x; }
    static TAMBERLO_LANE std::int32_t get (I x, int) noexcept { return x; }
    static TAMBERLO_LANE void set (F& x, int, float value) noexcept { x = value; }
    static TAMBERLO_LANE void set (D& x, int, double value) noexcept { x = value; }
    static TAMBERLO_LANE void set (I& x, int, std::int32_t value) noexcept { x = value; }

    static TAMBERLO_LANE MD widen (M m) noexcept { return m; }
    static TAMBERLO_LANE M narrow (MD m) noexcept { return m; }
    static TAMBERLO_LANE D toDouble (F x) noexcept { return (double) x; }
    static TAMBERLO_LANE D toDouble (I x) noexcept { return (double) x; }
    static TAMBERLO_LANE F toFloat (D x) noexcept { return (float) x; }
    static TAMBERLO_LANE F toFloat (I x) noexcept { return (float) x; }
    /** Truncation toward zero of a value known to lie within the int range. */
    static TAMBERLO_LANE I truncate (D x) noexcept { return (std::int32_t) x; }
};

//==============================================================================
/** N lanes in vectors, from `slot` on; masks are all-ones or all-zeros lanes. */
template <int N>
struct Lanes_
{
    static constexpr int width = N;
    using F = typename VectorTypes<N>::F;
    using D = typename VectorTypes<N>::D;
    using I = typename VectorTypes<N>::I;
    using W = typename VectorTypes<N>::W;
    using M = typename VectorTypes<N>::I;
    using MD = typename VectorTypes<N>::MD;

    template <typename V, typename T>
    static TAMBERLO_LANE V loadVector (const Lanes<T>& a, int slot) noexcept
    {
        V x;
        std::memcpy (&x, a.v + slot, sizeof (x));
        return x;
    }

    template <typename V, typename T>
    static TAMBERLO_LANE void storeVector (Lanes<T>& a, int slot, V x) noexcept
    {
        std::memcpy (a.v + slot, &x, sizeof (x));
    }

    static TAMBERLO_LANE F load (const Lanes<float>& a, int s) noexcept
    {
        return loadVector<F> (a, s);
    }
    static TAMBERLO_LANE D load (const Lanes<double>& a, int s) noexcept
    {
        return loadVector<D> (a, s);
    }
    static TAMBERLO_LANE I load (const Lanes<std::int32_t>& a, int s) noexcept
    {
        return loadVector<I> (a, s);
    }
    static TAMBERLO_LANE W load (const Lanes<std::uint64_t>& a, int s) noexcept
    {
        return loadVector<W> (a, s);
    }
    static TAMBERLO_LANE M loadMask (const MaskLanes& a, int s) noexcept
    {
        return loadVector<M> (a, s);
    }

    static TAMBERLO_LANE void store (Lanes<float>& a, int s, F x) noexcept
    {
        storeVector (a, s, x);
    }
    static TAMBERLO_LANE void store (Lanes<double>& a, int s, D x) noexcept
    {
        storeVector (a, s, x);
    }
    static TAMBERLO_LANE void store (Lanes<std::int32_t>& a, int s, I x) noexcept
    {
        storeVector (a, s, x);
    }
    static TAMBERLO_LANE void store (Lanes<std::uint64_t>& a, int s, W x) noexcept
    {
        storeVector (a, s, x);
    }
    static TAMBERLO_LANE void storeMask (MaskLanes& a, int s, M m) noexcept
    {
        storeVector (a, s, m);
    }

    static TAMBERLO_LANE F loadRow (const float* row) noexcept
    {
        F x;
        std::memcpy (&x, row, sizeof (x));
        return x;
    }
    static TAMBERLO_LANE void storeRow (float* row, F x) noexcept
    {
        std::memcpy (row, &x, sizeof (x));
    }

    static TAMBERLO_LANE F splat (float x) noexcept { return F{} + x; }
    static TAMBERLO_LANE D splat (double x) noexcept { return D{} + x; }
    static TAMBERLO_LANE I splat (std::int32_t x) noexcept { return I{} + x; }
    static TAMBERLO_LANE M none() noexcept { return M{}; }
    static TAMBERLO_LANE M every() noexcept { return M{} - 1; }

    /** Whether any lane is set: the halves folded together down to one register. */
    static TAMBERLO_LANE bool any (M m) noexcept
    {
        if constexpr (N == 16)
            return Lanes_<8>::any (__builtin_shufflevector (m, m, 0, 1, 2, 3, 4, 5, 6, 7)
                                   | __builtin_shufflevector (m, m, 8, 9, 10, 11, 12, 13, 14, 15));
        else
        {
            const auto halves = __builtin_shufflevector (m, m, 0, 1, 2, 3)
                                | __builtin_shufflevector (m, m, 4, 5, 6, 7);
            const auto pairs = __builtin_shufflevector (halves, halves, 0, 1)
                               | __builtin_shufflevector (halves, halves, 2, 3);
            return (pairs[0] | pairs[1]) != 0;
        }
    }

    static TAMBERLO_LANE bool all (M m) noexcept { return ! any (~m); }
    static TAMBERLO_LANE bool lane (M m, int l) noexcept { return m[l] != 0; }
    static TAMBERLO_LANE bool any (MD m) noexcept { return any (narrow (m)); }
    static TAMBERLO_LANE bool lane (MD m, int l) noexcept { return m[l] != 0; }

    static TAMBERLO_LANE float get (F x, int l) noexcept { return x[l]; }
    static TAMBERLO_LANE double get (D x, int l) noexcept { return x[l]; }
    static TAMBERLO_LANE std::int32_t get (I x, int l) noexcept { return x[l]; }
    static TAMBERLO_LANE void set (F& x, int l, float value) noexcept { x[l] = value; }
    static TAMBERLO_LANE void set (D& x, int l, double value) noexcept { x[l] = value; }
    static TAMBERLO_LANE void set (I& x, int l, std::int32_t value) noexcept { x[l] = value; }

    static TAMBERLO_LANE MD widen (M m) noexcept { return __builtin_convertvector(m, MD); }
    static TAMBERLO_LANE M narrow (MD m) noexcept { return __builtin_convertvector(m, M); }
    static TAMBERLO_LANE D toDouble (F x) noexcept { return __builtin_convertvector(x, D); }
    static TAMBERLO_LANE D toDouble (I x) noexcept { return __builtin_convertvector(x, D); }
    static TAMBERLO_LANE F toFloat (D x) noexcept { return __builtin_convertvector(x, F); }
    static TAMBERLO_LANE F toFloat (I x) noexcept { return __builtin_convertvector(x, F); }
    static TAMBERLO_LANE I truncate (D x) noexcept { return __builtin_convertvector(x, I); }
};

/** Eight and sixteen lanes side by side. */
using Eight = Lanes_<8>;
using Sixteen = Lanes_<16>;

//==============================================================================
// Operations written once for both: a bool picks like a mask lane does.

TAMBERLO_LANE float select (bool m, float a, float b) noexcept
{
    return m ? a : b;
}
TAMBERLO_LANE double select (bool m, double a, double b) noexcept
{
    return m ? a : b;
}
TAMBERLO_LANE std::int32_t select (bool m, std::int32_t a, std::int32_t b) noexcept
{
    return m ? a : b;
}
TAMBERLO_LANE bool select (bool m, bool a, bool b) noexcept
{
    return m ? a : b;
}
TAMBERLO_LANE std::uint64_t select (bool m, std::uint64_t a, std::uint64_t b) noexcept
{
    return m ? a : b;
}
// The vector forms, for eight and sixteen lanes.
#define TAMBERLO_LANE_VECTOR_OPERATIONS(n)                                                         \
    TAMBERLO_LANE Floats##n select (Ints##n m, Floats##n a, Floats##n b) noexcept                  \
    {                                                                                              \
        return m ? a : b;                                                                          \
    }                                                                                              \
    TAMBERLO_LANE Ints##n select (Ints##n m, Ints##n a, Ints##n b) noexcept                        \
    {                                                                                              \
        return m ? a : b;                                                                          \
    }                                                                                              \
    TAMBERLO_LANE Doubles##n select (Longs##n m, Doubles##n a, Doubles##n b) noexcept              \
    {                                                                                              \
        return m ? a : b;                                                                          \
    }                                                                                              \
    TAMBERLO_LANE Longs##n select (Longs##n m, Longs##n a, Longs##n b) noexcept                    \
    {                                                                                              \
        return m ? a : b;                                                                          \
    }                                                                                              \
    TAMBERLO_LANE Words##n select (Longs##n m, Words##n a, Words##n b) noexcept                    \
    {                                                                                              \
        return (Words##n) m ? a : b;                                                               \
    }                                                                                              \
    TAMBERLO_LANE Floats##n absolute (Floats##n x) noexcept                                        \
    {                                                                                              \
        return (Floats##n) ((Ints##n) x & 0x7fffffff);                                             \
    }                                                                                              \
    TAMBERLO_LANE Doubles##n absolute (Doubles##n x) noexcept                                      \
    {                                                                                              \
        return (Doubles##n) ((Longs##n) x & 0x7fffffffffffffffLL);                                 \
    }                                                                                              \
    TAMBERLO_LANE Ints##n finite (Floats##n x) noexcept                                            \
    {                                                                                              \
        return ((Ints##n) x & 0x7f800000) != 0x7f800000;                                           \
    }

TAMBERLO_LANE_VECTOR_OPERATIONS (8)
TAMBERLO_LANE_VECTOR_OPERATIONS (16)
#undef TAMBERLO_LANE_VECTOR_OPERATIONS

TAMBERLO_LANE bool maskAnd (bool a, bool b) noexcept
{
    return a && b;
}
TAMBERLO_LANE bool maskOr (bool a, bool b) noexcept
{
    return a || b;
}
TAMBERLO_LANE bool maskNot (bool a) noexcept
{
    return ! a;
}
template <typename M>
TAMBERLO_LANE M maskAnd (M a, M b) noexcept
{
    return a & b;
}
template <typename M>
TAMBERLO_LANE M maskOr (M a, M b) noexcept
{
    return a | b;
}
template <typename M>
TAMBERLO_LANE M maskNot (M a) noexcept
{
    return ~a;
}

/** |x| by clearing the sign bit, as std::abs does. */
TAMBERLO_LANE float absolute (float x) noexcept
{
    return std::abs (x);
}
TAMBERLO_LANE double absolute (double x) noexcept
{
    return std::abs (x);
}
/** Whether x is neither infinite nor NaN. */
TAMBERLO_LANE bool finite (float x) noexcept
{
    return std::isfinite (x);
}
/** The framework's jmax, jmin and jlimit, comparison for comparison. */
template <typename V>
TAMBERLO_LANE V largerOf (V a, V b) noexcept
{
    return select (a < b, b, a);
}

template <typename V>
TAMBERLO_LANE V smallerOf (V a, V b) noexcept
{
    return select (b < a, b, a);
}

template <typename V>
TAMBERLO_LANE V limit (V low, V high, V x) noexcept
{
    return select (x < low, low, select (high < x, high, x));
}

/** Calls f (k) for every lane k whose mask is set; the rare per-lane work of a sample. */
template <typename L, typename Mask, typename Function>
TAMBERLO_LANE void forEachLane (Mask m, Function&& f) noexcept
{
    if (! L::any (m))
        return;

    for (int k = 0; k < L::width; ++k)
        if (L::lane (m, k))
            f (k);
}
} // namespace TapeLanes
