#!/usr/bin/python3
"""Ctrl+S saves a changed reel: the built application opens the demo reel
(handed over as a second start with its pointer file), a key bound in shortcuts.xml changes it (the
title gains its "*"), then Ctrl+S typed through the XTEST extension rewrites
the reel's settings.xml and the title loses the "*". Runs on the X display and
JACK server of scripts/test."""

import os
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, bind_direct_monitor_to_m, end_process,  # noqa: E402
                         environment, fail, find_window, hand_over_demo, on_private_display,
                         require_test_servers, start, type_key, use_library, wait_for,
                         window_title, write_device_settings)

REEL_TITLE = "KVL Tamberlo - Demo"


def app_window(dpy, pid):
    """The viewable window of the process whose title starts with the app's name."""
    return find_window(dpy, APP_TITLE, pid, prefix=True)


def app_title(dpy, pid):
    """The title of the app's window as it is now: the framework may make the
    window anew while the app runs, so no window is kept between looks."""
    window = app_window(dpy, pid)
    try:
        return window_title(dpy, window) if window is not None else None
    except Exception:
        return None


def main():
    app = sys.argv[1]
    require_test_servers("scripts/test")

    on_private_display(lambda dpy: run(app, dpy))

    print("PASS")


def run(app, dpy):
    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        bind_direct_monitor_to_m(home)
        env = environment(home)

        process = start([app], env=env)
        try:
            if wait_for(lambda: app_window(dpy, process.pid), 90) is None:
                fail("the main window did not appear")
            demo = hand_over_demo(app, env, library)
            title = lambda: app_title(dpy, process.pid)  # noqa: E731
            if not wait_for(lambda: title() == REEL_TITLE, 240):
                fail("the demo reel did not open: title %r" % title())

            settings = os.path.join(demo, "settings.xml")
            before = os.stat(settings).st_mtime_ns
            time.sleep(1.0)

            # No window manager here: the keys go where the input focus is,
            # given to the window as it is before each key.
            def focus():
                window = app_window(dpy, process.pid)
                if window is not None:
                    dpy.set_input_focus(window, X.RevertToParent, X.CurrentTime)
                    dpy.sync()

            # The app may still be settling after the load; a second toggle
            # keeps the reel changed, so the key may be typed again.
            changed = False
            for _ in range(3):
                focus()
                type_key(dpy, "m")
                if wait_for(lambda: title() == REEL_TITLE + "*", 10):
                    changed = True
                    break
            if not changed:
                fail("the bound key did not change the reel: title %r" % title())

            focus()
            type_key(dpy, "s", ("Control_L",))
            if not wait_for(lambda: title() == REEL_TITLE, 30):
                fail("Ctrl+S did not save: title %r" % title())
            if os.stat(settings).st_mtime_ns == before:
                fail("Ctrl+S did not rewrite the reel's settings.xml")
            if 'DIRECT_MON' not in open(settings, encoding="utf-8", errors="replace").read():
                fail("the saved settings.xml does not hold the parameters")
        finally:
            end_process(process)


if __name__ == "__main__":
    main()
