#include "CheckedFileOutput.h"

CheckedFileOutput::CheckedFileOutput (const juce::File& fileToWrite, size_t bufferBytes)
    : file (fileToWrite), out (fileToWrite, bufferBytes)
{
}

bool CheckedFileOutput::write (const void* data, size_t numBytes)
{
    handed += (juce::int64) numBytes;

    if (out.write (data, numBytes))
        return true;

    cutShort = true;
    return false;
}

juce::Result CheckedFileOutput::finish()
{
    out.flush();

    if (out.getStatus().wasOk() && (cutShort || file.getSize() != handed))
    {
        // A short write leaves no reason behind; the next byte makes the system give one.
        const char probe = 0;
        out.write (&probe, 1);
        out.flush();

        if (out.getStatus().wasOk())
            return juce::Result::fail ("the disk took only part of it");
    }

    return out.getStatus();
}
