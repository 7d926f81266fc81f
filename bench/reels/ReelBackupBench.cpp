/*
 * Times ReelBackup::zipReelFolder against the zip tool on one generated reel folder. Both
 * benchmarks get that folder from caseRig with the same type and arguments, so the second reuses
 * the files written for the first when they run back to back. Every iteration starts without a
 * target file, and its deletion is kept out of the measured time.
 */
#include "reels/ReelBackup.h"
#include "reels/ReelFiles.h"
#include "support/CaseRig.h"
#include "support/PeakMemory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
/** A reel folder of `tracks` mono 16-bit WAVs of `seconds` at `rateHz`, filled
    with seeded noise, beside its small files; 8 x 600 s at 44.1 kHz is 423 MB. */
struct BackupRig
{
    BackupRig (int tracks, double rateHz, double seconds)
    {
        // Leftovers of a run that was cut short would otherwise be archived and counted in
        // folderBytes.
        root.deleteRecursively();
        const auto folder = library.getChildFile ("Bench");
        folder.getChildFile ("Recovery").createDirectory();
        folder.getChildFile ("Bench.reel").replaceWithText (ReelFiles::pointerText);
        folder.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS/>");
        folder.getChildFile ("Recovery/settings.xml").replaceWithText ("<PARAMETERS/>");

        juce::WavAudioFormat wav;
        juce::Random random (3);
        juce::AudioBuffer<float> chunk (1, 1 << 16);

        for (int t = 1; t <= tracks; ++t)
        {
            const auto file = folder.getChildFile ("track_" + juce::String (t) + ".wav");
            // The writer takes over the stream. Both go at the end of each pass, which completes
            // the WAV header before the sizes are summed below.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rateHz, 1, 16, {}, 0));

            // Writes in chunks of 65536 samples, so a long track never sits in memory whole: 44100
            // x 600 = 26460000 samples take 403 full chunks and a last one of 48992.
            for (auto left = (juce::int64) (rateHz * seconds); left > 0;)
            {
                const auto n = (int) juce::jmin (left, (juce::int64) chunk.getNumSamples());

                for (int i = 0; i < n; ++i)
                    chunk.setSample (0, i, random.nextFloat() - 0.5f);

                writer->writeFromAudioSampleBuffer (chunk, 0, n);
                left -= n;
            }
        }

        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
            folderBytes += f.getSize();
    }

    ~BackupRig() { root.deleteRecursively(); }

    // Declared before library and target, whose initialisers read it.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tamberlo-bench-backup");
    const juce::File library = root.getChildFile ("library");
    const juce::File target = root.getChildFile ("Bench.reel");
    juce::int64 folderBytes = 0;
};

// Goals: at most 1.5 times the time of BM_ZipReelFolderWithZip on the same
// reel in the same run, and under 64 MB of extra memory (extra_bytes: the
// peak resident size during the backup over the resident size before it).
// tracks/rate/seconds.
void BM_BackupReel (benchmark::State& state)
{
    auto& rig = caseRig<BackupRig> ((int) state.range (0), (double) state.range (1),
                                    (double) state.range (2));
    juce::int64 worstExtra = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.target.deleteFile();
#if defined(__GLIBC__)
        // Hands freed heap pages back first; a backup that reused pages still resident would seem
        // to need less extra memory.
        malloc_trim (0);
#endif
        const auto before = PeakMemory::statusBytes ("VmRSS:");
        PeakMemory::reset();
        state.ResumeTiming();

        double progress = 0.0;
        const auto r = ReelBackup::zipReelFolder (rig.library, "Bench", rig.target, progress);

        state.PauseTiming();
        if (r.failed())
            state.SkipWithError (r.getErrorMessage().toRawUTF8());
        // Keeps the worst iteration. Without /proc/self/status both readings are 0, and so is the
        // result.
        worstExtra = juce::jmax (worstExtra, PeakMemory::statusBytes ("VmHWM:") - before);
        state.ResumeTiming();
    }

    rig.target.deleteFile();
    state.counters["folder_bytes"] = (double) rig.folderBytes;
    state.counters["extra_bytes"] = (double) worstExtra;
    // The rate counter multiplies the folder's size by the iterations before dividing by the time,
    // so one iteration's bytes are given here.
    state.counters["bytes_per_second"] = benchmark::Counter (
        (double) rig.folderBytes, benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline: zip -0 -r -q of the same reel folder, from inside it, so
// that the entry names match the backup's.
void BM_ZipReelFolderWithZip (benchmark::State& state)
{
    auto& rig = caseRig<BackupRig> ((int) state.range (0), (double) state.range (1),
                                    (double) state.range (2));
    const auto folder = rig.library.getChildFile ("Bench");

    for (auto _ : state)
    {
        state.PauseTiming();
        // zip updates an archive that already exists, which would be different work from creating
        // one.
        rig.target.deleteFile();
        state.ResumeTiming();

        juce::ChildProcess zip;
        // The target lies beside the library, outside the folder being zipped, so the archive
        // cannot take itself in.
        const auto command = "cd " + folder.getFullPathName().quoted() + " && zip -0 -r -q "
                             + rig.target.getFullPathName().quoted() + " .";

        // The exit code is read only once the process has ended within ten minutes (600000 ms).
        if (! zip.start (juce::StringArray{ "/bin/sh", "-c", command })
            || ! zip.waitForProcessToFinish (600000) || zip.getExitCode() != 0)
            state.SkipWithError ("zip failed");
    }

    rig.target.deleteFile();
    state.counters["bytes_per_second"] = benchmark::Counter (
        (double) rig.folderBytes, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (BM_BackupReel)
    ->Args ({ 8, 44100, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);
// Keep these arguments equal to those above: they key the shared rig and make the two times
// comparable.
BENCHMARK (BM_ZipReelFolderWithZip)
    ->Args ({ 8, 44100, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);
