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
