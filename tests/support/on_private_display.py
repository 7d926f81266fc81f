#!/usr/bin/python3
"""Runs a command on an Xvfb display of its own of a given size, and ends
with the command's status:

    on_private_display.py [--window-manager[=openbox|icewm]] WIDTHxHEIGHT COMMAND [ARGUMENTS...]

For tests that must see a display of another size than the shared one. With
--window-manager, a window manager (openbox unless named) runs on the display
and owns the screen before the command starts, as on a user's desktop.

The application tests import the parts: a window manager and a scaled
desktop's settings on a display of their own."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import fail, private_display, start, wait_for  # noqa: E402
from Xlib import X, Xatom, display  # noqa: E402

WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    # The plain window manager with its task bar, which takes a strip of the
    # screen out of the work area; not the session, which starts more.
    "icewm": ["icewm"],
}


def window_manager_owns(dpy):
    """Whether a window manager has announced itself on the screen's root
    (_NET_SUPPORTING_WM_CHECK naming a window that names itself)."""
    check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
    prop = dpy.screen().root.get_full_property(check, X.AnyPropertyType)
    return prop is not None and len(prop.value) > 0 and prop.value[0] != 0


def work_area(dpy):
    """The first desktop's work area (_NET_WORKAREA) as (x, y, width,
    height); None while the window manager has set none."""
    prop = dpy.screen().root.get_full_property(dpy.intern_atom("_NET_WORKAREA"), Xatom.CARDINAL)
    return tuple(prop.value[:4]) if prop is not None and len(prop.value) >= 4 else None


def start_window_manager(name, manager="openbox", prefix=()):
    """Starts `manager` on the display `name` (run through the command
    `prefix`, such as a lower priority) and waits until it owns the screen and
    its work area has stood still for a second (a task bar takes its strip
    after the manager has announced itself)."""
    if manager not in WINDOW_MANAGERS:
        fail("unknown window manager %r" % manager)
    process = start(list(prefix) + WINDOW_MANAGERS[manager], env=dict(os.environ, DISPLAY=name),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dpy = display.Display(name)
    try:
        if not wait_for(lambda: window_manager_owns(dpy) or process.poll() is not None, 60) \
                or process.poll() is not None:
            process.kill()
            fail("%s did not take the screen" % manager)
        seen = {"area": None, "since": time.monotonic()}

        def area_still():
            area = work_area(dpy)
            if area != seen["area"]:
                seen["area"], seen["since"] = area, time.monotonic()
                return False
            return area is not None and time.monotonic() - seen["since"] >= 1.0

        if not wait_for(area_still, 60):
            process.kill()
            fail("%s set no work area" % manager)
    finally:
        dpy.close()
    return process


def start_scaled_desktop(name, scale, folder):
    """The settings a desktop scaled by `scale` (2 on a dense screen) gives
    its programs, as GNOME, KDE and Xfce set them: served by xsettingsd on the
    display `name` from a file in `folder`, and owned before this returns.
    Start it before the program, which reads them at its start."""
    settings = os.path.join(folder, "xsettingsd.conf")
    with open(settings, "w") as f:
        f.write("Gdk/WindowScalingFactor %d\nXft/DPI %d\n" % (scale, 96 * 1024 * scale))
    process = start(["xsettingsd", "-c", settings], env=dict(os.environ, DISPLAY=name),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dpy = display.Display(name)
    try:
        selection = dpy.intern_atom("_XSETTINGS_S%d" % dpy.get_default_screen())
        if not wait_for(lambda: dpy.get_selection_owner(selection) != X.NONE
                        or process.poll() is not None, 60) or process.poll() is not None:
            process.kill()
            fail("xsettingsd did not serve the desktop's settings")
    finally:
        dpy.close()
    return process


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    arguments = sys.argv[1:]
    manager = None
    if arguments and arguments[0].startswith("--window-manager"):
        manager = arguments[0].partition("=")[2] or "openbox"
        arguments = arguments[1:]
    if len(arguments) < 2:
        fail("usage: on_private_display.py [--window-manager[=openbox|icewm]] WIDTHxHEIGHT"
             " COMMAND [ARGUMENTS...]")

    xvfb, name = private_display(arguments[0])
    process = None
    try:
        if manager is not None:
            process = start_window_manager(name, manager)
        status = start(arguments[1:], env=dict(os.environ, DISPLAY=name)).wait()
    finally:
        stop(process)
        xvfb.terminate()
        xvfb.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
