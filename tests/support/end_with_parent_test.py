#!/usr/bin/python3
"""What the app tests start ends with them: a test killed by the test
runner's time-out (which kills only the process it started) leaves no app on
the shared JACK server and no display or busy threads behind.

A stand-in test starts a program and a private display through the harness,
then is killed with SIGKILL, as the runner kills it; both must be gone."""

import os
import signal
import subprocess
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import fail, wait_for  # noqa: E402

STAND_IN = textwrap.dedent("""
    import sys, time
    sys.path.insert(0, %r)
    from app_harness import private_display, start
    program = start(["sleep", "600"])
    server, name = private_display("320x240")
    print(program.pid, server.pid, flush=True)
    time.sleep(600)
""" % os.path.dirname(os.path.abspath(__file__)))


def running(pid):
    # A killed child stays a zombie until its new parent reaps it: only a
    # process still running counts.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except FileNotFoundError:
        return False


def main():
    test = subprocess.Popen([sys.executable, "-c", STAND_IN], stdout=subprocess.PIPE, text=True)
    line = test.stdout.readline().split()
    if len(line) != 2:
        test.kill()
        fail("the stand-in test did not start its programs")
    children = [int(pid) for pid in line]
    test.send_signal(signal.SIGKILL)
    test.wait()
    if not wait_for(lambda: not any(running(pid) for pid in children), 30):
        for pid in children:
            if running(pid):
                os.kill(pid, signal.SIGKILL)
        fail("programs outlived the test that started them: %s"
             % [pid for pid in children if running(pid)])
    print("PASS: a killed test's programs end with it")


if __name__ == "__main__":
    main()
