#!/usr/bin/python3
"""A reel handed to the running application by a second start opens also when
the reel on the machine was loaded with the tape room's LOAD TAPE. The built
app opens the demo reel (handed over), the File menu's "Close Reel" returns it
to the tape room, the search box finds the reel "Second" and LOAD TAPE loads
it; then a second start hands over, in turn, the pointer file of the library
reel "Third" and a backup archive "Fourth.zip", and the window's title must
name each. The search text stays in the tape room, so that neither handed reel
is among the rows its list shows. Clicks and keys go through XTEST on an Xvfb
display of the test's own, each once the screen shows the state it needs; the
JACK server is the one of scripts/test."""

import os
import subprocess
import sys
import tempfile
import time
import zipfile

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, click, copy_reel, end_process, environment, fail,  # noqa: E402
                         find_window, hand_over_demo, is_plain, move_pointer, on_private_display,
                         require_test_servers, screen_colour, screen_pixels, start, type_key,
                         use_library, wait_for, window_origin, window_pid, window_title,
                         write_device_settings)

# Where the controls are, in pixels of the editor (the tape room fills it, laid
# out by TapeRoomComponent::resized, its list's rows painted by
# paintListBoxItem) and of the File menu's popup; the editor lies below the
# window's menu bar. Each click waits for the state it needs, shown on the
# screen, and the title tells whether it did its work.
MENU_BAR_HEIGHT = 24
FILE_MENU = (24, 12)  # in the window
CLOSE_REEL_IN_MENU = (40, 99)  # the fourth item, below two separators
MENU_ITEM_HEIGHT = 18
SEARCH_BOX = (160, 149)
FIRST_ROW = (160, 255)
LOAD_TAPE = (472, 408)
LIST_TOP, LIST_WIDTH, ROW_HEIGHT = 218, 320, 75
# A selected row has a strip of this colour at its left edge.
SELECTED_STRIP = (0xd0, 0xc0, 0xb0)
# A popup menu takes no click in its first quarter second.
MENU_SETTLE_SECONDS = 0.3
# Generous: a two-core machine under load may take this long for any step.
STEP_SECONDS = 120

LOADED_BY_LOAD_TAPE = "Second"


def app_window(dpy, pid):
    return find_window(dpy, APP_TITLE, pid, prefix=True)


def app_title(dpy, pid):
    """The title of the app's window as it is now (the framework may make
    the window anew while the app runs)."""
    window = app_window(dpy, pid)
    try:
        return window_title(dpy, window) if window is not None else None
    except Exception:
        return None


def wait_for_title(dpy, pid, title, seconds):
    return wait_for(lambda: app_title(dpy, pid) == title, seconds)


