#pragma once

#include "RenderFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

/** Carries a render's audio to its file on a thread of its own: a live
    bounce's from the audio thread, an offline render's from the export
    thread. The producer copies each block into a preallocated stereo FIFO and
    never signals; the writer's thread wakes on a short period, drains the
    FIFO into the format writer and so keeps every disk write, and every
    wake-up, off the producer's thread.

    Thread contract: one producer (through push or hand) and one consumer (the
    writer's thread, then finish on the owner's thread once that thread has
    stopped). Construction, finish and drop happen on the owner's thread while
    no push can run: for a live bounce the message thread, which the owner's
    lock sees to; for an offline render the export thread, which is also the
    producer. */
class RenderFileWriter : private juce::Thread
{
public:
    /** 2^18 frames: 5.4 s at 48 kHz, still 1.3 s at 192 kHz, far beyond a drain period. */
    static constexpr int defaultFifoFrames = 1 << 18;
    static constexpr int defaultDrainPeriodMs = 10;

    /** Takes an opened `file` and starts the thread that drains into it every
        `drainPeriodMs`. The owner's thread; allocates the FIFO. */
    explicit RenderFileWriter (std::unique_ptr<RenderFile> file, int fifoFrames = defaultFifoFrames,
                               int drainPeriodMs = defaultDrainPeriodMs);
    /** Finishes the file when neither finish() nor drop() was called. The owner's thread. */
    ~RenderFileWriter() override;

    /** Copies one block of the two channels into the FIFO, or nothing when
        the whole block does not fit (false: the caller counts it as lost).
        Audio thread; lock-, wait- and allocation-free. */
    bool push (const float* left, const float* right, int numFrames) noexcept;

    /** The same for a producer that may wait (an offline render): waits while
        the FIFO is full, asking `shouldStop` (when given) on each wait, so that
        a stalled disk never keeps a stop waiting. False once a write to the
        file failed (finish says why), or when a stop came while it waited
        (part of the block may then be in the FIFO). Not the audio thread. */
    bool hand (const float* left, const float* right, int numFrames,
               const std::function<bool()>& shouldStop = {});

    /** Stops the thread, writes what the FIFO still holds, then finishes the
        file: closed, checked and renamed over its target. Fails, naming the
        file and the reason, when any of it did not reach the disk (a full
        disk): the target then stays as it was. No push may follow. The owner's thread. */
    juce::Result finish();

    /** Stops the thread and drops the file unfinished: the target stays as
        it was. No push may follow. The owner's thread. */
    void drop();

private:
    void run() override;
    /** Writes everything the FIFO holds now. The consumer's thread. */
    void drain();

    std::unique_ptr<RenderFile> file;          // remembers a failed write for finish
    juce::Result outcome = juce::Result::ok(); // finish's answer, message thread's
    juce::AudioBuffer<float> fifoFrames;       // the FIFO's storage, two channels
    juce::AbstractFifo fifo;
    const int drainPeriodMs;
    bool finished = false;                  // the owner's thread's
    std::atomic<bool> writeFailed{ false }; // set by the consumer

    JUCE_DECLARE_NON_COPYABLE (RenderFileWriter)
};
