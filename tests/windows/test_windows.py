# SPDX-License-Identifier: MIT
"""Skarvel.exe as a Windows user gets it, under wine on a private X server with a window manager:
the version record in the executable, the zip's folder driven from outside with real keys,
clicks and the clipboard, and the installer installed, used and uninstalled silently.

Usage: /usr/bin/python3 test_windows.py BUILD PREFIX PREFIX_11
BUILD is the windows preset's build, with its packages made (cpack); PREFIX is a wine prefix
with Windows's fonts, PREFIX_11 the same as Windows 11; the test copies them and leaves them as
they were.
"""

import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import desktop as dt  # noqa: E402
from wine import Wine  # noqa: E402

BUILD = PREFIX = PREFIX_11 = None
VERSION = "1.00"
# The program and exactly the DLLs it loads, nothing else.
FOLDER = {"Skarvel.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "platforms/qwindows.dll",
          "styles/qmodernwindowsstyle.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
          "libwinpthread-1.dll"}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skarvel"


def setUpModule():
    global DESKTOP, WINE, SCRATCH
    dt.require_tools({"wine": "wine", "wineserver": "wine"}, "Windows tests")
    # Cleanups run even when a later step of the set-up fails.
    SCRATCH = tempfile.TemporaryDirectory(prefix="skarvel-windows-")
    unittest.addModuleCleanup(SCRATCH.cleanup)
    prefix = Path(SCRATCH.name) / "prefix"
    subprocess.run(["cp", "-a", str(PREFIX), str(prefix)], check=True)
    DESKTOP = dt.Desktop()
    unittest.addModuleCleanup(DESKTOP.stop)
    WINE = Wine(DESKTOP, prefix)
    unittest.addModuleCleanup(WINE.stop)


def files_in(folder):
    return {p.relative_to(folder).as_posix() for p in Path(folder).rglob("*") if p.is_file()}


def registry(key):
    """The values of a registry key as `reg query` lists them, or None where there is no key."""
    result = WINE.run("reg", "query", key, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3 and fields[1].startswith("REG_"):
            values[fields[0]] = fields[2]
    return values


class VersionRecordTest(unittest.TestCase):
    """What Explorer shows in the executable's Properties, read back with pefile."""

    def test_version_record(self):
        import pefile

        pe = pefile.PE(str(BUILD / "app" / "Skarvel.exe"))
        fixed = pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (1 << 16, 0))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (1 << 16, 0))
        strings, translations = {}, []
        for info in pe.FileInfo[0]:
            for table in getattr(info, "StringTable", []):
                self.assertEqual(table.LangID, b"040904B0")
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
            for var in getattr(info, "Var", []):
                translations.append(var.entry.get(b"Translation"))
        self.assertEqual(strings["CompanyName"], "none")
        self.assertEqual(strings["FileDescription"], "Half-wave dipole length calculator")
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["InternalName"], "Skarvel")
        self.assertEqual(strings["OriginalFilename"], "Skarvel.exe")
        self.assertEqual(strings["ProductName"], "Skarvel")
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(translations, ["0x0409 0x04b0"])


