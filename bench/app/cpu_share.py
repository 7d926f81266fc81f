#!/usr/bin/python3
"""How much of one core the running application takes, read from /proc.

Starts the built application on the X display and JACK server that
scripts/bench provides (HOME in a temporary folder), waits for the first start
to install the demo reel (eight tracks), hands that reel to the running
application as a second start would, and then reads the process's CPU time
over 20 s playing (started by a remote-control message on the app's JACK MIDI
input, as a controller would) and 20 s stopped. Prints both shares against
their goals, each with the busy threads' shares (by thread name), so that
a change shows where the time went; exits 1 when the app cannot be driven,
never on a figure.

With --load N (and --spin-load, the built tools/spin_load) the same app is
measured again beside N busy threads, and both conditions are printed, each
with the machine's load averages.

With --floor (the built bench/framework_floor) the least a window and the
JACK device take at rest is measured in each condition too and printed beside
the stopped figure: the part of it that is the framework's and the audio
server's, not the machine's own work."""

import argparse
import os
import sys
import tempfile
import time

from load_condition import SyntheticLoad, add_options, conditions, load_text

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "support"))
from app_harness import (PLAY, STOP, end_process, environment, fail,  # noqa: E402
                         require_test_servers, running_demo, start)

SECONDS = 20.0
# Quiet, and beside a load of 16 threads (the figure the issue of the goals measured at).
GOALS = {"quiet": {"playing": 20.0, "stopped": 3.0},
         "load": {"playing": 25.0, "stopped": 6.0}}


def stat_ticks(path):
    with open(path) as f:
        # Fields after the command name, which may hold spaces.
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def thread_ticks(pid):
    """CPU ticks so far of each thread, by thread name (threads of one name
    summed; the main thread, which runs the GUI, is "main"); a thread that
    ended between listing and reading is left out."""
    ticks = {}
    folder = "/proc/%d/task" % pid
    for tid in os.listdir(folder):
        try:
            with open(os.path.join(folder, tid, "comm")) as f:
                name = "main" if int(tid) == pid else f.read().strip()
            ticks[name] = ticks.get(name, 0) + stat_ticks(os.path.join(folder, tid, "stat"))
        except OSError:
            pass
    return ticks


def share(pid, seconds):
    """The process's share of one core over `seconds`, and each thread name's."""
    hz = os.sysconf("SC_CLK_TCK")
    start_total, start_threads = stat_ticks("/proc/%d/stat" % pid), thread_ticks(pid)
    start = time.monotonic()
    time.sleep(seconds)
    total, threads = stat_ticks("/proc/%d/stat" % pid), thread_ticks(pid)
    wall = time.monotonic() - start
    per_thread = {name: 100.0 * (ticks - start_threads.get(name, 0)) / hz / wall
                  for name, ticks in threads.items()}
    return 100.0 * (total - start_total) / hz / wall, per_thread


def measure(process, remote):
    """The shares playing and stopped, and the machine's load meanwhile."""
    remote.send(PLAY)
    # Past the transport's own sound, only the tape is heard.
    time.sleep(2.0)
    remote.peak = 0.0
    playing = share(process.pid, SECONDS)
    playing_load = load_text()
    # The demo holds music: silence means it never played.
    if remote.peak < 1.0e-2:
        fail("the reel did not play (peak %.6f)" % remote.peak)
    remote.send(STOP)
    time.sleep(1.0)
    stopped = share(process.pid, SECONDS)
    return (("playing", playing, playing_load), ("stopped", stopped, load_text()))


def measure_floor(floor):
    """The framework floor program's share at rest, in a home of its own."""
    with tempfile.TemporaryDirectory() as home:
        process = start([floor], env=environment(home))
        try:
            # Its window and device take their places first.
            time.sleep(4.0)
            if process.poll() is not None:
                fail("the framework floor program ended at start")
            return share(process.pid, SECONDS)
        finally:
            end_process(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app")
    parser.add_argument("--floor", metavar="PATH",
                        help="also measure the framework floor program (bench/framework_floor)")
    add_options(parser)
    args = parser.parse_args()
    app = args.app
    require_test_servers("scripts/bench")
    measured = []

    with running_demo(app, "tamberlo-cpu-share", listen=True) as (process, remote):
        for condition, threads in conditions(args, fail):
            with SyntheticLoad(args.spin_load, threads, fail):
                # The load's threads take their places first.
                time.sleep(2.0 if threads else 0.0)
                figures = measure(process, remote)
                if args.floor:
                    figures += (("framework floor", measure_floor(args.floor), load_text()),)
                measured.append((condition, threads, figures))

    for condition, threads, figures in measured:
        goals = GOALS["load" if threads else "quiet"]
        for name, (value, per_thread), load in figures:
            if name in goals:
                print("cpu share, 8-track demo reel, %s, %s: %.1f %% of one core (goal at most "
                      "%.0f %%)" % (name, condition, value, goals[name]), flush=True)
            else:
                print("cpu share, a window and the JACK device at rest (no reel, no engine), "
                      "%s: %.1f %% of one core" % (condition, value), flush=True)
            busy = sorted(((v, n) for n, v in per_thread.items() if v >= 0.1), reverse=True)
            print("    by thread: " + ", ".join("%s %.1f" % (n, v) for v, n in busy), flush=True)
            print("    " + load, flush=True)


if __name__ == "__main__":
    main()
