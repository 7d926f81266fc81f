#pragma once

#include "TapeLaneArrays.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

/** The lane types the tape model is written over. The model's source is one
    set of templates: `One` runs it for a single track on plain floats and
    doubles, `Eight` and `Sixteen` for that many tracks side by side. All give
    the same numbers: every operation is elementwise IEEE arithmetic in the
    same order, and the model's sources are compiled without contraction into
    fused multiply-adds.

    Many lanes are a `Pack`: as many vectors as wide as the processor's
    registers as the lanes need. The compiler keeps a vector that is wider than
    a register in memory and compares and blends it one element at a time, so
    a pack never lets it see one.

    State lives in arrays of sixteen (`Lanes`); `One` reads and writes element
    `slot` of them, a pack the elements from `slot` on. */

// The lane types only pass between inlined functions of one file compiled for
// one instruction set, so the compiler's note on their calling convention
// across sets does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace TapeLanes
{
#define TAMBERLO_LANE inline __attribute__ ((always_inline))

/** A GCC vector of N values of T. */
template <typename T, int N>
struct VectorOf
{
    typedef T type __attribute__ ((vector_size (sizeof (T) * N)));
};

template <typename T, int N>
using Vector = typename VectorOf<T, N>::type;

// The width of the processor's registers for the set this file is compiled
// for; the inline namespace keeps each set's versions of these types apart.
#if defined(__AVX512F__)
#define TAMBERLO_LANE_SET avx512Lanes
constexpr int registerBytes = 64;
#elif defined(__AVX__)
#define TAMBERLO_LANE_SET avxLanes
constexpr int registerBytes = 32;
#else
#define TAMBERLO_LANE_SET sseLanes
constexpr int registerBytes = 16;
#endif

inline namespace TAMBERLO_LANE_SET
{
/** N lanes of T: one register-wide vector, or two packs of half as many. */
template <typename T, int N, bool leaf = (int) sizeof (T) * N <= registerBytes>
struct Pack;

template <typename T, int N>
struct Pack<T, N, true>
{
    using Element = T;
    static constexpr int width = N;
    static constexpr bool isLeaf = true;
    Vector<T, N> v;

    TAMBERLO_LANE T operator[] (int i) const noexcept { return v[i]; }
    TAMBERLO_LANE void set (int i, T x) noexcept { v[i] = x; }
};

template <typename T, int N>
struct Pack<T, N, false>
{
    using Element = T;
    static constexpr int width = N;
    static constexpr bool isLeaf = false;
    Pack<T, N / 2> lo, hi;

    TAMBERLO_LANE T operator[] (int i) const noexcept { return i < N / 2 ? lo[i] : hi[i - N / 2]; }

    TAMBERLO_LANE void set (int i, T x) noexcept
    {
        if (i < N / 2)
            lo.set (i, x);
        else
            hi.set (i - N / 2, x);
    }
};

template <typename V>
struct IsPack : std::false_type
{
};

template <typename T, int N, bool leaf>
struct IsPack<Pack<T, N, leaf>> : std::true_type
{
};

template <typename V>
constexpr bool isPack = IsPack<V>::value;

/** The lanes' mask type: all ones or all zeros in lanes as wide as the values'. */
template <typename T>
using MaskElement = std::conditional_t<sizeof (T) == 8, std::int64_t, std::int32_t>;

template <typename V>
using MaskOf =
    std::conditional_t<isPack<V>, Pack<MaskElement<typename V::Element>, V::width>, bool>;

/** R{ f (the vectors of the arguments) } for packs of one shape. */
template <typename R, typename Function, typename P, typename... Ps>
TAMBERLO_LANE R byParts (Function&& f, const P& p, const Ps&... ps) noexcept
{
    R r;

    if constexpr (P::isLeaf)
    {
        r.v = f (p.v, ps.v...);
    }
    else
    {
        r.lo = byParts<decltype (r.lo)> (f, p.lo, ps.lo...);
        r.hi = byParts<decltype (r.hi)> (f, p.hi, ps.hi...);
    }

    return r;
}

/** Loads and stores of N contiguous values, a register at a time. */
template <typename P, typename T>
TAMBERLO_LANE P loadPack (const T* source) noexcept
{
    P p;

    if constexpr (P::isLeaf)
    {
        std::memcpy (&p.v, source, sizeof (p.v));
    }
    else
    {
        p.lo = loadPack<decltype (p.lo)> (source);
        p.hi = loadPack<decltype (p.hi)> (source + P::width / 2);
    }

    return p;
}

template <typename P, typename T>
TAMBERLO_LANE void storePack (T* destination, const P& p) noexcept
{
    if constexpr (P::isLeaf)
    {
        std::memcpy (destination, &p.v, sizeof (p.v));
    }
    else
    {
        storePack (destination, p.lo);
        storePack (destination + P::width / 2, p.hi);
    }
}

#define TAMBERLO_PACK_OPERATOR(op)                                                                 \
    template <typename T, int N, bool leaf>                                                        \
    TAMBERLO_LANE Pack<T, N, leaf> operator op (const Pack<T, N, leaf>& a,                         \
                                                const Pack<T, N, leaf>& b) noexcept                \
    {                                                                                              \
        return byParts<Pack<T, N, leaf>> ([] (auto x, auto y) { return x op y; }, a, b);           \
    }                                                                                              \
    template <typename T, int N, bool leaf, typename S,                                            \
              typename = std::enable_if_t<std::is_arithmetic_v<S>>>                                \
    TAMBERLO_LANE Pack<T, N, leaf> operator op (const Pack<T, N, leaf>& a, S b) noexcept           \
    {                                                                                              \
        return byParts<Pack<T, N, leaf>> ([b] (auto x) { return x op (T) b; }, a);                 \
    }                                                                                              \
    template <typename T, int N, bool leaf, typename S,                                            \
              typename = std::enable_if_t<std::is_arithmetic_v<S>>>                                \
    TAMBERLO_LANE Pack<T, N, leaf> operator op (S a, const Pack<T, N, leaf>& b) noexcept           \
    {                                                                                              \
        return byParts<Pack<T, N, leaf>> ([a] (auto y) { return (T) a op y; }, b);                 \
    }                                                                                              \
    template <typename T, int N, bool leaf, typename S>                                            \
    TAMBERLO_LANE Pack<T, N, leaf>& operator op##= (Pack<T, N, leaf>& a, const S& b) noexcept      \
    {                                                                                              \
        return a = a op b;                                                                         \
    }

TAMBERLO_PACK_OPERATOR (+)
TAMBERLO_PACK_OPERATOR (-)
TAMBERLO_PACK_OPERATOR (*)
TAMBERLO_PACK_OPERATOR (/)
TAMBERLO_PACK_OPERATOR (&)
TAMBERLO_PACK_OPERATOR (|)
TAMBERLO_PACK_OPERATOR (>>)
#undef TAMBERLO_PACK_OPERATOR

template <typename T, int N, bool leaf>
TAMBERLO_LANE Pack<T, N, leaf> operator- (const Pack<T, N, leaf>& a) noexcept
{
    return byParts<Pack<T, N, leaf>> ([] (auto x) { return -x; }, a);
}

template <typename T, int N, bool leaf>
TAMBERLO_LANE Pack<T, N, leaf> operator~(const Pack<T, N, leaf>& a) noexcept
{
    return byParts<Pack<T, N, leaf>> ([] (auto x) { return ~x; }, a);
}

/** The value, or lanes of it for comparing with lanes. */
template <typename V, typename S>
TAMBERLO_LANE V asLanes (S x) noexcept
{
    if constexpr (std::is_same_v<V, S>)
        return x;
    else if constexpr (isPack<V>)
        return V{} + (typename V::Element) x;
    else
        return (V) x;
}

#define TAMBERLO_LANE_COMPARISON(name, op)                                                         \
    template <typename V, typename S>                                                              \
    TAMBERLO_LANE auto name (const V& a, const S& b) noexcept                                      \
    {                                                                                              \
        if constexpr (isPack<V>)                                                                   \
            return byParts<MaskOf<V>> ([] (auto x, auto y) { return x op y; }, a, asLanes<V> (b)); \
        else                                                                                       \
            return a op asLanes<V> (b);                                                            \
    }

TAMBERLO_LANE_COMPARISON (below, <)
TAMBERLO_LANE_COMPARISON (above, >)
TAMBERLO_LANE_COMPARISON (atLeast, >=)
TAMBERLO_LANE_COMPARISON (equals, ==)
TAMBERLO_LANE_COMPARISON (differs, !=)
#undef TAMBERLO_LANE_COMPARISON

/** a where the mask is set, else b. */
template <typename M, typename V>
TAMBERLO_LANE V select (const M& m, const V& a, const V& b) noexcept
{
    if constexpr (isPack<V>)
        return byParts<V> (
            [] (auto mask, auto x, auto y)
            {
                using Same =
                    Vector<MaskElement<typename V::Element>, (int) (sizeof (x) / sizeof (x[0]))>;
                return (Same) mask ? x : y;
            },
            m, a, b);
    else
        return m ? a : b;
}

template <typename V, std::size_t... I>
TAMBERLO_LANE auto lowHalf (V v, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (v, v, I...);
}

template <typename V, std::size_t... I>
TAMBERLO_LANE auto highHalf (V v, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (v, v, (I + sizeof...(I))...);
}

template <typename H, std::size_t... I>
TAMBERLO_LANE auto joined (H low, H high, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (low, high, I...);
}

/** Lanes 0, 2, 4... of the two vectors side by side. */
template <typename V, std::size_t... I>
TAMBERLO_LANE V evenLanes (V a, V b, std::index_sequence<I...>) noexcept
{
    return __builtin_shufflevector (a, b, (2 * I)...);
}

/** Lanes of one element type to another: eight-byte elements fill twice the
    registers of four-byte ones, so the packs may be split differently. */
template <typename To, typename From, int N, bool leaf>
TAMBERLO_LANE Pack<To, N> convertLanes (const Pack<From, N, leaf>& x) noexcept
{
    using R = Pack<To, N>;
    R r;

    if constexpr (R::isLeaf && leaf)
    {
        r.v = __builtin_convertvector(x.v, Vector<To, N>);
    }
    else if constexpr (R::isLeaf)
    {
        using Half = decltype (x.lo);

        if constexpr (std::is_integral_v<
                          To> && std::is_integral_v<From> && sizeof (From) == 2 * sizeof (To)
                      && Half::isLeaf)
        {
            // Eight-byte integers to four: their low halves, the even four-byte lanes of both.
            using Halves = Vector<To, N>;
            r.v = evenLanes ((Halves) x.lo.v, (Halves) x.hi.v,
                             std::make_index_sequence<(std::size_t) N>{});
        }
        else
        {
            r.v = joined (convertLanes<To> (x.lo).v, convertLanes<To> (x.hi).v,
                          std::make_index_sequence<(std::size_t) N>{});
        }
    }
    else if constexpr (leaf)
    {
        const std::make_index_sequence<(std::size_t) N / 2> half;
        r.lo = convertLanes<To> (Pack<From, N / 2>{ lowHalf (x.v, half) });
        r.hi = convertLanes<To> (Pack<From, N / 2>{ highHalf (x.v, half) });
    }
    else
    {
        r.lo = convertLanes<To> (x.lo);
        r.hi = convertLanes<To> (x.hi);
    }

    return r;
}

/** The lanes of a register-wide mask as bits, lane 0 the lowest: the lanes'
    sign bits gathered in one instruction where the processor has it. */
template <typename V>
TAMBERLO_LANE unsigned bitsOfVector (V v) noexcept
{
    constexpr auto n = sizeof (V) / sizeof (v[0]);
    constexpr auto wide = sizeof (v[0]) == 8;

#if defined(__AVX512F__) && defined(__AVX512DQ__)
    if constexpr (sizeof (V) == 64)
    {
        if constexpr (wide)
            return __builtin_ia32_cvtq2mask512 ((Vector<long long, 8>) v);
        else
            return __builtin_ia32_cvtd2mask512 ((Vector<int, 16>) v);
    }
#endif
#if defined(__AVX__)
    if constexpr (sizeof (V) == 32)
    {
        if constexpr (wide)
            return (unsigned) __builtin_ia32_movmskpd256 ((Vector<double, 4>) v);
        else
            return (unsigned) __builtin_ia32_movmskps256 ((Vector<float, 8>) v);
    }
#endif
#if defined(__SSE2__)
    if constexpr (sizeof (V) == 16)
    {
        if constexpr (wide)
            return (unsigned) __builtin_ia32_movmskpd ((Vector<double, 2>) v);
        else
            return (unsigned) __builtin_ia32_movmskps ((Vector<float, 4>) v);
    }
#endif

    unsigned bits = 0;

    for (std::size_t i = 0; i < n; ++i)
        bits |= v[i] != 0 ? 1u << i : 0u;

    return bits;
}

/** Whether any lane of a register-wide mask is set: the lanes' sign bits
    gathered in one instruction. */
template <typename V>
TAMBERLO_LANE bool anyOfVector (V v) noexcept
{
    constexpr auto n = sizeof (V) / sizeof (v[0]);
    constexpr auto wide = sizeof (v[0]) == 8;

#if defined(__AVX512F__) && defined(__AVX512DQ__)
    if constexpr (sizeof (V) == 64)
    {
        if constexpr (wide)
            return __builtin_ia32_cvtq2mask512 ((Vector<long long, 8>) v) != 0;
        else
            return __builtin_ia32_cvtd2mask512 ((Vector<int, 16>) v) != 0;
    }
#endif
#if defined(__AVX__)
    if constexpr (sizeof (V) == 32)
    {
        if constexpr (wide)
            return __builtin_ia32_movmskpd256 ((Vector<double, 4>) v) != 0;
        else
            return __builtin_ia32_movmskps256 ((Vector<float, 8>) v) != 0;
    }
#endif
#if defined(__SSE2__)
    if constexpr (sizeof (V) == 16)
    {
        if constexpr (wide)
            return __builtin_ia32_movmskpd ((Vector<double, 2>) v) != 0;
        else
            return __builtin_ia32_movmskps ((Vector<float, 4>) v) != 0;
    }
#endif

    if constexpr (n > 2)
        return anyOfVector (lowHalf (v, std::make_index_sequence<n / 2>{})
                            | highHalf (v, std::make_index_sequence<n / 2>{}));
    else
        return (v[0] | v[1]) != 0;
}

template <typename P>
TAMBERLO_LANE bool anyLane (const P& m) noexcept
{
    if constexpr (P::isLeaf)
        return anyOfVector (m.v);
    else
        return anyLane (m.lo | m.hi);
}

/** Lane l (a constant) of a pack. */
template <int l, typename P>
TAMBERLO_LANE auto laneAt (const P& p) noexcept
{
    if constexpr (P::isLeaf)
        return p.v[l];
    else if constexpr (l < P::width / 2)
        return laneAt<l> (p.lo);
    else
        return laneAt<l - P::width / 2> (p.hi);
}

template <typename V, int offset, typename Function, std::size_t... I>
TAMBERLO_LANE V vectorOf (Function& f, std::index_sequence<I...>) noexcept
{
    return V{ f (std::integral_constant<int, offset + (int) I>{})... };
}

/** A pack whose lane l is f (l), l passed as a constant: built in registers,
    a lane at a time. */
template <typename P, int offset = 0, typename Function>
TAMBERLO_LANE P makeLanes (Function&& f) noexcept
{
    P p;

    if constexpr (P::isLeaf)
    {
        p.v = vectorOf<Vector<typename P::Element, P::width>, offset> (
            f, std::make_index_sequence<(std::size_t) P::width>{});
    }
    else
    {
        p.lo = makeLanes<decltype (p.lo), offset> (f);
        p.hi = makeLanes<decltype (p.hi), offset + P::width / 2> (f);
    }

    return p;
}

/** The lanes of a mask as bits, lane 0 the lowest. */
template <typename P>
TAMBERLO_LANE unsigned laneBits (const P& m) noexcept
{
    if constexpr (P::isLeaf)
        return bitsOfVector (m.v);
    else
        return laneBits (m.lo) | laneBits (m.hi) << (P::width / 2);
}
} // namespace TAMBERLO_LANE_SET

//==============================================================================
/** A mask known to hold every lane: the model runs a second time with it for
    the usual case of every head on the tape, where its selections and tests
    then cost nothing. */
struct EveryLane
{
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

    template <typename T>
    static TAMBERLO_LANE T load (const Lanes<T>& a, int slot) noexcept
    {
        return a[slot];
    }

    template <typename T>
    static TAMBERLO_LANE void store (Lanes<T>& a, int slot, T x) noexcept
    {
        a[slot] = x;
    }

    static TAMBERLO_LANE M loadMask (const MaskLanes& a, int slot) noexcept { return a[slot] != 0; }
    static TAMBERLO_LANE void storeMask (MaskLanes& a, int slot, M m) noexcept
    {
        a[slot] = m ? -1 : 0;
    }

    static TAMBERLO_LANE F loadRow (const float* row) noexcept { return *row; }
    static TAMBERLO_LANE void storeRow (float* row, F x) noexcept { *row = x; }

    static TAMBERLO_LANE F splat (float x) noexcept { return x; }
    static TAMBERLO_LANE D splat (double x) noexcept { return x; }
    static TAMBERLO_LANE I splat (std::int32_t x) noexcept { return x; }
    static TAMBERLO_LANE M every() noexcept { return true; }

    static TAMBERLO_LANE bool any (M m) noexcept { return m; }
    static TAMBERLO_LANE bool all (M m) noexcept { return m; }
    static TAMBERLO_LANE bool lane (M m, int) noexcept { return m; }
    static TAMBERLO_LANE bool any (EveryLane) noexcept { return true; }
    static TAMBERLO_LANE bool all (EveryLane) noexcept { return true; }
    static TAMBERLO_LANE bool lane (EveryLane, int) noexcept { return true; }

    template <typename T>
    static TAMBERLO_LANE T get (T x, int) noexcept
    {
        return x;
    }

    template <typename T>
    static TAMBERLO_LANE void set (T& x, int, T value) noexcept
    {
        x = value;
    }

    static TAMBERLO_LANE unsigned bits (M m) noexcept { return m ? 1u : 0u; }
    static TAMBERLO_LANE unsigned bits (EveryLane) noexcept { return 1u; }

    /** The lanes as an array, for the rare work done a lane at a time. */
    template <typename T>
    static TAMBERLO_LANE std::array<T, 1> spill (T x) noexcept
    {
        return { x };
    }

    template <typename T>
    static TAMBERLO_LANE T fill (const std::array<T, 1>& a) noexcept
    {
        return a[0];
    }

    /** The lanes f (0), ...: for one lane, f (0). */
    template <typename T, typename Function>
    static TAMBERLO_LANE T make (Function&& f) noexcept
    {
        return f (std::integral_constant<int, 0>{});
    }

    template <int l, typename T>
    static TAMBERLO_LANE T at (T x) noexcept
    {
        return x;
    }

    static TAMBERLO_LANE MD widen (M m) noexcept { return m; }
    static TAMBERLO_LANE M narrow (MD m) noexcept { return m; }
    static TAMBERLO_LANE EveryLane widen (EveryLane) noexcept { return {}; }
    static TAMBERLO_LANE EveryLane narrow (EveryLane) noexcept { return {}; }
    static TAMBERLO_LANE D toDouble (F x) noexcept { return (double) x; }
    static TAMBERLO_LANE D toDouble (I x) noexcept { return (double) x; }
    static TAMBERLO_LANE F toFloat (D x) noexcept { return (float) x; }
    static TAMBERLO_LANE F toFloat (I x) noexcept { return (float) x; }
    /** Truncation toward zero of a value known to lie within the int range. */
    static TAMBERLO_LANE I truncate (D x) noexcept { return (std::int32_t) x; }
    static TAMBERLO_LANE I truncate (W x) noexcept { return (std::int32_t) x; }
};

//==============================================================================
/** N lanes side by side, from `slot` on; masks are all-ones or all-zeros lanes. */
template <int N>
struct Many
{
    static constexpr int width = N;
    using F = Pack<float, N>;
    using D = Pack<double, N>;
    using I = Pack<std::int32_t, N>;
    using W = Pack<std::uint64_t, N>;
    using M = Pack<std::int32_t, N>;
    using MD = Pack<std::int64_t, N>;

    template <typename T>
    static TAMBERLO_LANE Pack<T, N> load (const Lanes<T>& a, int slot) noexcept
    {
        return loadPack<Pack<T, N>> (a.v + slot);
    }

    template <typename T>
    static TAMBERLO_LANE void store (Lanes<T>& a, int slot, const Pack<T, N>& x) noexcept
    {
        storePack (a.v + slot, x);
    }

    static TAMBERLO_LANE M loadMask (const MaskLanes& a, int slot) noexcept
    {
        return load (a, slot);
    }
    static TAMBERLO_LANE void storeMask (MaskLanes& a, int slot, const M& m) noexcept
    {
        store (a, slot, m);
    }

    static TAMBERLO_LANE F loadRow (const float* row) noexcept { return loadPack<F> (row); }
    static TAMBERLO_LANE void storeRow (float* row, const F& x) noexcept { storePack (row, x); }

    static TAMBERLO_LANE F splat (float x) noexcept { return F{} + x; }
    static TAMBERLO_LANE D splat (double x) noexcept { return D{} + x; }
    static TAMBERLO_LANE I splat (std::int32_t x) noexcept { return I{} + x; }
    static TAMBERLO_LANE M every() noexcept { return M{} - 1; }

    static TAMBERLO_LANE bool any (const M& m) noexcept { return anyLane (m); }
    static TAMBERLO_LANE bool all (const M& m) noexcept { return ! anyLane (~m); }
    static TAMBERLO_LANE bool lane (const M& m, int l) noexcept { return m[l] != 0; }
    static TAMBERLO_LANE bool any (const MD& m) noexcept { return anyLane (m); }
    static TAMBERLO_LANE bool lane (const MD& m, int l) noexcept { return m[l] != 0; }
    static TAMBERLO_LANE bool any (EveryLane) noexcept { return true; }
    static TAMBERLO_LANE bool all (EveryLane) noexcept { return true; }
    static TAMBERLO_LANE bool lane (EveryLane, int) noexcept { return true; }

    template <typename P>
    static TAMBERLO_LANE auto get (const P& x, int l) noexcept
    {
        return x[l];
    }

    template <typename P, typename V>
    static TAMBERLO_LANE void set (P& x, int l, V value) noexcept
    {
        x.set (l, (typename P::Element) value);
    }

    static TAMBERLO_LANE unsigned bits (const M& m) noexcept { return laneBits (m); }
    static TAMBERLO_LANE unsigned bits (const MD& m) noexcept { return laneBits (m); }
    static TAMBERLO_LANE unsigned bits (EveryLane) noexcept { return (1u << N) - 1u; }

    /** The lanes as an array, for the rare work done a lane at a time: a
        vector indexed by a variable would have to live in memory throughout. */
    template <typename T, bool leaf>
    static TAMBERLO_LANE std::array<T, (std::size_t) N> spill (const Pack<T, N, leaf>& x) noexcept
    {
        std::array<T, (std::size_t) N> a;
        storePack (a.data(), x);
        return a;
    }

    template <typename T>
    static TAMBERLO_LANE Pack<T, N> fill (const std::array<T, (std::size_t) N>& a) noexcept
    {
        return loadPack<Pack<T, N>> (a.data());
    }

    /** The lanes f (0), f (1), ..., each index passed as a constant. */
    template <typename P, typename Function>
    static TAMBERLO_LANE P make (Function&& f) noexcept
    {
        return makeLanes<P> (f);
    }

    template <int l, typename P>
    static TAMBERLO_LANE auto at (const P& x) noexcept
    {
        return laneAt<l> (x);
    }

    static TAMBERLO_LANE MD widen (const M& m) noexcept { return convertLanes<std::int64_t> (m); }
    static TAMBERLO_LANE M narrow (const MD& m) noexcept { return convertLanes<std::int32_t> (m); }
    static TAMBERLO_LANE EveryLane widen (EveryLane) noexcept { return {}; }
    static TAMBERLO_LANE EveryLane narrow (EveryLane) noexcept { return {}; }
    static TAMBERLO_LANE D toDouble (const F& x) noexcept { return convertLanes<double> (x); }
    static TAMBERLO_LANE D toDouble (const I& x) noexcept { return convertLanes<double> (x); }
    static TAMBERLO_LANE F toFloat (const D& x) noexcept { return convertLanes<float> (x); }
    static TAMBERLO_LANE F toFloat (const I& x) noexcept { return convertLanes<float> (x); }
    static TAMBERLO_LANE I truncate (const D& x) noexcept { return convertLanes<std::int32_t> (x); }
    static TAMBERLO_LANE I truncate (const W& x) noexcept { return convertLanes<std::int32_t> (x); }
};

using Eight = Many<8>;
using Sixteen = Many<16>;

//==============================================================================
// Operations written once for both kinds of lane.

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

TAMBERLO_LANE EveryLane maskAnd (EveryLane, EveryLane) noexcept
{
    return {};
}
template <typename M>
TAMBERLO_LANE M maskAnd (EveryLane, M m) noexcept
{
    return m;
}
template <typename M>
TAMBERLO_LANE M maskAnd (M m, EveryLane) noexcept
{
    return m;
}
template <typename M>
TAMBERLO_LANE EveryLane maskOr (EveryLane, M) noexcept
{
    return {};
}

template <typename V>
TAMBERLO_LANE V select (EveryLane, const V& a, const V&) noexcept
{
    return a;
}

/** |x| by clearing the sign bit, as std::abs does. */
template <typename V>
TAMBERLO_LANE V absolute (const V& x) noexcept
{
    if constexpr (isPack<V>)
    {
        using Bits = MaskElement<typename V::Element>;
        constexpr auto magnitude = (Bits) (sizeof (Bits) == 8 ? 0x7fffffffffffffffLL : 0x7fffffff);
        return byParts<V> (
            [] (auto part)
            {
                using BitVector = Vector<Bits, (int) (sizeof (part) / sizeof (part[0]))>;
                return (decltype (part)) ((BitVector) part & magnitude);
            },
            x);
    }
    else
    {
        return std::abs (x);
    }
}

/** Whether x is neither infinite nor NaN. */
TAMBERLO_LANE bool finite (float x) noexcept
{
    return std::isfinite (x);
}

template <int N, bool leaf>
TAMBERLO_LANE auto finite (const Pack<float, N, leaf>& x) noexcept
{
    return byParts<Pack<std::int32_t, N>> (
        [] (auto part)
        {
            using Bits = Vector<std::int32_t, (int) (sizeof (part) / sizeof (part[0]))>;
            return ((Bits) part & 0x7f800000) != 0x7f800000;
        },
        x);
}

/** The framework's jmax, jmin and jlimit, comparison for comparison. */
template <typename V>
TAMBERLO_LANE V largerOf (V a, V b) noexcept
{
    return select (below (a, b), b, a);
}

template <typename V>
TAMBERLO_LANE V smallerOf (V a, V b) noexcept
{
    return select (below (b, a), b, a);
}

template <typename V>
TAMBERLO_LANE V limit (V low, V high, V x) noexcept
{
    return select (below (x, low), low, select (below (high, x), high, x));
}

/** The lowest lane of a set of lane bits. */
TAMBERLO_LANE int lowestLane (unsigned bits) noexcept
{
    return __builtin_ctz (bits);
}
} // namespace TapeLanes
