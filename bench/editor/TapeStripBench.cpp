#include "editor/TapeStripComponent.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

/** An engine prepared at 48 kHz with two tracks of tape, the second holding a
    minute of a swelling tone under seeded noise, and the tape strip showing
    that track's waveform at the vintage machine's size. */
struct StripRig
{
    StripRig()
    {
        engine.createTapeTracks (2);
        engine.setPlayConfigDetails (2, 2, rate, 256);
        engine.prepareToPlay (rate, 256);
        TapePages::waitUntilTouched(); // the tapes' pages are mapped before anything is timed

        auto* samples = engine.getTapeTrack (1)->getTapeBuffer().getWritePointer (0);
        juce::Random random (7);

        for (int i = 0; i < (int) (60.0 * rate); ++i)
            samples[i] =
                (float) (0.6 * i / (60.0 * rate)
                         * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate))
                + 0.05f * (random.nextFloat() - 0.5f);

        // Written here with no block ever run: the peaks are folded from it.
        engine.getTapeTrack (1)->refreshPeaks();
        engine.setWaveformTrack (1);
        engine.parameters.getParameter ("SHOW_WAVE")->setValueNotifyingHost (1.0f);
        strip.setSize (681, 70);
    }

    ~StripRig()
    {
        engine.releaseResources();
        root.deleteRecursively();
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tamberlo-bench-" + juce::Uuid().toString());
    BrevoxaAudioProcessor engine{ EngineFolders{ root.getChildFile ("appdata"),
                                                 root.getChildFile ("library") },
                                  EngineStartup{} };
    TapeStripComponent strip{ engine };
};
} // namespace

// The strip's whole picture with the waveform, at a view span of the argument
// in seconds (the finest, a middle and the whole cycle). No goal of its own: it
// is drawn inside BM_PaintMachine, and the waveform must not make it dearer.
static void BM_PaintTapeStrip (benchmark::State& state)
{
    StripRig rig;
    rig.strip.setViewRange ((double) state.range (0), 15.0);
    juce::Image image (juce::Image::ARGB, rig.strip.getWidth(), rig.strip.getHeight(), true);

    {
        juce::Graphics warm (image);
        rig.strip.paintEntireComponent (warm, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.strip.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintTapeStrip)->Arg (2)->Arg (10)->Arg (30)->Unit (benchmark::kMicrosecond);

// The strip's timer work of one tick on a still tape (what changed since the
// last tick, and nothing did), at the same spans: part of every 41 ms.
static void BM_TapeStripTick (benchmark::State& state)
{
    StripRig rig;
    rig.strip.setViewRange ((double) state.range (0), 15.0);
    rig.strip.runTimerTick();

    for (auto _ : state)
        rig.strip.runTimerTick();
}
BENCHMARK (BM_TapeStripTick)->Arg (2)->Arg (10)->Arg (30)->Unit (benchmark::kMicrosecond);
