#include "TamberloPictures.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/MachineGeometry.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "look/CustomLookAndFeel.h"
#include "look/PictureDecoder.h"

#include <benchmark/benchmark.h>

namespace
{
/** An engine in temporary folders with an 8-track reel and its editor on the
    machine screen. */
struct EditorRig
{
    /** `theme` (optional) is written as modern_theme.xml first. */
    explicit EditorRig (const char* theme = nullptr)
    {
        if (theme != nullptr)
        {
            root.getChildFile ("appdata").createDirectory();
            root.getChildFile ("appdata").getChildFile ("modern_theme.xml").replaceWithText (theme);
        }

        engine.createTapeTracks (8);
        engine.setCurrentReelName ("Bench");
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (engine);
        editor->showMachine();
    }

    ~EditorRig()
    {
        editor.reset();
        root.deleteRecursively();
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tamberlo-bench-" + juce::Uuid().toString());
    BrevoxaAudioProcessor engine{ EngineFolders{ root.getChildFile ("appdata"),
                                                 root.getChildFile ("library") },
                                  EngineStartup{} };
    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
};

/** Paints the whole editor at the state's width and height into an image,
    caches warmed by one paint first; only the paints are timed. */
void paintWholeEditor (benchmark::State& state, EditorRig& rig)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);
    rig.editor->setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics warm (image);
        rig.editor->paintEntireComponent (warm, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
/** The editor's tape strip at the view span of the state's argument in
    seconds, showing track 2's waveform: a minute of a swelling tone under
    seeded noise on the tapes of an engine prepared at 48 kHz. */
TapeStripComponent& showWaveform (benchmark::State& state, EditorRig& rig)
{
    constexpr double rate = 48000.0;
    rig.engine.setPlayConfigDetails (2, 2, rate, 256);
    rig.engine.prepareToPlay (rate, 256);
    TapePages::waitUntilTouched(); // the tapes' pages are mapped before anything is timed

    auto* samples = rig.engine.getTapeTrack (1)->getTapeBuffer().getWritePointer (0);
    juce::Random random (7);

    for (int i = 0; i < (int) (60.0 * rate); ++i)
        samples[i] = (float) (0.6 * i / (60.0 * rate)
                              * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate))
                     + 0.05f * (random.nextFloat() - 0.5f);

    // Written here with no block ever run: the peaks are folded from it.
    rig.engine.getTapeTrack (1)->refreshPeaks();
    rig.engine.setWaveformTrack (1);
    rig.engine.parameters.getParameter ("SHOW_WAVE")->setValueNotifyingHost (1.0f);
    rig.editor->setSize (1360, 906);

    auto& strip = rig.editor->getTapeStrip();
    strip.setViewRange ((double) state.range (0), 15.0);
    return strip;
}
} // namespace

// Goal: at most 50 us per tick (the timer runs every 41 ms).
static void BM_StatusTick (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->setSize (1360, 906);

    for (auto _ : state)
        rig.editor->runStatusTick();
}
BENCHMARK (BM_StatusTick);

// Goal: the whole editor into an image, caches warm: at most 20 ms at
// 1360 x 906 and 25 ms at 1699 x 1133.
static void BM_PaintMachine (benchmark::State& state)
{
    EditorRig rig;
    paintWholeEditor (state, rig);
}
BENCHMARK (BM_PaintMachine)
    ->Args ({ 1360, 906 })
    ->Args ({ 1699, 1133 })
    ->Unit (benchmark::kMillisecond);

// Goal: what one status tick repaints while the tape plays (reels, arms and
// tape of both sides and the tape over the heads; the vintage look), at most
// 5 ms at 1360 x 906: the whole machine is no longer drawn each tick.
static void BM_PaintPlayingTick (benchmark::State& state)
{
    namespace G = MachineGeometry;
    EditorRig rig;
    const auto width = (int) state.range (0), height = (int) state.range (1);
    rig.editor->setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics warm (image);
        rig.editor->paintEntireComponent (warm, true);
    }

    const auto v = G::centreLine (false);
    juce::RectangleList<int> area;

    for (const auto& part :
         { G::deckSideArea (v, true), G::deckSideArea (v, false), G::tapeBandArea (v) })
        area.add (G::deckToEditor (part, width, height));

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintPlayingTick)
    ->Args ({ 1360, 906 })
    ->Args ({ 1699, 1133 })
    ->Unit (benchmark::kMillisecond);

