# SPDX-License-Identifier: MIT
"""Skarvel as a person uses it: real keys and clicks on the real window, under a window manager."""

import struct
import time
import unittest
from pathlib import Path

import desktop as dt
import faults
import program
import support

BINARY = None
SCREENSHOT = Path(__file__).resolve().parents[2] / "docs" / "skarvel.png"


def setUpModule():
    global DESKTOP
    DESKTOP = dt.Desktop()


def tearDownModule():
    DESKTOP.stop()


def glyph_ends(message):
    """Where in the height of a line of text its first and its last column of ink lie, each as
    (top, bottom) in fractions of the line's height: an opening quote's in the top half, a full
    stop's in the bottom one. Fractions of a pixel move letters, and their faint edges, by a
    column, but not what part of the line a mark takes."""
    dark = [[max(message.pixel(x, y)) < 150 for x in range(message.width)]
            for y in range(message.height)]
    columns = [x for x in range(message.width) if any(row[x] for row in dark)]
    # Where a style's warning icon is drawn in ink, a wide gap parts it from the text.
    icon_end = next((a for a, b in zip(columns, columns[1:]) if b - a > 12), None)
    if icon_end is not None:
        columns = [x for x in columns if x > icon_end]
    rows = [y for y in range(message.height) if any(dark[y][x] for x in columns)]
    top, height = rows[0], rows[-1] - rows[0] + 1

    def extent(column):
        ink = [y for y in rows if dark[y][column]]
        return (ink[0] - top) / height, (ink[-1] + 1 - top) / height

    return extent(columns[0]), extent(columns[-1])


