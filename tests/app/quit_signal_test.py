#!/usr/bin/python3
"""SIGINT and SIGTERM go the way of the window's close: the built application
opens the demo reel, a bound key changes it, and SIGINT writes the reel's
recovery copy at once and asks "Save Changes?" as a close does; a SIGTERM
while it asks ends the app with status 0 and its session lock removed. Runs
on the X display and JACK server of scripts/test."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, bind_direct_monitor_to_m, config_folder,  # noqa: E402
                         end_process, environment, fail, find_window, hand_over_demo,
                         on_private_display, require_test_servers, start, type_key, use_library,
                         wait_for, window_title, write_device_settings)

REEL_TITLE = APP_TITLE + " - Demo"


def app_title(dpy, pid):
    """The title of the app's main window as it is now, or None."""
    window = find_window(dpy, APP_TITLE, pid, prefix=True)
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
        config = config_folder(home)
        write_device_settings(home)
        library = use_library(home)
        bind_direct_monitor_to_m(home)
        env = environment(home)
        lock = os.path.join(config, "session.lock")

        process = start([app], env=env)
        try:
            if wait_for(lambda: find_window(dpy, APP_TITLE, process.pid, prefix=True), 90) is None:
                fail("the main window did not appear")
            demo = hand_over_demo(app, env, library)
            title = lambda: app_title(dpy, process.pid)  # noqa: E731
            if not wait_for(lambda: title() == REEL_TITLE, 240):
                fail("the demo reel did not open: title %r" % title())
            if not os.path.exists(lock):
                fail("the running app holds no session lock")

            changed = False
            for _ in range(3):
                window = find_window(dpy, APP_TITLE, process.pid, prefix=True)
                if window is not None:
                    dpy.set_input_focus(window, X.RevertToParent, X.CurrentTime)
                    dpy.sync()
                type_key(dpy, "m")
                if wait_for(lambda: title() == REEL_TITLE + "*", 10):
                    changed = True
                    break
            if not changed:
                fail("the bound key did not change the reel: title %r" % title())

            # Only the signal's copy counts, not an earlier minute's.
            recovery = os.path.join(demo, "Recovery")
            shutil.rmtree(recovery, ignore_errors=True)

            process.send_signal(signal.SIGINT)
            if not wait_for(lambda: find_window(dpy, "Save Changes?", process.pid), 30):
                fail("SIGINT did not ask about the unsaved reel (status %r)" % process.poll())
            if not os.path.exists(os.path.join(recovery, "settings.xml")):
                fail("SIGINT did not write the recovery copy")
            if process.poll() is not None:
                fail("SIGINT ended the app with status %d" % process.returncode)

            process.send_signal(signal.SIGTERM)
            try:
                status = process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                fail("a second signal did not end the app")
            if status != 0:
                fail("a second signal ended the app with status %d" % status)
            if os.path.exists(lock):
                fail("the session lock was left behind")
            if not os.path.exists(os.path.join(recovery, "settings.xml")):
                fail("the recovery copy went with the quit")
        finally:
            end_process(process)


if __name__ == "__main__":
    main()
