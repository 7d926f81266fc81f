#include "editor/WaveformPeakCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 tapeSamples = (juce::int64) (40.0 * rate) + 17;

/** Stretches of a few hundred to thirty thousand samples, each of one level
    (a sixty-fourth of full scale or louder, some silent) with the sign
    changing every sample, over a tape that ends off a bin's border. */
std::vector<float> steppedTape()
{
    std::vector<float> tape ((size_t) tapeSamples);
    juce::Random random (5);
    const float levels[] = { 0.0f, 2.0f / 64.0f, 13.0f / 64.0f, 0.5f, 45.0f / 64.0f, 1.0f, 1.25f };

    for (juce::int64 i = 0; i < tapeSamples;)
    {
        const auto level = levels[random.nextInt ((int) std::size (levels))];
        const auto length =
            juce::jmin (tapeSamples - i, (juce::int64) 300 + random.nextInt (30000));

        for (auto j = i; j < i + length; ++j)
            tape[(size_t) j] = (j & 1) != 0 ? -level : level;

        i += length;
    }

    return tape;
}

/** The highest magnitude in samples [from, to) of the tape, 0 when empty. */
float peakOf (const std::vector<float>& tape, juce::int64 from, juce::int64 to)
{
    auto peak = 0.0f;

    for (auto i = juce::jmax ((juce::int64) 0, from); i < juce::jmin (to, tapeSamples); ++i)
        peak = juce::jmax (peak, std::abs (tape[(size_t) i]));

    return peak;
}

float asBinsHoldIt (float peak)
{
    return TapePeaks::decode (TapePeaks::encode (peak));
}

struct ViewCase
{
    const char* name;
    juce::int64 firstSample;
    double samplesPerColumn;
    int width;
};

// The strip's zooms (2 s to the 30 s cycle) over its widths, at the cycle's
// start and further in, a cycle that runs past the tape's end, and a zoom finer
// than a bin.
const ViewCase viewCases[] = {
    { "the finest zoom over 681 columns", 0, 2.0 * rate / 681.0, 681 },
    { "the finest zoom over 1000 columns, later", 12345, 2.0 * rate / 1000.0, 1000 },
    { "ten seconds over 600 columns in the second cycle", (juce::int64) (33.3 * rate),
      10.0 * rate / 600.0, 600 },
    { "the whole cycle over 640 columns", 0, 30.0 * rate / 640.0, 640 },
    { "a cycle past the tape's end", (juce::int64) (30.0 * rate), 30.0 * rate / 681.0, 681 },
    { "finer than a bin", 777, 40.0, 300 },
};
} // namespace

// Every column shows the peak of its samples: exactly where the level holds
// half a bin beyond its edges, else a level found within half a bin of them
// (a bin past them at zooms finer than a bin); nothing at and past the end.
TEST (WaveformPeakCache, EachColumnShowsThePeakOfItsSamples)
{
    const auto tape = steppedTape();
    TapePeaks peaks;
    peaks.setSize (tapeSamples);
    peaks.refresh (tape.data());

    for (const auto& c : viewCases)
    {
        SCOPED_TRACE (c.name);
        WaveformPeakCache cache;
        cache.update ({ &peaks, c.firstSample, c.samplesPerColumn, c.width });
        const auto& columns = cache.getColumns();
        ASSERT_EQ (columns.size(), (size_t) c.width);
        const auto margin = c.samplesPerColumn >= TapePeaks::binSamples ? TapePeaks::binSamples / 2
                                                                        : TapePeaks::binSamples;
        int exact = 0, shownColumns = 0;

        for (int p = 0; p < c.width; ++p)
        {
            SCOPED_TRACE (p);
            const auto from = c.firstSample + (juce::int64) (p * c.samplesPerColumn);
            const auto to = juce::jmin (
                c.firstSample + (juce::int64) ((p + 1) * c.samplesPerColumn), tapeSamples);
            const auto shown = columns[(size_t) p];

            if (from >= tapeSamples)
            {
                EXPECT_EQ (shown, 0.0f);
                continue;
            }

            ++shownColumns;
            const auto inner = asBinsHoldIt (peakOf (tape, from + margin, to - margin));
            const auto outer = asBinsHoldIt (peakOf (tape, from - margin, to + margin));
            EXPECT_GE (shown, inner);
            EXPECT_LE (shown, outer);
            exact += inner == outer ? 1 : 0;

            if (inner == outer)
            {
                EXPECT_EQ (shown, asBinsHoldIt (peakOf (tape, from, to)));
            }
        }

        EXPECT_GT (exact, shownColumns / 2) << "most columns lie inside one level";
    }
}

// Recording folds a stretch into the bins and raises its chunks' counts: the
// next update reads the columns over them and ends where a fresh cache does;
// a refresh of the whole tape, a new view or other bins read every column.
TEST (WaveformPeakCache, AnUpdateFollowsWhatChanged)
{
    auto tape = steppedTape();
    TapePeaks peaks, otherPeaks;
    peaks.setSize (tapeSamples);
    peaks.refresh (tape.data());
    otherPeaks.setSize (tapeSamples);

    const WaveformPeakCache::View view{ &peaks, 0, 30.0 * rate / 681.0, 681 };
    WaveformPeakCache cache;
    cache.update (view);

    struct Case
    {
        const char* name;
        std::function<WaveformPeakCache::View()> change;
    };
    const Case cases[] = {
        { "a recording over two chunks",
          [&]
          {
              const auto from = (juce::int64) (4.1 * rate), to = (juce::int64) (6.2 * rate);
              for (auto i = from; i < to; ++i)
                  tape[(size_t) i] = 0.125f * std::sin (0.01f * (float) i);
              peaks.fold (tape.data(), tapeSamples, from, to - 1);
              return view;
          } },
        { "nothing", [&] { return view; } },
        { "the tape written and refreshed",
          [&]
          {
              std::fill (tape.begin(), tape.begin() + (int) (20.0 * rate), 0.5f);
              peaks.refresh (tape.data());
              return view;
          } },
        { "another zoom",
          [&] {
              return WaveformPeakCache::View{ &peaks, 4800, 100.0, 681 };
          } },
        { "another track",
          [&] {
              return WaveformPeakCache::View{ &otherPeaks, 4800, 100.0, 681 };
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto shown = c.change();
        cache.update (shown);
        WaveformPeakCache fresh;
        fresh.update (shown);
        EXPECT_EQ (cache.getColumns(), fresh.getColumns());
    }
}
