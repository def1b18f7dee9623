# SPDX-License-Identifier: MIT
"""The window's captions on desktops of every font resolution and scale.

The layout is in pixels that scale with the screen; the fonts must scale by exactly the same
factor, or the captions outgrow their fixed widths. Each row sets up a desktop as its users have
it (Xft.dpi, Qt's scale factor and rounding policy, a forced font resolution) and runs the
window's layout and caption checks there, on the X server, in the real platform plugin.

Usage: /usr/bin/python3 test_font_resolution.py TST_FORM1 TST_CAPTIONFONT
"""

import subprocess
import unittest

import desktop as dt
import support

TST_FORM1 = TST_CAPTIONFONT = None

# name: (Xft.dpi or None, environment)
ENVIRONMENTS = {
    "scale 1": (None, {"QT_SCALE_FACTOR": "1"}),
    "scale 1.25": (None, {"QT_SCALE_FACTOR": "1.25"}),
    "scale 1.5": (None, {"QT_SCALE_FACTOR": "1.5"}),
    "scale 2": (None, {"QT_SCALE_FACTOR": "2"}),
    **{f"Xft.dpi {dpi}": (dpi, {}) for dpi in (96, 120, 144, 192)},
    **{f"Xft.dpi {dpi} without high-DPI scaling": (dpi, {"QT_ENABLE_HIGHDPI_SCALING": "0"})
       for dpi in (96, 120, 144, 192)},
    "Xft.dpi 144 rounded down": (144, {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Floor"}),
    "Xft.dpi 120 rounded": (120, {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Round"}),
    "QT_FONT_DPI 144": (None, {"QT_FONT_DPI": "144"}),
}


def setUpModule():
    global DESKTOP
    DESKTOP = dt.Desktop()


def tearDownModule():
    DESKTOP.stop()


class FontResolutionTest(unittest.TestCase):
    def test_captions_fit_in_every_environment(self):
        for name, (dpi, variables) in ENVIRONMENTS.items():
            with self.subTest(environment=name):
                DESKTOP.set_font_resolution(dpi)
                env = dict(DESKTOP.env, QT_QPA_PLATFORM="xcb", **variables)
                # The window's layout, and the whole caption suite.
                for checks in [[TST_FORM1, "layoutInTwips"], [TST_CAPTIONFONT]]:
                    result = subprocess.run(checks, env=env, capture_output=True, text=True,
                                            timeout=60)
                    failures = [line for line in result.stdout.splitlines()
                                if line.startswith(("FAIL!", "   Loc", "   Actual", "   Expected"))]
                    self.assertEqual(result.returncode, 0, "\n".join(failures) or result.stdout)


if __name__ == "__main__":
    support.run_tests(globals(), "tst_form1", "tst_captionfont")
