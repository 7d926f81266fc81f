#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <juce_core/juce_core.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

/** Branch-free forms of the synthesizers' per-sample functions, written once
    for plain floats and for packs of four, so that voices can be computed side
    by side. Each stays within about 1e-6 (relative for tan, tanh and exp2,
    absolute for the others) of the library function it replaces; frac and the
    phase step are exact. Audio-thread safe. */
#if defined(__GNUC__) || defined(__clang__)
// The voice loop is one stretch of vector code only if nothing in it is a call.
#define TAMBERLO_INLINE inline __attribute__ ((always_inline))
#else
#define TAMBERLO_INLINE inline
#endif

namespace SynthFastMath
{
// TAMBERLO_NO_FLOAT4 builds the one-lane-at-a-time code of other compilers.
#if (defined(__GNUC__) || defined(__clang__)) && ! defined(TAMBERLO_NO_FLOAT4)
#define TAMBERLO_HAS_FLOAT4 1
/** Four floats in one register (GCC and Clang vector extension). */
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));

// Written as conditionals so that the compiler can see min and max in them.
TAMBERLO_INLINE Float4 select (Int4 mask, Float4 a, Float4 b) noexcept
{
    return mask ? a : b;
}

TAMBERLO_INLINE Int4 select (Int4 mask, Int4 a, Int4 b) noexcept
{
    return mask ? a : b;
}

/** a < b ? a : b, and a > b ? a : b: one instruction each where SSE is there. */
TAMBERLO_INLINE Float4 minimum (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_min_ps (a, b);
#else
    return a < b ? a : b;
#endif
}

TAMBERLO_INLINE Float4 maximum (Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_max_ps (a, b);
#else
    return a > b ? a : b;
#endif
}

TAMBERLO_INLINE Float4 absolute (Float4 x) noexcept
{
    return (Float4) ((Int4) x & 0x7fffffff);
}

TAMBERLO_INLINE Int4 truncateToInt (Float4 x) noexcept
{
    return __builtin_convertvector(x, Int4);
}

TAMBERLO_INLINE Float4 toFloat (Int4 x) noexcept
{
    return __builtin_convertvector(x, Float4);
}

TAMBERLO_INLINE Float4 bitsToFloat (Int4 x) noexcept
{
    return (Float4) x;
}
#else
#define TAMBERLO_HAS_FLOAT4 0
#endif

TAMBERLO_INLINE float select (bool mask, float a, float b) noexcept
{
    return mask ? a : b;
}

TAMBERLO_INLINE std::int32_t select (bool mask, std::int32_t a, std::int32_t b) noexcept
{
    return mask ? a : b;
}

TAMBERLO_INLINE float minimum (float a, float b) noexcept
{
    return a < b ? a : b;
}

TAMBERLO_INLINE float maximum (float a, float b) noexcept
{
    return a > b ? a : b;
}

TAMBERLO_INLINE float absolute (float x) noexcept
{
    return std::abs (x);
}

TAMBERLO_INLINE std::int32_t truncateToInt (float x) noexcept
{
    return (std::int32_t) x;
}

TAMBERLO_INLINE float toFloat (std::int32_t x) noexcept
{
    return (float) x;
}

TAMBERLO_INLINE float bitsToFloat (std::int32_t x) noexcept
{
    float f;
    std::memcpy (&f, &x, sizeof (f));
    return f;
}

/** x - floor (x), exact, for |x| < 2^31. */
template <typename T>
TAMBERLO_INLINE T frac (T x) noexcept
{
    const T truncated = toFloat (truncateToInt (x));
    return x - select (truncated > x, truncated - 1.0f, truncated);
}

/** A phase increment limited to +-1e6 cycles per sample (NaN gives 0), so
    that the phase step below stays exact. */
template <typename T>
TAMBERLO_INLINE T safeIncrement (T dt) noexcept
{
    dt = select (dt == dt, dt, T{} * 0.0f);
    return maximum (minimum (dt, T{} + 1.0e6f), T{} - 1.0e6f);
}

/** Advances a phase in [0, 1) by a safe increment and wraps it, as
    SynthBlocks::advancePhase does. */
template <typename T>
TAMBERLO_INLINE T advancePhase (T phase, T dt) noexcept
{
    const T wrapped = frac (phase + dt);
    return select (wrapped < 1.0f, wrapped, T{} * 0.0f);
}

