#include "LiveBounceWriter.h"

// An AbstractFifo of capacity n holds n - 1 items; one more slot gives the
// promised number of frames.
LiveBounceWriter::LiveBounceWriter (std::unique_ptr<juce::AudioFormatWriter> w, int frames,
                                    int periodMs, juce::FileOutputStream* f)
    : juce::Thread ("Live Bounce Writer"), writer (std::move (w)), file (f),
      fifoFrames (2, frames + 1), fifo (frames + 1), drainPeriodMs (periodMs)
{
    jassert (writer != nullptr); // the owner checks that the file opened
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

bool LiveBounceWriter::finish()
{
    if (finished)
        return written;

    finished = true;
    signalThreadShouldExit();
    notify();
    stopThread (-1); // the thread only drains; it always ends

    // The thread has stopped, so the message thread is now the only consumer.
    drain();

    // The header, then the stream's buffer and a sync: a full disk shows here
    // if it did not show in a write.
    auto ok = ! writeFailed.load() && writer != nullptr && writer->flush();

    if (file != nullptr)
    {
        file->flush();
        ok = ok && file->getStatus().wasOk();
    }

    writer.reset(); // completes the header and closes the file
    written = ok;
    return written;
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
    if (writer == nullptr)
        return;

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
            if (! writer->writeFromFloatArrays (channels, 2, size))
                writeFailed = true;
        }
    }

    fifo.finishedRead (size1 + size2);
}
