/*
 * Times two costs of the listening room: the engine's callback while a tape plays, and fetching a
 * tape over loopback HTTP. For the first, RoomRig hooks a LoungePlayer into the engine's console,
 * and blocks are then pulled back to back while those with sound are counted. For the second,
 * ServiceRig serves one WAV from memory, fetched through LoungeCache in one case and a bare JUCE
 * stream in the other, so their byte rates compare directly.
 */
#include "engine/BrevoxaAudioProcessor.h"
#include "lounge/LoungeCache.h"
#include "lounge/LoungePlayer.h"
#include "lounge/LoungeRequest.h"
#include "support/BenchFolder.h"
#include "support/CaseRig.h"
#include "support/RealtimeCounter.h"

#include "../tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
/** A stereo engine at 48 kHz with the listening room attached, an Ogg tape
    of three minutes playing. */
struct RoomRig
{
    explicit RoomRig (int blockSize)
        : engine (
            { benchFolder ("tamberlo-bench-appdata"), benchFolder ("tamberlo-bench-library") }),
          buffer (2, blockSize)
    {
        engine.setPlayConfigDetails (2, 2, 48000.0, blockSize);
        engine.prepareToPlay (48000.0, blockSize);
        formats.registerBasicFormats();

        const auto tape = benchFolder ("tamberlo-bench-lounge").getChildFile ("room.ogg");
        // An existing room.ogg is reused whatever it holds, so a change to writeTape shows only
        // once that file is gone.
        if (! tape.existsAsFile())
            writeTape (tape);

        player = std::make_unique<LoungePlayer> (engine);
        player->playFile (tape, formats);
        engine.getConsole().setListeningRoom (player.get());
    }

    // The console holds a raw pointer, and player is destroyed before engine (reverse order of
    // declaration), so the room is detached first.
    ~RoomRig() { engine.getConsole().setListeningRoom (nullptr); }

    static void writeTape (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // 7,938,000 frames, at 44.1 kHz against the engine's 48 kHz. The step of 0.02 radians a
        // frame gives about 140 Hz on the left and twice that on the right.
        constexpr int rate = 44100, frames = rate * 180;
        juce::AudioBuffer<float> music (2, frames);
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                music.setSample (ch, i, 0.3f * std::sin (0.02f * (float) i * (float) (ch + 1)));

        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::OggVorbisAudioFormat().createWriterFor (new juce::FileOutputStream (file), rate,
                                                          2, 16, {}, 5));
        writer->writeFromAudioSampleBuffer (music, 0, frames);
    }

    BrevoxaAudioProcessor engine;
    juce::AudioFormatManager formats;
    std::unique_ptr<LoungePlayer> player;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Goal: within 1.1x of BM_EngineBlock/256 (run both in one go:
// --benchmark_filter='BM_EngineBlock(WithRoom)?/256').
void BM_EngineBlockWithRoom (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    auto& rig = caseRig<RoomRig> (blockSize);
    std::int64_t blocksWithTape = 0;

    for (auto _ : state)
    {
        rig.engine.processBlock (rig.buffer, rig.midi);
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));

        // The engine alone is silent: a block with sound carried the tape
        // (one without it found the read-ahead behind, or the tape at its end).
        blocksWithTape += rig.buffer.getMagnitude (0, blockSize) > 0.0f ? 1 : 0;

        // Three minutes last 33,750 blocks of 256 at 48 kHz; a longer run has to start the tape
        // again or it would time a stopped player.
        if (! rig.player->isPlaying())
            rig.player->play();
    }

    reportRealtime (state, blockSize, 48000.0);
    // At 1.0 every timed block carried the tape; a lower share means part of the time was measured
    // on silent blocks.
    state.counters["tape_share"] = (double) blocksWithTape / (double) state.iterations();
}
BENCHMARK (BM_EngineBlockWithRoom)->Arg (256)->UseRealTime();

/** A loopback service with a 20 MB tape (a WAV file: any tape a reader opens
    is cached, and it is quick to make). */
struct ServiceRig
{
    ServiceRig() : cache (benchFolder ("tamberlo-bench-lounge").getChildFile ("cache"), formats)
    {
        formats.registerBasicFormats();
        juce::MemoryBlock tape;
        {
            // The writer owns this stream. Both must be gone before the tape is served: closing
            // the writer completes the WAV header, and closing the stream trims the block to the
            // bytes written.
            auto* out = new juce::MemoryOutputStream (tape, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (out, 44100.0, 2, 16, {}, 0));
            juce::AudioBuffer<float> music (2, 5 * 1024 * 1024); // 20 MiB of 16-bit stereo
            juce::Random noise (7);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < music.getNumSamples(); ++i)
                    music.setSample (ch, i, noise.nextFloat() - 0.5f);
            writer->writeFromAudioSampleBuffer (music, 0, music.getNumSamples());
        }
        server.route ("/room/tapes/big.wav", 200, tape);
        bytes = (juce::int64) tape.getSize();
    }

    juce::String address() const { return server.url() + "/room/tapes/big.wav"; }

    juce::AudioFormatManager formats;
    LoopbackServer server;
    LoungeCache cache;
    juce::int64 bytes = 0;
};

// Goal: within 1.5x of BM_PlainStreamRead (run both:
// --benchmark_filter='BM_(TapeDownload|PlainStreamRead)').
void BM_TapeDownload (benchmark::State& state)
{
    auto& rig = caseRig<ServiceRig>();
    const auto target = rig.cache.fileFor (rig.address());

    for (auto _ : state)
    {
        // Removes the previous iteration's file, so each download starts without its target.
        target.deleteFile();
        LoungeRequest request;
        if (! rig.cache.download (rig.address(), target, request))
            state.SkipWithError ("download failed");
    }

    state.SetBytesProcessed (state.iterations() * rig.bytes);
}
BENCHMARK (BM_TapeDownload)->Unit (benchmark::kMillisecond)->UseRealTime();

// Baseline for BM_TapeDownload: the same body from the same kind of server, read into memory with
// no file or cache involved.
void BM_PlainStreamRead (benchmark::State& state)
{
    auto& rig = caseRig<ServiceRig>();

    for (auto _ : state)
    {
        // A fresh block each time, because readIntoMemoryBlock appends: a shared one would grow by
        // 20 MiB per iteration.
        juce::MemoryBlock body;
        auto stream = juce::URL (rig.address())
                          .createInputStream (juce::URL::InputStreamOptions (
                              juce::URL::ParameterHandling::inAddress));
        if (stream == nullptr)
            state.SkipWithError ("no stream");
        else
            stream->readIntoMemoryBlock (body);
        benchmark::DoNotOptimize (body.getData());
    }

    state.SetBytesProcessed (state.iterations() * rig.bytes);
}
BENCHMARK (BM_PlainStreamRead)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
