# SPDX-License-Identifier: MIT
"""Skarvel as a Wayland client: the same window as on X11, driven by real keys and clicks.

The compositor named on the command line (weston, mutter, KWin or labwc) runs on an X11 backend
inside a private X server, so that X input to its window reaches Skarvel through the compositor as
a user's keyboard and mouse would. The X11 window of the same program, on a desktop of its own, is
the reference: the Wayland client area must be that picture, pixel for pixel, before and after a
calculation, and after a failed one.
"""

import os
import re
import shutil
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
COMPOSITOR = None
PLATFORM_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def setUpModule():
    global X11, HOST, SHELL
    kind = COMPOSITORS[COMPOSITOR]
    if not shutil.which(kind.PROGRAM):
        raise unittest.SkipTest(kind.MISSING)
    if not os.path.exists(PLATFORM_PLUGIN):
        raise RuntimeError("Wayland tests need Debian's qt6-wayland")
    # Cleanups run even when a later step of the set-up fails.
    # The same size of screen, on which a message box wraps its text at the same width.
    X11 = dt.Desktop(screen=kind.OUTPUT_SIZE)
    unittest.addModuleCleanup(X11.stop)
    HOST = dt.Desktop(window_manager=False)
    unittest.addModuleCleanup(HOST.stop)
    SHELL = kind(HOST)


class Compositor:
    """A compositor drawing its one output into a window of the host's X server, which takes X
    input as a user's keyboard and mouse; the program's protocol log (WAYLAND_DEBUG) goes to a
    file for reading."""

    OUTPUT_SIZE = (640, 480)
    # From the corner of the window's client area: where on the title bar a click maximizes the
    # window (its maximize button), and the title bar's height.
    MAXIMIZE_AT = (0, 0)
    MAXIMIZE_CLICKS = 1
    TITLE_BAR_HEIGHT = 0
    QT_DRAWS_TITLE_BARS = True
    # The keys that tile the focused window: half the output, or a quarter.
    TILE_KEYS = ()

    def __init__(self, host):
        self.host = host
        self.socket = None
        self.window = None

    def _wait_until_serving(self, name):
        """Until the compositor's socket is there and it has made its output window."""
        socket = os.path.join(self.host.env["XDG_RUNTIME_DIR"], self.socket)
        support.wait_for(lambda: os.path.exists(socket), f"{name}'s socket", timeout=30)
        self.window = support.wait_for(self._output_window, f"{name}'s output window",
                                       timeout=20)

    def _output_window(self):
        """The host's one window of the output's size, which the compositor draws into."""
        width, height = self.OUTPUT_SIZE
        tree = self.host.run("xwininfo", "-root", "-children", check=False)
        found = re.findall(rf"^\s+(0x[0-9a-f]+) .*\s{width}x{height}\+0\+0", tree, re.M)
        return found[0] if found else None

    def launch(self, binary):
        env = dict(self.host.env, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=self.socket,
                   WAYLAND_DEBUG="1")
        del env["DISPLAY"]
        log = tempfile.NamedTemporaryFile(prefix="skarvel-wayland-", suffix=".log")
        process = self.host.spawn([binary], env=env, stderr=log)
        return process, log

    def screenshot(self):
        width, height = self.OUTPUT_SIZE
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

    def maximize(self, origin):
        self.host.run("xdotool", "mousemove", str(origin[0] + self.MAXIMIZE_AT[0]),
                      str(origin[1] + self.MAXIMIZE_AT[1]), "sleep", "0.3",
                      "click", "--repeat", str(self.MAXIMIZE_CLICKS), "1")

    def park_mouse(self):
        width, height = self.OUTPUT_SIZE
        self.host.run("xdotool", "mousemove", str(width - 2), str(height - 2))


