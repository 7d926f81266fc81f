#pragma once

#include <juce_core/juce_core.h>

/** A new file written through the framework's stream, which forgets a write
    that the disk cut short (it filled up, or a file-size limit was reached):
    the stream took part of it, or set no status. This one counts what it is
    handed, so that finish() tells a file that holds all of it from one that
    does not, and says why in the system's words. One thread at a time. */
class CheckedFileOutput : public juce::OutputStream
{
public:
    /** Opens `file`, which must not exist yet (the framework's stream would
        append to it). */
    CheckedFileOutput (const juce::File& file, size_t bufferBytes);

    bool openedOk() const noexcept { return out.openedOk(); }
    /** Why the file did not open; ok when it did. */
    juce::Result getStatus() const { return out.getStatus(); }

    /** Flushes to the disk (the framework's flush syncs the file) and returns
        ok when the file holds everything written to it, else the system's
        reason alone. */
    juce::Result finish();

    void flush() override { out.flush(); }
    juce::int64 getPosition() override { return handed; }
    bool setPosition (juce::int64) override { return false; }
    bool write (const void* data, size_t numBytes) override;

private:
    juce::File file;
    juce::FileOutputStream out;
    juce::int64 handed = 0;
    bool cutShort = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutput)
};
