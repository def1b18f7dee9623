# SPDX-License-Identifier: MIT
"""Skarvel started where it cannot show its window: no X server at the display named, no display
named at all, a Wayland session whose compositor is gone. It must say so in one line, naming
the display, and end with status 1 at once: not by abort() after Qt's advice to reinstall it."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import support

BINARY = None


def unused_display():
    """An X display number that no server of this machine answers at."""
    sockets = Path("/tmp") / ".X11-unix"
    taken = set(os.listdir(sockets)) if sockets.is_dir() else set()
    return next(f":{n}" for n in range(99, 1000) if f"X{n}" not in taken)


class NoDisplayTest(unittest.TestCase):
    def start(self, **environment):
        runtime = tempfile.TemporaryDirectory()
        self.addCleanup(runtime.cleanup)
        os.chmod(runtime.name, 0o700)
        base = {name: value for name, value in os.environ.items()
                if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                "XDG_SESSION_TYPE")}
        return subprocess.run([BINARY], env={**base, "XDG_RUNTIME_DIR": runtime.name,
                                             **environment},
                              capture_output=True, text=True, timeout=30,
                              stdin=subprocess.DEVNULL)

    def test_says_which_display_it_could_not_open(self):
        display = unused_display()
        cases = {
            "an X display no server answers at": ({"DISPLAY": display}, f'DISPLAY "{display}"'),
            "no display named": ({}, "DISPLAY not set, WAYLAND_DISPLAY not set"),
            "a Wayland session whose compositor is gone": (
                {"WAYLAND_DISPLAY": "wayland-gone", "XDG_SESSION_TYPE": "wayland",
                 "QT_QPA_PLATFORM": "wayland"}, 'WAYLAND_DISPLAY "wayland-gone"'),
            "a Wayland session gone, X11 to fall back to gone too": (
                {"WAYLAND_DISPLAY": "wayland-gone", "XDG_SESSION_TYPE": "wayland",
                 "DISPLAY": display}, f'DISPLAY "{display}", WAYLAND_DISPLAY "wayland-gone"'),
        }
        for name, (environment, named) in cases.items():
            with self.subTest(name):
                started = self.start(**environment)
                self.assertEqual(started.returncode, 1, started.stderr)
                lines = started.stderr.splitlines()
                self.assertEqual(len(lines), 1, started.stderr)
                self.assertIn("Skarvel: no display could be opened", lines[0])
                self.assertIn(named, lines[0])
                self.assertNotIn("einstall", started.stderr)


if __name__ == "__main__":
    support.run_tests(globals(), "binary")
