#pragma once

#include "reels/ReelFiles.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** Holds every reel write at its start, under the engine's save lock, until
    open() or the object goes: a save that runs as long as a test needs. A
    held write gives up after holdBoundMs, so that a test whose thread waits
    for the save (the fault it looks for) still ends. A write on the message
    thread is not held, since that would hold the test itself: it is noted
    (wroteOnMessageThread) and goes on at once. One at a time. */
class HeldSave
{
public:
    static constexpr int holdBoundMs = 30000;

    HeldSave()
    {
        entered().reset();
        opened().reset();
        onMessageThread() = false;
        ReelFiles::setWriteStartWatcher (&hold);
    }

    ~HeldSave()
    {
        open();
        ReelFiles::setWriteStartWatcher (nullptr);
    }

    /** Whether a write reached the hold within `ms`. */
    bool waitForWrite (int ms) { return entered().wait (ms); }

    /** Whether a write started on the message thread since this was made. */
    bool wroteOnMessageThread() const { return onMessageThread().load(); }

    /** Lets every held write, and every later one, go on. */
    void open() { opened().signal(); }

private:
    static void hold()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            onMessageThread() = true;
            entered().signal();
            return;
        }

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

    static std::atomic<bool>& onMessageThread()
    {
        static std::atomic<bool> flag{ false };
        return flag;
    }

    JUCE_DECLARE_NON_COPYABLE (HeldSave)
};
