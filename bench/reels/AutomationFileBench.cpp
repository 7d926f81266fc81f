#include "engine/AutomationLanes.h"
#include "reels/AutomationFile.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
// Every lane of a 24-track reel, each curve at the engine's full lane length.
constexpr int lanePoints = AutomationLanes::automationLaneLength;
constexpr int fullTrackCount = 24;
constexpr int streamBufferBytes = 16384; // as the reel writer's streams

juce::File benchFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("tamberlo_bench_automation.xml");
}

void writeXmlFile (const juce::XmlElement& element, const juce::File& file)
{
    // As the reel writer stores it: the framework's standard text format.
    file.deleteFile();
    juce::FileOutputStream out (file, streamBufferBytes);
    element.writeTo (out, juce::XmlElement::TextFormat());
    out.flush();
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

        writeXmlFile (*AutomationFile::createElement (curves, modes, fullTrackCount,
                                                      AutomationFile::PauseBetweenLanes::no),
                      file);
    }

    ~FullLanes() { file.deleteFile(); }

    juce::AudioBuffer<float> curves{ AutomationFile::numLanes, lanePoints };
    AutomationFile::Modes modes{};
    const juce::File file = benchFile();

    JUCE_DECLARE_NON_COPYABLE (FullLanes)
};

double fileBytes (const juce::File& file)
{
    return (double) file.getSize();
}
} // namespace

// Goal: under 150 ms for the element and its file of 26 full lanes (about 50 MB
// of text), pauses excluded.
static void BM_AutomationFileWrite (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    const auto target = rig.file.getSiblingFile ("tamberlo_bench_automation_write.xml");

    for (auto _ : state)
    {
        auto element = AutomationFile::createElement (rig.curves, rig.modes, fullTrackCount,
                                                      AutomationFile::PauseBetweenLanes::no);
        writeXmlFile (*element, target);
        benchmark::DoNotOptimize (element.get());
    }

    state.counters["bytes_per_s"] =
        benchmark::Counter (fileBytes (target), benchmark::Counter::kIsIterationInvariantRate);
    target.deleteFile();
}
BENCHMARK (BM_AutomationFileWrite)->Unit (benchmark::kMillisecond)->UseRealTime();

// Goal: under 150 ms to parse, check and apply the same file into cleared lanes.
static void BM_AutomationFileRead (benchmark::State& state)
{
    auto& rig = caseRig<FullLanes>();
    juce::AudioBuffer<float> curves (AutomationFile::numLanes, lanePoints);
    AutomationFile::Modes modes{};

    for (auto _ : state)
    {
        curves.clear();
        auto element = juce::XmlDocument::parse (rig.file);
        const auto faults = AutomationFile::apply (*element, curves, modes);
        benchmark::DoNotOptimize (faults.size());
        benchmark::DoNotOptimize (curves.getReadPointer (0));
    }

    state.counters["bytes_per_s"] =
        benchmark::Counter (fileBytes (rig.file), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_AutomationFileRead)->Unit (benchmark::kMillisecond)->UseRealTime();
