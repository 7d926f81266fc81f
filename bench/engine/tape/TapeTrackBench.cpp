#include "engine/tape/TapeTrack.h"
#include "engine/tape/TapeTrackBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double tapeSeconds = 30.0;

// Past the defect map's first pass (30 s of tape) the heads find their cells another way.
constexpr double laterPassSeconds = 35.0;

/** Tracks as the engine holds them: prepared, half a minute of noise on the tape,
    defects from a moderately old tape, per-block settings as the audio callback
    gives them for the default parameters (1/4 inch tape, flat strip EQ, drive 2,
    200 ms head gap), and the transport's wow and flutter on speed and play head. */
struct TrackSet
{
    TrackSet (int count, double sampleRate, int blockSize, bool withWow, double start = 0.0)
        : rate (sampleRate), wow (withWow), startSeconds (start), speeds ((size_t) blockSize),
          offsets ((size_t) blockSize)
    {
        juce::Random noise (7);

        for (int i = 0; i < count; ++i)
        {
            auto track = std::make_unique<TapeTrack>();
            track->prepare (rate, startSeconds + tapeSeconds);
            auto& tape = track->getTapeBuffer();

            for (int s = 0; s < tape.getNumSamples(); ++s)
                tape.setSample (0, s, 0.5f * (noise.nextFloat() - 0.5f));

            track->setRecordedExtent (tape.getNumSamples() - 1);
            track->setPositionSeconds (startSeconds + 2.0);
            track->setArmed (true);
            track->getChannel().setParameters (2.67f, 0.3f, 18000.0f, true);
            track->getChannel().updateDefectMap();
            tracks.push_back (std::move (track));
        }

        inputs.assign ((size_t) count, 0.0f);
        outputs.assign ((size_t) count, 0.0f);
    }

    void setBlock (int block)
    {
        for (auto& track : tracks)
        {
            auto& channel = track->getChannel();
            channel.setParameters (2.67f, 0.3f, 18000.0f, true);
            channel.setCalibration (0);
            channel.setLowCut (60.0f);
            channel.setTapeFormat (2);
            track->setOutputGain (1.0f);
            track->setGains (1.0f, 0.2f, 0.0f);
            track->setStripEq (rate, 1.0f, 1.0f, 1000.0f, 1.0f);
            track->setLoop (startSeconds + 1.0, startSeconds + tapeSeconds - 1.0, true);
            track->setRecordRamp (false, false, 10.0f);
            track->setDrive (2.0f);
        }

        // Wow moves the speed a little every sample, flutter the play head.
        for (size_t i = 0; i < speeds.size(); ++i)
        {
            const auto t = (double) (block * (int) speeds.size() + (int) i) / rate;
            speeds[i] = wow ? 1.0 + 0.0004 * std::sin (2.0 * 3.14159265 * 0.7 * t) : 1.0;
            offsets[i] = wow ? 0.3 * std::sin (2.0 * 3.14159265 * 28.0 * t) : 0.0;
        }
    }

    float run (bool record, bool elastic)
    {
        juce::ScopedNoDenormals noDenormals; // as in the audio callback
        float sum = 0.0f;

        for (size_t i = 0; i < speeds.size(); ++i)
        {
            const auto in = 0.1f * (float) ((i * 37) % 101) / 101.0f;

            for (auto& track : tracks)
                sum += track->processSample (in, offsets[i], speeds[i], 200.0f, record, 1, 64,
                                             false, elastic, false, false, true);
        }

        return sum;
    }

    /** The same samples through a bank of all the tracks. */
    float runBank (TapeTrackBank& bank, bool record, bool elastic)
    {
        juce::ScopedNoDenormals noDenormals;
        float sum = 0.0f;
        TapeTrackBank::Controls controls;
        controls.headGapMs = 200.0f;
        controls.recordEnable = record;
        controls.monitorMode = 1;
        controls.recordOffset = 64;
        controls.elastic = elastic;
        controls.punchDuck = true;

        for (int t = 0; t < bank.getNumTracks(); ++t)
            bank.setControls (t, controls);

        bank.beginBlock();

        for (size_t i = 0; i < speeds.size(); ++i)
        {
            const auto in = 0.1f * (float) ((i * 37) % 101) / 101.0f;

            for (auto& x : inputs)
                x = in;

            bank.processSample (inputs.data(), offsets[i], speeds[i], outputs.data());

            for (auto y : outputs)
                sum += y;
        }

        bank.endBlock();
        return sum;
    }

    double rate;
    bool wow;
    double startSeconds;
    std::vector<float> inputs, outputs;
    std::vector<double> speeds, offsets;
    std::vector<std::unique_ptr<TapeTrack>> tracks;
};

void runTracks (benchmark::State& state, bool record, bool elastic)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    TrackSet set (count, rate, blockSize, state.range (3) != 0);
    int block = 0;

    for (auto _ : state)
    {
        set.setBlock (block++);
        benchmark::DoNotOptimize (set.run (record, elastic));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void runBank (benchmark::State& state, bool record, bool elastic)
{
    const auto count = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    TrackSet set (count, rate, blockSize, state.range (3) != 0,
                  state.range (4) != 0 ? laterPassSeconds : 0.0);
    TapeTrackBank bank;
    bank.prepare (count);
    std::vector<TapeTrack*> pointers;

    for (auto& track : set.tracks)
        pointers.push_back (track.get());

    bank.setTracks (pointers.data(), count);
    int block = 0;

    for (auto _ : state)
    {
        set.setBlock (block++);
        benchmark::DoNotOptimize (set.runBank (bank, record, elastic));
    }

    state.counters["x_realtime"] =
        benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: 24 tracks playing at >= 50x real time on one core.
void BM_PlayTracks (benchmark::State& state)
{
    runTracks (state, false, false);
}

// Goal: 24 tracks recording with elastic writing at >= 20x real time on one core.
void BM_RecordTracksElastic (benchmark::State& state)
{
    runTracks (state, true, true);
}

// Goal: 24 tracks playing at >= 50x real time on one core, all tracks in one bank.
void BM_PlayTracksBank (benchmark::State& state)
{
    runBank (state, false, false);
}

// Goal: 24 tracks recording with elastic writing at >= 20x real time on one core, in one bank.
void BM_RecordTracksElasticBank (benchmark::State& state)
{
    runBank (state, true, true);
}

// Recording at nominal speed, without elastic writing.
void BM_RecordTracksPlain (benchmark::State& state)
{
    runTracks (state, true, false);
}
} // namespace

// Arguments: tracks, sample rate, block size, wow and flutter on (1) or a steady tape (0);
// for the bank also whether the heads run past the defect map's first pass (1).
BENCHMARK (BM_PlayTracks)->Args ({ 1, 48000, 256, 1 })->Args ({ 24, 48000, 256, 1 })->UseRealTime();
BENCHMARK (BM_RecordTracksElastic)
    ->Args ({ 1, 48000, 256, 1 })
    ->Args ({ 24, 48000, 256, 1 })
    ->Args ({ 24, 48000, 256, 0 })
    ->UseRealTime();
BENCHMARK (BM_RecordTracksPlain)->Args ({ 24, 48000, 256, 1 })->UseRealTime();
BENCHMARK (BM_PlayTracksBank)
    ->Args ({ 8, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 1, 1 })
    ->UseRealTime();
BENCHMARK (BM_RecordTracksElasticBank)
    ->Args ({ 24, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 0, 0 })
    ->Args ({ 24, 48000, 256, 1, 1 })
    ->UseRealTime();
