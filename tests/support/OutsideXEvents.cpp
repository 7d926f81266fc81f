/*
 * Sends X events to a window over a short-lived display connection, so that they reach the program
 * from outside its own. Each public function packs its Xlib calls into a lambda, and one helper
 * opens the connection, runs the lambda, syncs and closes.
 */
#include "OutsideXEvents.h"

#include <X11/Xlib.h>

#include <functional>

namespace
{
/** Opens a connection, lets `send` send on it, and waits until the server
    has handled it. */
void fromOutside (const std::function<void (Display*)>& send)
{
    // Without a display nothing is sent, and the caller is not told.
    if (auto* display = XOpenDisplay (nullptr))
    {
        send (display);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace

void OutsideXEvents::closeAsWindowManager (unsigned long window)
{
    fromOutside (
        [window] (Display* display)
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            // Atoms belong to the server, not to a connection, so the receiver sees the same
            // values for these names.
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask the server delivers to the client that created the window,
            // whatever events it selected.
            XSendEvent (display, window, False, NoEventMask, &event);
        });
}

void OutsideXEvents::move (unsigned long window, int x, int y)
{
    fromOutside ([window, x, y] (Display* display) { XMoveWindow (display, window, x, y); });
}

void OutsideXEvents::click (unsigned long window, int x, int y)
{
    fromOutside (
        [window, x, y] (Display* display)
        {
            for (const auto type : { ButtonPress, ButtonRelease })
            {
                XEvent event{};
                event.xbutton.type = type;
                event.xbutton.window = window;
                event.xbutton.root = DefaultRootWindow (display);
                event.xbutton.button = Button1;
                // The state holds the buttons down just before the event: none for the press, the
                // left one for the release.
                event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                event.xbutton.x = x;
                event.xbutton.y = y;
                event.xbutton.same_screen = True;
                XSendEvent (display, window, False,
                            type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            }
        });
}
