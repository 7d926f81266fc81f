#include "engine/tape/TapeTrack.h"
#include "engine/tape/TapeTrackBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr double tapeSeconds = 30.0;
constexpr size_t chunkSamples = 32; // rows gathered at once, as in the audio callback

// Past the defect map's first pass (30 s of tape) the heads find their cells another way.
constexpr double laterPassSeconds = 35.0;

/** Tracks in a bank as the engine holds them: prepared, half a minute of noise
    on the tape, defects from a moderately old tape, per-block settings as the
    audio callback gives them for the default parameters (1/4 inch tape, flat
    strip EQ, drive 2, 200 ms head gap), and the transport's wow and flutter on
    speed and play head. Built once per case: filling the tapes takes far longer
    than the timing. */
struct TrackSet
{
    TrackSet (int count, double sampleRate, int blockSize, bool withWow, double start)
        : rate (sampleRate), wow (withWow), startSeconds (start), bank (count),
          speeds ((size_t) blockSize), offsets ((size_t) blockSize)
    {
        juce::Random noise (7);

        for (int i = 0; i < count; ++i)
        {
            auto track = std::make_unique<TapeTrack> (bank, i);
            track->prepare (rate, startSeconds + tapeSeconds);
            auto& tape = track->getTapeBuffer();

            for (int s = 0; s < tape.getNumSamples(); ++s)
                tape.setSample (0, s, 0.5f * (noise.nextFloat() - 0.5f));

            track->setRecordedExtent (tape.getNumSamples() - 1);
            track->setArmed (true);
            track->getChannel().setParameters (2.67f, 0.3f, 18000.0f, true);
            track->getChannel().updateDefectMap();
            tracks.push_back (std::move (track));
        }

        inputs.assign ((size_t) bank.getNumLanes() * chunkSamples, 0.0f);
        outputs.assign ((size_t) bank.getNumLanes() * chunkSamples, 0.0f);
        rewind();
    }

    void rewind()
    {
        for (auto& track : tracks)
            track->setPositionSeconds (startSeconds + 2.0);

        block = 0;
    }

    void setBlock()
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

        ++block;
    }

    static TapeTrack::Controls controlsFor (bool record, bool elastic)
    {
        TapeTrack::Controls controls;
        controls.headGapMs = 200.0f;
        controls.recordEnable = record;
        controls.monitorMode = 1;
        controls.recordOffset = 64;
        controls.elastic = elastic;
        controls.punchDuck = true;
        return controls;
    }

    /** One block of every track, in the bank. */
    float runBank (bool record, bool elastic)
    {
        juce::ScopedNoDenormals noDenormals; // as in the audio callback
        setBlock();
        float sum = 0.0f;

        for (int t = 0; t < (int) tracks.size(); ++t)
            bank.setControls (t, controlsFor (record, elastic));

        bank.beginBlock();

        // The inputs in rows, a chunk of samples at a time, as the audio
        // callback gathers them ahead of the samples.
        const auto lanes = (size_t) bank.getNumLanes();

        for (size_t first = 0; first < speeds.size(); first += chunkSamples)
        {
            const auto rows = std::min (chunkSamples, speeds.size() - first);

            for (size_t r = 0; r < rows; ++r)
                for (size_t t = 0; t < tracks.size(); ++t)
                    inputs[r * lanes + t] = 0.1f * (float) (((first + r) * 37) % 101) / 101.0f;

            for (size_t r = 0; r < rows; ++r)
                bank.processSample (inputs.data() + r * lanes, offsets[first + r],
                                    speeds[first + r], outputs.data() + r * lanes);

            for (size_t r = 0; r < rows; ++r)
                for (size_t t = 0; t < tracks.size(); ++t)
                    sum += outputs[r * lanes + t];
        }

        bank.endBlock();
        return sum;
    }

    /** One block of every track, each alone: a block of one sample per call. */
    float runAlone (bool record, bool elastic)
    {
        juce::ScopedNoDenormals noDenormals;
        setBlock();
        float sum = 0.0f;
        const auto controls = controlsFor (record, elastic);

        for (size_t i = 0; i < speeds.size(); ++i)
        {
            const auto in = 0.1f * (float) ((i * 37) % 101) / 101.0f;

            for (auto& track : tracks)
                sum += track->processSample (in, offsets[i], speeds[i], controls);
        }

        return sum;
    }

    double rate;
    bool wow;
    double startSeconds;
    TapeTrackBank bank;
    std::vector<double> speeds, offsets;
    std::vector<float> inputs, outputs;
    std::vector<std::unique_ptr<TapeTrack>> tracks; // after the bank: they leave its lanes first
    int block = 0;
};

/** The case's tracks, made on its first run and kept for the process. */
TrackSet& trackSetFor (const benchmark::State& state)
{
    using Key = std::tuple<int, int, int, int, int>;
    static std::map<Key, std::unique_ptr<TrackSet>> sets;
    const Key key{ (int) state.range (0), (int) state.range (1), (int) state.range (2),
                   (int) state.range (3), state.range (4) != 0 ? 1 : 0 };
    auto& set = sets[key];

    if (set == nullptr)
        set = std::make_unique<TrackSet> (std::get<0> (key), std::get<1> (key), std::get<2> (key),
                                          std::get<3> (key) != 0,
                                          std::get<4> (key) != 0 ? laterPassSeconds : 0.0);

    set->rewind();
    return *set;
}

void runTracks (benchmark::State& state, bool record, bool elastic, bool alone)
{
    auto& set = trackSetFor (state);

    for (auto _ : state)
        benchmark::DoNotOptimize (alone ? set.runAlone (record, elastic)
                                        : set.runBank (record, elastic));

    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.range (2) / (double) state.range (1),
                            benchmark::Counter::kIsIterationInvariantRate);
}

// Goal: 24 tracks playing at >= 90x real time on one core.
void BM_TapeBankPlay (benchmark::State& state)
{
    runTracks (state, false, false, false);
}

// Goal: 24 tracks recording with elastic writing at >= 40x real time on one core.
void BM_TapeBankRecordElastic (benchmark::State& state)
{
    runTracks (state, true, true, false);
}

// Recording at nominal speed, without elastic writing.
void BM_TapeBankRecordPlain (benchmark::State& state)
{
    runTracks (state, true, false, false);
}

// A track run on its own, one sample per call (tests and offline tools; the engine uses the bank).
void BM_TapeTrackAlone (benchmark::State& state)
{
    runTracks (state, false, false, true);
}
} // namespace

// Arguments: tracks, sample rate, block size, wow and flutter on (1) or a steady tape (0),
// whether the heads run past the defect map's first pass (1).
BENCHMARK (BM_TapeBankPlay)
    ->Args ({ 8, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 1, 1 })
    ->UseRealTime();
BENCHMARK (BM_TapeBankRecordElastic)
    ->Args ({ 24, 48000, 256, 1, 0 })
    ->Args ({ 24, 48000, 256, 0, 0 })
    ->Args ({ 24, 48000, 256, 1, 1 })
    ->UseRealTime();
BENCHMARK (BM_TapeBankRecordPlain)->Args ({ 24, 48000, 256, 1, 0 })->UseRealTime();
BENCHMARK (BM_TapeTrackAlone)->Args ({ 1, 48000, 256, 1, 0 })->UseRealTime();
