#!/usr/bin/python3
"""A close while a menu of the app is open quits as any close does: the
built application runs under a window manager (openbox, on a display of its
own: on_private_display.py --window-manager), its File menu is opened with a
click into the menu bar, and the window is closed in each way a user closes
it: the title bar's X, Alt+F4, a pager's close (_NET_CLOSE_WINDOW, as
`wmctrl -c` sends it) and SIGTERM. Each time the menu goes, the app ends with
status 0 and its session lock is removed. Needs the JACK server of
scripts/test."""

import os
import signal
import subprocess
import sys
import tempfile

from Xlib import X, protocol

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, click, config_folder, end_process, environment,  # noqa: E402
                         fail, find_window, first_start_done, start, type_key, use_library,
                         wait_for, window_origin, window_pid, write_device_settings)
from Xlib import display  # noqa: E402


def frame_extents(dpy, window):
    """The window manager's frame around `window` (left, right, top, bottom),
    or None before it has framed it."""
    prop = window.get_full_property(dpy.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
    return tuple(prop.value) if prop is not None and len(prop.value) == 4 else None


def popup_of(dpy, pid):
    """A shown pop-up window (override-redirect, as menus are) of the process,
    or None."""
    pending = [dpy.screen().root]
    while pending:
        window = pending.pop()
        try:
            attributes = window.get_attributes()
            if (attributes.override_redirect and attributes.map_state == X.IsViewable
                    and window_pid(dpy, window) == pid):
                return window
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return None


def focus_anew(dpy, window):
    """Takes the input focus to a window of the test's own and back to
    `window`, as a user who comes back to it: the framework closes a menu as
    it opens while it takes its app for one in the background, which a click
    into the bar in the app's first moments can leave it believing."""
    screen = dpy.screen()
    other = screen.root.create_window(0, 0, 100, 100, 0, screen.root_depth)
    other.map()
    dpy.sync()
    wait_for(lambda: other.get_attributes().map_state == X.IsViewable, 10)
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    dpy.sync()
    wait_for(lambda: dpy.get_input_focus().focus == other, 10)
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    dpy.sync()
    wait_for(lambda: dpy.get_input_focus().focus == window, 10)
    other.destroy()
    dpy.sync()


def click_title_bar_close(dpy, window, process):
    """Clicks the close button at the right end of the window manager's title
    bar, above the window's top right corner."""
    left, right, top, bottom = frame_extents(dpy, window)
    x, y = window_origin(dpy, window)
    width = window.get_geometry().width
    click(dpy, x + width + right - top // 2 - 2, y - top // 2)


def alt_f4(dpy, window, process):
    type_key(dpy, "F4", ("Alt_L",))


def pager_close(dpy, window, process):
    root = dpy.screen().root
    event = protocol.event.ClientMessage(window=window,
                                         client_type=dpy.intern_atom("_NET_CLOSE_WINDOW"),
                                         data=(32, [X.CurrentTime, 2, 0, 0, 0]))
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    dpy.flush()


def sigterm(dpy, window, process):
    process.send_signal(signal.SIGTERM)


def run_once(app, dpy, name, close):
    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        env = environment(home)
        lock = os.path.join(config_folder(home), "session.lock")
        process = start([app], env=env)
        try:
            window = wait_for(lambda: find_window(dpy, APP_TITLE, process.pid, prefix=True), 120)
            if window is None:
                fail("%s: the main window did not appear" % name)
            if not wait_for(lambda: frame_extents(dpy, window), 30):
                fail("%s: the window manager did not frame the main window" % name)

            # The start's work is done before the menu bar takes a click: a
            # busy start loses one.
            if not first_start_done(library):
                fail("%s: the first start did not install the demo reel" % name)
            if not os.path.exists(lock):
                fail("%s: the running app holds no session lock" % name)

            # A click that comes while the app is still busy may go unheard: it
            # is clicked again while no menu shows.
            opened = None
            for _ in range(6):
                focus_anew(dpy, window)
                x, y = window_origin(dpy, window)
                click(dpy, x + 15, y + 10, hold=0.1)
                opened = wait_for(lambda: popup_of(dpy, process.pid), 10)
                if opened is not None:
                    break
            if opened is None:
                fail("%s: the File menu did not open" % name)

            close(dpy, window, process)
            try:
                status = process.wait(timeout=120)
            except subprocess.TimeoutExpired:
                fail("%s: the app did not end (the menu is %s)" % (
                    name, "still open" if popup_of(dpy, process.pid) else "gone"))
            if status != 0:
                fail("%s: the app ended with status %d" % (name, status))
            if os.path.exists(lock):
                fail("%s: the session lock was left behind" % name)
            print("%s: quit with status 0" % name, flush=True)
        finally:
            end_process(process)


def main():
    app = sys.argv[1]
    if "JACK_DEFAULT_SERVER" not in os.environ:
        fail("run through scripts/test, which starts a JACK server")
    dpy = display.Display()
    for name, close in [("the title bar's X", click_title_bar_close), ("Alt+F4", alt_f4),
                        ("a pager's close", pager_close), ("SIGTERM", sigterm)]:
        run_once(app, dpy, name, close)
    print("PASS")


if __name__ == "__main__":
    main()
