#include "TestDisplay.h"

#include <initializer_list>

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
