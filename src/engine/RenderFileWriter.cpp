#include "LiveBounceWriter.h"

#include "RingCopy.h"

// An AbstractFifo of capacity n holds n - 1 items; one more slot gives the
// promised number of frames.
LiveBounceWriter::LiveBounceWriter (std::unique_ptr<RenderFile> f, int frames, int periodMs)
    : juce::Thread ("Live Bounce Writer"), file (std::move (f)), fifoFrames (2, frames + 1),
      fifo (frames + 1), drainPeriodMs (periodMs)
{
    jassert (file != nullptr); // the owner checks that the file opened
    startThread();
}

LiveBounceWriter::~LiveBounceWriter()
{
    finish();
}

bool LiveBounceWriter::push (const float* left, const float* right, int n) noexcept
{
    RingCopy::Parts parts;
    fifo.prepareToWrite (n, parts.start1, parts.size1, parts.start2, parts.size2);

    if (parts.total() < n)
        return false;

    const float* sources[] = { left, right };
    RingCopy::into (fifoFrames, parts, sources, 2);
    fifo.finishedWrite (n);
    return true;
}

juce::Result LiveBounceWriter::finish()
{
    if (finished)
        return outcome;

    finished = true;
    signalThreadShouldExit();
    notify();
    stopThread (-1); // the thread only drains; it always ends

    // The thread has stopped, so the message thread is now the only consumer.
    drain();

    outcome = file->finish();
    return outcome;
}

void LiveBounceWriter::run()
{
    while (! threadShouldExit())
    {
        wait (drainPeriodMs);
        drain();
    }
}

void LiveBounceWriter::drain()
{
    const auto ready = fifo.getNumReady();

    if (ready == 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (ready, start1, size1, start2, size2);

    for (const auto& [start, size] : { std::pair{ start1, size1 }, std::pair{ start2, size2 } })
    {
        if (size > 0)
        {
            const float* channels[] = { fifoFrames.getReadPointer (0, start),
                                        fifoFrames.getReadPointer (1, start) };
            file->write (channels, size); // a failure stays with the file
        }
    }

    fifo.finishedRead (size1 + size2);
}