class PersonTest(unittest.TestCase):
    def setUp(self):
        self.app = DESKTOP.launch(BINARY)
        self.addCleanup(self.app.stop)

    def app_at(self, scale):
        """The program at a scale: this test's own at 1, another started for it at 2."""
        if scale == 1:
            return self.app
        app = DESKTOP.launch(BINARY, scale=scale)
        self.addCleanup(app.stop)
        return app

    def calculate(self, frequency):
        self.app.set_box("Text1", frequency)
        self.app.click("Command1")

    def test_start(self):
        self.assertEqual(self.app.title(), "Skarvel")
        self.assertEqual(self.app.client_geometry()[2:], program.CLIENT_SIZE)
        # The desktop entry's StartupWMClass matches the window to its menu entry.
        self.assertIn('WM_CLASS(STRING) = "Skarvel", "Skarvel"',
                      DESKTOP.run("xprop", "-id", self.app.window, "WM_CLASS"))
        # The focus starts on Calculate: Space presses it on the start text, which warns.
        self.app.key("space")
        self.app.dismiss_warning()
        self.assertEqual(self.app.copied("Text1"), "Text1")
        self.assertEqual(self.app.read_box("Text2", "Text2"), "Text2")

    def test_calculates(self):
        for frequency, length in [("14", "33.42857142857143"), ("-7", "-66.85714285714286"),
                                  ("468", "1")]:
            with self.subTest(frequency=frequency):
                self.calculate(frequency)
                self.assertEqual(self.app.read_box("Text2", length), length)

    def test_a_long_length_keeps_its_size_in_sight(self):
        # Cut at the box's edge, 6.685714285714286e-07 would read as six and a half feet.
        length = "6.685714285714286e-07"
        for scale in [1, 2]:
            with self.subTest(scale=scale):
                app = self.app_at(scale)
                left, top, width, height = (v * scale for v in program.LAYOUT["Text2"])
                box = lambda: app.screenshot().crop(left, top, width, height).rgb
                app.set_box("Text1", "7e8")
                app.click("Command1")  # the focus stays on Calculate
                app.park_mouse()
                drawn = box()
                app.click("Text2")
                app.key("ctrl+a")
                self.assertEqual(app.copied(length), length)
                # What the box drew is its leading digits, an ellipsis and the exponent: the
                # same picture as that text pasted into the box, which it fits.
                for digits in range(len(length) - 4, 0, -1):
                    DESKTOP.offer_clipboard(length[:digits] + "\u2026e-07")
                    app.click("Text2")
                    app.key("ctrl+a", "ctrl+v")
                    app.click("Text1")
                    app.park_mouse()
                    if box() == drawn:
                        break
                else:
                    self.fail("the result box does not show its leading digits and exponent")

    def test_a_point_that_may_group_follows_the_locale_of_numbers(self):
        """Whether 1.296 could be 1296 is a question of the locale numbers are read in, which
        Qt and the C library take from LC_ALL, then LC_NUMERIC, then LANG: not of the one
        messages are in. An English desktop with Austrian formats groups digits with a point;
        a German one with French formats does not."""
        cases = [
            ({"LANG": "en_US.UTF-8", "LC_NUMERIC": "de_AT.UTF-8"}, None),
            ({"LANG": "en_US.UTF-8", "LC_NUMERIC": "pt_PT.UTF-8"}, None),
            ({"LANG": "en_US.UTF-8", "LC_NUMERIC": "de_DE.UTF-8"}, None),
            ({"LANG": "de_DE.UTF-8", "LC_NUMERIC": "fr_FR.UTF-8"}, "361,1111111111111"),
            ({"LANG": "de_DE.UTF-8", "LC_NUMERIC": "sv_SE.UTF-8"}, "361,1111111111111"),
            ({"LANG": "de_AT.UTF-8"}, None),
            ({"LANG": "de_AT.UTF-8", "LC_MESSAGES": "en_US.UTF-8"}, None),
            ({"LANG": "fr_FR.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, "361,1111111111111"),
            ({"LANG": "en_US.UTF-8", "LC_NUMERIC": "en_US.UTF-8", "LC_ALL": "de_AT.UTF-8"},
             None),
            ({"LANG": "de_AT.UTF-8", "LC_NUMERIC": "de_AT.UTF-8", "LC_ALL": "en_US.UTF-8"},
             "361.1111111111111"),
        ]
        # One window at a time, so that the warning is the only other one.
        self.app.stop()
        for environment, length in cases:
            with self.subTest(**environment):
                app = DESKTOP.launch(BINARY, environment=environment)
                self.addCleanup(app.stop)
                app.set_box("Text1", "1.296")
                app.click("Command1")
                if length is None:
                    support.wait_for(app.warning, "the warning that 1.296 could be 1296")
                    self.assertEqual(app.read_box("Text2", "Text2"), "Text2")
                else:
                    self.assertEqual(app.read_box("Text2", length), length)
                    self.assertIsNone(app.warning())
                app.stop()

    def test_no_length_keeps_the_result_and_returns_to_the_frequency(self):
        self.calculate("14")
        previous = "33.42857142857143"
        self.assertEqual(self.app.read_box("Text2", previous), previous)
        for frequency in ["abc", "0", ""]:
            with self.subTest(frequency=frequency):
                self.calculate(frequency)
                self.app.dismiss_warning()
                if frequency:
                    # Back in the frequency box with all of it selected.
                    self.assertEqual(self.app.copied(frequency), frequency)
                self.assertEqual(self.app.read_box("Text2", previous), previous)
        # Typing straight after the warning, and after it is dismissed, replaces the frequency.
        for dismissed in [False, True]:
            with self.subTest(dismissed=dismissed):
                self.calculate("abc")
                support.wait_for(self.app.warning, "the warning box")
                if dismissed:
                    self.app.dismiss_warning()
                self.app.type("7")
                self.app.click("Command1")
                self.assertEqual(self.app.read_box("Text2", "66.85714285714286"),
                                 "66.85714285714286")

    def test_escape_closes_the_warning_and_typing_goes_on(self):
        """The warning leaves the keys to the window: Escape there closes it, and what is typed
        next replaces the frequency, still selected."""
        self.calculate("abc")
        support.wait_for(self.app.warning, "the warning box")
        self.app.key("Escape")
        support.wait_for(lambda: self.app.warning() is None, "Escape to close the warning")
        self.app.type("7")
        self.app.click("Command1")
        self.assertEqual(self.app.read_box("Text2", "66.85714285714286"), "66.85714285714286")

    def test_the_warning_reads_left_to_right_whatever_it_quotes(self):
        """The warning's sentence is English: it starts at the left with the quote's opening
        mark and ends at the right with "14.2.", drawn as when a Latin text is quoted, also when
        the quoted text starts with a right-to-left letter (laid out right to left, the full
        stop would start the line, and the quote's closing mark end it)."""
        def line_ends(frequency):
            DESKTOP.offer_clipboard(frequency)
            self.app.click("Text1")
            self.app.key("ctrl+a", "ctrl+v")
            self.app.click("Command1")
            warning = support.wait_for(self.app.warning, "the warning box")
            self.app.park_mouse()
            time.sleep(0.3)
            shot = self.app.screenshot(warning)
            self.app.dismiss_warning()
            # Above the OK button: the line of the message.
            return glyph_ends(shot.crop(0, 0, shot.width, shot.height // 2))

        for frequency in ["abcd 14", "שלום 14", "مرحبا 14", "١٤ ميجاهرتز"]:
            with self.subTest(frequency=frequency):
                (_, first_bottom), (last_top, _) = line_ends(frequency)
                self.assertLess(first_bottom, 0.5, "the line does not start with a mark at "
                                "the top, the quote's opening mark")
                self.assertGreater(last_top, 0.5, "the line does not end with a mark at the "
                                   "bottom, the full stop")

    def test_the_warning_leaves_the_window_in_sight(self):
        for scale in [1, 2]:
            app = self.app_at(scale)
            corners = app.corners()
            top_middle = (corners[1][0] // 2, 0)
            for corner in corners + [top_middle]:
                with self.subTest(scale=scale, corner=corner):
                    app.move(*corner)
                    app.set_box("Text1", "abc")
                    app.click("Command1")
                    warning = support.wait_for(app.warning, "the warning box")
                    self.assertEqual(faults.warning_faults(app, warning), [])
                    # With the warning still up, the frequency box takes a click and a new
                    # frequency, whose length closes the warning.
                    app.set_box("Text1", "7")
                    app.click("Command1")
                    support.wait_for(lambda: app.warning() is None, "the warning to close")
                    self.assertEqual(app.read_box("Text2", "66.85714285714286"),
                                     "66.85714285714286")

    def test_on_a_small_screen_the_warning_spares_the_frequency_and_calculate(self):
        """Where no side of the window has room for the warning, it stays off the frequency box
        and Calculate, which the user needs next; and when the window is moved while it shows,
        it moves with it, so that it never comes to lie over them."""
        small = dt.Desktop(screen=(460, 300))
        self.addCleanup(small.stop)
        app = small.launch(BINARY)
        self.addCleanup(app.stop)
        width, height = app.frame_geometry()[2:]
        middle = ((460 - width) // 2, (300 - height) // 2)
        for place in [middle, (0, 300 - height)]:
            with self.subTest(window=place):
                app.move(*place)
                app.set_box("Text1", "abc")
                app.click("Command1")
                warning = support.wait_for(app.warning, "the warning box")
                self.assertEqual(faults.warning_faults(app, warning,
                                                   controls=["Text1", "Command1"]), [])
        # Moved with the warning up, from the corner to the middle.
        app.move(*middle)
        support.wait_for(lambda: not faults.warning_faults(app, warning, controls=["Text1", "Command1"]),
                    "the warning to move off the frequency box and Calculate")
        app.set_box("Text1", "7")
        app.click("Command1")
        self.assertEqual(app.read_box("Text2", "66.85714285714286"), "66.85714285714286")

    def test_tab_order(self):
        self.app.key("Tab")
        self.assertEqual(self.app.copied("Text1"), "Text1")
        self.app.key("Tab")
        self.assertEqual(self.app.copied("Text2"), "Text2")
        self.app.key("Tab")
        self.app.key("space")  # on Calculate again: the start text warns
        support.wait_for(self.app.warning, "the warning box after Tab reached Calculate")

    def test_window_keeps_its_drawn_size(self):
        hints = DESKTOP.run("xprop", "-id", self.app.window, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 218 by 116", hints)
        self.assertIn("program specified maximum size: 218 by 116", hints)
        self.app.park_mouse()
        before = self.app.screenshot()
        for width, height in [(420, 300), (150, 80)]:
            with self.subTest(size=(width, height)):
                DESKTOP.run("xdotool", "windowsize", self.app.window, str(width), str(height))
                # The window manager answers the request before the program's next picture.
                DESKTOP.run("xwininfo", "-id", self.app.window)
                self.assertEqual(self.app.client_geometry()[2:], program.CLIENT_SIZE)
                self.assertEqual(self.app.screenshot().rgb, before.rgb)

    def test_a_paste_that_fills_a_box_leaves_the_window_idle(self):
        full = "14." + "0" * (32767 - 3)  # all that a box holds
        for box in ["Text1", "Text2"]:
            with self.subTest(box=box):
                DESKTOP.offer_clipboard(full)
                self.app.click(box)
                self.app.key("ctrl+a", "ctrl+v")
                self.assertEqual(self.app.read_box(box, full), full)
                # The cursor blinks in the pasted line; drawing it must cost next to nothing.
                used = self.app.cpu_seconds()
                time.sleep(1)
                self.assertLess(self.app.cpu_seconds() - used, 0.1)
        self.app.click("Command1")
        self.assertEqual(self.app.read_box("Text2", "33.42857142857143"), "33.42857142857143")

    def test_a_paste_too_long_for_the_box_is_refused_whole(self):
        self.calculate("7")
        # Cut to what the box holds, it would read as 14.2 MHz.
        for pasted in ["14.2" + "0" * 32766 + "e3", "14." + "0" * (1 << 20)]:
            with self.subTest(length=len(pasted)):
                DESKTOP.offer_clipboard(pasted)
                self.app.click("Text1")
                self.app.key("ctrl+a", "ctrl+v")
                self.app.dismiss_warning()
                self.assertEqual(self.app.read_box("Text1", "7"), "7")
        self.app.click("Command1")
        self.assertEqual(self.app.read_box("Text2", "66.85714285714286"), "66.85714285714286")

    def test_a_paste_with_no_text_leaves_the_box_as_it_was(self):
        """A web page's HTML alone on the clipboard: Ctrl+A, Ctrl+V in the frequency box pastes
        nothing over the selection, and a middle click with it alone in the primary selection
        pastes nothing either; the frequency stays 7, and Calculate gives its length."""
        self.app.set_box("Text1", "7")
        DESKTOP.offer_clipboard("<b>14</b>", target="text/html")
        self.app.click("Text1")
        self.app.key("ctrl+a", "ctrl+v")
        self.app.key("End")
        # Selecting the 7 made it the primary selection: the HTML is offered once the program
        # has done so, or it would take the selection back from xclip.
        support.wait_for(lambda: DESKTOP.clipboard("primary") == "7", "the 7 selected")
        DESKTOP.offer_clipboard("<b>14</b>", target="text/html", selection="primary")
        support.wait_for(lambda: "text/html" in DESKTOP.clipboard("primary", "TARGETS"),
                         "the HTML in the primary selection")
        self.app.click("Text1", button=2)
        self.app.click("Command1")
        self.assertEqual(self.app.read_box("Text2", "66.85714285714286"), "66.85714285714286")
        self.assertEqual(self.app.read_box("Text1", "7"), "7")

    def test_closing_through_the_window_manager_ends_the_program(self):
        DESKTOP.run("xdotool", "windowactivate", "--sync", self.app.window)
        self.app.key("alt+F4")  # the window manager sends WM_DELETE_WINDOW
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_closing_with_the_warning_open_ends_the_program(self):
        self.app.key("space")
        support.wait_for(self.app.warning, "the warning box")
        DESKTOP.run("xdotool", "windowactivate", "--sync", self.app.window)
        self.app.key("alt+F4")
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_committed_screenshot_has_the_window_size(self):
        header = SCREENSHOT.read_bytes()[:24]
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), program.CLIENT_SIZE)


if __name__ == "__main__":
    support.run_tests(globals(), "binary")
