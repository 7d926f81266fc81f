#include "engine/BrevoxaAudioProcessor.h"
#include "engine/tape/TapePages.h"
#include "reels/DemoReelInstall.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"

#include <DemoReelArchive.h>

#include <benchmark/benchmark.h>

namespace
{
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (600000)
           && process.getExitCode() == 0;
}

void install (const juce::File& library)
{
    library.getChildFile ("Demo").deleteRecursively();
    const auto r = DemoReelInstall::install (library, "Demo", DemoReelArchive::getData(),
                                             DemoReelArchive::getSize());
    if (r.failed())
        throw std::runtime_error (r.getErrorMessage().toStdString());
}

/** An empty library, the demo archive as a file for unzip, and an engine
    prepared on a stereo 48 kHz device for the loads. */
struct DemoRig
{
    DemoRig()
    {
        root.deleteRecursively();
        library.createDirectory();
        archive.replaceWithData (DemoReelArchive::getData(), DemoReelArchive::getSize());
        engine.setPlayConfigDetails (2, 2, 48000.0, 512);
        engine.prepareToPlay (48000.0, 512);
    }

    ~DemoRig() { root.deleteRecursively(); }

    const juce::File root = benchFolder ("tamberlo-bench-demo");
    const juce::File library = root.getChildFile ("library");
    const juce::File archive = root.getChildFile ("demo_reel.zip");
    const juce::File copy = root.getChildFile ("copy");
    BrevoxaAudioProcessor engine{ { root.getChildFile ("appdata"), library }, EngineStartup{} };
};

// The demo unpacked from the program's image into an empty library.
// Goal: at most twice the time of BM_UnzipDemoReel, same run.
void BM_InstallDemoReel (benchmark::State& state)
{
    auto& rig = caseRig<DemoRig>();

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.library.getChildFile ("Demo").deleteRecursively();
        state.ResumeTiming();

        benchmark::DoNotOptimize (DemoReelInstall::install (
            rig.library, "Demo", DemoReelArchive::getData(), DemoReelArchive::getSize()));
    }

    state.counters["archive_bytes"] = (double) DemoReelArchive::getSize();
}

// The baseline: unzip of the same archive into an empty folder.
void BM_UnzipDemoReel (benchmark::State& state)
{
    auto& rig = caseRig<DemoRig>();

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.copy.deleteRecursively();
        state.ResumeTiming();

        if (! run ({ "unzip", "-q", "-o", rig.archive.getFullPathName(), "-d",
                     rig.copy.getFullPathName() }))
            state.SkipWithError ("unzip failed");
    }

    rig.copy.deleteRecursively();
}

// The installed demo opened by the engine as the user opens it (slot 0,
// over the 600 s tapes the engine holds); the recovery copy that the load
// removes is put back between the runs.
// Goal: at most twice the time of BM_CopyDemoReelWithCp, same run.
void BM_LoadDemoReel (benchmark::State& state)
{
    auto& rig = caseRig<DemoRig>();

    for (auto _ : state)
    {
        state.PauseTiming();
        install (rig.library);
        TapePages::waitUntilTouched();
        state.ResumeTiming();

        ReelFiles::ReadResults results;
        const auto r = rig.engine.readReelSlot ("Demo", 0, results);

        if (r.failed() || ! results.problems.isEmpty())
            state.SkipWithError ("the demo did not load");
    }

    TapePages::waitUntilTouched();
}

// The baseline: cp of the installed demo's files.
void BM_CopyDemoReelWithCp (benchmark::State& state)
{
    auto& rig = caseRig<DemoRig>();
    install (rig.library);

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.copy.deleteRecursively();
        state.ResumeTiming();

        if (! run ({ "cp", "-r", rig.library.getChildFile ("Demo").getFullPathName(),
                     rig.copy.getFullPathName() }))
            state.SkipWithError ("cp failed");
    }

    rig.copy.deleteRecursively();
}
} // namespace

BENCHMARK (BM_UnzipDemoReel)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_InstallDemoReel)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_CopyDemoReelWithCp)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_LoadDemoReel)->Unit (benchmark::kMillisecond)->UseRealTime();
