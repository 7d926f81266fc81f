#include "reels/AutomationFile.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int lanePoints = 360000;

struct Lanes
{
    juce::AudioBuffer<float> curves{ AutomationFile::numLanes, lanePoints };
    AutomationFile::Modes modes{};

    Lanes()
    {
        juce::Random random (1);
        for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
            for (int i = 0; i < lanePoints; ++i)
                curves.setSample (lane, i, random.nextFloat());
    }
};

/** The lanes and their element as a save of `tracks` tracks writes it. */
struct LanesElement
{
    explicit LanesElement (int tracks)
        : element (AutomationFile::createElement (lanes.curves, lanes.modes, tracks,
                                                  AutomationFile::PauseBetweenLanes::no))
    {
    }

    Lanes lanes;
    const std::unique_ptr<juce::XmlElement> element;
};
} // namespace

// Goal: a save of a 24-track reel (26 lanes) spends well under a second encoding
// its automation, pauses excluded.
static void BM_WriteAutomation (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    auto& lanes = caseRig<Lanes>();

    for (auto _ : state)
    {
        auto element = AutomationFile::createElement (lanes.curves, lanes.modes, tracks,
                                                      AutomationFile::PauseBetweenLanes::no);
        benchmark::DoNotOptimize (element.get());
    }

    state.counters["lanes_per_s"] = benchmark::Counter (
        (double) juce::jmin (26, tracks + 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_WriteAutomation)->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond)->UseRealTime();

// Goal: checking and reading the same element takes about as long as writing it.
static void BM_ReadAutomation (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    auto& rig = caseRig<LanesElement> (tracks);

    for (auto _ : state)
    {
        const auto ok = AutomationFile::validate (*rig.element).wasOk();
        AutomationFile::apply (*rig.element, rig.lanes.curves, rig.lanes.modes);
        benchmark::DoNotOptimize (ok);
        benchmark::DoNotOptimize (rig.lanes.curves.getReadPointer (0));
    }

    state.counters["lanes_per_s"] = benchmark::Counter (
        (double) juce::jmin (26, tracks + 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_ReadAutomation)->Arg (8)->Arg (24)->Unit (benchmark::kMillisecond)->UseRealTime();
