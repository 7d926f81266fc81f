#!/usr/bin/python3
"""Process start to a drawn tape room that answers input, with a library of 20 reels.

Starts the built application on the X display and JACK server that
scripts/bench provides (HOME in a temporary folder whose library holds 20
reels with their settings files), and polls the app's main window from the
moment the process is started until its pixels are no longer all of one
colour: the first frame that shows the tape room. From then on it moves the
pointer (through the XTEST extension, as a real mouse would) over the tape
room's NEW TAPE button, a pixel at a time, until the button is drawn lit: the
app took an input event and drew what it answered. That moment is the start's
figure; the first frame is printed beside it.

Runs a few starts and prints each time, their best and median against the
goal, and the machine's load averages beside them, since a busy machine
stretches every figure. With --load N (and --spin-load, the built
tools/spin_load) the starts are run again beside N busy threads, and both
conditions are printed. Exits 1 when the app cannot be driven, never on a
figure."""

import argparse
import os
import statistics
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.ext import xtest

from load_condition import SyntheticLoad, add_options, conditions, load_text

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "support"))
from app_harness import (APP_TITLE, end_process, environment, fail, find_window,  # noqa: E402
                         require_test_servers, start, use_library, wait_for, write_device_settings)

GOALS = {"quiet": 1.0, "load": 1.5}  # seconds; the loaded goal is for 16 threads
REELS = 20
STARTS = 5

# The tape room's NEW TAPE button (TapeRoomComponent::resized: 25, 75, 270 x 42)
# in the room's pixels, and a column inside it clear of its caption. The room
# sits below the window's menu bar, so the button's top is found in the window
# (the first row of its fill in that column). Its fill is
# ConsoleBrowserLook::lightAccent, lightened under the pointer.
NEW_BUTTON_X = 160
NEW_BUTTON_HEIGHT = 42
NEW_BUTTON_PLAIN = (0xe2, 0xe5, 0xe7)
NEW_BUTTON_LIT = tuple(int(255.0 - (255.0 - c) * (1.0 / 1.1)) for c in NEW_BUTTON_PLAIN)
PROBE_X = 35
# Where the pointer waits while the app starts: the tape room's empty wall.
PARKED = (1100, 700)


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


def pixel(window, x, y):
    """The window's pixel as (red, green, blue), or None while it cannot be read."""
    try:
        data = window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:
        return None
    return (data[2], data[1], data[0])  # 32-bit TrueColor, blue first


def button_top(window):
    """The window's row where the NEW TAPE button's plain fill starts in the
    probe's column, or None while the button is not drawn."""
    try:
        data = window.get_image(PROBE_X, 0, 1, 300, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:
        return None
    for y in range(0, len(data) // 4):
        if (data[4 * y + 2], data[4 * y + 1], data[4 * y]) == NEW_BUTTON_PLAIN:
            return y
    return None


def move_pointer(dpy, window, x, y):
    """Moves the pointer to the window's point (x, y) as a mouse would."""
    try:
        origin = window.translate_coords(dpy.screen().root, 0, 0)
        xtest.fake_input(dpy, X.MotionNotify, x=x - origin.x, y=y - origin.y)
        dpy.sync()
    except Exception:
        pass


def one_start(app, home, dpy, settled=None):
    """Seconds from the process's start to its first drawn frame and to the
    frame that answers the pointer; with `settled`, the app is ended only once
    that predicate holds."""
    env = environment(home)
    xtest.fake_input(dpy, X.MotionNotify, x=PARKED[0], y=PARKED[1])
    dpy.sync()
    started = time.monotonic()
    process = start([app], env=env)
    try:
        deadline = started + 60.0
        first_frame = None
        top = None
        nudge = 0
        while time.monotonic() < deadline:
            window = find_window(dpy, APP_TITLE, process.pid, prefix=True)
            if window is not None and first_frame is None and drawn(dpy, window):
                first_frame = time.monotonic() - started
            if first_frame is not None and top is None:
                top = button_top(window)
            if top is not None:
                middle = top + NEW_BUTTON_HEIGHT // 2
                if pixel(window, PROBE_X, middle) == NEW_BUTTON_LIT:
                    ready = time.monotonic() - started
                    if settled is not None and not wait_for(settled, 180):
                        fail("the first start did not install the demo reel")
                    return first_frame, ready
                # A new event each time: a button that appears under a still
                # pointer is not lit until the pointer moves.
                nudge = 1 - nudge
                move_pointer(dpy, window, NEW_BUTTON_X + nudge, middle)
            if process.poll() is not None:
                fail("the application ended at start")
            time.sleep(0.01)
        fail("no tape room answering the pointer within 60 s (first frame %s, NEW TAPE %s)"
             % (first_frame, "not found" if top is None else "found at row %d" % top))
    finally:
        end_process(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app")
    add_options(parser)
    args = parser.parse_args()
    require_test_servers("scripts/bench")
    dpy = display.Display()
    if not dpy.has_extension("XTEST"):
        fail("the X display has no XTEST extension to move the pointer with")
    results = []

    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        make_library(library)

        # The first start installs the demo and the presets: not a start of the
        # figure. It ends once the demo is there.
        installed = os.path.join(library, "Demo", ".installed_ok")
        one_start(args.app, home, dpy, lambda: os.path.exists(installed))

        for condition, threads in conditions(args, fail):
            with SyntheticLoad(args.spin_load, threads, fail):
                time.sleep(2.0 if threads else 0.0)
                times = [one_start(args.app, home, dpy) for _ in range(STARTS)]
                results.append((condition, threads, times, load_text()))

    for condition, threads, times, load in results:
        goal = GOALS["load" if threads else "quiet"]
        for i, (frame, ready) in enumerate(times):
            print("start %d, %s: first frame %.3f s, answers input %.3f s"
                  % (i + 1, condition, frame, ready))
        ready = [r for _, r in times]
        print("start to a drawn tape room answering input (%d reels), %s: best %.3f s, "
              "median %.3f s, goal under %.1f s" % (REELS, condition, min(ready),
                                                     statistics.median(ready), goal))
        print("    " + load, flush=True)


if __name__ == "__main__":
    main()