class Editor:
    """The editor of the app's window, where it is on the screen now."""

    def __init__(self, dpy, pid):
        window = app_window(dpy, pid)
        if window is None:
            fail("the main window went")
        self.dpy, self.window = dpy, window
        self.x, self.y = window_origin(dpy, window)
        self.y += MENU_BAR_HEIGHT

    def at(self, point):
        return self.x + point[0], self.y + point[1]

    def click(self, point):
        click(self.dpy, *self.at(point))

    def focus(self):
        # No window manager: the keys go where the input focus is.
        self.dpy.set_input_focus(self.window, X.RevertToParent, X.CurrentTime)
        self.dpy.sync()

    def row_is_plain(self, row):
        return is_plain(self.dpy, self.x, self.y + LIST_TOP + row * ROW_HEIGHT, LIST_WIDTH,
                        ROW_HEIGHT)

    def lists_one_row(self):
        return not self.row_is_plain(0) and self.row_is_plain(1)

    def first_row_selected(self):
        return screen_colour(self.dpy, self.x + 1,
                             self.y + LIST_TOP + ROW_HEIGHT // 2) == SELECTED_STRIP


def popup_menu(dpy, pid):
    """The app's open popup menu (a window of its own, titled "menu")."""
    for window in dpy.screen().root.query_tree().children:
        try:
            if (window_title(dpy, window) == "menu" and window_pid(dpy, window) == pid
                    and window.get_attributes().map_state == X.IsViewable):
                return window
        except Exception:
            continue
    return None


def close_reel(dpy, pid):
    """File > Close Reel (Return to Library): the tape room shows, its list
    read anew, and the title names no reel. The item is clicked once the menu
    is up and lights it under the pointer; a menu that missed its click is
    opened again."""
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        window = app_window(dpy, pid)
        if window is None:
            break
        menu = popup_menu(dpy, pid)
        if menu is None:
            x, y = window_origin(dpy, window)
            click(dpy, x + FILE_MENU[0], y + FILE_MENU[1])
            menu = wait_for(lambda: popup_menu(dpy, pid), 30)
            if menu is None:
                continue
        time.sleep(MENU_SETTLE_SECONDS)
        where = menu.get_geometry()
        item = (where.x + CLOSE_REEL_IN_MENU[0], where.y + CLOSE_REEL_IN_MENU[1])
        row = (where.x + 2, item[1] - MENU_ITEM_HEIGHT // 2 + 2, where.width - 4,
               MENU_ITEM_HEIGHT - 4)
        unlit = screen_pixels(dpy, *row)
        move_pointer(dpy, *item)
        if not wait_for(lambda: screen_pixels(dpy, *row) != unlit, 30):
            continue
        click(dpy, *item)
        if wait_for_title(dpy, pid, APP_TITLE, 30):
            return
    fail("File > Close Reel did not return to the tape room: title %r" % app_title(dpy, pid))


def load_tape(dpy, pid, reel):
    """The tape room's search box narrows the list to `reel`, its row is
    chosen and LOAD TAPE pressed, as a user finds and loads a reel: the row
    once the list shows it alone, LOAD TAPE once the row shows chosen."""
    editor = Editor(dpy, pid)
    editor.focus()
    editor.click(SEARCH_BOX)
    type_key(dpy, "a", ("Control_L",))
    for letter in reel:
        type_key(dpy, letter.lower(), ("Shift_L",) if letter.isupper() else ())
    if not wait_for(editor.lists_one_row, STEP_SECONDS):
        fail("the search for '%s' did not leave its row alone in the list" % reel)

    # Clicks far enough apart that two make no double click.
    deadline = time.monotonic() + STEP_SECONDS
    while not editor.first_row_selected() and time.monotonic() < deadline:
        editor.click(FIRST_ROW)
        wait_for(editor.first_row_selected, 10)
    if not editor.first_row_selected():
        fail("a click on the row of '%s' did not choose it" % reel)

    editor.click(LOAD_TAPE)
    if not wait_for_title(dpy, pid, "%s - %s" % (APP_TITLE, reel), 180):
        fail("LOAD TAPE did not load '%s': title %r" % (reel, app_title(dpy, pid)))


def backup_archive(folder, path):
    """A backup of a reel folder as the tape room's BACKUP ZIP writes one:
    stored entries named by their path in the folder."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for root, _, files in os.walk(folder):
            for name in files:
                full = os.path.join(root, name)
                archive.write(full, os.path.relpath(full, folder))
    return path


def run(app, dpy):
    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        env = environment(home)

        process = start([app], env=env)
        try:
            if wait_for(lambda: find_window(dpy, APP_TITLE, process.pid, prefix=True), 90) is None:
                fail("the main window did not appear")
            hand_over_demo(app, env, library)
            if not wait_for_title(dpy, process.pid, APP_TITLE + " - Demo", 240):
                fail("the handed demo reel did not open: title %r" % app_title(dpy, process.pid))

            copy_reel(library, "Demo", LOADED_BY_LOAD_TAPE)
            third = copy_reel(library, "Demo", "Third")
            archive = backup_archive(third, os.path.join(home, "Fourth.zip"))
            # The archive names the reel after itself.
            handed = [("the pointer file of a library reel", os.path.join(third, "Third.reel"),
                       "Third"),
                      ("a backup archive", archive, "Fourth")]

            failures = []
            for what, path, reel in handed:
                close_reel(dpy, process.pid)
                load_tape(dpy, process.pid, LOADED_BY_LOAD_TAPE)

                second = subprocess.run([app, path], env=env, timeout=60, capture_output=True,
                                        text=True)
                if second.returncode != 0:
                    fail("the second start with %s ended with %d: %r"
                         % (what, second.returncode, second.stderr))
                if wait_for_title(dpy, process.pid, "%s - %s" % (APP_TITLE, reel), 120):
                    print("opened '%s' from %s handed over after a LOAD TAPE" % (reel, what),
                          flush=True)
                else:
                    failures.append("%s handed over after a LOAD TAPE did not open '%s': title %r"
                                    % (what, reel, app_title(dpy, process.pid)))
                    print(failures[-1], flush=True)
            if failures:
                fail("; ".join(failures))
        finally:
            end_process(process)


def main():
    app = sys.argv[1]
    require_test_servers("scripts/test")

    on_private_display(lambda dpy: run(app, dpy))

    print("PASS: handed reels opened after a LOAD TAPE", flush=True)


if __name__ == "__main__":
    main()
