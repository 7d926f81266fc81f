#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "panels/BuiltInEffectEditor.h"
#include "panels/BuiltInInstrumentEditor.h"
#include "panels/BuiltInKeyboardEditor.h"
#include "panels/BuiltInPolySynthEditor.h"
#include "panels/BuiltInPresets.h"
#include "panels/BuiltInRhythmEditor.h"
#include "panels/BuiltInTannerinEditor.h"
#include "panels/InstrumentScalingWrapper.h"
#include "panels/InteractiveEQDisplay.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"
#include "panels/RhythmBreakoutComponent.h"
#include "panels/TannerinBreakoutComponent.h"

#include <benchmark/benchmark.h>

namespace
{
/** An engine in temporary folders, prepared at 48 kHz, its tapes mapped. */
struct PanelRig
{
    PanelRig()
    {
        engine.setPlayConfigDetails (2, 2, 48000.0, 256);
        engine.prepareToPlay (48000.0, 256);
        // The tapes' pages are mapped on a background pass: seconds of one
        // core, which would be timed as the panel's own wall time.
        TapePages::waitUntilTouched();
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
/** A built-in instrument's panel in its window's content (the scaling
    wrapper) at `width`, at the design's proportions: the size the panel
    takes when made, the on-screen keyboard hidden. */
template <typename Panel>
void paintInstrumentPanel (benchmark::State& state, int type)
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
    paintInstrumentPanel<BuiltInInstrumentEditor> (state, SlotRack::monoSynthType);
}
BENCHMARK (BM_PaintMonoSynthPanel)->Arg (1100)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: at most 16 ms at design size and at 1920 px wide, caches warm.
void BM_PaintPolySynthPanel (benchmark::State& state)
{
    paintInstrumentPanel<BuiltInPolySynthEditor> (state, SlotRack::polySynthType);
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

namespace
{
/** A rig with a rhythm machine in its first slot, the ROCK 1 grid loaded. */
std::shared_ptr<SlotRack::InstrumentPlugin> addRhythmMachine (PanelRig& rig)
{
    rig.engine.addBuiltInInstrument (SlotRack::rhythmMachineType);
    auto slot = rig.engine.getSlots().instrumentSlots.front();
    slot->rhythmMachine->loadFactoryPattern (0);
    return slot;
}

/** Paints the parts of `component` inside `area`, as a repaint of it would. */
void paintArea (juce::Component& component, juce::Image& image,
                const juce::RectangleList<int>& area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (image.getPixelData());
}
} // namespace

// Goal: at most 8 ms at 1350 x 480 and 16 ms at 1920 wide. A scene of 160
// keys and 34 knobs over a picture cached at its pixel size took 8-10 ms at
// 1920 wide here (thread CPU on a busy machine).
void BM_PaintRhythmPanel (benchmark::State& state)
{
    PanelRig rig;
    const auto width = (int) state.range (0), height = width * 480 / 1350;
    BuiltInRhythmEditor panel (rig.engine, addRhythmMachine (rig));
    panel.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    paintInto (panel, image);

    for (auto _ : state)
        paintInto (panel, image);
}
BENCHMARK (BM_PaintRhythmPanel)->Arg (1350)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: at most 8 ms at 1100 x 700 and 16 ms at 1920 x 1222.
void BM_PaintRhythmSequencer (benchmark::State& state)
{
    PanelRig rig;
    const auto width = (int) state.range (0), height = (int) state.range (1);
    RhythmBreakoutComponent sequencer (rig.engine, addRhythmMachine (rig));
    sequencer.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    paintInto (sequencer, image);

    for (auto _ : state)
        paintInto (sequencer, image);
}
BENCHMARK (BM_PaintRhythmSequencer)
    ->Args ({ 1100, 700 })
    ->Args ({ 1920, 1222 })
    ->Unit (benchmark::kMillisecond);

// Goal: the repaint one step change asks of the panel and the sequencer (the
// old and the new column of each) in at most 2 ms.
void BM_RhythmStepChange (benchmark::State& state)
{
    PanelRig rig;
    const auto slot = addRhythmMachine (rig);
    auto& machine = *slot->rhythmMachine;
    BuiltInRhythmEditor panel (rig.engine, slot);
    RhythmBreakoutComponent sequencer (rig.engine, slot);
    sequencer.setSize (1100, 700);
    juce::Image panelImage (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Image sequencerImage (juce::Image::ARGB, 1100, 700, true);
    paintInto (panel, panelImage);
    paintInto (sequencer, sequencerImage);
    machine.playing = true;
    juce::AudioBuffer<float> block (2, 256);
    const juce::MidiBuffer noMidi;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto from = machine.getCurrentStep();

        while (machine.getCurrentStep() == from)
            machine.processBlock (block, noMidi, 120.0, false, 0.0);

        state.ResumeTiming();
        panel.runTimerTick();
        sequencer.runTimerTick();
        paintArea (panel, panelImage, panel.getTimerRepaints().getLast());
        paintArea (sequencer, sequencerImage, sequencer.getTimerRepaints().getLast());
    }
}
BENCHMARK (BM_RhythmStepChange)->Unit (benchmark::kMillisecond);

// Goal: a poll with nothing changed in at most 100 us.
void BM_RhythmPanelTick (benchmark::State& state)
{
    PanelRig rig;
    BuiltInRhythmEditor panel (rig.engine, addRhythmMachine (rig));
    panel.runTimerTick();

    for (auto _ : state)
        panel.runTimerTick();
}
BENCHMARK (BM_RhythmPanelTick)->Unit (benchmark::kMicrosecond);

// Goal: at most 8 ms at design size and 16 ms at 1920 wide, caches warm.
void BM_PaintSlidePanel (benchmark::State& state)
{
    paintInstrumentPanel<BuiltInTannerinEditor> (state, SlotRack::tannerinType);
}
BENCHMARK (BM_PaintSlidePanel)->Arg (1350)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: at most 8 ms at design size and 16 ms at 1920 wide, caches warm.
void BM_PaintStageKeyboardPanel (benchmark::State& state)
{
    paintInstrumentPanel<BuiltInKeyboardEditor> (state, SlotRack::stageKeyboardType);
}
BENCHMARK (BM_PaintStageKeyboardPanel)->Arg (1350)->Arg (1920)->Unit (benchmark::kMillisecond);

// Goal: the SLIDE CONTROL section's repaint at design size, the key lights
// moving, in at most 1 ms.
void BM_PaintSlideControl (benchmark::State& state)
{
    PanelRig rig;
    rig.engine.addBuiltInInstrument (SlotRack::tannerinType);
    const auto slot = rig.engine.getSlots().instrumentSlots.front();
    BuiltInTannerinEditor panel (rig.engine, slot);
    const auto area = panel.slideControlArea();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    auto step = 0;

    for (auto _ : state)
    {
        slot->tannerinSynth->slidePitch = 36.0f + (float) (step++ % 193) * 0.25f;
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PaintSlideControl)->Unit (benchmark::kMicrosecond);

// Goal: the performance window's content at 1400 x 300 in at most 4 ms.
void BM_PaintSlidePerformance (benchmark::State& state)
{
    PanelRig rig;
    rig.engine.addBuiltInInstrument (SlotRack::tannerinType);
    const auto slot = rig.engine.getSlots().instrumentSlots.front();
    TannerinBreakoutComponent content (rig.engine, slot, nullptr);
    content.setSize (1400, 300);
    juce::Image image (juce::Image::ARGB, 1400, 300, true);
    auto step = 0;

    for (auto _ : state)
    {
        slot->tannerinSynth->slidePitch = 36.0f + (float) (step++ % 193) * 0.25f;
        paintInto (content, image);
    }
}
BENCHMARK (BM_PaintSlidePerformance)->Unit (benchmark::kMillisecond);
