#!/usr/bin/python3
"""A second start of the built application hands its command line to the
running one and ends with status 0: a stray reel pointer brings up the
running app's "Missing Audio Files" notice, a start without arguments (also
several side by side) only raises its window. A start that meets a lock
holder that never answers says why and ends with 1. Runs on the X display
and JACK server of scripts/test."""

import fcntl
import os
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, close_window_until_gone, environment,  # noqa: E402
                         fail, find_window, intern_close_atoms, require_test_servers,
                         wait_for, write_device_settings)

NOTICE_TITLE = "Missing Audio Files"


def silent_lock_holder_refuses(app):
    with tempfile.TemporaryDirectory() as home:
        env = environment(home)
        folder = os.path.join(env["XDG_RUNTIME_DIR"], "tamberlo")
        os.makedirs(folder, mode=0o700)
        with open(os.path.join(folder, "instance.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            result = subprocess.run([app], env=env, capture_output=True, text=True, timeout=60)
        if result.returncode != 1:
            fail("a start facing a silent instance ended with %d" % result.returncode)
        if "did not answer" not in result.stderr:
            fail("a start facing a silent instance did not say why: %r" % result.stderr)


def main():
    app = sys.argv[1]
    require_test_servers("scripts/test")

    dpy = display.Display()
    intern_close_atoms(dpy)

    silent_lock_holder_refuses(app)

    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        env = environment(home)
        stray = os.path.join(home, "stray", "Lost.reel")
        os.makedirs(os.path.dirname(stray))
        with open(stray, "w") as f:
            f.write("pointer")

        process = subprocess.Popen([app], env=env)
        try:
            window = wait_for(lambda: find_window(dpy, APP_TITLE, process.pid), 90)
            if window is None:
                fail("the main window did not appear")
            time.sleep(1.0)

            second = subprocess.run([app, '"%s"' % stray], env=env, timeout=60)
            if second.returncode != 0:
                fail("the second start ended with %d" % second.returncode)

            notice = wait_for(lambda: find_window(dpy, NOTICE_TITLE, process.pid), 30)
            if notice is None:
                fail("the running app did not show '%s'" % NOTICE_TITLE)
            if not close_window_until_gone(dpy, NOTICE_TITLE, process.pid, 60):
                fail("the notice did not close")

            third = subprocess.run([app], env=env, timeout=60)
            if third.returncode != 0:
                fail("the start without arguments ended with %d" % third.returncode)

            # Starts side by side (several files opened at once) each get
            # their own answer.
            starts = [subprocess.Popen([app], env=env) for _ in range(4)]
            statuses = [p.wait(timeout=60) for p in starts]
            if statuses != [0, 0, 0, 0]:
                fail("starts side by side without arguments ended with %s" % statuses)
            time.sleep(1.0)
            if find_window(dpy, NOTICE_TITLE, process.pid) is not None:
                fail("a start without arguments opened a notice")
            if process.poll() is not None:
                fail("the running app ended")

            # The framework may have made the window anew meanwhile: the close
            # goes to the window of that title as it is now.
            if not close_window_until_gone(dpy, APP_TITLE, process.pid, 60):
                fail("the main window did not close")
            try:
                status = process.wait(timeout=180)
            except subprocess.TimeoutExpired:
                fail("the application did not end after its window was closed")
            if status != 0:
                fail("the application ended with status %d" % status)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    print("PASS: second starts handed over their command lines", flush=True)


if __name__ == "__main__":
    main()
