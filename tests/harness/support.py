# SPDX-License-Identifier: MIT
"""What every part of the harness and every test module needs: the tools a suite needs, waiting
for what a program does, and running a test module with its command-line arguments."""

import argparse
import os
import shutil
import sys
import time
import unittest

# The tools a desktop of the end-to-end tests needs, and their Debian packages.
TOOLS = {
    "Xvfb": "xvfb",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "xclip": "xclip",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
    "dbus-daemon": "dbus-daemon",
    "dbus-send": "dbus-bin",
    "xrdb": "x11-xserver-utils",
}


# Where sudo finds what it runs: the system folders its secure_path adds to a user's PATH, which
# does not hold them.
SUDO_PATH = os.pathsep.join(
    [os.environ.get("PATH", ""), "/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin",
     "/sbin", "/bin"])



def require_tools(tools=TOOLS, suite="end-to-end tests", through_sudo=None):
    """Fails, naming the Debian packages, when a tool a suite drives is missing: those it runs
    itself looked up in the user's PATH, those it runs through sudo where sudo looks."""
    missing = []
    for kind, wanted, path in [("to run", tools, None),
                               ("to run through sudo", through_sudo or {}, SUDO_PATH)]:
        packages = sorted({package for tool, package in wanted.items()
                           if shutil.which(tool, path=path) is None})
        if packages:
            missing.append(f"{' '.join(packages)} (for tools {kind})")
    if missing:
        raise RuntimeError(f"{suite} need these Debian packages: " + "; ".join(missing))


def run_tests(module_globals, *arguments, kind=str):
    """Runs the calling test module, whose command-line arguments become its globals of the
    same names in capitals (BINARY, BUILD); any further arguments go to unittest."""
    parser = argparse.ArgumentParser()
    for argument in arguments:
        parser.add_argument(argument, type=kind)
    args, rest = parser.parse_known_args()
    for argument in arguments:
        module_globals[argument.upper()] = getattr(args, argument)
    unittest.main(argv=[sys.argv[0]] + rest)


# The waits are upper bounds, long enough for a loaded two-core machine running the suites side
# by side; a passing wait returns as soon as what it waits for has happened.
def wait_for(predicate, what, timeout=15.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)



def has_ended(pid):
    """Whether a process that is not this one's child has ended: it is gone, or a zombie. Where
    the first process of the pid namespace reaps no orphans (a container's init may not), a
    program its launcher left stays a zombie once it has ended."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True
