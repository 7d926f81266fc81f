"""The conditions the app's benchmarks measure in: a quiet machine, and beside
a fixed synthetic load.

A user's machine is busy with other work too, so each benchmark can run its
figure twice in one session: once as the machine is, and once beside our
spin_load program (tools/spin_load), which keeps N threads busy. Every figure
is printed with its condition and the machine's load averages, since other work
on the machine stretches them as well."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "support"))
from app_harness import start  # noqa: E402


def add_options(parser):
    parser.add_argument("--load", type=int, default=0, metavar="N",
                        help="also measure beside N busy threads of spin_load")
    parser.add_argument("--spin-load", metavar="PATH",
                        help="the spin_load program (tools/spin_load in the build)")


def conditions(args, fail):
    """The conditions to measure in, in order: (name, threads of load)."""
    if args.load < 0:
        fail("--load takes a number of threads")
    if args.load == 0:
        return [("quiet", 0)]
    if not args.spin_load or not os.access(args.spin_load, os.X_OK):
        fail("--load needs --spin-load, the path of the built spin_load program")
    return [("quiet", 0), ("load %d" % args.load, args.load)]


def load_text():
    load = os.getloadavg()
    return "machine load %.2f %.2f %.2f (1, 5, 15 min) on %d cores" % (
        load[0], load[1], load[2], os.cpu_count())


class SyntheticLoad:
    """spin_load with `threads` busy threads for the `with` block's life (none
    for 0); the threads run before the block starts. `prefix` is a command
    that runs it (to keep it on some processors, say)."""

    def __init__(self, program, threads, fail, prefix=()):
        self.program, self.threads, self.fail = program, threads, fail
        self.prefix = list(prefix)
        self.process = None

    def __enter__(self):
        if self.threads > 0:
            self.process = start(self.prefix + [self.program, str(self.threads)],
                                 stdout=subprocess.PIPE, text=True)
            line = self.process.stdout.readline().strip()
            if line != "spinning %d" % self.threads:
                self.__exit__(None, None, None)
                self.fail("spin_load did not start its threads (%r)" % line)
        return self

    def __exit__(self, *exception):
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
        return False