class Driving:
    """The checks a person makes of the program, wherever it was installed from."""

    def open(self, executable, wine, style="default"):
        """The program started in a prefix, its window as it is first drawn checked."""
        process = DESKTOP.spawn(["wine", str(executable)], env=wine.env)
        app = dt.Skarvel(DESKTOP, process)
        self.addCleanup(app.stop)
        self.assertEqual(app.title(), "Skarvel")
        self.assertEqual(app.client_geometry()[2:], dt.CLIENT_SIZE)
        app.park_mouse()
        self.assertEqual(dt.drawing_faults(app.screenshot(), style=style), [])
        return app

    def drive(self, executable):
        app = self.open(executable, WINE)

        # The focus starts on Calculate; Tab runs to the frequency, the result and back.
        app.key("Tab")
        self.assertEqual(app.copied("Text1"), "Text1")
        app.key("Tab")
        self.assertEqual(app.copied("Text2"), "Text2")
        app.key("Tab", "space")
        app.dismiss_warning()

        app.set_box("Text1", "14")
        app.click("Command1")
        length = "33.42857142857143"
        self.assertEqual(app.read_box("Text2", length), length)

        # The warning opens beside the window's frame, wherever the window is, leaving its
        # controls in sight and within reach.
        top_left, _, _, bottom_right = app.corners()
        for corner in [top_left, bottom_right]:
            with self.subTest(corner=corner):
                app.move(*corner)
                app.set_box("Text1", "abc")
                app.click("Command1")
                warning = dt.wait_for(app.warning, "the warning box")
                # Wine tells the program the frame a Windows desktop would draw, which is a
                # pixel or two off the one the window manager draws.
                self.assertEqual(dt.warning_faults(app, warning, framed_on_screen=False), [])
        app.dismiss_warning()
        self.assertEqual(app.read_box("Text1", "abc"), "abc")
        self.assertEqual(app.read_box("Text2", length), length)

        DESKTOP.run("xdotool", "windowactivate", "--sync", app.window)
        app.key("alt+F4")
        self.assertEqual(app.wait_for_exit(timeout=30), 0)


def unpacked_zip(test):
    """The zip's folder, unpacked for one test."""
    unpacked = tempfile.TemporaryDirectory()
    test.addCleanup(unpacked.cleanup)
    with zipfile.ZipFile(BUILD / f"Skarvel-{VERSION}-win64.zip") as archive:
        archive.extractall(unpacked.name)
    return Path(unpacked.name) / f"Skarvel-{VERSION}-win64"


class ZipTest(Driving, unittest.TestCase):
    def test_folder_holds_what_the_program_loads_and_runs(self):
        folder = unpacked_zip(self)
        self.assertEqual(files_in(folder), FOLDER)
        self.drive(folder / "Skarvel.exe")


class WindowsElevenTest(Driving, unittest.TestCase):
    """On Windows 11 Qt draws in that version's own style, with other box frames and button
    margins; the window keeps its shape and its captions there too."""

    def test_window_in_the_windows_11_style(self):
        prefix = Path(SCRATCH.name) / "prefix-11"
        subprocess.run(["cp", "-a", str(PREFIX_11), str(prefix)], check=True)
        wine = Wine(DESKTOP, prefix)
        self.addCleanup(wine.stop)
        self.open(unpacked_zip(self) / "Skarvel.exe", wine, style="windows11")


class InstallerTest(Driving, unittest.TestCase):
    def test_silent_install_use_and_uninstall(self):
        drive_c = Path(WINE.prefix) / "drive_c"
        folder = drive_c / "Program Files" / "Skarvel"
        menu = drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/Skarvel"

        installer = WINE.run(BUILD / f"Skarvel-{VERSION}-win64.exe", "/S")
        WINE.wait()
        self.assertEqual(installer.returncode, 0)
        self.assertEqual(files_in(folder), FOLDER | {"Uninstall.exe"})
        self.assertTrue((menu / "Skarvel.lnk").is_file())
        entry = registry(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayName"], "Skarvel")
        self.assertEqual(entry["DisplayVersion"], VERSION)
        self.assertEqual(entry["Publisher"], "none")

        self.drive(folder / "Skarvel.exe")

        # The uninstaller runs from a copy of itself, so its end is the prefix's programs'.
        WINE.run(folder / "Uninstall.exe", "/S")
        WINE.wait()
        self.assertFalse(folder.exists(), sorted(files_in(folder)) if folder.exists() else "")
        self.assertFalse(menu.exists())
        self.assertIsNone(registry(UNINSTALL_KEY))
        self.assertIsNone(registry(r"HKLM\Software\none\Skarvel"))


if __name__ == "__main__":
    dt.run_tests(globals(), "build", "prefix", "prefix_11", kind=lambda p: Path(p).resolve())
