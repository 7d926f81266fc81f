#include "engine/BrevoxaAudioProcessor.h"
#include "panels/BuiltInEffectEditor.h"
#include "panels/BuiltInInstrumentEditor.h"
#include "panels/BuiltInPolySynthEditor.h"
#include "panels/BuiltInPresets.h"
#include "panels/InstrumentScalingWrapper.h"
#include "panels/InteractiveEQDisplay.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"

#include <benchmark/benchmark.h>

namespace
{
/** An engine in temporary folders, prepared at 48 kHz. */
struct PanelRig
{
    PanelRig()
    {
        engine.setPlayConfigDetails (2, 2, 48000.0, 256);
        engine.prepareToPlay (48000.0, 256);
    }

    ~PanelRig() { root.deleteRecursively(); }

    std::shared_ptr<SlotRack::InsertPlugin> insert (int type)
    {
        return SlotRack::makeBuiltInEffect (type, -1, 48000.0, 256);
    }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tamberlo-bench-" + juce::Uuid().toString());
    BrevoxaAudioProcessor engine{ EngineFolders{ root.getChildFile ("appdata"),
                                                 root.getChildFile ("library") },
                                  EngineStartup{} };
};

void paintInto (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (image.getPixelData());
}

/** Paints a just-opened window's content once, then deletes the window. */
void paintFirstAndClose (juce::DocumentWindow* window)
{
    auto* content = window->getContentComponent();
    juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
    paintInto (*content, image);
    delete window;
}
} // namespace

// Goal: at most 4 ms at 700 px wide and 12 ms at 1920, caches warm. Stretching
// the chassis picture on every paint cost 8-15 ms at 1350 x 500 and 22-45 ms
// at 1920 wide: the editor keeps a copy at the size shown.
void BM_PaintEffectPanel (benchmark::State& state)
{
    PanelRig rig;
    const auto type = (int) state.range (0), width = (int) state.range (1);
    const auto height = width * 971 / 1920;
    BuiltInEffectEditor editor (rig.engine, type, rig.insert (type));
    editor.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    paintInto (editor, image);

    for (auto _ : state)
        paintInto (editor, image);
}
BENCHMARK (BM_PaintEffectPanel)
    ->ArgsProduct ({ { 1, 2, 3, 4, 5, 6, 7 }, { 700, 1920 } })
    ->Unit (benchmark::kMillisecond);

// Goal: a drag step and its repaint in at most 2 ms.
void BM_EqDisplayDrag (benchmark::State& state)
{
    PanelRig rig;
    const auto slot = rig.insert (SlotRack::equalizerType);
    BuiltInEffectEditor editor (rig.engine, SlotRack::equalizerType, slot);
    editor.setSize (700, 354);
    auto& display = *editor.getContent().eqDisplay;
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto node = juce::Point<float> (
        InteractiveEQDisplay::xForFrequency (slot->eqFreq[2], (float) display.getWidth()),
        InteractiveEQDisplay::yForGain (slot->eqGain[2], (float) display.getHeight()));
    const auto at = [&] (juce::Point<float> p)
    {
        return juce::MouseEvent (source, p, {}, 1.0f, 0, 0, 0, 0, &display, &display, {}, node, {},
                                 1, true);
    };
    display.mouseDown (at (node));
    auto step = 0;

    for (auto _ : state)
    {
        display.mouseDrag (at (node.translated ((float) (step++ % 40), 0.0f)));
        paintInto (display, image);
    }
}
BENCHMARK (BM_EqDisplayDrag)->Unit (benchmark::kMillisecond);

// Goal: a window built, shown and painted once in at most 50 ms.
void BM_OpenEffectWindow (benchmark::State& state)
{
    PanelRig rig;
    const auto slot = rig.insert (SlotRack::fetCompressorType);

    for (auto _ : state)
        paintFirstAndClose (
            new InternalEffectWindow (rig.engine, SlotRack::fetCompressorType, slot));
}
BENCHMARK (BM_OpenEffectWindow)->Unit (benchmark::kMillisecond);

void BM_OpenInstrumentWindow (benchmark::State& state)
{
    PanelRig rig;
    rig.engine.addBuiltInInstrument (SlotRack::polySynthType);
    const auto slot = rig.engine.getSlots().instrumentSlots.front();

    for (auto _ : state)
        paintFirstAndClose (new InternalInstrumentWindow (rig.engine, slot));
}
BENCHMARK (BM_OpenInstrumentWindow)->Unit (benchmark::kMillisecond);

namespace
{
/** A synthesizer panel in its window's content at `width`, at the design's
    proportions. */
template <typename Panel>
void paintSynthPanel (benchmark::State& state, int type)
{
    PanelRig rig;
    rig.engine.addBuiltInInstrument (type);
    auto panel = std::make_unique<Panel> (rig.engine, rig.engine.getSlots().instrumentSlots[0]);
    const auto designWidth = panel->getWidth(), designHeight = panel->getHeight();
    InstrumentScalingWrapper content (std::move (panel), designWidth, designHeight);
    const auto width = (int) state.range (0);
    content.setSize (width, width * designHeight / designWidth);
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    paintInto (content, image);

    for (auto _ : state)
        paintInto (content, image);
}
} // namespace

// Goal: at most 8 ms at design size and at 1920 px wide, caches warm.
// Stretching the panel picture on every paint would take 22-45 ms at 1920:
// the panel keeps a copy at its size in pixels.
void BM_PaintMonoSynthPanel (benchmark::State& state)
{
    paintSynthPanel<BuiltInInstrumentEditor> (state, SlotRack::monoSynthType);
}
BENCHMARK (BM_PaintMonoSynthPanel)->Arg (1100)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: at most 16 ms at design size and at 1920 px wide, caches warm.
void BM_PaintPolySynthPanel (benchmark::State& state)
{
    paintSynthPanel<BuiltInPolySynthEditor> (state, SlotRack::polySynthType);
}
BENCHMARK (BM_PaintPolySynthPanel)->Arg (1350)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: one poll of an idle panel (36 controls) in at most 50 us.
void BM_PolySynthPanelTick (benchmark::State& state)
{
    PanelRig rig;
    rig.engine.addBuiltInInstrument (SlotRack::polySynthType);
    BuiltInPolySynthEditor panel (rig.engine, rig.engine.getSlots().instrumentSlots[0]);
    panel.setSize (1350, 555);

    for (auto _ : state)
        benchmark::DoNotOptimize (panel.runTimerTick());
}
BENCHMARK (BM_PolySynthPanelTick)->Unit (benchmark::kMicrosecond);

// Goal: a folder of 1000 presets listed and its menu built in at most 20 ms.
void BM_PresetMenu (benchmark::State& state)
{
    PanelRig rig;
    const auto folder = rig.root.getChildFile ("Presets/PolySynth");
    folder.createDirectory();

    for (int i = 0; i < (int) state.range (0); ++i)
        folder.getChildFile ("Preset " + juce::String (i) + ".xml").replaceWithText ("<PRESET/>");

    for (auto _ : state)
    {
        const auto names = BuiltInPresets::listNames (folder);
        auto menu = BuiltInPresets::buildMenu (names, "Preset 500");
        benchmark::DoNotOptimize (menu.getNumItems());
    }
}
BENCHMARK (BM_PresetMenu)->Arg (1000)->Unit (benchmark::kMillisecond);
