#pragma once

#include <atomic>

/** One cell of a track's defect map: a value per calibration band (0 the lowest).

    A value encodes the kind and amount of a defect; these ranges are stored in
    the reel's defect files, so they never change:
      0            none
      0 < v < 10   Dropout, amount v (written 0..1)
      v < -0.5     Splice (written -1)
      10 .. 20     Flutter, amount v - 10 (written 10..11)
      20 .. 30     Crinkle, amount v - 20 (written 20..21)
      30 and up    Drag, amount v - 30 (written 30..35)

    The map is painted on the message thread while the audio thread reads it,
    without a lock: every value is a relaxed atomic so it is read whole. */
struct TapeDefectCell
{
    static constexpr int numBands = 8;

    /** Any thread. */
    float get (int band) const noexcept { return bands[band].load (std::memory_order_relaxed); }

    /** Any thread. */
    void set (int band, float value) noexcept
    {
        bands[band].store (value, std::memory_order_relaxed);
    }

    /** Any thread. */
    void clear() noexcept
    {
        for (auto& b : bands)
            b.store (0.0f, std::memory_order_relaxed);
    }

    std::atomic<float> bands[numBands]{};
};

static_assert (std::atomic<float>::is_always_lock_free);
