#!/usr/bin/python3
"""The built application's windows, opened through its own paths under a real
window manager, on a desktop of this test's own:

    window_manager_app_test.py APP [--window-manager openbox|icewm]
        [--size WIDTHxHEIGHT] [--scale N] [--load N --spin-load PATH]

Each window the user opens from the app (the tape room's OPEN... chooser and
its NEW TAPE dialog, the export's chooser, "Save Changes?" after the main
window's close) opens at its full size, centred over the window it belongs
to and above it, wholly on the work area, with the focus, and tells the
window manager so (a dialog, a transient of its window, never kept above
other programs); the main window stays where it was when a second start hands
a reel over. What a click hits is checked too: the dialog's Cancel, where the
window shows it, answers it, and a choice box's list opens at the box, where
the framework, not the window system, places it.

--size is the desktop in the app's own units: with --scale 2 (a dense screen's
desktop, served by xsettingsd) the screen is twice as large each way. A
fractional scale such as 1.5 reaches the framework only as Ubuntu's
per-display factor in dconf (xsettings carry whole factors), which this
writes into the app's home (needs dconf-cli). With
--load N, N busy threads (tools/spin_load) share one processor with the
window manager, which runs at a lower priority: it answers late, as on a
loaded machine, and a window that is placed from stale bounds shows it.

TAMBERLO_WINDOW_OPENS (3 unless set) is how many times each kind opens; the
figures of the report are taken with 50. Needs the JACK server of
scripts/test; makes its own Xvfb display."""

import argparse
import contextlib
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                                "app"))
from app_harness import (APP_TITLE, bind_direct_monitor_to_m, click, close_window,  # noqa: E402
                         end_process, environment, fail, find_window, first_start_done,
                         hand_over_demo, intern_close_atoms, private_display, start, type_key,
                         use_library, wait_for, wait_for_reel_title, window_origin, window_pid,
                         window_title, write_device_settings)
from load_condition import SyntheticLoad  # noqa: E402
from on_private_display import (start_scaled_desktop, start_window_manager, stop,  # noqa: E402
                                work_area)
from Xlib import X, Xatom, display  # noqa: E402

# Where the app's controls are, in its own units (the screen's pixels at
# scale 1). The tape room fills the editor below the window's menu bar
# (TapeRoomComponent::resized).
MENU_BAR_HEIGHT = 24
OPEN_BUTTON = (255, 187)
NEW_TAPE_BUTTON = (160, 96)
# The export panel, centred on the machine, which the editor scales to fit
# (EditorLayout, ExportPanel::layoutFor): its button from the panel's centre.
MACHINE_SIZE = (1699, 1133)
OFFLINE_EXPORT_FROM_CENTRE = (-62, 47)
# The overlays are never drawn below the scale where their texts still read
# (MachineFonts::leastScale, with the app's fonts): on a small screen the
# panel stands larger than the machine's fit.
OVERLAY_LEAST_SCALE = 0.926
# File > Bounce Mix..., from the menu's top left.
BOUNCE_MIX_IN_MENU = (40, 70)
# The framework's file chooser: Cancel from its bottom right, the folder box's
# button (its text is edited in place) from its top left.
CHOOSER_CANCEL = (-146, -21)
CHOOSER_FOLDER_BOX = (508, 60)
# The alerts: Cancel from the middle of the bottom edge; NEW TAPE's length box
# from the middle of the top edge.
NEW_REEL_CANCEL = (48, -39)
NEW_REEL_LENGTH_BOX = (0, 169)
SAVE_CHANGES_CANCEL = (107, -28)
SAVE_CHANGES_DONT_SAVE = (-7, -28)

# A popup menu takes no click in its first quarter second.
MENU_SETTLE_SECONDS = 0.3
# Generous: with the window manager starved every step takes its time.
STEP_SECONDS = 120


