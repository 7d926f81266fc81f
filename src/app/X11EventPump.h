#pragma once

#include <juce_events/juce_events.h>

/** Hands the framework the X events that Xlib has already read.

    The framework's Linux message loop reads the X connection only when its
    descriptor turns readable. Every question the message thread asks the
    display (the tooltip's look at the mouse, a window's focus or size, a sync
    after a paint) makes Xlib read whatever arrived before the answer into its
    own queue, where the loop no longer sees it: a click, a key or a window
    manager's close that came in while the thread was busy (starting the audio
    device, loading a reel, on a loaded machine) then waits until some later
    event arrives, and the first click seems to do nothing. A short timer looks
    into Xlib's queue and, when events wait there, sends the application a
    message of its own through the server, which wakes the loop to read them
    all. Without an X display it does nothing. Message thread. */
class X11EventPump : private juce::Timer
{
public:
    static constexpr int intervalMs = 40;

    X11EventPump();
    ~X11EventPump() override;

    /** One look, as the timer makes it; true when events were waiting. */
    bool releaseWaitingEvents();

private:
    void timerCallback() override;

    unsigned long wakeAtom = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (X11EventPump)
};
