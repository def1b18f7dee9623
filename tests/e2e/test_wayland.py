# SPDX-License-Identifier: MIT
"""Skarvel as a Wayland client: the same window as on X11, driven by real keys and clicks.

weston runs on its X11 backend inside a private X server, so that X input to weston's window
reaches Skarvel through the compositor as a user's keyboard and mouse would. The X11 window of
the same program, on a desktop of its own, is the reference: the Wayland client area must be
that picture, pixel for pixel, before and after a calculation.
"""

import os
import re
import subprocess
import tempfile
import time
import unittest

import desktop as dt
import faults
import image
import program
import support

BINARY = None
SOCKET = "wayland-skarvel"
OUTPUT_SIZE = (640, 480)
# The maximize button of the title bar Qt draws, from the corner of the window's client area.
MAXIMIZE_BUTTON = (181, -16)
TITLE_BAR_HEIGHT = 30
TOOLS = {"weston": "weston"}
PLATFORM_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def setUpModule():
    global X11, HOST, WESTON
    support.require_tools(TOOLS, "Wayland tests")
    if not os.path.exists(PLATFORM_PLUGIN):
        raise RuntimeError("Wayland tests need Debian's qt6-wayland")
    # Cleanups run even when a later step of the set-up fails.
    # The same size of screen, on which a message box wraps its text at the same width.
    X11 = dt.Desktop(screen=OUTPUT_SIZE)
    unittest.addModuleCleanup(X11.stop)
    HOST = dt.Desktop(window_manager=False)
    unittest.addModuleCleanup(HOST.stop)
    WESTON = Weston(HOST)


