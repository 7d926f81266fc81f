#pragma once

/** A plain X server without a window manager knows none of the window
    manager's atoms, and the framework then sets window properties with atom
    0, which ends the program with BadAtom. Interning them first, and keeping
    this connection open so that the server keeps them, lets real windows open
    on the test display. Message thread, before the framework starts. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* display = nullptr;
};

/** The framework installs an X error handler that ignores errors only in a
    standalone application; the test programs are not one, so Xlib's default
    handler would end them on an error the app shrugs off, such as BadWindow
    for another client's window that closed while the framework walked the
    window tree (the GUI tests run side by side on one display). Installs the
    same ignoring handler. Before the framework starts. */
void ignoreXErrorsAsTheAppDoes();

/** Gives a window the frame extents a window manager announces
    (_NET_FRAME_EXTENTS: left, right, top and bottom), as when it has framed
    the window; the framework reads them as the window's frame. No window is
    moved: without a window manager the test display frames nothing.
    Message thread. */
void announceFrameExtents (void* nativeWindow, int left, int right, int top, int bottom);
