#include "engine/tape/WaveformPeakCache.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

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

class WaveformUnderTheCallback : public EngineFixture
{
};

// The callback runs on a thread of its own, recording with the loop on, so that
// every pass writes the same stretch of tape again, while this (the message)
// thread keeps a strip-wide cache over that stretch up to date, as the tape
// strip does. Under the thread sanitizer (build/tsan) any read of what the
// callback writes that is not published to the screens is a reported race.
TEST_F (WaveformUnderTheCallback, FollowsALoopRecordingWhileTheCallbackWritesIt)
{
    engine->createTapeTracks (1);
    engine->getTapeTrack (0)->prepare (rate, 20.0);
    setParameter (*engine, "DISABLE_SFX", 1.0f);

    prepare();
    engine->getTapeTrack (0)->setArmed (true);
    engine->setLoopPoints (1.0, 1.5, true);
    engine->getTapeTrack (0)->setPositionSeconds (1.0);
    engine->setWaveformTrack (0);

    engine->recordButtonPressed();
    engine->setTransportState (BrevoxaAudioProcessor::playing);

    // Two seconds of a loud tone: four passes over the loop once the reels run.
    constexpr int blockSize = 256;
    constexpr int blocks = (int) (2.0 * rate) / blockSize;
    std::atomic<int> blocksDone{ 0 };

    std::thread callback (
        [this, &blocksDone]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = 0.8f * std::sin (0.05f * (float) (b * blockSize + i));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }

                midi.clear();
                engine->processBlock (buffer, midi);
                blocksDone.store (b + 1);
            }
        });

    // Columns of a hundredth of a second from the tape's start.
    WaveformPeakCache cache;
    WaveformPeakCache::View view;
    view.peaks = &engine->getTape().getTrack (engine->getWaveformTrack())->getPeaks();
    view.samplesPerColumn = rate / 100.0;
    view.width = 250;
    int updates = 0;

    while (blocksDone.load() < blocks || updates < 20)
    {
        cache.update (view);
        ++updates;
    }

    callback.join();
    engine->setTransportState (BrevoxaAudioProcessor::stopped);
    cache.update (view);

    const auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
    EXPECT_GT (tape.getMagnitude (0, (int) (1.05 * rate), (int) (0.4 * rate)), 0.1f);

    // The loop (1.0 to 1.5 s) holds the tone now, and the cache shows it there.
    const auto at = [&cache] (double seconds)
    { return cache.getColumns()[(size_t) (seconds * 100.0)]; };
    EXPECT_GT (at (1.1), 0.1f);
    EXPECT_GT (at (1.4), 0.1f);
    EXPECT_LT (at (0.5), 0.01f);
    EXPECT_LT (at (2.0), 0.01f);
}
