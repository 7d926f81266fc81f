#!/usr/bin/python3
"""Starts the built application on the X display and JACK server that
scripts/test provides, with HOME in a temporary folder, checks that its main
window appears and that the app joined the JACK graph, closes the window the
way a window manager does (WM_DELETE_WINDOW) and checks the process ends with
status 0, leaving nothing behind."""

import os
import subprocess
import sys
import tempfile

from Xlib import display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, JACK_CLIENT, close_window_until_gone,  # noqa: E402
                         environment, fail, find_window, intern_close_atoms, jack_ports,
                         processes_running, require_test_servers, start, wait_for,
                         write_device_settings)


def main():
    app = sys.argv[1]
    require_test_servers("scripts/test")

    dpy = display.Display()
    intern_close_atoms(dpy)

    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        env = environment(home)
        process = start([app], env=env)

        try:
            window = wait_for(lambda: find_window(dpy, APP_TITLE, process.pid), 90)
            if window is None:
                fail("the main window did not appear")

            # The window may be mapped before its final size reaches the server
            # (there is no window manager here to size it in one step), and the
            # framework may replace it while it starts: each look finds it anew.
            screen = dpy.screen()
            seen = {"size": None}

            def full_window():
                current = find_window(dpy, APP_TITLE, process.pid)
                try:
                    geometry = current.get_geometry() if current is not None else None
                except Exception:
                    return None
                if geometry is None:
                    return None
                seen["size"] = (geometry.width, geometry.height)
                if (geometry.width >= screen.width_in_pixels // 2
                        and geometry.height >= screen.height_in_pixels // 2):
                    return current
                return None

            window = wait_for(full_window, 15)
            if window is None:
                fail("the main window does not fill the work area: %s" % (seen["size"],))

            if not wait_for(lambda: any(p.startswith(JACK_CLIENT + ":") for p in jack_ports()), 30):
                fail("the application did not open the JACK device")

            if not os.path.isdir(os.path.join(home, ".config", "KVL", "Tamberlo")):
                fail("the application-data folder was not created")

            # Under load the framework can still be replacing the window, and
            # a request sent to the one it replaced goes nowhere: the window is
            # found anew and asked again while it stays, as a person would
            # click again.
            if not close_window_until_gone(dpy, APP_TITLE, process.pid, 60):
                fail("the main window stayed after it was closed")

            try:
                status = process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                fail("the application did not end after its window was closed")
            if status != 0:
                fail("the application ended with status %d" % status)

            if any(p.startswith(JACK_CLIENT + ":") for p in jack_ports()):
                fail("the application's JACK client is still there")
            leftover = processes_running(app)
            if leftover:
                fail("processes of the application still running: %s" % leftover)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    print("PASS: window appeared, ran on JACK, closed with status 0", flush=True)


if __name__ == "__main__":
    main()