// Goal: the same in the flat look, light (third argument 0) and dark (1): at
// most 20 ms at 1360 x 906 and 25 ms at 1699 x 1133.
static void BM_PaintMachineFlat (benchmark::State& state)
{
    EditorRig rig (state.range (2) != 0 ? R"(<THEME useModernUI="1" isDark="1"/>)"
                                        : R"(<THEME useModernUI="1" isDark="0"/>)");
    paintWholeEditor (state, rig);
}
BENCHMARK (BM_PaintMachineFlat)
    ->Args ({ 1360, 906, 0 })
    ->Args ({ 1360, 906, 1 })
    ->Args ({ 1699, 1133, 0 })
    ->Args ({ 1699, 1133, 1 })
    ->Unit (benchmark::kMillisecond);

// Goal: the console's timer work of one tick, its eight strips included, at
// most 50 us (the timers run every 41 ms).
static void BM_ConsoleTick (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->setSize (1360, 906);
    auto& console = *rig.editor->getConsole();

    for (auto _ : state)
    {
        console.runTimerTick();

        for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
            console.getStrip (s)->runTimerTick();
    }
}
BENCHMARK (BM_ConsoleTick);

// Goal: what the meters' repaints draw each tick (the master meter box and
// eight strip meters, nothing else), at most 2 ms at the design size.
static void BM_PaintConsoleMeters (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->setSize (1699, 1133);
    auto& console = *rig.editor->getConsole();
    juce::Image image (juce::Image::ARGB, console.getWidth(), console.getHeight(), true);
    juce::RectangleList<int> meters (
        console.getLocalBounds().getIntersection ({ 15, 30, 150, 175 }));

    for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
    {
        auto* strip = console.getStrip (s);
        meters.add (strip->getBounds().withHeight (juce::jmin (strip->getHeight(), 52)));
    }

    for (auto _ : state)
    {
        for (const auto& area : meters)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            console.paintEntireComponent (g, true);
        }

        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintConsoleMeters)->Unit (benchmark::kMicrosecond);

// The console's share of BM_PaintMachine: the console alone at the editor's
// scale (no goal of its own; it sits inside the machine's).
static void BM_PaintConsole (benchmark::State& state)
{
    EditorRig rig;
    const auto width = (int) state.range (0), height = (int) state.range (1);
    rig.editor->setSize (width, height);
    auto& console = *rig.editor->getConsole();
    const auto area = rig.editor->getLocalArea (&console, console.getLocalBounds());
    const auto scale = (float) area.getWidth() / (float) console.getWidth();
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        console.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintConsole)
    ->Args ({ 1360, 906 })
    ->Args ({ 1699, 1133 })
    ->Unit (benchmark::kMillisecond);
// The tape strip's whole picture with the waveform at the finest, a middle
// and the whole cycle's zoom. No goal of its own: it is drawn inside
// BM_PaintMachine, and the waveform must not make it dearer.
static void BM_PaintTapeStrip (benchmark::State& state)
{
    EditorRig rig;
    auto& strip = showWaveform (state, rig);
    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);

    {
        juce::Graphics warm (image);
        strip.paintEntireComponent (warm, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintTapeStrip)->Arg (2)->Arg (10)->Arg (30)->Unit (benchmark::kMicrosecond);

// The strip's timer work of one tick on a still tape (what changed since the
// last tick, and nothing did), at the same zooms: part of every 41 ms.
static void BM_TapeStripTick (benchmark::State& state)
{
    EditorRig rig;
    auto& strip = showWaveform (state, rig);
    strip.runTimerTick();

    for (auto _ : state)
        strip.runTimerTick();
}
BENCHMARK (BM_TapeStripTick)->Arg (2)->Arg (10)->Arg (30)->Unit (benchmark::kMicrosecond);

// Goal: every embedded picture decoded, as at start-up: at most 150 ms in all.
// The look decodes them all at once, its own and the editor's.
static void BM_DecodePictures (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto look = std::make_unique<CustomLookAndFeel>();
        benchmark::DoNotOptimize (look->getChassisImage());
        look.reset();
        juce::ImageCache::releaseUnusedImages();
    }
}
BENCHMARK (BM_DecodePictures)->Unit (benchmark::kMillisecond)->UseRealTime();

// The same, one picture at a time: where the start-up time goes.
static const bool decodeEachRegistered = []
{
    for (const auto* name :
         { "knob_ivory.png", "fader_cap.png", "key_small_on.png", "reel_flange.png", "play_on.png",
           "glass_cover.png", "chassis.png", "masking_tape.png", "tape_room_wall.png" })
        benchmark::RegisterBenchmark (
            (juce::String ("BM_DecodePicture/") + name).toRawUTF8(),
            [name] (benchmark::State& state)
            {
                int size = 0;
                const auto* data = TamberloPictures::getPicture (name, size);
                for (auto _ : state)
                    benchmark::DoNotOptimize (PictureDecoder::decodePng (data, (size_t) size));
            })
            ->Unit (benchmark::kMillisecond);
    return true;
}();
