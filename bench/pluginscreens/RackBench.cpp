#include "engine/BrevoxaAudioProcessor.h"
#include "pluginscreens/StudioRackComponent.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

namespace
{
using P = BrevoxaAudioProcessor;

/** An engine whose rack is full: eight instruments, twelve input inserts,
    a built-in effect on each aux return. */
struct FullRack
{
    FullRack()
    {
        for (int i = 0; i < P::maxInstrumentSlots; ++i)
            engine.addBuiltInInstrument (i % 2 == 0 ? P::monoSynthType : P::stageKeyboardType);

        for (int i = 0; i < 12; ++i)
            engine.addBuiltInEffect (P::lineAmpType, i % 8, P::inputInsertList);

        engine.setAuxReturnBuiltIn (0, P::analogReverbType);
        engine.setAuxReturnBuiltIn (1, P::tapeEchoType);
    }

    ~FullRack() { root.deleteRecursively(); }

    juce::File root = benchFolder ("tamberlo-bench-rack");
    BrevoxaAudioProcessor engine{ EngineFolders{ root.getChildFile ("appdata"),
                                                 root.getChildFile ("library") },
                                  EngineStartup{} };
};
} // namespace

// Goal: at most 1 ms for a full rack: the console rebuilds the rack on every
// routing change, reel load and track reorder.
void BM_RackRebuild (benchmark::State& state)
{
    FullRack rig;
    StudioRackComponent rack (rig.engine);
    rack.setSize (188, 600);

    for (auto _ : state)
    {
        rack.rebuildUnits();
        benchmark::DoNotOptimize (rack.getUnits().size());
    }
}
BENCHMARK (BM_RackRebuild)->Unit (benchmark::kMicrosecond)->UseRealTime();

// Goal: at most 2 ms for the whole content in the vintage look, half of the
// console's 41 ms tick by a wide margin even while scrolling.
void BM_PaintRack (benchmark::State& state)
{
    FullRack rig;
    StudioRackComponent rack (rig.engine);
    rack.setSize (188, 600);
    auto& content = rack.getContent();
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        content.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintRack)->Unit (benchmark::kMicrosecond)->UseRealTime();