class Weston:
    """weston drawing its one output into a window of the host's X server."""

    def __init__(self, host):
        self.host = host
        width, height = OUTPUT_SIZE
        # No on-screen keyboard: weston's would rise over the window wherever a box takes the
        # focus, and the keys come from X anyway.
        config = os.path.join(host.env["XDG_RUNTIME_DIR"], "weston.ini")
        with open(config, "w") as ini:
            ini.write("[input-method]\npath=\n")
        host.spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
                     f"--config={config}", f"--socket={SOCKET}", f"--width={width}",
                     f"--height={height}"], env=host.env)
        socket = os.path.join(host.env["XDG_RUNTIME_DIR"], SOCKET)
        support.wait_for(lambda: os.path.exists(socket), "weston's socket", timeout=20)
        self.window = support.wait_for(self._output_window, "weston's output window", timeout=20)

    def _output_window(self):
        out = self.host.run("xdotool", "search", "--class", "^Weston Compositor$", check=False)
        return out.split()[0] if out.split() else None

    def launch(self, binary):
        """Skarvel on Wayland; its protocol log (WAYLAND_DEBUG) goes to a file for reading."""
        env = dict(self.host.env, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=SOCKET,
                   WAYLAND_DEBUG="1")
        del env["DISPLAY"]
        log = tempfile.NamedTemporaryFile(prefix="skarvel-wayland-", suffix=".log")
        process = self.host.spawn([binary], env=env, stderr=log)
        return process, log

    def screenshot(self):
        width, height = OUTPUT_SIZE
        raw = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                             env=self.host.env, capture_output=True, check=True,
                             timeout=20).stdout
        return image.Image(width, height, raw)

    def find(self, picture):
        """Where on the output this picture is shown, pixel for pixel, or None."""
        shot = self.screenshot()
        row_bytes = picture.width * 3
        first_row = picture.rgb[:row_bytes]
        for y in range(shot.height - picture.height + 1):
            line = shot.rgb[y * shot.width * 3:(y + 1) * shot.width * 3]
            at = line.find(first_row)
            while at != -1:
                if at % 3 == 0:
                    x = at // 3
                    if shot.crop(x, y, picture.width, picture.height).rgb == picture.rgb:
                        return x, y
                at = line.find(first_row, at + 1)
        return None

    def click(self, origin, control):
        left, top, width, height = program.LAYOUT[control]
        self.host.run("xdotool", "mousemove", str(origin[0] + left + width // 2),
                      str(origin[1] + top + height // 2), "click", "1")

    def park_mouse(self):
        width, height = OUTPUT_SIZE
        self.host.run("xdotool", "mousemove", str(width - 2), str(height - 2))


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.reference = X11.launch(BINARY)
        self.addCleanup(self.reference.stop)
        self.reference.park_mouse()
        self.reference_before_typing = self.reference.screenshot()
        self.process, self.log = WESTON.launch(BINARY)
        self.addCleanup(self.log.close)
        self.addCleanup(lambda: (self.process.kill(), self.process.wait()))

    def test_window_is_the_x11_window_and_answers_keys_and_clicks(self):
        WESTON.park_mouse()
        start = self.reference.screenshot()
        origin = support.wait_for(lambda: WESTON.find(start),
                             "the X11 window's picture on the Wayland output", timeout=30)
        shown = WESTON.screenshot().crop(*origin, *program.CLIENT_SIZE)
        self.assertEqual(faults.drawing_faults(shown), [])

        self.reference.set_box("Text1", "14")
        self.reference.click("Command1")
        self.reference.park_mouse()
        self.assertEqual(self.reference.read_box("Text2", "33.42857142857143"),
                         "33.42857142857143")
        self.reference.click("Command1")
        self.reference.park_mouse()
        calculated = self.reference.screenshot()

        WESTON.click(origin, "Text1")
        HOST.run("xdotool", "key", "ctrl+a")
        HOST.run("xdotool", "type", "--delay", "1", "14")
        WESTON.click(origin, "Command1")
        WESTON.park_mouse()
        support.wait_for(lambda: WESTON.find(calculated) == origin,
                    "the Wayland window to show the X11 window's length", timeout=30)

    def test_typing_goes_on_after_a_failed_calculate(self):
        # A person types a frequency that gives no length, presses Calculate and, seeing the
        # warning, types the right one at once: the frequency is selected, and the key replaces
        # it, on Wayland as on X11. The X11 window, given the same keys, is the picture the
        # Wayland window must show: the box with the new text, and the warning beside the window
        # hiding none of it. A click on a label gives the window the keys and leaves the focus on
        # Calculate.
        def fail_then_retype(click, key, warning_seen):
            click("Label2")
            key("Tab", "a", "b", "c", "shift+Tab", "space")
            warning_seen()
            key("7", "shift+Tab")

        warning = []
        fail_then_retype(self.reference.click, self.reference.key,
                         lambda: warning.append(support.wait_for(self.reference.warning,
                                                                 "the warning on X11")))
        self.reference.park_mouse()
        warning_shown = self.reference.screenshot(warning[0])
        warning_text = warning_shown.crop(0, 0, warning_shown.width, warning_shown.height // 2)
        retyped = self.reference.screenshot()
        self.assertNotEqual(retyped.crop(*program.LAYOUT["Text1"]).rgb,
                            self.reference_before_typing.crop(*program.LAYOUT["Text1"]).rgb)

        WESTON.park_mouse()
        origin = support.wait_for(lambda: WESTON.find(self.reference_before_typing),
                                  "the window on the Wayland output", timeout=30)
        # The compositor puts a new window where it likes, and a window near the screen's foot
        # has no room below it for the warning: weston 10 and 14 leave a popup where it was
        # asked for, part of it beyond the screen.
        frame_bottom = origin[1] + program.CLIENT_SIZE[1] + 4
        room_below = frame_bottom + warning_shown.height <= OUTPUT_SIZE[1]

        def warning_seen():
            if room_below:
                support.wait_for(lambda: WESTON.find(warning_text) is not None,
                                 "the warning on the Wayland output", timeout=30)
            else:
                time.sleep(1)

        fail_then_retype(lambda control: WESTON.click(origin, control),
                         lambda *keys: HOST.run("xdotool", "key", *keys), warning_seen)
        WESTON.park_mouse()
        support.wait_for(lambda: WESTON.screenshot().crop(*origin, *program.CLIENT_SIZE).crop(
                             *program.LAYOUT["Text1"]).rgb == retyped.crop(*program.LAYOUT["Text1"]).rgb,
                         "the key typed at once to replace the frequency")
        shown = WESTON.screenshot().crop(*origin, *program.CLIENT_SIZE)
        self.assertEqual(shown.rgb, retyped.rgb, "the window is not the X11 window's picture: the "
                         "warning hides part of it, or the window is not the active one")
        if room_below:
            self.assertIsNotNone(WESTON.find(warning_shown), "the warning is not shown whole")

    def test_keeps_its_size_when_the_title_bar_maximizes_it(self):
        # The title bar Qt draws has a maximize button, which weston honours; the window is put
        # back at once. The output is the same as before, but for the panel, whose clock ticks,
        # the corner where the pointer rests, and the title bar itself, whose title Qt 6.8 draws
        # a little aside once the window has been maximized (and whose button Qt 6.4 leaves
        # showing "restore"). The window is active before, as after a click.
        WESTON.park_mouse()
        origin = support.wait_for(lambda: WESTON.find(self.reference_before_typing),
                                  "the window on the Wayland output", timeout=30)
        WESTON.click(origin, "Label2")
        WESTON.park_mouse()
        width, height = OUTPUT_SIZE
        title_bar_top = origin[1] - TITLE_BAR_HEIGHT

        def around_title_bar():
            shot = WESTON.screenshot()
            return (shot.crop(0, 40, width - 20, max(0, title_bar_top - 40)).rgb,
                    shot.crop(0, origin[1], width - 20, height - 20 - origin[1]).rgb)

        time.sleep(0.5)
        before = around_title_bar()
        HOST.run("xdotool", "mousemove", str(origin[0] + MAXIMIZE_BUTTON[0]),
                 str(origin[1] + MAXIMIZE_BUTTON[1]), "sleep", "0.3", "click", "1")
        self.assertIn("set_maximized", support.wait_for(
            lambda: re.search(r"xdg_toplevel[@#]\d+\.set_maximized", self.log_text()) and
            self.log_text(), "the title bar to ask for the window maximized"))
        WESTON.park_mouse()
        time.sleep(1)
        support.wait_for(lambda: around_title_bar() == before,
                         "the window at its own size and place again")

    def log_text(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def test_matches_its_menu_entry_and_keeps_its_size(self):
        # libwayland 1.21 writes an object as interface@id, 1.23 as interface#id. A request sent
        # again replaces the one before.
        def requests():
            with open(self.log.name, encoding="utf-8", errors="replace") as log:
                return dict(re.findall(r"-> xdg_(?:toplevel|surface)[@#]\d+\.(set_\w+)\((.*)\)",
                                       log.read()))

        def size(request):
            return tuple(int(n) for n in request.split(", "))[-2:]

        # Fixed: the compositor may not resize it. Where Qt draws the window's frame itself
        # (Qt 6.8 on weston), it asks again once the frame is made, with the sizes of the window
        # geometry, frame included; the client area inside is the one the picture test finds.
        def settled():
            sent = requests()
            if "set_app_id" not in sent or "set_max_size" not in sent:
                return None
            fixed = size(sent["set_max_size"])
            if fixed != program.CLIENT_SIZE and size(sent.get("set_window_geometry", "0, 0")) != fixed:
                return None
            return sent

        sent = support.wait_for(settled, "the window's toplevel requests")
        self.assertEqual(sent["set_app_id"], '"org.skarvel.Skarvel"')
        self.assertEqual(sent["set_min_size"], sent["set_max_size"])
        self.assertTrue(all(s >= c for s, c in zip(size(sent["set_max_size"]), program.CLIENT_SIZE)))


if __name__ == "__main__":
    support.run_tests(globals(), "binary")
