#include "LiveBounceWriter.h"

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
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    if (size1 + size2 < n)
        return false;

    const float* sources[] = { left, right };

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* dest = fifoFrames.getWritePointer (ch);
        juce::FloatVectorOperations::copy (dest + start1, sources[ch], size1);

        if (size2 > 0)
            juce::FloatVectorOperations::copy (dest + start2, sources[ch] + size1, size2);
    }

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
