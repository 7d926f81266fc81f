#include "engine/BrevoxaAudioProcessor.h"
#include "exchange/ImportSource.h"
#include "exchange/TapePrinter.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace
{
constexpr double reelRate = 44100.0;

/** A 16-bit stereo WAV file of `seconds` at `rate`: the first `writtenSeconds`
    hold two tones, the rest of the claimed length is a hole the file system
    keeps without storing it (the print never reads past the tape's end). */
juce::File toneFile (double seconds, double rate, double writtenSeconds)
{
    const auto file = benchFolder ("tamberlo-bench-import")
                          .getChildFile ("tones_" + juce::String ((int) seconds) + "s_"
                                         + juce::String ((int) rate) + ".wav");
    const auto frames = (juce::int64) (seconds * rate);
    const auto bytes = 44 + frames * 4;

    if (file.getSize() == bytes)
        return file;

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        juce::FileOutputStream out (file, 1 << 20);
        out.write ("RIFF", 4);
        out.writeInt ((int) (bytes - 8));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt ((int) rate);
        out.writeInt ((int) rate * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) (frames * 4));

        const auto written = juce::jmin (frames, (juce::int64) (writtenSeconds * rate));

        for (juce::int64 i = 0; i < written; ++i)
        {
            const auto t = (double) i / rate;
            out.writeShort (
                (short) (9000.0 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)));
            out.writeShort (
                (short) (9000.0 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t)));
        }
    }

    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) bytes);
    return file;
}

/** An engine with two tracks of `tapeLengthSeconds` at 44.1 kHz and a tone file. */
struct ImportRig
{
    ImportRig (double fileSeconds, double fileRate, double tapeLengthSeconds)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") },
            EngineStartup{}),
          file (toneFile (fileSeconds, fileRate, juce::jmin (fileSeconds, tapeLengthSeconds + 5.0)))
    {
        engine.createTapeTracks (2);

        // A reel in use has its tape resident: the print's figures are its own.
        for (int t = 0; t < 2; ++t)
        {
            auto& tape = engine.getTapeTrack (t)->getTapeBuffer();
            engine.getTapeTrack (t)->prepare (reelRate, tapeLengthSeconds);
            juce::FloatVectorOperations::fill (tape.getWritePointer (0), 0.0f,
                                               tape.getNumSamples());
        }
    }

    /** The split print the import makes of the file, physics off. */
    BrevoxaAudioProcessor::PrintResult print()
    {
        return engine.printFileToTrack (file, 0, 0.0, BrevoxaAudioProcessor::printSplitStereo, 1.0f,
                                        1.0f, false, false, false, false);
    }

    BrevoxaAudioProcessor engine;
    juce::File file;
};

/** A device that runs the engine's callback every block period on a thread of
    its own, as the framework's player does: under the engine's callback lock,
    a silent block while processing is suspended. It keeps the longest run of
    silent blocks: the pause a listener hears. */
class PlayingDevice
{
public:
    static constexpr int blockSize = 128;

    explicit PlayingDevice (BrevoxaAudioProcessor& e) : engine (e)
    {
        thread = std::thread ([this] { run(); });
    }

    ~PlayingDevice()
    {
        running = false;
        thread.join();
    }

    static double blockMs() { return 1000.0 * blockSize / reelRate; }
    int longestSilentRun() const { return longest.load(); }
    int blocksPlayed() const { return played.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double, std::milli> (blockMs());
        auto next = std::chrono::steady_clock::now();
        auto silentRun = 0;

        while (running)
        {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
            const juce::ScopedLock callback (engine.getCallbackLock());

            if (engine.isSuspended())
            {
                longest = juce::jmax (longest.load(), ++silentRun);
                continue;
            }

            silentRun = 0;
            buffer.clear();
            engine.processBlock (buffer, midi);
            ++played;
        }
    }

    BrevoxaAudioProcessor& engine;
    std::atomic<bool> running{ true };
    std::atomic<int> longest{ 0 }, played{ 0 };
    std::thread thread;
};

void reportAudioSeconds (benchmark::State& state, double seconds)
{
    state.counters["x_realtime"] =
        benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}

/** The import's split print of the case's file onto a 44.1 kHz reel. */
void printFile (benchmark::State& state)
{
    const auto seconds = (double) state.range (0), fileRate = (double) state.range (1);
    auto& rig = caseRig<ImportRig> (seconds, fileRate, seconds + 10.0);

    for (auto _ : state)
        benchmark::DoNotOptimize (rig.print());

    reportAudioSeconds (state, seconds);
}
} // namespace

