#pragma once

#include "RenderFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Carries a live bounce from the audio thread to its file. The callback
    copies each block into a preallocated stereo FIFO and never signals; a
    thread of the writer's own wakes on a short period, drains the FIFO into
    the format writer and so keeps every disk write, and every wake-up, off
    the audio thread.

    Thread contract: one producer (the audio thread, through push) and one
    consumer (the writer's thread, then finish on the message thread once that
    thread has stopped). Construction and finish happen on the message thread
    while no push can run, which the owner's lock sees to. */
class LiveBounceWriter : private juce::Thread
{
public:
    /** 2^18 frames: 5.4 s at 48 kHz, still 1.3 s at 192 kHz, far beyond a drain period. */
    static constexpr int defaultFifoFrames = 1 << 18;
    static constexpr int defaultDrainPeriodMs = 10;

    /** Takes an opened `file` and starts the thread that drains into it every
        `drainPeriodMs`. Message thread; allocates the FIFO. */
    explicit LiveBounceWriter (std::unique_ptr<RenderFile> file, int fifoFrames = defaultFifoFrames,
                               int drainPeriodMs = defaultDrainPeriodMs);
    /** Finishes the file when finish() was not called. Message thread. */
    ~LiveBounceWriter() override;

    /** Copies one block of the two channels into the FIFO, or nothing when
        the whole block does not fit (false: the caller counts it as lost).
        Audio thread; lock-, wait- and allocation-free. */
    bool push (const float* left, const float* right, int numFrames) noexcept;

    /** Stops the thread, writes what the FIFO still holds, then finishes the
        file: closed, checked and renamed over its target. Fails, naming the
        file and the reason, when any of it did not reach the disk (a full
        disk): the target then stays as it was. No push may follow. Message thread. */
    juce::Result finish();

private:
    void run() override;
    /** Writes everything the FIFO holds now. The consumer's thread. */
    void drain();

    std::unique_ptr<RenderFile> file;          // remembers a failed write for finish
    juce::Result outcome = juce::Result::ok(); // finish's answer, message thread's
    juce::AudioBuffer<float> fifoFrames;       // the FIFO's storage, two channels
    juce::AbstractFifo fifo;
    const int drainPeriodMs;
    bool finished = false; // message thread's

    JUCE_DECLARE_NON_COPYABLE (LiveBounceWriter)
};
