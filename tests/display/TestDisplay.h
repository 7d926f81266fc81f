#pragma once

#include <string>

/** The start-up step of every program of ours that opens real windows on the
    test display: the GUI tests and the benchmarks that draw.

    A plain X server without a window manager knows none of the window
    manager's atoms, and the framework then sets window properties with atom
    0, which ends the program with BadAtom. This interns them and keeps its
    connection open so that the server keeps them. And the framework installs
    an X error handler that ignores errors only in a standalone application;
    these programs are not one, so Xlib's default handler would end them on an
    error the app shrugs off, such as BadWindow for another client's window
    that closed while the framework walked the window tree (the GUI tests run
    side by side on one display): this installs the same ignoring handler.

    Without a display it does nothing. Message thread, before the framework
    starts; kept for the program's run. */
class TestDisplay
{
public:
    TestDisplay();
    ~TestDisplay();

    TestDisplay (const TestDisplay&) = delete;
    TestDisplay& operator= (const TestDisplay&) = delete;

private:
    void* display = nullptr;
};

/** Gives a window the frame extents a window manager announces
    (_NET_FRAME_EXTENTS: left, right, top and bottom), as when it has framed
    the window; the framework reads them as the window's frame. No window is
    moved: without a window manager the test display frames nothing.
    Message thread. */
void announceFrameExtents (void* nativeWindow, int left, int right, int top, int bottom);

/** The bytes of a window's property `name` when its type is UTF8_STRING, as a
    window manager reads a title; empty when the window has no such property
    (or one of another type). Message thread. */
std::string readUtf8Property (void* nativeWindow, const char* name);

/** Where the X server shows a window: its top-left on the screen, its size,
    and whether it is mapped where it can be seen. */
struct WindowOnScreen
{
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

/** The server's own view of a window (all zero for one it does not know),
    which a window's bounds in the framework may not yet match. Message
    thread. */
WindowOnScreen readWindowOnScreen (void* nativeWindow);
