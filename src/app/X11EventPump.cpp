// The framework's X11 declarations: this file only, outside the unity units
// and the precompiled header, so that Xlib's macros reach nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11EventPump.h"

#include <juce_gui_basics/juce_gui_basics.h>

X11EventPump::X11EventPump()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // A type of our own: the framework ignores client messages it does not know.
        wakeAtom = juce::X11Symbols::getInstance()->xInternAtom (display, "TAMBERLO_WAKE", False);
    }

    startTimer (intervalMs);
}

X11EventPump::~X11EventPump()
{
    stopTimer();
}

void X11EventPump::timerCallback()
{
    releaseWaitingEvents();
}

bool X11EventPump::releaseWaitingEvents()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || wakeAtom == 0 || juce::ComponentPeer::getNumPeers() == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what Xlib holds already; reading the connection is the loop's.
    if (x->xEventsQueued (display, QueuedAlready) <= 0)
        return false;

    // Sent to a window of ours with no event mask, it comes back to this
    // connection alone; its arrival makes the loop read the queue.
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) juce::ComponentPeer::getPeer (0)->getNativeHandle();
    wake.xclient.message_type = (Atom) wakeAtom;
    wake.xclient.format = 32;
    x->xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush (display);
    return true;
}
