# SPDX-License-Identifier: MIT
"""The running Skarvel and its window, as a person reaches it from the X server: its place,
its controls by the layout table, keys, clicks, the clipboard and screenshots."""

import os
import re
import signal
import subprocess
import time

from image import Image
from support import has_ended, wait_for

# Pixel places of the controls in the window, at 15 twips to the pixel.
LAYOUT = {
    "Label1": (24, 8, 89, 17),
    "Text1": (24, 24, 89, 25),
    "Command1": (152, 16, 57, 25),
    "Label2": (24, 64, 121, 17),
    "Text2": (24, 80, 89, 25),
}
CLIENT_SIZE = (218, 116)


class Skarvel:
    """The running program and its window, as seen from the X server."""

    def __init__(self, desktop, process, scale=1, pid=None):
        """The program started as process, or by it where pid is given (a launcher that
        waits for the program it started)."""
        self.desktop = desktop
        self.process = process
        self.pid = pid or process.pid
        self.scale = scale
        self._launched = time.monotonic()
        try:
            self.window = wait_for(self._main_window, "the Skarvel window")
        except AssertionError as timeout:
            raise AssertionError(f"{timeout}; {self._why_no_window()}") from None
        self.origin = self.client_geometry()[:2]
        # The window is mapped empty and its controls drawn a moment later; a person starts
        # once they see them.
        wait_for(self._drawn, "the Skarvel window's controls drawn")

    def _drawn(self):
        """Whether the window shows more than one colour, its empty background."""
        rgb = self.screenshot().rgb
        return rgb != rgb[:3] * (len(rgb) // 3)

    def _why_no_window(self):
        """What a start that showed no window was doing when the wait ran out, and whether the
        window came late or never."""
        if self.process.poll() is not None:
            return f"Skarvel exited with status {self.process.returncode}"
        pid = self.pid
        threads = []
        for task in sorted(os.listdir(f"/proc/{pid}/task")):
            try:
                with open(f"/proc/{pid}/task/{task}/comm") as comm, \
                        open(f"/proc/{pid}/task/{task}/wchan") as wchan:
                    threads.append(f"{comm.read().strip()} in {wchan.read().strip() or '-'}")
            except OSError:
                pass
        windows = self.desktop.run("xdotool", "search", "--all", "--pid", str(pid),
                                   check=False).split()
        state = (f"then {len(windows)} X windows of its own, {self.cpu_seconds():.2f} s of "
                 f"processor used, threads {', '.join(threads)}")
        try:
            wait_for(self._main_window, "the Skarvel window, late", timeout=30)
            came = "its window showed"
        except AssertionError:
            came = "no window showed in"
        return f"{state}; {came} {time.monotonic() - self._launched:.1f} s after launch"

    def _visible_windows(self):
        out = self.desktop.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                               str(self.pid), "--name", "^Skarvel$", check=False)
        return out.split()

    def _main_window(self):
        windows = self._visible_windows()
        return windows[0] if len(windows) == 1 else None

    def client_geometry(self, window=None):
        info = self.desktop.run("xwininfo", "-id", window or self.window)
        field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_geometry(self, window=None):
        """A window with the frame its window manager drew around it."""
        x, y, width, height = self.client_geometry(window)
        out = self.desktop.run("xprop", "-id", window or self.window, "_NET_FRAME_EXTENTS",
                               check=False)
        extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        left, right, top, bottom = map(int, extents.groups()) if extents else (0, 0, 0, 0)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def corners(self):
        """Where the window's frame stands in each corner of the screen: top left, top right,
        bottom left, bottom right."""
        width, height = self.frame_geometry()[2:]
        right, bottom = (self.desktop.screen_size[0] - width,
                         self.desktop.screen_size[1] - height)
        return [(0, 0), (right, 0), (0, bottom), (right, bottom)]

    def move(self, x, y):
        """Moves the window's frame to x, y, as a person drags it there, and waits until it
        stands there. xdotool's --sync does not wait for a move of 50 pixels or less up or
        down: it returns before a move along the screen's width, and clicks would miss."""
        frame_x, frame_y, _, _ = self.frame_geometry()
        client_x, client_y, _, _ = self.client_geometry()
        x, y = x + client_x - frame_x, y + client_y - frame_y
        self.desktop.run("xdotool", "windowmove", self.window, str(x), str(y))
        # Read back where the window manager put it, rather than trust the point asked for.
        if (x, y) != (client_x, client_y):
            wait_for(lambda: self.client_geometry()[:2] != (client_x, client_y),
                     f"the window to move to {x}, {y}")
        self.origin = self.client_geometry()[:2]

    def title(self):
        return self.desktop.run("xdotool", "getwindowname", self.window).strip()

    def warning(self):
        """The message box's window, if one is shown."""
        others = [w for w in self._visible_windows() if w != self.window]
        return others[0] if others else None

    def dismiss_warning(self):
        """Waits for the warning box, then dismisses it with Return as a person does."""
        box = wait_for(self.warning, "the warning box")
        self.desktop.run("xdotool", "windowactivate", "--sync", box)
        self.key("Return")
        wait_for(lambda: self.warning() is None, "the warning box to close")

    def control_geometry(self, control, scale=None):
        """Where a control is on the screen, at the scale the program runs at or the one given."""
        scale = scale or self.scale
        left, top, width, height = LAYOUT[control]
        return (self.origin[0] + left * scale, self.origin[1] + top * scale, width * scale,
                height * scale)

    def click(self, control, scale=None, button=1):
        left, top, width, height = self.control_geometry(control, scale)
        x, y = left + width // 2, top + height // 2
        self.desktop.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def park_mouse(self):
        self.desktop.run("xdotool", "mousemove", "0", "0")

    def key(self, *keys):
        self.desktop.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        if text:
            self.desktop.run("xdotool", "type", "--delay", "1", "--", text)

    def copied(self, expected):
        """Ctrl+C in the focused control, then what the clipboard holds once it is expected."""
        self.key("ctrl+c")
        try:
            wait_for(lambda: self.desktop.clipboard() == expected,
                     f"the clipboard to hold {expected!r}", timeout=15)
            return expected
        except AssertionError:
            return self.desktop.clipboard()

    def read_box(self, control, expected):
        """What a box shows, as a person reads it: click in it, select all and copy."""
        self.click(control)
        self.key("ctrl+a")
        return self.copied(expected)

    def set_box(self, control, text):
        self.click(control)
        self.key("ctrl+a")
        if text:
            self.type(text)
        else:
            self.key("Delete")

    def screenshot(self, window=None):
        """The window's client area as rows of RGB bytes."""
        width, height = self.client_geometry(window)[2:]
        raw = subprocess.run(["import", "-window", window or self.window, "-depth", "8", "rgb:-"],
                             env=self.desktop.env, capture_output=True, check=True,
                             timeout=20).stdout
        return Image(width, height, raw)

    def cpu_seconds(self):
        """Processor time the program has used so far, in seconds."""
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def wait_for_exit(self, timeout=10):
        """The program's exit status once it has ended; None for a program that a launcher
        started, which is seen to end, but whose status its launcher keeps."""
        if self.pid != self.process.pid:
            wait_for(lambda: has_ended(self.pid), "Skarvel to end", timeout)
            return None
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Skarvel still running {timeout} s after its window closed")

    def stop(self):
        if self.pid != self.process.pid:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

