#!/usr/bin/python3
"""Process start to the first drawn tape room, with a library of 20 reels.

Starts the built application on the X display and JACK server that
scripts/bench provides (HOME in a temporary folder whose library holds 20
reels with their settings files), and polls the app's main window from the
moment the process is started until its pixels are no longer all of one
colour: the first frame that shows the tape room. Runs a few starts and prints
each time, their best and median against the goal, and the machine's load
averages beside them, since a busy machine stretches every figure. Exits 1
when the app cannot be driven, never on a figure."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "support"))
from app_harness import (APP_TITLE, end_process, environment, fail,  # noqa: E402
                         find_window, require_test_servers, use_library, wait_for,
                         write_device_settings)

GOAL_SECONDS = 1.0
REELS = 20
STARTS = 5


def make_library(library):
    """Twenty reels as the tape room lists them: a pointer file and a settings
    file each; no tracks, which the list never reads."""
    for n in range(REELS):
        name = "Reel %02d" % (n + 1)
        folder = os.path.join(library, name)
        os.makedirs(folder)
        with open(os.path.join(folder, name + ".reel"), "w") as f:
            f.write("KVL Tamberlo Session Pointer\r\n")
        with open(os.path.join(folder, "settings.xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\r\n'
                    '<PARAMETERS reelLength="600.0" numTracks="%d" sampleRate="48000.0"'
                    ' tapePosition="0.0">\r\n  <PARAM id="LEGACY_MATH" value="0.0"/>\r\n'
                    '</PARAMETERS>\r\n' % (8 if n % 2 else 16))


def drawn(dpy, window):
    """True once the window shows more than one colour (a fresh window is
    all black until its first paint)."""
    try:
        geometry = window.get_geometry()
        w, h = geometry.width, geometry.height
        if w < 100 or h < 100:
            return False
        # A band across the middle is enough to see a drawn tape room.
        image = window.get_image(0, h // 2 - 20, w, 40, X.ZPixmap, 0xFFFFFFFF)
    except Exception:
        return False
    data = image.data
    first = data[0:4]
    return any(data[i:i + 4] != first for i in range(0, len(data), 4 * 7))


def one_start(app, home, dpy, settled=None):
    """Seconds from the process's start to its drawn window; with `settled`,
    the app is ended only once that predicate holds."""
    env = environment(home)
    started = time.monotonic()
    process = subprocess.Popen([app], env=env)
    try:
        deadline = started + 60.0
        while time.monotonic() < deadline:
            window = find_window(dpy, APP_TITLE, process.pid, prefix=True)
            if window is not None and drawn(dpy, window):
                seconds = time.monotonic() - started
                if settled is not None and not wait_for(settled, 180):
                    fail("the first start did not install the demo reel")
                return seconds
            if process.poll() is not None:
                fail("the application ended at start")
            time.sleep(0.01)
        fail("no drawn tape room within 60 s")
    finally:
        end_process(process)


def main():
    app = sys.argv[1]
    require_test_servers("scripts/bench")
    dpy = display.Display()

    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        make_library(library)

        # The first start installs the demo and the presets: not a start of the
        # figure. It ends once the demo is there.
        installed = os.path.join(library, "Demo", ".installed_ok")
        one_start(app, home, dpy, lambda: os.path.exists(installed))
        times = [one_start(app, home, dpy) for _ in range(STARTS)]

    load = os.getloadavg()
    for i, t in enumerate(times):
        print("start %d: %.3f s" % (i + 1, t))
    print("start to the drawn tape room (%d reels): best %.3f s, median %.3f s, goal under %.1f s"
          % (REELS, min(times), statistics.median(times), GOAL_SECONDS))
    print("machine load: %.2f %.2f %.2f (1, 5, 15 min) on %d cores"
          % (load[0], load[1], load[2], os.cpu_count()))


if __name__ == "__main__":
    main()
