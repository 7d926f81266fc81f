#include "RenderFileWriter.h"

#include "RingCopy.h"

// An AbstractFifo of capacity n holds n - 1 items; one more slot gives the
// promised number of frames.
RenderFileWriter::RenderFileWriter (std::unique_ptr<RenderFile> f, int frames, int periodMs)
    : juce::Thread ("Render File Writer"), file (std::move (f)), fifoFrames (2, frames + 1),
      fifo (frames + 1), drainPeriodMs (periodMs)
{
    jassert (file != nullptr); // the owner checks that the file opened
    startThread();
}

RenderFileWriter::~RenderFileWriter()
{
    finish();
}

bool RenderFileWriter::push (const float* left, const float* right, int n) noexcept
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

bool RenderFileWriter::hand (const float* left, const float* right, int n,
                             const std::function<bool()>& shouldStop)
{
    // A block longer than the FIFO goes in pieces it can take.
    const auto piece = fifo.getTotalSize() - 1;

    for (int done = 0; done < n;)
    {
        const auto count = juce::jmin (piece, n - done);

        while (! push (left + done, right + done, count))
        {
            if (writeFailed.load() || (shouldStop != nullptr && shouldStop()))
                return false;

            // The drain comes within its period; nothing sooner makes room.
            juce::Thread::sleep (1);
        }

        done += count;
    }

    return ! writeFailed.load();
}

void RenderFileWriter::drop()
{
    if (finished)
        return;

    finished = true;
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    file.reset(); // an unfinished file leaves no temporary behind
    outcome = juce::Result::fail ("The file was dropped unfinished");
}

juce::Result RenderFileWriter::finish()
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

void RenderFileWriter::run()
{
    while (! threadShouldExit())
    {
        wait (drainPeriodMs);
        drain();
    }
}

void RenderFileWriter::drain()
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
            // A failure stays with the file, for finish to tell.
            if (! file->write (channels, size))
                writeFailed = true;
        }
    }

    fifo.finishedRead (size1 + size2);
}
