#include "TestDisplay.h"

#include <cstdint>
#include <initializer_list>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

TestDisplay::TestDisplay()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    auto* x = XOpenDisplay (nullptr);
    display = x;

    if (x == nullptr)
        return;

    for (const auto* name :
         { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_CHANGE_STATE",
           "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (x, name, False);

    XSync (x, False);
}

TestDisplay::~TestDisplay()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

void announceFrameExtents (void* nativeWindow, int left, int right, int top, int bottom)
{
    auto* x = XOpenDisplay (nullptr);

    if (x == nullptr)
        return;

    const long extents[] = { left, right, top, bottom };
    XChangeProperty (x, (Window) reinterpret_cast<std::uintptr_t> (nativeWindow),
                     XInternAtom (x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (extents), 4);
    XSync (x, False);
    XCloseDisplay (x);
}
