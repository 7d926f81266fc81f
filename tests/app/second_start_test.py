#!/usr/bin/python3
"""A second start of the built application hands its command line to the
running one and ends with status 0: a stray reel pointer brings up the
running app's "Missing Audio Files" notice, a start without arguments (also
several side by side) only raises its window. A start that meets a lock
holder that never answers says why and ends with 1. The app started again in
the same home after a quit, and again after it was killed, is handed over to
as well: a path that names nothing brings a notice naming it, and a reel
folder opens its reel, also when the second start names it relative to its
own folder or by its file:// address. Runs on the X display and JACK server of
scripts/test."""

import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, close_window_until_gone, copy_reel, environment,  # noqa: E402
                         fail, find_window, first_start_done, intern_close_atoms,
                         require_test_servers, start, use_library, wait_for,
                         write_device_settings)

NOTICE_TITLE = "Missing Audio Files"
CANNOT_OPEN_TITLE = "Cannot Open"


def start_again(dpy, app, env, home):
    """The app started once more in the same home, from that folder; its
    process once its window is up."""
    process = start([app], env=env, cwd=home)
    if wait_for(lambda: find_window(dpy, APP_TITLE, process.pid, prefix=True), 90) is None:
        process.kill()
        process.wait()
        fail("the main window did not appear on a start after the first")
    return process


def hand_over(app, env, argument, when, cwd=None):
    second = subprocess.run([app, argument], env=env, timeout=60, capture_output=True,
                            text=True, cwd=cwd)
    if second.returncode != 0:
        fail("a second start %s ended with %d: %r" % (when, second.returncode, second.stderr))


def opens_or_refuses(dpy, pid, reel):
    """Waits for the reel's title, or for a "Cannot Open" notice; which came
    (None for neither)."""
    return wait_for(lambda: ("opened" if find_window(dpy, "%s - %s" % (APP_TITLE, reel), pid,
                                                     prefix=True) else
                             "refused" if find_window(dpy, CANNOT_OPEN_TITLE, pid) else None),
                    180)


def starts_after_a_quit_and_a_kill(dpy, app, env, home, library):
    """The first run has quit: the next is handed over to. Then it is killed,
    and the one after it is handed over to too: reels named as a shell in
    another folder and a file manager name them, each opening its reel, and
    the pointer of a reel folder outside the library, which brings the notice
    that says so."""
    process = start_again(dpy, app, env, home)
    try:
        nothing = os.path.join(home, "no such reel")
        hand_over(app, env, nothing, "after a quit")
        notice = wait_for(lambda: find_window(dpy, CANNOT_OPEN_TITLE, process.pid), 30)
        if notice is None:
            fail("a path that names nothing brought no '%s' notice" % CANNOT_OPEN_TITLE)
        if not close_window_until_gone(dpy, CANNOT_OPEN_TITLE, process.pid, 60):
            fail("the notice did not close")
        demo = os.path.join(library, "Demo")
        if not first_start_done(library):
            fail("the first start did not install the demo reel")
    finally:
        # Killed: its socket file stays behind.
        process.send_signal(signal.SIGKILL)
        process.wait()

    with open(os.path.join(demo, "Demo.reel"), "w") as f:
        f.write("KVL Tamberlo Session Pointer\r\n")
    copy_reel(library, "Demo", "Second")
    copy_reel(library, "Demo", "My Song")
    outside = copy_reel(library, "Demo", "Outside", home)

    # (what, the second start's folder, its argument, the reel that opens or
    # None for the notice); each opens another reel than the one before.
    cases = [("a reel folder named in the library", library, "Demo", "Demo"),
             ("a pointer named in its folder", os.path.join(library, "Second"), "Second.reel",
              "Second"),
             ("a reel folder's file:// address with an escaped blank", home,
              "file://" + urllib.parse.quote(os.path.join(library, "My Song")), "My Song"),
             ("the pointer of a reel folder outside the library", library,
              os.path.join(outside, "Outside.reel"), None)]

    process = start_again(dpy, app, env, home)
    try:
        for what, folder, argument, reel in cases:
            hand_over(app, env, argument, "after a kill with %s" % what, cwd=folder)
            if reel is None:
                notice = wait_for(lambda: find_window(dpy, CANNOT_OPEN_TITLE, process.pid), 60)
                if notice is None:
                    fail("%s brought no '%s' notice" % (what, CANNOT_OPEN_TITLE))
                continue
            came = opens_or_refuses(dpy, process.pid, reel)
            if came != "opened":
                fail("%s did not open '%s' (%s)"
                     % (what, reel, "a '%s' notice came" % CANNOT_OPEN_TITLE if came
                        else "the title never named it"))
            print("opened '%s' from %s" % (reel, what), flush=True)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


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
        library = use_library(home)
        env = environment(home)
        stray = os.path.join(home, "stray", "Lost.reel")
        os.makedirs(os.path.dirname(stray))
        with open(stray, "w") as f:
            f.write("pointer")

        process = start([app], env=env)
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
            starts = [start([app], env=env) for _ in range(4)]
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

        starts_after_a_quit_and_a_kill(dpy, app, env, home, library)

    print("PASS: second starts handed over their command lines", flush=True)


if __name__ == "__main__":
    main()
