#include "engine/AutomationLanes.h"
#include "reels/AutomationFile.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
// Every lane of a 24-track reel, each curve at the engine's lane length (which
// is the same for every reel, whatever its length and rate).
constexpr int lanePoints = AutomationLanes::automationLaneLength;
constexpr int fullTrackCount = 24;
constexpr int streamBufferBytes = 16384; // as the reel writer's streams

juce::File benchFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

/** Writes a new file. Without the reel writer's fsync: that wait is the disk's
    and the same for any writer of these bytes. */
void writeFile (const juce::AudioBuffer<float>& curves, const AutomationFile::Modes& modes,
                const juce::File& file)
{
    juce::FileOutputStream out (file, streamBufferBytes);
    AutomationFile::writeText (out, curves, modes, fullTrackCount,
                               AutomationFile::PauseBetweenLanes::no);
}

/** 26 full lanes of seeded values and modes, and their automation.xml on disk. */
struct FullLanes
{
    FullLanes()
    {
        juce::Random random (1);

        for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
        {
            modes[(size_t) lane] = lane % 5;

            for (int i = 0; i < lanePoints; ++i)
                curves.setSample (lane, i, random.nextFloat());
        }

        file.deleteFile();
        writeFile (curves, modes, file);
    }

    ~FullLanes() { file.deleteFile(); }

    juce::AudioBuffer<float> curves{ AutomationFile::numLanes, lanePoints };
    AutomationFile::Modes modes{};
    const juce::File file = benchFile ("tamberlo_bench_automation.xml");

    JUCE_DECLARE_NON_COPYABLE (FullLanes)
};
} // namespace

// Goal: under 150 ms to write automation.xml of 26 full lanes (about 50 MB of
// text), pauses excluded.
static void BM_AutomationFileWrite (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    const auto target = benchFile ("tamberlo_bench_automation_write.xml");

    for (auto _ : state)
    {
        // Freeing the last file's 50 MB of cache is the file system's work.
        state.PauseTiming();
        target.deleteFile();
        state.ResumeTiming();

        writeFile (rig.curves, rig.modes, target);
    }

    state.counters["bytes_per_s"] = benchmark::Counter (
        (double) target.getSize(), benchmark::Counter::kIsIterationInvariantRate);
    target.deleteFile();
}
BENCHMARK (BM_AutomationFileWrite)->Unit (benchmark::kMillisecond)->UseRealTime();

// Goal: under 150 ms to read, check and apply the same file into cleared lanes.
static void BM_AutomationFileRead (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    juce::AudioBuffer<float> curves (AutomationFile::numLanes, lanePoints);
    AutomationFile::Modes modes{};
    AutomationFile::LaneFaults faults;

    for (auto _ : state)
    {
        curves.clear();
        const auto read = AutomationFile::readFile (rig.file, curves, modes, faults);
        benchmark::DoNotOptimize (read.wasOk());
        benchmark::DoNotOptimize (curves.getReadPointer (0));
    }

    state.counters["bytes_per_s"] = benchmark::Counter (
        (double) rig.file.getSize(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_AutomationFileRead)->Unit (benchmark::kMillisecond)->UseRealTime();

// Baseline for both goals: the element and the framework's XML text, the way the
// reel files store and read automation.xml until they use the streamed text.
static void BM_AutomationElementWrite (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    const auto target = benchFile ("tamberlo_bench_automation_write.xml");

    for (auto _ : state)
    {
        state.PauseTiming();
        target.deleteFile();
        state.ResumeTiming();

        const auto element = AutomationFile::createElement (rig.curves, rig.modes, fullTrackCount,
                                                            AutomationFile::PauseBetweenLanes::no);
        juce::FileOutputStream out (target, streamBufferBytes);
        element->writeTo (out, juce::XmlElement::TextFormat());
    }

    target.deleteFile();
}
BENCHMARK (BM_AutomationElementWrite)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_AutomationElementRead (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    juce::AudioBuffer<float> curves (AutomationFile::numLanes, lanePoints);
    AutomationFile::Modes modes{};

    for (auto _ : state)
    {
        curves.clear();
        const auto element = juce::XmlDocument::parse (rig.file);
        const auto faults = AutomationFile::apply (*element, curves, modes);
        benchmark::DoNotOptimize (faults.size());
        benchmark::DoNotOptimize (curves.getReadPointer (0));
    }
}
BENCHMARK (BM_AutomationElementRead)->Unit (benchmark::kMillisecond)->UseRealTime();
