# SPDX-License-Identifier: MIT
"""A private desktop for driving the real Skarvel binary from outside its process.

Desktop starts an X server on a display of its own choosing, a window manager and a D-Bus
session with the accessibility bus behind it; Skarvel runs there as on a user's desktop, and is
reached only as a user or a screen reader reaches it: X input, the clipboard, screenshots and
AT-SPI (program.py drives it). Everything started is stopped again, by process group, however a
test ends.
"""

import os
import select
import signal
import subprocess
import sys
import tempfile

from support import require_tools, wait_for
from program import Skarvel


SCREEN_SIZE = (1280, 800)

_desktops = []


def _stop_every_desktop(signal_number, _frame):
    for desktop in reversed(_desktops):
        desktop.stop()
    print("stopped by signal", signal_number, file=sys.stderr, flush=True)
    os._exit(128 + signal_number)


class Desktop:
    def __init__(self, window_manager=True, screen=SCREEN_SIZE):
        require_tools()
        self.screen_size = screen
        # A test runner that gives up on a test sends SIGTERM: every desktop is stopped and the
        # suite ends there. An exception would be taken by unittest as that test's error, and
        # the next test run.
        signal.signal(signal.SIGTERM, _stop_every_desktop)
        _desktops.append(self)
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
        # The session's own services come first, from its runtime folder: the desktop
        # portal's, which the bus would start for a program that asks for it (Qt 6.8's window
        # does), starts nothing here. The tests serve a stand-in portal of their own where they
        # need one (portal.py), and a machine's real one would take its name.
        services = os.path.join(self.env["XDG_RUNTIME_DIR"], "dbus-1", "services")
        os.makedirs(services)
        with open(os.path.join(services, "org.freedesktop.portal.Desktop.service"), "w") as file:
            file.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n")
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
        if self in _desktops:
            _desktops.remove(self)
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

    def clipboard(self, selection="clipboard", target=None):
        typed = ["-t", target] if target else []
        return self.run("xclip", "-o", "-selection", selection, *typed, check=False)

    def offer_clipboard(self, text, target=None, selection="clipboard"):
        """Puts text on the clipboard (or the primary selection) as another program would, as
        plain text or only as the type named (text/html); xclip serves it from the background,
        so its output must not be waited for."""
        typed = ["-t", target] if target else []
        subprocess.run(["xclip", "-selection", selection, "-i", *typed], input=text.encode(),
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=20)