/** 2^x, relative error below 2e-7, for x clamped to [-126, 126] (NaN gives 2^-126). */
template <typename T>
TAMBERLO_INLINE T exp2 (T x) noexcept
{
    x = minimum (maximum (x, T{} - 126.0f), T{} + 126.0f);
    const T shifted = x + 0.5f;
    const auto truncated = truncateToInt (shifted);
    const auto n = select (toFloat (truncated) > shifted, truncated - 1, truncated);
    const T f = (x - toFloat (n)) * 0.693147180559945f; // in [-0.35, 0.35]

    // e^f by its Taylor series to the sixth power.
    const T p = 1.0f
                + f
                      * (1.0f
                         + f
                               * (0.5f
                                  + f
                                        * (1.0f / 6.0f
                                           + f
                                                 * (1.0f / 24.0f
                                                    + f * (1.0f / 120.0f + f * (1.0f / 720.0f))))));

    return p * bitsToFloat ((n + 127) << 23);
}

/** tanh (x), error below 1e-6; saturates to +-1 beyond |x| = 9. */
template <typename T>
TAMBERLO_INLINE T tanh (T x) noexcept
{
    const T ax = absolute (x);
    const T s = x * x;
    const T small = ((((-5.70498872745e-3f * s + 2.06390887954e-2f) * s - 5.37397155531e-2f) * s
                      + 1.33314422036e-1f)
                         * s
                     - 3.33332819422e-1f)
                        * s * x
                    + x;

    // Moshier's (Cephes) fit above for |x| < 0.625, 1 - 2 / (e^2|x| + 1) beyond.
    const T clamped = minimum (ax, T{} + 9.0f);
    const T e = exp2 (clamped * 2.88539008177793f);
    const T large = 1.0f - 2.0f / (e + 1.0f);
    const T signedLarge = select (x < 0.0f, -large, large);
    return select (ax < 0.625f, small, signedLarge);
}

/** tan (x) for x in [0, pi/2), relative error below 1e-6 up to 0.45 pi, the
    highest pre-warped cutoff of the ladder. */
template <typename T>
TAMBERLO_INLINE T tanForCutoff (T x) noexcept
{
    const auto upper = x > 0.785398163f;

    // tan x = 1 / tan (pi/2 - x); pi/2 in two parts keeps the difference exact.
    const T y = select (upper, (1.57079625129f - x) + 7.54978995489e-8f, x);
    const T z = y * y;
    const T p = (((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z
                   + 5.34112807005e-2f)
                      * z
                  + 1.33387994085e-1f)
                     * z
                 + 3.33331568548e-1f)
                    * z * y
                + y;
    return select (upper, 1.0f / p, p);
}

/** sin (2 pi p) for p in [0, 1), absolute error below 2e-7. */
template <typename T>
TAMBERLO_INLINE T sinTwoPi (T p) noexcept
{
    // sin (2 pi p) = -sin (2 pi x) with x = p - 1/2, folded into [-1/4, 1/4].
    T x = p - 0.5f;
    x = select (x > 0.25f, 0.5f - x, select (x < -0.25f, -0.5f - x, x));
    const T t = x * 6.28318530717959f;
    const T t2 = t * t;
    const T s = t
                * (1.0f
                   + t2
                         * (-1.0f / 6.0f
                            + t2
                                  * (1.0f / 120.0f
                                     + t2
                                           * (-1.0f / 5040.0f
                                              + t2 * (1.0f / 362880.0f - t2 / 39916800.0f)))));
    return -s;
}

/** The polyBLEP residual of SynthBlocks::polyBlep without branches. */
template <typename T>
TAMBERLO_INLINE T polyBlep (T t, T dt) noexcept
{
    const T a = t / dt;
    const T b = (t - 1.0f) / dt;
    const T rising = a + a - a * a - 1.0f;
    const T falling = b * b + b + b + 1.0f;
    const T zero = T{} * 0.0f;
    const T r = select (t < dt, rising, select (t > 1.0f - dt, falling, zero));
    return select (dt < 0.000001f, zero, r);
}
/** White noise from the framework's generator (its 48-bit LCG) stepped
    inline and handed back on destruction: the very numbers of
    SynthBlocks::whiteNoise without two calls per sample. Keep one alive for a
    block only; the generator must not be used meanwhile. */
class InlineNoise
{
public:
    explicit InlineNoise (juce::Random& generator) noexcept
        : random (generator), seed ((std::uint64_t) generator.getSeed())
    {
    }

    ~InlineNoise() { random.setSeed ((juce::int64) seed); }

    InlineNoise (const InlineNoise&) = delete;
    InlineNoise& operator= (const InlineNoise&) = delete;

    float next() noexcept
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto value = (std::uint32_t) (std::int32_t) (seed >> 16);
        const auto r = (float) value / ((float) std::numeric_limits<std::uint32_t>::max() + 1.0f);
        return 2.0f * (r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r) - 1.0f;
    }

private:
    juce::Random& random;
    std::uint64_t seed;
};
} // namespace SynthFastMath
