#!/usr/bin/python3
"""Runs a command on an Xvfb display of its own of a given size, and ends
with the command's status:

    on_private_display.py [--window-manager] WIDTHxHEIGHT COMMAND [ARGUMENTS...]

For tests that must see a display of another size than the shared one. With
--window-manager, openbox runs on the display and owns the screen before the
command starts, as on a user's desktop."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import fail, private_display, wait_for  # noqa: E402
from Xlib import X, display  # noqa: E402


def window_manager_owns(dpy):
    """Whether a window manager has announced itself on the screen's root
    (_NET_SUPPORTING_WM_CHECK naming a window that names itself)."""
    check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
    prop = dpy.screen().root.get_full_property(check, X.AnyPropertyType)
    return prop is not None and len(prop.value) > 0 and prop.value[0] != 0


def start_window_manager(name):
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=name),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dpy = display.Display(name)
    try:
        if not wait_for(lambda: window_manager_owns(dpy) or manager.poll() is not None, 60) \
                or manager.poll() is not None:
            manager.kill()
            fail("openbox did not take the screen")
    finally:
        dpy.close()
    return manager


def main():
    arguments = sys.argv[1:]
    with_manager = bool(arguments) and arguments[0] == "--window-manager"
    if with_manager:
        arguments = arguments[1:]
    if len(arguments) < 2:
        fail("usage: on_private_display.py [--window-manager] WIDTHxHEIGHT COMMAND [ARGUMENTS...]")

    xvfb, name = private_display(arguments[0])
    manager = None
    try:
        if with_manager:
            manager = start_window_manager(name)
        status = subprocess.call(arguments[1:], env=dict(os.environ, DISPLAY=name))
    finally:
        if manager is not None:
            manager.terminate()
            manager.wait()
        xvfb.terminate()
        xvfb.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
