/*
 * Readies an X display for programs that open real windows, and lets tests write or read single
 * window facts on the server. The constructor sets the error handler, then opens the connection
 * that the object holds until its destructor. The free functions take nothing from that object:
 * each opens a connection, does its work and closes it again. Without a display they do nothing or
 * return an empty result.
 */
#include "TestDisplay.h"

#include <cstdint>
#include <initializer_list>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

TestDisplay::TestDisplay()
{
    // Xlib keeps one handler for the whole process, so this also covers the connections opened by
    // the functions below. A request that fails then shows only in what its call returns.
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

    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so ints would be
    // misread here.
    const long extents[] = { left, right, top, bottom };
    XChangeProperty (x, (Window) reinterpret_cast<std::uintptr_t> (nativeWindow),
                     XInternAtom (x, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (extents), 4);
    XSync (x, False);
    XCloseDisplay (x);
}

std::string readUtf8Property (void* nativeWindow, const char* name)
{
    auto* x = XOpenDisplay (nullptr);

    if (x == nullptr)
        return {};

    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;

    // The length counts 32-bit units, so at most 4096 * 4 = 16384 bytes are read.
    if (XGetWindowProperty (x, (Window) reinterpret_cast<std::uintptr_t> (nativeWindow),
                            XInternAtom (x, name, False), 0, 4096, False, AnyPropertyType, &type,
                            &format, &items, &after, &data)
            == Success
        && data != nullptr)
    {
        if (type == XInternAtom (x, "UTF8_STRING", False) && format == 8)
            value.assign (reinterpret_cast<const char*> (data), items);

        XFree (data);
    }

    XCloseDisplay (x);
    return value;
}

WindowOnScreen readWindowOnScreen (void* nativeWindow)
{
    auto* x = XOpenDisplay (nullptr);

    if (x == nullptr)
        return {};

    const auto window = (Window) reinterpret_cast<std::uintptr_t> (nativeWindow);
    WindowOnScreen seen;
    XWindowAttributes attributes;
    Window child = 0;

    if (XGetWindowAttributes (x, window, &attributes) != 0
        && XTranslateCoordinates (x, window, attributes.root, 0, 0, &seen.x, &seen.y, &child))
    {
        seen.width = attributes.width;
        seen.height = attributes.height;
        seen.viewable = attributes.map_state == IsViewable;
    }
    else
    {
        // Drops a position that was written before a call failed, so a caller gets all or nothing.
        seen = {};
    }

    XCloseDisplay (x);
    return seen;
}
