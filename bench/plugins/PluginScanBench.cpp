#include "plugins/PluginScanSupervisor.h"

#include <benchmark/benchmark.h>

namespace
{
/** 16 copies of one plug-in, each in a folder of its own, as a user's disk
    holds many plug-ins. With the test plug-ins built, the copies are the
    test instrument and the scanner is kvl_scanner; without them a stand-in
    scanner script takes a fixed 200 ms per plug-in, which still shows what
    the pool gains over one worker. */
struct ScanRig
{
    ScanRig (int copies)
    {
        folder.deleteRecursively();
        folder.createDirectory();

#ifdef TAMBERLO_TEST_PLUGINS_DIR
        scanner = juce::File (TAMBERLO_KVL_SCANNER);
        const auto original =
            juce::File (TAMBERLO_TEST_PLUGINS_DIR).getChildFile ("Tamberlo Test Sine.vst3");
#else
        scanner = folder.getChildFile ("stand_in_scanner");
        scanner.replaceWithText ("#!/bin/sh\nsleep 0.2\necho '<SCAN_RESULT></SCAN_RESULT>'\n",
                                 false, false, nullptr);
        scanner.setExecutePermission (true);
        const auto original = folder.getChildFile ("Instrument.vst3");
        original.replaceWithText ("stand-in");
#endif
        for (int i = 0; i < copies; ++i)
        {
            const auto copy = folder.getChildFile ("copy" + juce::String (i))
                                  .getChildFile (original.getFileName());
            copy.getParentDirectory().createDirectory();
            if (original.isDirectory())
                original.copyDirectoryTo (copy);
            else
                original.copyFileTo (copy);
            ids.add (copy.getFullPathName());
        }
    }

    ~ScanRig()
    {
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tamberlo-scan-bench");
    juce::File scanner;
    juce::StringArray ids;
};

// Goal: the pool (min (logical processors, 8) workers) scans at least
// 0.6 x that many times as fast as one worker; both run here, compare the
// two real times.
void BM_ScanCopies (benchmark::State& state)
{
    const auto copies = (int) state.range (0);
    const auto workers =
        state.range (1) == 0 ? PluginScanSupervisor::defaultNumWorkers() : (int) state.range (1);
    ScanRig rig (copies);

    for (auto _ : state)
    {
        juce::KnownPluginList list;
        PluginScanSupervisor supervisor (list, { rig.scanner, 25000, 50, workers });
        const auto outcome = supervisor.scan (rig.ids, [] { return false; }, {});
        benchmark::DoNotOptimize (outcome.failedNames.size());

        if (! outcome.failedNames.isEmpty())
            state.SkipWithError (outcome.failureReasons[0].toRawUTF8());
    }

    state.counters["workers"] = workers;
    state.counters["plugins_per_s"] =
        benchmark::Counter ((double) copies, benchmark::Counter::kIsIterationInvariantRate);
}

// Second argument 0: the pool's default size.
BENCHMARK (BM_ScanCopies)
    ->Args ({ 16, 0 })
    ->Args ({ 16, 1 })
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
} // namespace
