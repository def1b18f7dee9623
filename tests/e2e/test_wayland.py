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
import unittest

import desktop as dt
import faults
import image
import program
import support

BINARY = None
SOCKET = "wayland-skarvel"
OUTPUT_SIZE = (640, 480)
TOOLS = {"weston": "weston"}
PLATFORM_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def setUpModule():
    global X11, HOST, WESTON
    support.require_tools(TOOLS, "Wayland tests")
    if not os.path.exists(PLATFORM_PLUGIN):
        raise RuntimeError("Wayland tests need Debian's qt6-wayland")
    # Cleanups run even when a later step of the set-up fails.
    X11 = dt.Desktop()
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