class Desktop:
    """The X server's view of the app's windows, through a connection of this
    test's own: what the user sees, not what the app believes."""

    def __init__(self, name, pid, scale):
        self.dpy = display.Display(name)
        self.root = self.dpy.screen().root
        self.pid, self.scale = pid, scale

    def atom(self, name):
        return self.dpy.intern_atom(name)

    def longs(self, window, name, kind):
        try:
            prop = window.get_full_property(self.atom(name), kind)
        except Exception:
            return []
        return list(prop.value) if prop is not None else []

    def atom_names(self, window, name):
        return [self.dpy.get_atom_name(a) for a in self.longs(window, name, Xatom.ATOM)]

    def ours(self, window):
        try:
            return (window_pid(self.dpy, window) == self.pid
                    and window.get_attributes().map_state == X.IsViewable)
        except Exception:
            return False

    def main_window(self):
        return find_window(self.dpy, APP_TITLE, self.pid, prefix=True)

    def client_windows(self):
        """The app's shown top-level windows, popup menus aside: those the
        window manager manages, and any it left on the root."""
        managed = [self.dpy.create_resource_object("window", w)
                   for w in self.longs(self.root, "_NET_CLIENT_LIST", Xatom.WINDOW)]
        found = []
        for window in managed + list(self.root.query_tree().children):
            try:
                title = window_title(self.dpy, window)
            except Exception:
                continue
            if (title is not None and title != "menu" and self.ours(window)
                    and all(window.id != w.id for w in found)):
                found.append(window)
        return found

    def new_window(self, main):
        for window in self.client_windows():
            if main is None or window.id != main.id:
                return window
        return None

    def popup_menu(self):
        for window in self.root.query_tree().children:
            try:
                if window_title(self.dpy, window) == "menu" and self.ours(window):
                    return window
            except Exception:
                continue
        return None

    def box(self, window):
        """Where the window's client area is on the screen: x, y, width, height."""
        try:
            geometry = window.get_geometry()
            x, y = window_origin(self.dpy, window)
        except Exception:
            return None
        return x, y, geometry.width, geometry.height

    def frame(self, window):
        extents = self.longs(window, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(extents[:4]) if len(extents) >= 4 else (0, 0, 0, 0)

    def framed(self, window):
        x, y, w, h = self.box(window)
        left, right, top, bottom = self.frame(window)
        return x - left, y - top, w + left + right, h + top + bottom

    def settled(self, window, seconds=STEP_SECONDS):
        """The window's client box once it is shown, framed when the window
        manager frames it, and has stood still for half a second; None when
        it never settles."""
        seen = {"box": None, "since": time.monotonic()}

        def still():
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    return None
            except Exception:
                return None
            box = self.box(window)
            if box != seen["box"]:
                seen["box"], seen["since"] = box, time.monotonic()
                return None
            return box if time.monotonic() - seen["since"] >= 0.5 else None

        return wait_for(still, seconds)

    def stacking(self):
        return self.longs(self.root, "_NET_CLIENT_LIST_STACKING", Xatom.WINDOW)

    def active(self):
        active = self.longs(self.root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return active[0] if active else 0

    def work_area(self):
        area = work_area(self.dpy)
        if area is not None:
            return area
        screen = self.dpy.screen()
        return 0, 0, screen.width_in_pixels, screen.height_in_pixels

    def gone(self, window):
        try:
            return window.get_attributes().map_state != X.IsViewable
        except Exception:
            return True


def centred_start(over_start, over_length, length, room_start, room_length):
    centred = over_start + (over_length - length) // 2
    return max(room_start, min(centred, room_start + room_length - length))


def contains(outer, inner):
    return (inner[0] >= outer[0] and inner[1] >= outer[1]
            and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


class Run:
    def __init__(self, app, desktop, home, env):
        self.app, self.desktop, self.home, self.env = app, desktop, home, env
        self.scale = desktop.scale
        self.opens = max(1, int(os.environ.get("TAMBERLO_WINDOW_OPENS", "3")))
        self.wrong = {}
        self.counted = {}

    def point(self, base, offset):
        return base[0] + round(offset[0] * self.scale), base[1] + round(offset[1] * self.scale)

    def main(self):
        main = self.desktop.main_window()
        if main is None:
            fail("the main window went")
        return main

    def editor_point(self, offset):
        x, y = window_origin(self.desktop.dpy, self.main())
        return self.point((x, y), (offset[0], MENU_BAR_HEIGHT + offset[1]))

    def machine_point(self, from_centre):
        """A point of the export panel: the machine is scaled to fit the editor
        and centred in it, as the panel is on the machine."""
        x, y, w, h = self.desktop.box(self.main())
        s = self.scale
        width, height = w / s, h / s - MENU_BAR_HEIGHT
        fit = max(min(width / MACHINE_SIZE[0], height / MACHINE_SIZE[1]), OVERLAY_LEAST_SCALE)
        centre = (width / 2 + from_centre[0] * fit, MENU_BAR_HEIGHT + height / 2 + from_centre[1] * fit)
        return x + round(centre[0] * s), y + round(centre[1] * s)

    def faults_of(self, window, owner):
        """What is wrong with the settled window, one line each."""
        d, s = self.desktop, self.scale
        faults = []
        client = d.box(window)
        over = d.box(owner)
        left, right, top, bottom = d.frame(window)
        area = d.work_area()
        room = (area[0] + left, area[1] + top, area[2] - left - right, area[3] - top - bottom)
        expected = (centred_start(over[0], over[2], client[2], room[0], room[2]),
                    centred_start(over[1], over[3], client[3], room[1], room[3]))
        # The app places in its own units, which the scale multiplies.
        tolerance = round(2 * s)
        if abs(client[0] - expected[0]) > tolerance or abs(client[1] - expected[1]) > tolerance:
            faults.append("not centred over its window: at %s, expected (%d, %d) over %s"
                          % (client, expected[0], expected[1], over))
        if not contains(area, d.framed(window)):
            faults.append("off the work area: framed %s on %s" % (d.framed(window), area))
        stack = d.stacking()
        if not stack or stack[-1] != window.id or (owner.id in stack
                                                   and stack.index(owner.id) > stack.index(window.id)):
            faults.append("not on top of the stack")
        # A starved window manager hands the focus over late: as long as a
        # user waits for it, and no longer.
        if not wait_for(lambda: d.active() == window.id, 10):
            active = d.active()
            faults.append("the focus is elsewhere: on %s" % (
                "its window" if active == owner.id else "nothing" if active == 0 else hex(active)))
        transient = window.get_wm_transient_for()
        if transient is None or transient.id != owner.id:
            faults.append("not a transient of its window")
        if "_NET_WM_WINDOW_TYPE_DIALOG" not in d.atom_names(window, "_NET_WM_WINDOW_TYPE"):
            faults.append("not a dialog")
        if "_NET_WM_STATE_ABOVE" in d.atom_names(window, "_NET_WM_STATE"):
            faults.append("kept above other programs")
        return faults

    def check_list_box(self, window, at):
        """A click on a choice box opens its list at the box, where the
        framework places it from its own idea of the window's place."""
        d = self.desktop
        x, y = at
        click(d.dpy, x, y)
        # Watched closely, so that a list shown and taken away at once is
        # told apart from one never shown.
        seen = []

        def shown():
            menu = d.popup_menu()
            if menu is not None and not seen:
                seen.append(time.monotonic())
            return menu if menu is not None and not d.gone(menu) else None

        clicked = time.monotonic()
        menu = wait_for(shown, 10, every=0.02)
        if menu is None:
            active = d.active()
            return ["its choice box opened no list (%s; the focus on %s)" % (
                "one came after %.2f s and went" % (seen[0] - clicked) if seen else "none came",
                "it" if active == window.id else "nothing" if active == 0 else hex(active))]
        box = d.box(menu)
        type_key(d.dpy, "Escape")
        wait_for(lambda: d.popup_menu() is None, 10)
        reach = 40 * self.scale
        if box is None or not (box[0] - reach <= x <= box[0] + box[2]
                               and (abs(box[1] - y) <= reach or abs(box[1] + box[3] - y) <= reach)):
            return ["its choice box's list opened at %s, not at the box (%d, %d)" % (box, x, y)]
        return []

    def open_kind(self, name, opener, checks, answer):
        """Opens a kind of window `self.opens` times: `opener()` opens it,
        `checks(window, box)` returns more faults, `answer(window, box)` clicks
        what closes it."""
        d = self.desktop
        for i in range(self.opens):
            main = self.main()
            opener()
            window = wait_for(lambda: d.new_window(main), STEP_SECONDS)
            if window is None:
                fail("%s did not open (open %d)" % (name, i + 1))
            box = d.settled(window)
            faults = ["never settled"] if box is None else self.faults_of(window, main)
            if box is not None:
                faults += checks(window, box)
                answer(window, d.box(window))
            if not wait_for(lambda: d.gone(window), 15):
                faults.append("Cancel, where the window shows it, did not answer it")
                self.close_anyway(window)
            self.count(name, faults, i)

    def close_anyway(self, window):
        """Closes a window whose Cancel missed: Escape, then the window
        manager's close."""
        d = self.desktop
        for attempt in range(3):
            if d.gone(window):
                return
            type_key(d.dpy, "Escape")
            if wait_for(lambda: d.gone(window), 5):
                return
            close_window(d.dpy, window)
            if wait_for(lambda: d.gone(window), 5):
                return
        fail("a window could not be closed")

    def count(self, name, faults, i):
        self.counted[name] = self.counted.get(name, 0) + 1
        if faults:
            self.wrong[name] = self.wrong.get(name, 0) + 1
            for fault in faults:
                print("WRONG %s, open %d: %s" % (name, i + 1, fault), flush=True)

    def chooser_checks(self, window, box):
        return self.check_list_box(window, self.point(box, CHOOSER_FOLDER_BOX))

    def chooser_cancel(self, window, box):
        click(self.desktop.dpy, *self.point((box[0] + box[2], box[1] + box[3]), CHOOSER_CANCEL))

    def alert_point(self, box, offset, from_bottom):
        x = box[0] + box[2] // 2
        y = box[1] + (box[3] if from_bottom else 0)
        return self.point((x, y), offset)

    def run(self):
        d = self.desktop
        main = wait_for(d.main_window, STEP_SECONDS)
        if main is None or d.settled(main) is None:
            fail("the main window did not appear")
        # It fills the work area once the window manager has told its frame.
        inside = wait_for(lambda: contains(d.work_area(), d.framed(main)) and d.settled(main, 5),
                          STEP_SECONDS)
        self.count("the main window", [] if inside else [
            "off the work area: framed %s on %s" % (d.framed(main), d.work_area())], 0)
        # The start's work is done before the first click: a busy start loses one.
        if not first_start_done(os.path.join(self.home, "Reels"), STEP_SECONDS):
            fail("the start did not install the demo reel")

        self.open_kind("the tape room's OPEN... chooser",
                       lambda: click(d.dpy, *self.editor_point(OPEN_BUTTON)),
                       self.chooser_checks, self.chooser_cancel)
        self.open_kind("Create New Reel",
                       lambda: click(d.dpy, *self.editor_point(NEW_TAPE_BUTTON)),
                       lambda w, box: self.check_list_box(
                           w, self.alert_point(box, NEW_REEL_LENGTH_BOX, False)),
                       lambda w, box: click(d.dpy, *self.alert_point(box, NEW_REEL_CANCEL, True)))

        # A second start hands the demo reel over; the running app comes
        # forward where it stands.
        before = d.box(self.main())
        hand_over_demo(self.app, self.env, os.path.join(self.home, "Reels"))
        if wait_for_reel_title(d.dpy, self.pid(), "Demo", STEP_SECONDS) is None:
            fail("the handed demo reel did not load")
        after = d.settled(self.main())
        self.count("the main window after a hand-over",
                   [] if after == before else ["moved from %s to %s" % (before, after)], 0)

        # A change, so that the close asks (M is bound to Direct Monitor).
        focus_main(d)
        type_key(d.dpy, "m")

        # The chooser's Cancel closes the export panel too.
        def export():
            self.open_export_panel()
            click(d.dpy, *self.machine_point(OFFLINE_EXPORT_FROM_CENTRE))

        self.open_kind("the export's chooser", export, self.chooser_checks, self.chooser_cancel)

        def close_main():
            close_window(d.dpy, self.main())
            # Closed again while the question comes: it is brought forward.
            time.sleep(0.2)
            close_window(d.dpy, self.main())

        self.open_kind("Save Changes? after the window's close", close_main,
                       lambda w, box: [],
                       lambda w, box: click(d.dpy, *self.alert_point(box, SAVE_CHANGES_CANCEL,
                                                                      True)))

        # The last close leaves without saving.
        close_window(d.dpy, self.main())
        question = wait_for(lambda: d.new_window(self.main()), STEP_SECONDS)
        if question is None or d.settled(question) is None:
            fail("the last close asked nothing")
        click(d.dpy, *self.alert_point(d.box(question), SAVE_CHANGES_DONT_SAVE, True))
        if not wait_for(lambda: d.gone(question), 15):
            self.count("the last close", ["Don't Save, where the window shows it, did not answer"], 0)
            return False
        return True

    def open_export_panel(self):
        d = self.desktop
        x, y = window_origin(d.dpy, self.main())
        for attempt in range(3):
            click(d.dpy, *self.point((x, y), (24, 12)))
            menu = wait_for(d.popup_menu, 30)
            if menu is None:
                continue
            time.sleep(MENU_SETTLE_SECONDS)
            box = d.box(menu)
            click(d.dpy, *self.point(box, BOUNCE_MIX_IN_MENU), hold=0.2)
            if wait_for(lambda: d.popup_menu() is None, 10):
                time.sleep(1)
                return
        fail("File > Bounce Mix... did not open the export panel")

    def pid(self):
        return self.desktop.pid

    def report(self):
        total = sum(self.counted.values())
        wrong = sum(self.wrong.values())
        for name, count in self.counted.items():
            print("%s: %d of %d opens wrong" % (name, self.wrong.get(name, 0), count), flush=True)
        print("%d of %d opens wrong" % (wrong, total), flush=True)
        return wrong


def write_display_scale(home, scale):
    """Ubuntu's per-display scale in eighths (dconf's
    /com/ubuntu/user-interface/scale-factor, keyed by the output's name: Xvfb's
    is "screen"), compiled into the user database that the app living in
    `home` reads."""
    keys = os.path.join(home, "dconf-keys")
    os.makedirs(keys)
    with open(os.path.join(keys, "scale"), "w") as f:
        f.write("[com/ubuntu/user-interface]\nscale-factor={'screen': %d}\n" % round(scale * 8))
    database = os.path.join(home, ".config", "dconf")
    os.makedirs(database, exist_ok=True)
    subprocess.run(["dconf", "compile", os.path.join(database, "user"), keys], check=True)


def focus_main(d):
    main = d.main_window()
    d.dpy.set_input_focus(main, X.RevertToParent, X.CurrentTime)
    d.dpy.sync()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--window-manager", default="openbox")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--scale", type=float, default=1)
    parser.add_argument("--load", type=int, default=0)
    parser.add_argument("--spin-load")
    args = parser.parse_args()
    if "JACK_DEFAULT_SERVER" not in os.environ:
        fail("run through scripts/test, which starts a JACK server")
    if args.load > 0 and not args.spin_load:
        fail("--load needs --spin-load, the built tools/spin_load")

    width, height = (int(v) for v in args.size.split("x"))
    xvfb, name = private_display("%dx%d" % (round(width * args.scale), round(height * args.scale)))
    os.environ["DISPLAY"] = name
    # The window manager shares one processor with the load, below it. Runs
    # side by side (each on a display of its own) take different processors,
    # so that their loads do not all pile onto one.
    processors = sorted(os.sched_getaffinity(0))
    processor = str(processors[int(name.lstrip(":").split(".")[0]) % len(processors)])
    late = ["taskset", "-c", processor, "nice", "-n", "10"] if args.load > 0 else []
    helpers = []
    status = 1
    try:
        with tempfile.TemporaryDirectory() as home, contextlib.ExitStack() as stack:
            if args.scale != int(args.scale):
                write_display_scale(home, args.scale)
            elif args.scale != 1:
                helpers.append(start_scaled_desktop(name, int(args.scale), home))
            helpers.append(start_window_manager(name, args.window_manager, late))
            intern_close_atoms(display.Display(name))
            if args.load > 0:
                stack.enter_context(SyntheticLoad(args.spin_load, args.load, fail,
                                                  prefix=["taskset", "-c", processor]))
            write_device_settings(home)
            use_library(home)
            bind_direct_monitor_to_m(home)
            env = environment(home)
            process = start([args.app], env=env)
            try:
                run = Run(args.app, Desktop(name, process.pid, args.scale), home, env)
                if run.run() and process.wait(timeout=STEP_SECONDS) != 0:
                    fail("the app ended with status %d" % process.returncode)
                status = 1 if run.report() > 0 else 0
            finally:
                end_process(process)
    finally:
        for helper in reversed(helpers):
            stop(helper)
        xvfb.terminate()
        xvfb.wait()
    print("PASS" if status == 0 else "FAIL: windows opened wrong", flush=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