class Weston(Compositor):
    """weston, the reference compositor, on its X11 backend. Qt draws the title bars. Its output
    is 640 × 480: at 1024 × 768, weston lost the pointer's place on the X window after some
    clicks, and took a click meant for the window for one on its panel's launcher."""

    PROGRAM = "weston"
    MISSING = "Debian's weston is not installed"
    MAXIMIZE_AT = (181, -16)
    TITLE_BAR_HEIGHT = 30

    def __init__(self, host):
        super().__init__(host)
        width, height = self.OUTPUT_SIZE
        # No on-screen keyboard: weston's would rise over the window wherever a box takes the
        # focus, and the keys come from X anyway.
        config = os.path.join(host.env["XDG_RUNTIME_DIR"], "weston.ini")
        with open(config, "w") as ini:
            ini.write("[input-method]\npath=\n")
        self.socket = "wayland-skarvel"
        host.spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
                     f"--config={config}", f"--socket={self.socket}", f"--width={width}",
                     f"--height={height}"], env=host.env)
        self._wait_until_serving("weston")

    def _output_window(self):
        out = self.host.run("xdotool", "search", "--class", "^Weston Compositor$", check=False)
        return out.split()[0] if out.split() else None


class Labwc(Compositor):
    """labwc, the compositor of Raspberry Pi OS's desktop, on wlroots' X11 backend, drawing with
    the processor. It draws the title bars itself (xdg-decoration), and puts a new window in the
    middle of the output, which wlroots' X11 backend makes 1024 × 768."""

    PROGRAM = "labwc"
    MISSING = "labwc is not installed: Debian 13 has it, Debian 12 does not"
    OUTPUT_SIZE = (1024, 768)
    MAXIMIZE_AT = (179, -14)
    TITLE_BAR_HEIGHT = 27
    QT_DRAWS_TITLE_BARS = False
    # Its snap keys.
    TILE_KEYS = ("super+Left", "super+Right", "super+Up", "super+Down")

    def __init__(self, host):
        super().__init__(host)
        named = os.path.join(host.env["XDG_RUNTIME_DIR"], "labwc-display")
        env = dict(host.env, WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
        # labwc picks its socket's name and hands it to the command it starts.
        host.spawn(["labwc", "-s", f"sh -c 'echo \"$WAYLAND_DISPLAY\" >{named}'"], env=env)
        self.socket = support.wait_for(lambda: self._read(named), "labwc's socket", timeout=20)
        self.window = support.wait_for(self._output_window, "labwc's output window", timeout=20)

    @staticmethod
    def _read(path):
        try:
            with open(path) as named:
                return named.read().strip()
        except FileNotFoundError:
            return None



class Mutter(Compositor):
    """mutter, GNOME's compositor, nested in the host's X server, without Xwayland; Qt draws the
    title bars, as on weston."""

    PROGRAM = "mutter"
    MISSING = "Debian's mutter is not installed"
    MAXIMIZE_AT = Weston.MAXIMIZE_AT
    TITLE_BAR_HEIGHT = Weston.TITLE_BAR_HEIGHT
    # Its edge tiling's keys.
    TILE_KEYS = ("super+Left", "super+Right")

    def __init__(self, host):
        super().__init__(host)
        width, height = self.OUTPUT_SIZE
        self.socket = "wayland-skarvel"
        env = dict(host.env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}")
        host.spawn(["mutter", "--nested", "--wayland", "--no-x11",
                    f"--wayland-display={self.socket}"], env=env)
        self._wait_until_serving("mutter")


class Kwin(Compositor):
    """KWin, KDE Plasma's compositor, on its X11 backend in the host's X server, drawing with
    QPainter. It draws the title bars itself, with the Breeze decoration, which shows no maximize
    button on a window that may not be resized; a double click on the title bar, which maximizes
    any other window, is tried instead.

    /usr/bin/kwin_wayland carries a file capability (cap_sys_resource), which a container may
    refuse to run at all ("Operation not permitted"); a copy without it runs, and keeps the name
    KWin looks for itself under."""

    PROGRAM = "kwin_wayland"
    MISSING = "Debian's kwin-wayland is not installed"
    MAXIMIZE_AT = (109, -18)
    MAXIMIZE_CLICKS = 2
    TITLE_BAR_HEIGHT = 37
    QT_DRAWS_TITLE_BARS = False
    # Its quick tile keys.
    TILE_KEYS = ("super+Left", "super+Right", "super+Up", "super+Down")

    def __init__(self, host):
        super().__init__(host)
        width, height = self.OUTPUT_SIZE
        copy = os.path.join(host.env["XDG_RUNTIME_DIR"], "bin", self.PROGRAM)
        os.makedirs(os.path.dirname(copy))
        shutil.copy(shutil.which(self.PROGRAM), copy)
        self.socket = "wayland-skarvel"
        env = dict(host.env, KWIN_COMPOSE="Q")
        host.spawn([copy, "--x11-display", host.env["DISPLAY"], f"--socket={self.socket}",
                    f"--width={width}", f"--height={height}", "--no-lockscreen"], env=env)
        self._wait_until_serving("KWin")


def size(request):
    """The size a request gives, its last two numbers."""
    return tuple(int(n) for n in request.split(", "))[-2:]


COMPOSITORS = {"weston": Weston, "labwc": Labwc, "mutter": Mutter, "kwin": Kwin}


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.reference = X11.launch(BINARY)
        self.addCleanup(self.reference.stop)
        self.reference.park_mouse()
        self.reference_before_typing = self.reference.screenshot()
        self.process, self.log = SHELL.launch(BINARY)
        self.addCleanup(self.log.close)
        self.addCleanup(lambda: (self.process.kill(), self.process.wait()))

    def test_window_is_the_x11_window_and_answers_keys_and_clicks(self):
        SHELL.park_mouse()
        start = self.reference.screenshot()
        origin = support.wait_for(lambda: SHELL.find(start),
                             "the X11 window's picture on the Wayland output", timeout=30)
        shown = SHELL.screenshot().crop(*origin, *program.CLIENT_SIZE)
        self.assertEqual(faults.drawing_faults(shown), [])

        self.reference.set_box("Text1", "14")
        self.reference.click("Command1")
        self.reference.park_mouse()
        self.assertEqual(self.reference.read_box("Text2", "33.42857142857143"),
                         "33.42857142857143")
        self.reference.click("Command1")
        self.reference.park_mouse()
        calculated = self.reference.screenshot()

        SHELL.click(origin, "Text1")
        HOST.run("xdotool", "key", "ctrl+a")
        HOST.run("xdotool", "type", "--delay", "1", "14")
        SHELL.click(origin, "Command1")
        SHELL.park_mouse()
        support.wait_for(lambda: SHELL.find(calculated) == origin,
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

        SHELL.park_mouse()
        origin = support.wait_for(lambda: SHELL.find(self.reference_before_typing),
                                  "the window on the Wayland output", timeout=30)
        # The compositor puts a new window where it likes, and a window near the screen's foot
        # has no room below it for the warning: with Qt 6.4, weston 10 leaves a popup where it
        # was asked for, part of it beyond the screen.
        frame_bottom = origin[1] + program.CLIENT_SIZE[1] + 4
        room_below = frame_bottom + warning_shown.height <= SHELL.OUTPUT_SIZE[1]

        def warning_seen():
            if room_below:
                support.wait_for(lambda: SHELL.find(warning_text) is not None,
                                 "the warning on the Wayland output", timeout=30)
            else:
                time.sleep(1)

        fail_then_retype(lambda control: SHELL.click(origin, control),
                         lambda *keys: HOST.run("xdotool", "key", *keys), warning_seen)
        SHELL.park_mouse()
        window = lambda: SHELL.screenshot().crop(*origin, *program.CLIENT_SIZE)
        frequency_box = lambda picture: picture.crop(*program.LAYOUT["Text1"]).rgb
        support.wait_for(lambda: frequency_box(window()) == frequency_box(retyped),
                         "the key typed at once to replace the frequency")
        # The focus's move to Calculate is drawn after the box, a moment later on a busy machine.
        try:
            support.wait_for(lambda: window().rgb == retyped.rgb, "the whole window", timeout=5)
        except AssertionError:
            pass
        shown = window()
        self.assertEqual(shown.rgb, retyped.rgb, "the window is not the X11 window's picture: the "
                         "warning hides part of it, or the window is not the active one")
        if room_below:
            self.assertIsNotNone(SHELL.find(warning_shown), "the warning is not shown whole")

    def test_keeps_its_size_when_the_title_bar_maximizes_it(self):
        # The title bar has a maximize button, Qt's on weston and mutter and labwc's own, and
        # each compositor honours it; the window is put back at once. KWin's title bar has none
        # for a window that may not be resized, and the double click that maximizes others
        # leaves it as it is. The output is the same as before, but for weston's panel, whose
        # clock ticks, the corner where the pointer rests, and the title bar itself, whose title
        # Qt 6.8 draws a little aside once the window has been maximized (and whose button Qt 6.4
        # leaves showing "restore" under weston). The window is active before, as after a click.
        origin = self.activate()
        width, height = SHELL.OUTPUT_SIZE
        title_bar_top = origin[1] - SHELL.TITLE_BAR_HEIGHT

        def around_title_bar():
            shot = SHELL.screenshot()
            return (shot.crop(0, 40, width - 20, max(0, title_bar_top - 40)).rgb +
                    shot.crop(0, origin[1], width - 20, height - 20 - origin[1]).rgb)

        # mutter draws its background anew, a step of brightness aside here and there; a window
        # over it is another colour altogether.
        def as_before():
            return all(abs(now - then) <= 4 for now, then in zip(around_title_bar(), before))

        time.sleep(0.5)
        before = around_title_bar()
        SHELL.maximize(origin)
        if SHELL.QT_DRAWS_TITLE_BARS:
            support.wait_for(
                lambda: re.search(r"xdg_toplevel[@#]\d+\.set_maximized", self.log_text()),
                "the title bar to ask for the window maximized")
        SHELL.park_mouse()
        time.sleep(1)
        support.wait_for(as_before,
                         "the window at its own size and place again")

    def test_keeps_its_size_when_tiled(self):
        # labwc's snap keys hand the window half the output. mutter's edge tiling and KWin's quick
        # tile do not tile a window that may not be resized (the same keys tile a resizable Qt
        # window there), but their keys are pressed all the same. The window puts itself back at
        # its layout's size at once, its picture whole on the output, wherever the tile put it.
        origin = self.activate()
        fixed = size(support.wait_for(lambda: self.requests().get("set_max_size"),
                                      "the window's fixed size"))
        # Its size on the output, with the frame that Qt draws on some compositors.
        own = size(support.wait_for(lambda: self.requests().get("set_window_geometry"),
                                    "the window's geometry"))
        for key in SHELL.TILE_KEYS:
            configured = len(self.configures())
            HOST.run("xdotool", "key", key)
            # A compositor that does not tile a window of one size sends nothing.
            deadline = time.monotonic() + 3
            tiles = []
            while not tiles and time.monotonic() < deadline:
                time.sleep(0.1)
                tiles = [c for c in self.configures()[configured:]
                         if c not in ((0, 0), fixed, own, program.CLIENT_SIZE)]
            print(f"{COMPOSITOR}, {key}:",
                  f"tiled at {tiles[0][0]} x {tiles[0][1]}" if tiles else "not tiled")
            support.wait_for(lambda: size(self.requests()["set_window_geometry"]) == own,
                             f"the window at its own size again after {key}")
            SHELL.park_mouse()
            support.wait_for(lambda: SHELL.find(self.reference_before_typing),
                             f"the window's picture whole after {key}", timeout=30)

    def activate(self):
        """Where the window is on the output, once a click on a label has made it the active
        one, as a person's would, the focus left on Calculate."""
        SHELL.park_mouse()
        origin = support.wait_for(lambda: SHELL.find(self.reference_before_typing),
                                  "the window on the Wayland output", timeout=30)
        SHELL.click(origin, "Label2")
        SHELL.park_mouse()
        return origin

    def configures(self):
        """The sizes the compositor has asked the window for, in order."""
        return [tuple(int(n) for n in sizes) for sizes in
                re.findall(r"xdg_toplevel[@#]\d+\.configure\((\d+), (\d+),", self.log_text())]

    def requests(self):
        """The window's latest toplevel and surface requests, each by name."""
        # libwayland 1.21 writes an object as interface@id, 1.23 as interface#id. A request sent
        # again replaces the one before.
        return dict(re.findall(r"-> xdg_(?:toplevel|surface)[@#]\d+\.(set_\w+)\((.*)\)",
                               self.log_text()))

    def log_text(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def test_matches_its_menu_entry_and_keeps_its_size(self):
        # Fixed: the compositor may not resize it. Where Qt draws the window's frame itself
        # (Qt 6.8 on weston), it asks again once the frame is made, with the sizes of the window
        # geometry, frame included; the client area inside is the one the picture test finds.
        def settled():
            sent = self.requests()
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
    support.run_tests(globals(), "binary", "compositor")
