#pragma once

/** Every window the app opens besides its main window (questions, notices,
    choosers, tool and keyboard windows) belongs to the main window and tells
    the window manager so before it is mapped, as GTK and Qt dialogs do: a
    transient of the main window in its window group, of the dialog type (and
    modal when it is), its place and size given with the frame the window
    manager will draw. On its first map it opens centred over the main window,
    wholly inside the main display's work area; mapped again (re-shown, or on a
    new native window) it stays where it stood, kept inside the area.

    A window manager frames a window while the framework already reads its
    geometry, and the framework may keep a place or size read in between; a
    later resize or repaint then moves the window to that stale place (the
    screen's corner) or leaves it at its title bar's height. For a short time
    after each map this checks the framework's bounds against the server's and
    has the framework read them again until both agree.

    Without an X display, or without a window manager, it changes nothing but
    the hints. */
namespace OwnedWindows
{
/** Hooks the framework's window mapping; once per run, later calls do nothing.
    Message thread, after the framework's start. */
void install();
} // namespace OwnedWindows
