# SPDX-License-Identifier: MIT
"""A private desktop for driving the real Skarvel binary from outside its process.

Desktop starts an X server on a display of its own choosing, a window manager and a D-Bus
session with the accessibility bus behind it; Skarvel runs there as on a user's desktop, and is
reached only as a user or a screen reader reaches it: X input, the clipboard, screenshots and
AT-SPI. Everything started is stopped again, by process group, however a test ends.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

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

# Pixel places of the controls in the window, at 15 twips to the pixel.
LAYOUT = {
    "Label1": (24, 8, 89, 17),
    "Text1": (24, 24, 89, 25),
    "Command1": (152, 16, 57, 25),
    "Label2": (24, 64, 121, 17),
    "Text2": (24, 80, 89, 25),
}
CLIENT_SIZE = (218, 116)
SCREEN_SIZE = (1280, 800)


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


class Desktop:
    def __init__(self, window_manager=True, screen=SCREEN_SIZE):
        require_tools()
        self.screen_size = screen
        # A test runner that gives up on a test sends SIGTERM; turn it into an exit, so that
        # the cleanup below still stops the X server and the buses.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        self._groups = []
        try:
            self.display = self._start_x_server()
            # A user's session has a private runtime folder and home; so does this one. Nothing
            # else of the developer's environment (locale, toolkit settings, Wayland) comes
            # along, so the programs see the same session on every machine.
            self._runtime = tempfile.TemporaryDirectory(prefix="skarvel-e2e-")
            home = os.path.join(self._runtime.name, "home")
            os.makedirs(os.path.join(home, ".config"))
            self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                        "LANG": "C.UTF-8", "DISPLAY": self.display,
                        "XDG_RUNTIME_DIR": self._runtime.name}
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
            self._start_accessibility_bus()
            if window_manager:
                self._start_window_manager()
        except BaseException:
            self.stop()
            raise

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, start_new_session=True, **kwargs)
        self._groups.append(process)
        return process

    def _read_line(self, fd, what):
        ready, _, _ = select.select([fd], [], [], 10)
        if not ready:
            raise RuntimeError(f"{what} did not start")
        line = b""
        while not line.endswith(b"\n"):
            chunk = os.read(fd, 256)
            if not chunk:
                break
            line += chunk
        os.close(fd)
        return line.decode().strip()

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        screen = f"{self.screen_size[0]}x{self.screen_size[1]}x24"
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        return ":" + self._read_line(read_end, "Xvfb")

    def _start_session_bus(self):
        read_end, write_end = os.pipe()
        self.spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                    pass_fds=(write_end,), env=self.env)
        os.close(write_end)
        return self._read_line(read_end, "the D-Bus session")

    def _start_accessibility_bus(self):
        # Qt does not start the accessibility bus itself: asking for its address does.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                       env=self.env, check=True, capture_output=True, timeout=10)

    def _start_window_manager(self):
        """Starts openbox and waits until it manages windows. It names itself on the root
        window early in its start, before it has set up its desktops and entered its event
        loop: a window shown in that time is never mapped. Only the event loop changes the
        number of desktops, so one desktop more and back again shows it running; a switch of
        desktop would show a notice over the screen for a second."""
        self.spawn(["openbox", "--sm-disable"], env=self.env)

        def desktops():
            out = self.run("xdotool", "get_num_desktops", check=False).strip()
            return int(out) if out.isdigit() else None

        def now_has(number):
            # Asked again until done: until openbox has listed what it supports, xdotool
            # refuses to ask.
            self.run("xdotool", "set_num_desktops", str(number), check=False)
            return desktops() == number

        configured = wait_for(desktops, "the window manager's desktops")
        for number in (configured + 1, configured):
            wait_for(lambda: now_has(number), f"the window manager to make {number} desktops")

    def end(self, process):
        """Stops one process group this desktop started, before the others."""
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=5)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        self._groups.remove(process)

    def stop(self):
        for process in reversed(self._groups):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self._groups):
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self._groups.clear()
        if getattr(self, "_runtime", None):
            self._runtime.cleanup()
            self._runtime = None

    def run(self, *argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, check=False,
                                timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def set_font_resolution(self, dpi):
        """Sets Xft.dpi as a desktop's settings do, or clears it (None)."""
        resources = f"Xft.dpi: {dpi}\n" if dpi else ""
        subprocess.run(["xrdb", "-load", "-"], input=resources, text=True, env=self.env,
                       check=True, timeout=10)

    def launch(self, binary, scale=None, accessible=False, locale=None, environment=None):
        """The program on this desktop; environment names variables to set for it alone, such
        as the locale's LC_ variables beside LANG."""
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        if locale:
            env["LANG"] = locale
        env.update(environment or {})
        if scale is not None:
            env["QT_SCALE_FACTOR"] = str(scale)
        if accessible:
            # QT_ACCESSIBILITY=1 alone leaves the AT-SPI desktop empty.
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        process = self.spawn([binary], env=env, stderr=None)
        return Skarvel(self, process, scale or 1)

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard", check=False)

    def offer_clipboard(self, text):
        """Puts text on the clipboard as another program would; xclip serves it from the
        background, so its output must not be waited for."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=20)


def has_ended(pid):
    """Whether a process that is not this one's child has ended: it is gone, or a zombie. Where
    the first process of the pid namespace reaps no orphans (a container's init may not), a
    program its launcher left stays a zombie once it has ended."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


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

    def click(self, control, scale=None):
        left, top, width, height = self.control_geometry(control, scale)
        x, y = left + width // 2, top + height // 2
        self.desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")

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


class Image:
    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, "screenshot of an unexpected size"
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def crop(self, left, top, width, height):
        rows = [self.rgb[((top + y) * self.width + left) * 3:
                         ((top + y) * self.width + left + width) * 3] for y in range(height)]
        return Image(width, height, b"".join(rows))

    def ink_columns(self, threshold=100):
        """The columns holding dark pixels: text drawn on the light window."""
        return sorted({x for y in range(self.height) for x in range(self.width)
                       if max(self.pixel(x, y)) < threshold})


    def stroke_width(self, edge=40):
        """How thick the text's strokes are drawn, in pixels: the ink (darkness against the
        lightest pixel) of each run of dark pixels along a row, its shaded rims included, on
        average. It measures the weight a face is drawn in, whatever the letters: about 1.5 for
        the regular face at 11 pixels, 2 and more for the bold one."""
        ink = runs = 0
        for y in range(self.height):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            levels = [sum(row[x:x + 3]) / 3 for x in range(0, len(row), 3)]
            background = max(levels)
            inside = False
            for level in levels + [background]:
                darkness = background - level
                if darkness > edge:
                    runs += not inside
                    inside = True
                    ink += darkness / 255
                elif inside:
                    ink += darkness / 255
                    inside = False
        return ink / runs if runs else 0.0


# The captions are bold, and the boxes' text is regular in the same face and size. A caption is
# measured against its own text typed into the frequency box: the same letters, drawn regular by
# the same program and rasteriser in the same run. A caption drawn with strokes less than this
# much heavier than that has lost its weight: a regular caption measures 0.95 to 1.06 times its
# text in the box, a bold one 1.36 to 1.69 (on Linux and under wine, at one and two pixels a
# point).
BOLD_OVER_REGULAR = 1.2
CAPTIONS = {"Label1": "Frequency MHz", "Label2": "Dipole Length in feet"}


# How a style draws the boxes and the button: the width of the frame that no text may reach,
# and the colour inside a box. Windows 11's has a wider focus ring, and boxes shaded by their
# state, which are not checked.
FRAMES = {"default": (3, (255, 255, 255)), "windows11": (4, None)}


def warning_faults(app, warning, framed_on_screen=True, controls=LAYOUT):
    """What is wrong with where the warning shows: off the screen (with its frame, or only its
    own area where the program cannot know the frame), or over one of the window's controls,
    which it would hide and whose clicks it would take."""
    x, y, width, height = app.frame_geometry(warning)
    faults = []
    left, top, w, h = (x, y, width, height) if framed_on_screen else app.client_geometry(warning)
    screen_width, screen_height = app.desktop.screen_size
    if left < 0 or top < 0 or left + w > screen_width or top + h > screen_height:
        faults.append(f"the warning at {(left, top, w, h)} is not all on the screen")
    for name in controls:
        left, top, w, h = app.control_geometry(name)
        if x < left + w and left < x + width and y < top + h and top < y + height:
            faults.append(f"the warning at {(x, y, width, height)} lies over {name}")
    return faults


def inside_of(shot, name, scale=1, style="default"):
    """What a control shows within its frame, where the style draws one."""
    frame = FRAMES[style][0]
    left, top, width, height = LAYOUT[name]
    inset = frame * scale if name.startswith(("Text", "Command")) else 0
    return shot.crop(left * scale + inset, top * scale + inset,
                     width * scale - 2 * inset, height * scale - 2 * inset)


def drawing_faults(shot, scale=1, style="default"):
    """What is wrong with the window's picture: a control with no text at its place, text that
    runs into a control's right edge (a clipped caption), a box not filled as the style fills
    it. Whether the captions are bold, caption_weight_faults tells."""
    fill = FRAMES[style][1]
    faults = []
    for name in LAYOUT:
        inside = inside_of(shot, name, scale, style)
        ink = inside.ink_columns()
        if not ink:
            faults.append(f"{name} shows no text")
        elif ink[-1] >= inside.width - 1:
            faults.append(f"{name}'s text runs into its edge")
        colour = inside.pixel(inside.width - 2, inside.height // 2)
        if name.startswith("Text") and fill and colour != fill:
            faults.append(f"{name} is not a box at its place: {colour} where {fill} fills one")
    return faults


def caption_weight_faults(app, shot, style="default"):
    """A caption of the window's picture shot that is not drawn bold: its strokes against those
    of its own text typed into the frequency box, which draws it regular. Leaves the window as it
    starts: the frequency box holding "Text1", the focus on Calculate."""
    faults = []
    for name, caption in CAPTIONS.items():
        app.set_box("Text1", caption)
        # Its start in sight, as the caption's is, and the focus (and its cursor) in the next box,
        # which selects its text on taking it: once that is copied, the keys before it are drawn.
        app.desktop.offer_clipboard("-")
        app.key("Home", "Tab")
        app.copied("Text2")
        regular = inside_of(app.screenshot(), "Text1", app.scale, style).stroke_width()
        drawn = inside_of(shot, name, app.scale, style).stroke_width()
        ratio = drawn / regular if regular else 0.0
        if ratio < BOLD_OVER_REGULAR:
            faults.append(f"{name} is not drawn bold: its strokes are {ratio:.2f} times those "
                          f"of its text drawn regular")
    app.set_box("Text1", "Text1")
    app.key("Tab", "Tab")
    return faults
