#pragma once

#include "reels/ReelFiles.h"

#include <juce_core/juce_core.h>

/** Holds every reel write at its start, under the engine's save lock, until
    open() or the object goes: a save that runs as long as a test needs. A
    held write gives up after holdBoundMs, so that a test whose thread waits
    for the save (the fault it looks for) still ends. One at a time. */
class HeldSave
{
public:
    static constexpr int holdBoundMs = 30000;

    HeldSave()
    {
        entered().reset();
        opened().reset();
        ReelFiles::setWriteStartWatcher (&hold);
    }

    ~HeldSave()
    {
        open();
        ReelFiles::setWriteStartWatcher (nullptr);
    }

    /** Whether a write reached the hold within `ms`. */
    bool waitForWrite (int ms) { return entered().wait (ms); }

    /** Lets every held write, and every later one, go on. */
    void open() { opened().signal(); }

private:
    static void hold()
    {
        entered().signal();
        opened().wait (holdBoundMs);
    }

    static juce::WaitableEvent& entered()
    {
        static juce::WaitableEvent event (true);
        return event;
    }

    static juce::WaitableEvent& opened()
    {
        static juce::WaitableEvent event (true);
        return event;
    }

    JUCE_DECLARE_NON_COPYABLE (HeldSave)
};