// Goal: a 600 s 44.1 kHz 16-bit stereo file split onto two tracks at least 100x
// real time, and within 1.25x the sum of BM_DecodeSameFile and BM_RecordPathAlone.
void BM_ImportPrint (benchmark::State& state)
{
    printFile (state);
}
BENCHMARK (BM_ImportPrint)
    ->Args ({ 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// Baseline: the framework's reader over the same file, in the print's blocks.
void BM_DecodeSameFile (benchmark::State& state)
{
    const auto seconds = (double) state.range (0), fileRate = (double) state.range (1);
    auto& rig = caseRig<ImportRig> (seconds, fileRate, seconds + 10.0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> block (2, ImportSource::blockFrames);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rig.file));

        for (juce::int64 at = 0; at < reader->lengthInSamples; at += ImportSource::blockFrames)
        {
            const auto n = (int) juce::jmin ((juce::int64) ImportSource::blockFrames,
                                             reader->lengthInSamples - at);
            reader->read (&block, 0, n, at, true, true);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }

    reportAudioSeconds (state, seconds);
}
BENCHMARK (BM_DecodeSameFile)
    ->Args ({ 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// Baseline: the print's tape model over the same samples for both channels, no file.
void BM_RecordPathAlone (benchmark::State& state)
{
    const auto seconds = (double) state.range (0);
    const auto frames = (int) (seconds * reelRate);
    juce::AudioBuffer<float> source (2, frames + 4096), tape (1, frames + 4096);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            source.setSample (c, i,
                              0.27f * std::sin (0.06f * (float) (i % 100000) * (float) (c + 1)));

    juce::AudioBuffer<float> work (2, frames + 4096);
    TapePrinter::Settings settings;
    settings.sampleRate = reelRate;

    for (auto _ : state)
    {
        state.PauseTiming();
        work.makeCopyOf (source, true);
        state.ResumeTiming();

        TapePrinter printer (settings);

        for (int c = 0; c < 2; ++c)
        {
            printer.record (work.getWritePointer (c), frames, {});
            juce::AudioBuffer<float> recorded (work.getArrayOfWritePointers() + c, 1,
                                               frames + 4096);
            benchmark::DoNotOptimize (printer.write (recorded, frames, tape, 0));
        }
    }

    reportAudioSeconds (state, seconds);
}
BENCHMARK (BM_RecordPathAlone)
    ->Args ({ 600, 44100 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// The pause a print causes while the tape plays: the longest run of silent
// blocks on a device running the engine, for the import's split print of a
// 600 s 48 kHz file onto a 44.1 kHz reel. Goal: only the write onto the
// tracks pauses playback, well under the file's decode and resampling.
void BM_PrintPauseWhilePlaying (benchmark::State& state)
{
    const auto seconds = (double) state.range (0), fileRate = (double) state.range (1);
    auto& rig = caseRig<ImportRig> (seconds, fileRate, seconds + 10.0);
    rig.engine.setPlayConfigDetails (2, 2, reelRate, PlayingDevice::blockSize);
    rig.engine.prepareToPlay (reelRate, PlayingDevice::blockSize);
    rig.engine.setTransportState (BrevoxaAudioProcessor::playing);
    auto longest = 0;

    for (auto _ : state)
    {
        PlayingDevice device (rig.engine);

        // A print starts into playback that runs.
        while (device.blocksPlayed() < 10)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        benchmark::DoNotOptimize (rig.print());
        longest = juce::jmax (longest, device.longestSilentRun());
    }

    rig.engine.setTransportState (BrevoxaAudioProcessor::stopped);
    state.counters["pause_ms"] = longest * PlayingDevice::blockMs();
    state.counters["silent_blocks"] = longest;
}
BENCHMARK (BM_PrintPauseWhilePlaying)
    ->Args ({ 600, 48000 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// Goal: the same file at 48 kHz onto the 44.1 kHz reel within 1.5x BM_ImportPrint.
void BM_ImportResampled (benchmark::State& state)
{
    printFile (state);
}
BENCHMARK (BM_ImportResampled)
    ->Args ({ 600, 48000 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (2);

// Goal: a two-hour 48 kHz file onto a 10-minute tape takes at most the printed
// stretch (two channels of the tape's length) plus 32 MB above what the process held.
void BM_ImportPeakMemory (benchmark::State& state)
{
    const auto fileSeconds = (double) state.range (0), tapeLengthSeconds = (double) state.range (1);
    auto& rig = caseRig<ImportRig> (fileSeconds, 48000.0, tapeLengthSeconds);
    juce::int64 worstExtra = 0;

    for (auto _ : state)
    {
        const auto before = PeakMemory::statusBytes ("VmRSS:");
        PeakMemory::reset();
        benchmark::DoNotOptimize (rig.print());
        worstExtra = juce::jmax (worstExtra, PeakMemory::statusBytes ("VmHWM:") - before);
    }

    const auto stretchBytes = 2.0 * tapeLengthSeconds * reelRate * sizeof (float);
    state.counters["peak_extra_bytes"] = (double) worstExtra;
    state.counters["stretch_bytes"] = stretchBytes;
    state.counters["over_stretch_MB"] = ((double) worstExtra - stretchBytes) / (1024.0 * 1024.0);
}
BENCHMARK (BM_ImportPeakMemory)
    ->Args ({ 7200, 600 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (1);
