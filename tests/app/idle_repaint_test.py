#!/usr/bin/python3
"""A stopped machine draws nothing: starts the built application on the X
display and JACK server that scripts/test provides (HOME in a temporary
folder), hands it the demo reel, plays it for a moment through the app's JACK
MIDI input (our remote-control message, as a controller sends it) and stops it.
Once the reels and meters have come to rest, the X server's DAMAGE extension
reports every area drawn into the main window: over a stretch of seconds there
must be none. Then the tape plays again, and the window must be drawn again
within a second: the screens only went quiet because nothing changed.

Exits 1 with what was drawn, and where, when the stopped machine draws; or
when the app cannot be driven."""

import collections
import os
import sys
import time

from Xlib.ext import damage

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from app_harness import (APP_TITLE, PLAY, STOP, fail, find_window,  # noqa: E402
                         on_private_display, require_test_servers, running_demo)

QUIET_SECONDS = 4.0


class Damage:
    """The areas the X server reports drawn into a window."""

    def __init__(self, dpy, window):
        self.dpy = dpy
        self.area = window.damage_create(damage.DamageReportRawRectangles)
        dpy.sync()

    def drawn(self, seconds):
        """What was drawn over `seconds`: a count of each rectangle."""
        drawn = collections.Counter()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while self.dpy.pending_events():
                event = self.dpy.next_event()
                if event.type == self.dpy.extension_event.DamageNotify:
                    a = event.area
                    drawn[(a.x, a.y, a.width, a.height)] += 1
            time.sleep(0.01)
        return drawn


def main():
    app = sys.argv[1]
    require_test_servers("scripts/test")
    # A display of its own: the windows of the tests beside it on the shared
    # one would draw into this window as they come and go over it.
    on_private_display(lambda dpy: run(app, dpy))


def run(app, dpy):
    if not dpy.has_extension("DAMAGE"):
        fail("the X display has no DAMAGE extension")
    dpy.damage_query_version()

    with running_demo(app, "tamberlo-idle-test") as (process, remote):
        window = find_window(dpy, APP_TITLE, process.pid, prefix=True)
        if window is None:
            fail("the main window is gone")
        watch = Damage(dpy, window)

        remote.send(PLAY)
        if not watch.drawn(2.0):
            fail("the machine drew nothing while the demo played")
        remote.send(STOP)

        # The reels run down, the arm settles, the meters fall.
        watch.drawn(6.0)
        drawn = watch.drawn(QUIET_SECONDS)
        if drawn:
            fail("the stopped machine drew %d times in %.0f s: %s" % (
                sum(drawn.values()), QUIET_SECONDS,
                ", ".join("%d x %s" % (n, r) for r, n in drawn.most_common(8))))

        remote.send(PLAY)
        if not watch.drawn(1.0):
            fail("the machine did not draw again once the tape played")
        remote.send(STOP)

    print("PASS: the stopped machine drew nothing for %.0f s, and drew again on play"
          % QUIET_SECONDS)


if __name__ == "__main__":
    main()
