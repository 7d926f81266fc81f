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
import time

from Xlib import X, display, protocol

APP_TITLE = "KVL Tamberlo"
JACK_CLIENT = "Tamberlo"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def window_title(dpy, window):
    # The framework writes WM_NAME as UTF8_STRING, which get_wm_name() skips.
    prop = window.get_full_property(dpy.intern_atom("WM_NAME"), X.AnyPropertyType)
    if prop is None:
        return None
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else value


def window_pid(dpy, window):
    prop = window.get_full_property(dpy.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    return prop.value[0] if prop is not None and len(prop.value) else None


def find_window(dpy, title, pid=None):
    """The viewable window of that title; with `pid`, only one of that process
    (the GUI tests may show windows of the same title on the display)."""
    pending = [dpy.screen().root]
    while pending:
        window = pending.pop()
        try:
            name = window_title(dpy, window)
            attributes = window.get_attributes()
            owner = window_pid(dpy, window) if pid is not None and name == title else None
        except Exception:
            continue
        if name == title and attributes.map_state == X.IsViewable and (pid is None or owner == pid):
            return window
        try:
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return None


def jack_ports():
    result = subprocess.run(["jack_lsp"], capture_output=True, text=True, timeout=10)
    return result.stdout.split("\n")


def processes_running(executable):
    target = os.path.realpath(executable)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath(os.readlink("/proc/%s/exe" % entry)) == target:
                found.append(int(entry))
        except OSError:
            pass
    return found


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return None


def write_device_settings(home):
    folder = os.path.join(home, ".config", "KVL", "Tamberlo")
    os.makedirs(folder)
    with open(os.path.join(folder, "audio_device_settings.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"'
                ' audioInputDeviceName="system" audioDeviceRate="48000"'
                ' audioDeviceBufferSize="256"/>\n')


def main():
    app = sys.argv[1]
    if "DISPLAY" not in os.environ or "JACK_DEFAULT_SERVER" not in os.environ:
        fail("run through scripts/test, which starts Xvfb and a JACK server")

    dpy = display.Display()
    # The framework only honours WM_DELETE_WINDOW when these atoms already exist.
    wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
    wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
    dpy.sync()


    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        # Its own runtime folder, so that it never meets another run's instance.
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=runtime)
        process = subprocess.Popen([app], env=env)

        try:
            window = wait_for(lambda: find_window(dpy, APP_TITLE, process.pid), 90)
            if window is None:
                fail("the main window did not appear")

            # The window may be mapped before its final size reaches the server
            # (there is no window manager here to size it in one step).
            screen = dpy.screen()

            def fills_work_area():
                geometry = window.get_geometry()
                return (geometry.width >= screen.width_in_pixels // 2
                        and geometry.height >= screen.height_in_pixels // 2)

            if not wait_for(fills_work_area, 15):
                geometry = window.get_geometry()
                fail("the main window does not fill the work area: %dx%d" % (geometry.width, geometry.height))

            if not wait_for(lambda: any(p.startswith(JACK_CLIENT + ":") for p in jack_ports()), 30):
                fail("the application did not open the JACK device")

            if not os.path.isdir(os.path.join(home, ".config", "KVL", "Tamberlo")):
                fail("the application-data folder was not created")

            # A close request that reaches the window within its first moments
            # (while the framework is still setting the window up) goes unheard;
            # a person cannot click that fast, so give the window a second.
            time.sleep(1.0)

            event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                                 data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event)
            dpy.flush()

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
