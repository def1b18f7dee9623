# SPDX-License-Identifier: MIT
"""Remakes the picture of the window on the README:
PYTHONPATH=tests/harness /usr/bin/python3 tests/e2e/remake_screenshot.py BINARY OUT.png"""

import subprocess
import sys

import desktop as dt


def main(binary, out):
    desktop = dt.Desktop()
    try:
        app = desktop.launch(binary)
        try:
            app.park_mouse()
            subprocess.run(["import", "-window", app.window, "-strip", out], env=desktop.env, check=True)
        finally:
            app.stop()
    finally:
        desktop.stop()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(sys.argv[1], sys.argv[2])
