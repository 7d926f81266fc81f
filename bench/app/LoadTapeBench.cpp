#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "reels/DemoReelInstall.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"

#include <DemoReelArchive.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace
{
/** The installed demo in an empty library, an engine prepared on a stereo
    48 kHz device as the player prepares it, and its editor in a window at
    the machine's first size, showing the tape room. */
struct LoadTapeRig
{
    LoadTapeRig()
    {
        root.deleteRecursively();
        library.createDirectory();
        engine.setPlayConfigDetails (2, 2, 48000.0, 512);
        engine.prepareToPlay (48000.0, 512);
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (engine);
        editor->setSize (1360, 906);
    }

    ~LoadTapeRig()
    {
        editor.reset();
        root.deleteRecursively();
    }

    /** The demo as the first start leaves it, with nothing of an earlier load. */
    void installDemo()
    {
        library.getChildFile ("Demo").deleteRecursively();

        if (DemoReelInstall::install (library, "Demo", DemoReelArchive::getData(),
                                      DemoReelArchive::getSize())
                .failed())
            throw std::runtime_error ("the demo did not install");

        TapePages::waitUntilTouched();
    }

    const juce::File root = benchFolder ("tamberlo-bench-load-tape");
    const juce::File library = root.getChildFile ("library");
    BrevoxaAudioProcessor engine{ { root.getChildFile ("appdata"), library }, EngineStartup{} };
    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
    juce::Image screen{ juce::Image::ARGB, 1360, 906, true };
};

LoadTapeRig& rig()
{
    return caseRig<LoadTapeRig>();
}

/** Runs the message loop until `done` or 30 s. */
template <typename Done>
bool dispatchUntil (Done&& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return done();
}
} // namespace

// LOAD TAPE pressed on the demo's row in the tape room, to the machine drawn
// (the editor painted whole at the window's size, as its first paint after
// the load draws it).
// Goal: at most twice BM_EngineLoadsTheDemo of the same run plus 150 ms.
static void BM_LoadTapeToTheMachineDrawn (benchmark::State& state)
{
    auto& r = rig();

    for (auto _ : state)
    {
        state.PauseTiming();
        r.editor->showTapeRoom();
        r.installDemo();
        auto* room = r.editor->getTapeRoom();
        room->refreshTapeList();
        room->getList().selectRow (room->getListedReels().indexOf ("Demo"));
        dispatchUntil ([&r] { return r.editor->isTapeRoomShowing(); });
        state.ResumeTiming();

        room->getLoadButton().triggerClick();
        const auto shown = dispatchUntil ([&r] { return ! r.editor->isTapeRoomShowing(); });
        // What the window's next paint draws: the whole machine, its
        // background picture made anew for the reel.
        {
            juce::Graphics g (r.screen);
            r.editor->paintEntireComponent (g, true);
        }

        if (! shown || r.engine.getCurrentReelName() != "Demo")
            state.SkipWithError ("the demo did not load");
    }
}

// The engine's own load of the same reel, as the tape room's load calls it.
static void BM_EngineLoadsTheDemo (benchmark::State& state)
{
    auto& r = rig();

    for (auto _ : state)
    {
        state.PauseTiming();
        r.installDemo();
        state.ResumeTiming();

        if (r.engine.loadReel ("Demo", BrevoxaAudioProcessor::mainSlot).failed())
            state.SkipWithError ("the demo did not load");
    }
}

BENCHMARK (BM_EngineLoadsTheDemo)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LoadTapeToTheMachineDrawn)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (5);
