#!/usr/bin/python3
"""Runs a command on an Xvfb display of its own of a given size, and ends
with the command's status:

    on_private_display.py WIDTHxHEIGHT COMMAND [ARGUMENTS...]

For tests that must see a display of another size than the shared one."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_harness import fail, private_display  # noqa: E402


def main():
    if len(sys.argv) < 3:
        fail("usage: on_private_display.py WIDTHxHEIGHT COMMAND [ARGUMENTS...]")

    xvfb, name = private_display(sys.argv[1])
    try:
        status = subprocess.call(sys.argv[2:], env=dict(os.environ, DISPLAY=name))
    finally:
        xvfb.terminate()
        xvfb.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
