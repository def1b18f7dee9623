# SPDX-License-Identifier: MIT
"""Skarvel.exe as a Windows user gets it, under wine on a private X server with a window manager:
the version record in the executable, the zip's folder driven from outside with real keys,
clicks and the clipboard, and the installer installed, used and uninstalled silently.

Usage: /usr/bin/python3 test_windows.py BUILD PREFIX PREFIX_11
BUILD is the windows preset's build, with its packages made (cpack); PREFIX is a wine prefix
with Windows's fonts, PREFIX_11 the same as Windows 11; the test copies them and leaves them as
they were.
"""

import re
import struct
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import desktop as dt
import faults
import program
import project
import support
from wine import Wine

BUILD = PREFIX = PREFIX_11 = None
# The version as users see it, and the file version it names, from CMakeLists.txt.
VERSION = project.cmake_setting("SKARVEL_DISPLAY_VERSION")
FILE_VERSION = project.project_version()
# The program and exactly the DLLs it loads, nothing else.
FOLDER = {"Skarvel.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "platforms/qwindows.dll",
          "styles/qmodernwindowsstyle.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
          "libwinpthread-1.dll"}
# The colour emoji face of GNOME's and KDE Plasma's desktops, a bitmap face, which wine finds
# among the machine's.
EMOJI_FACE = Path("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skarvel"


def setUpModule():
    global DESKTOP, WINE, SCRATCH
    support.require_tools({"wine": "wine", "wineserver": "wine"}, "Windows tests")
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


class ManifestTest(unittest.TestCase):
    """What Windows reads from the executable before it starts it."""

    def test_manifest(self):
        import pefile

        pe = pefile.PE(str(BUILD / "app" / "Skarvel.exe"))
        manifests = [entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries
                     if entry.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]]
        self.assertEqual(len(manifests), 1, "no application manifest")
        (name,) = manifests[0].directory.entries
        self.assertEqual(name.id, 1)  # the one Windows reads for a program
        data = name.directory.entries[0].data.struct
        text = pe.get_data(data.OffsetToData, data.Size).decode("utf-8")
        self.assertIn('<requestedExecutionLevel level="asInvoker" uiAccess="false"/>', text)
        # Windows 10 and 11 share their identifier.
        self.assertIn('<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>', text)
        # As Qt itself asks when the manifest does not say.
        self.assertIn(">PerMonitorV2</dpiAwareness>", text)
        self.assertIn(f'name="Skarvel" version="{FILE_VERSION}"', text)


def shortcut_target(link):
    """The file a Windows shortcut (.lnk) starts: its local base path and common suffix, from
    the link's LinkInfo structure."""
    data = Path(link).read_bytes()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    assert flags & 0x2, "the shortcut has no LinkInfo"
    header_size, _, _, base, _, suffix = struct.unpack_from("<6I", data, offset + 4)
    if header_size >= 0x24:
        base_unicode, suffix_unicode = struct.unpack_from("<2I", data, offset + 0x1C)

        def string(at):
            end = data.index(b"\0\0", offset + at)
            end += (end - offset - at) % 2
            return data[offset + at:end].decode("utf-16-le")
        return string(base_unicode) + string(suffix_unicode)
    string = lambda at: data[offset + at:data.index(b"\0", offset + at)].decode("latin-1")
    return string(base) + string(suffix)


def unix_path(prefix, windows):
    """Where a path of drive C: is in a wine prefix."""
    drive, rest = windows.split(":", 1)
    assert drive.upper() == "C", windows
    return Path(prefix) / "drive_c" / Path(*[p for p in rest.split("\\") if p not in ("", ".")])


class Driving:
    """The checks a person makes of the program, wherever it was installed from."""

    def open(self, executable, wine, style="default"):
        """The program started in a prefix, its window as it is first drawn checked."""
        process = DESKTOP.spawn(["wine", str(executable)], env=wine.env)
        return self.opened(program.Skarvel(DESKTOP, process), style)

    def opened(self, app, style="default"):
        self.addCleanup(app.stop)
        self.assertEqual(app.title(), "Skarvel")
        self.assertEqual(app.client_geometry()[2:], program.CLIENT_SIZE)
        app.park_mouse()
        shot = app.screenshot()
        self.assertEqual(faults.drawing_faults(shot, style=style), [])
        self.assertEqual(faults.caption_weight_faults(app, shot, style=style), [])
        return app

    def drive(self, executable=None, launched=None):
        """The program at executable driven, or one already launched by other means."""
        app = launched or self.open(executable, WINE)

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
                warning = support.wait_for(app.warning, "the warning box")
                # Wine tells the program the frame a Windows desktop would draw, which is a
                # pixel or two off the one the window manager draws.
                self.assertEqual(faults.warning_faults(app, warning, framed_on_screen=False), [])
        app.dismiss_warning()
        self.assertEqual(app.read_box("Text1", "abc"), "abc")
        self.assertEqual(app.read_box("Text2", length), length)

        DESKTOP.run("xdotool", "windowactivate", "--sync", app.window)
        app.key("alt+F4")
        self.assertIn(app.wait_for_exit(timeout=30), (0, None) if launched else (0,))


def program_process(name):
    """The process id of a running Windows program of that file name, under wine."""
    for entry in Path("/proc").iterdir():
        try:
            command = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if entry.name.isdigit() and command and re.search(rb"[\\/]" + re.escape(name.encode())
                                                         + rb"$", command[0], re.I):
            return int(entry.name)
    return None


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


def read_through_ui_automation(wine, *arguments):
    """What uia_reader.exe reads of the program's windows, as Narrator or NVDA would: for each
    shown window titled Skarvel, its lines; none where this wine has no UI Automation client."""
    result = wine.run(BUILD / "tests" / "windows" / "uia_reader.exe", "Skarvel", *arguments,
                      capture_output=True, text=True, encoding="utf-8", timeout=120)
    if result.returncode == 1:
        return None
    assert result.returncode == 0, result.stdout + result.stderr
    windows = []
    for line in result.stdout.splitlines():
        if line.startswith("window "):
            windows.append([])
        if windows:
            windows[-1].append(line)
    return windows


# What UI Automation says where it lacks a part: E_NOTIMPL.
NOT_IMPLEMENTED = "none (0x80004001)"


class ScreenReaderTest(unittest.TestCase):
    """The window as a Windows screen reader reads it through UI Automation, which Qt answers
    from the same accessible interfaces the AT-SPI suites read on Linux. Wine's UI Automation
    gives each element's control type and name; where it gives no value, text or invoke pattern
    (wine 10 answers E_NOTIMPL for each), those checks are skipped, saying so."""

    def setUp(self):
        process = DESKTOP.spawn(["wine", str(unpacked_zip(self) / "Skarvel.exe")], env=WINE.env)
        self.app = program.Skarvel(DESKTOP, process)
        self.addCleanup(self.app.stop)

    def read(self, *arguments):
        windows = read_through_ui_automation(WINE, *arguments)
        if windows is None:
            self.skipTest("this wine has no UI Automation client (CUIAutomation)")
        return windows

    def test_window_boxes_and_button_by_name(self):
        self.app.set_box("Text1", "\U0001d7cf\U0001d7d2")
        (window,) = self.read()
        elements = [line for line in window if not line.startswith("  ")]
        self.assertEqual(elements, ["window Skarvel", "text Frequency MHz", "edit Frequency MHz",
                                    "button Calculate", "text Dipole Length in feet",
                                    "edit Dipole Length in feet"])
        frequency = window[window.index("edit Frequency MHz") + 1:][:2]
        for part, given in [("value", "\U0001d7cf\U0001d7d2"),
                            ("text", "\U0001d7cf\U0001d7d2 (2 characters)")]:
            with self.subTest(part=part):
                line = next(line for line in frequency if line.startswith(f"  {part}: "))
                if line == f"  {part}: {NOT_IMPLEMENTED}":
                    self.skipTest(f"this wine's UI Automation gives no {part} pattern")
                self.assertEqual(line, f"  {part}: {given}")

    def test_calculate_through_its_invoke_pattern(self):
        self.app.set_box("Text1", "14")
        self.app.park_mouse()
        (window,) = self.read("--invoke")
        self.assertIn("button Calculate", window)
        invoked = next(line for line in window if line.startswith("invoked: "))
        if invoked == "invoked: 0x80004001":
            self.skipTest("this wine's UI Automation gives no invoke pattern")
        self.assertEqual(invoked, "invoked: 0x00000000")
        self.assertEqual(self.app.read_box("Text2", "33.42857142857143"), "33.42857142857143")

    def test_warning_read_with_its_sentence(self):
        self.app.set_box("Text1", "abc")
        self.app.click("Command1")
        support.wait_for(self.app.warning, "the warning box")
        windows = self.read()
        self.assertEqual(len(windows), 2, windows)
        (warning,) = [w for w in windows if "button OK" in w]
        sentence = ("\u200e“\u2068abc\u2069” is not a number: type the frequency in megahertz, "
                    "such as \u206814.2\u2069.")
        self.assertIn(f"text {sentence}", warning)
        self.app.dismiss_warning()


class CopyThenWarningTest(unittest.TestCase):
    """A length copied from the result box, then a Calculate that warns, the warning closed and
    typing going on, twenty times in a row in one run of the program: under Debian 12's wine 8,
    on a machine with the colour emoji face that desktops install, the program ended at the
    warning in one run of two, in a page fault of Qt's GDI font engine (which read metrics that
    wine gives none of for that face). A crash fails the test with what wine said and the
    steps that led to it."""

    def test_twenty_copies_and_warnings(self):
        self.assertTrue(EMOJI_FACE.exists(), f"{EMOJI_FACE} is missing: install Debian's "
                        "fonts-noto-color-emoji, which the program meets on a desktop")
        said = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(said.close)
        process = DESKTOP.spawn(["wine", str(unpacked_zip(self) / "Skarvel.exe")],
                                env=WINE.env, stderr=said)
        app = program.Skarvel(DESKTOP, process)
        self.addCleanup(app.stop)
        length = "33.42857142857143"
        steps = []

        def what_wine_said():
            said.seek(0)
            return said.read()

        # A program that faults is held, alive, by wine's debugger: its line on stderr tells.
        def crashed():
            return process.poll() is not None or "wine: Unhandled" in what_wine_said()

        def check(step):
            """A step, failed with wine's last words and the steps before where the program
            ended or faulted on the way."""
            try:
                result = step()
            except AssertionError:
                if not crashed():
                    raise
                result = None
            self.assertFalse(crashed(), f"the program faulted or ended (status "
                             f"{process.poll()}) after: {'; '.join(steps)}\n"
                             f"wine said: {what_wine_said()[-2000:]}")
            return result

        for round_ in range(1, 21):
            steps.append(f"round {round_}: 14, Calculate, the length copied")
            app.set_box("Text1", "14")
            app.click("Command1")
            self.assertEqual(check(lambda: app.read_box("Text2", length)), length)
            steps.append("abc, Calculate")
            app.set_box("Text1", "abc")
            app.click("Command1")
            check(lambda: support.wait_for(lambda: app.warning() or crashed(),
                                           "the warning, or the program's end"))
            steps.append("the warning closed, 7 typed")
            check(app.dismiss_warning)
            app.set_box("Text1", "7")
            self.assertEqual(check(lambda: app.read_box("Text1", "7")), "7")


class WindowsElevenTest(Driving, unittest.TestCase):
    """On Windows 11 Qt draws in that version's own style, with other box frames and button
    margins; the window keeps its shape and its captions there too."""

    def test_window_in_the_windows_11_style(self):
        prefix = Path(SCRATCH.name) / "prefix-11"
        subprocess.run(["cp", "-a", str(PREFIX_11), str(prefix)], check=True)
        wine = Wine(DESKTOP, prefix)
        self.addCleanup(wine.stop)
        self.open(unpacked_zip(self) / "Skarvel.exe", wine, style="windows11")


def stretched_share(shot):
    """How many of the 2 x 2 blocks of a picture that hold text are of one colour: all of them
    where a picture drawn at half the size was stretched to the whole, few where the text is
    drawn at its own size, with its edges shaded."""
    inked = uniform = 0
    for y in range(0, shot.height - 1, 2):
        for x in range(0, shot.width - 1, 2):
            block = {shot.pixel(x + dx, y + dy) for dx in (0, 1) for dy in (0, 1)}
            if min(max(colour) for colour in block) < 100:
                inked += 1
                uniform += len(block) == 1
    return uniform / inked if inked else 1.0


class HighResolutionTest(unittest.TestCase):
    """A display set to 192 dots per inch (Windows' 200 %, LogPixels in the registry): Qt
    scales the window by two, and draws its text at that size, not a small picture stretched."""

    def test_window_at_twice_the_resolution(self):
        prefix = Path(SCRATCH.name) / "prefix-192"
        subprocess.run(["cp", "-a", str(PREFIX), str(prefix)], check=True)
        wine = Wine(DESKTOP, prefix)
        self.addCleanup(wine.stop)
        wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                 "REG_DWORD", "/d", "192", "/f", check=True, capture_output=True, timeout=60)
        wine.wait()
        app = program.Skarvel(DESKTOP, DESKTOP.spawn(["wine", str(unpacked_zip(self) / "Skarvel.exe")],
                                                env=wine.env), scale=2)
        self.addCleanup(app.stop)
        self.assertEqual(app.client_geometry()[2:], tuple(2 * v for v in program.CLIENT_SIZE))
        app.park_mouse()
        shot = app.screenshot()
        self.assertEqual(faults.drawing_faults(shot, scale=2), [])
        self.assertEqual(faults.caption_weight_faults(app, shot), [])
        for name in ["Label1", "Text1", "Command1"]:
            with self.subTest(control=name):
                left, top, width, height = (2 * v for v in program.LAYOUT[name])
                self.assertLess(stretched_share(shot.crop(left, top, width, height)), 0.5)
        app.set_box("Text1", "14")
        app.click("Command1")
        self.assertEqual(app.read_box("Text2", "33.42857142857143"), "33.42857142857143")


class InstallerTest(Driving, unittest.TestCase):
    def test_silent_install_use_and_uninstall(self):
        drive_c = Path(WINE.prefix) / "drive_c"
        folder = drive_c / "Program Files" / "Skarvel"
        menu = drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/Skarvel"

        installer = WINE.run(BUILD / f"Skarvel-{VERSION}-win64.exe", "/S")
        WINE.wait()
        self.assertEqual(installer.returncode, 0)
        self.assertEqual(files_in(folder), FOLDER | {"Uninstall.exe"})
        entry = registry(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayName"], "Skarvel")
        self.assertEqual(entry["DisplayVersion"], VERSION)
        self.assertEqual(entry["Publisher"], "none")

        # The Start menu's shortcut names the installed program, and starts it.
        shortcut = menu / "Skarvel.lnk"
        target = unix_path(WINE.prefix, shortcut_target(shortcut))
        self.assertEqual(target, folder / "Skarvel.exe")
        self.assertTrue(target.is_file())
        launcher = DESKTOP.spawn(["wine", "start", "/unix", str(shortcut)], env=WINE.env)
        self.drive(launched=self.opened(program.Skarvel(DESKTOP, launcher, pid=support.wait_for(
            lambda: program_process("Skarvel.exe"), "the program the shortcut starts"))))

        # The uninstaller runs from a copy of itself, so its end is the prefix's programs'.
        WINE.run(folder / "Uninstall.exe", "/S")
        WINE.wait()
        self.assertFalse(folder.exists(), sorted(files_in(folder)) if folder.exists() else "")
        self.assertFalse(menu.exists())
        self.assertIsNone(registry(UNINSTALL_KEY))
        self.assertIsNone(registry(r"HKLM\Software\none\Skarvel"))
        # Nor the company's key, which the installer made for it.
        self.assertIsNone(registry(r"HKLM\Software\none"))


def uninstall_entries():
    """The Add/Remove Programs entries named Skarvel."""
    result = WINE.run("reg", "query", UNINSTALL_KEY.rsplit("\\", 1)[0], capture_output=True,
                      text=True, timeout=60)
    keys = [line.strip() for line in result.stdout.splitlines() if line.strip().startswith("HKEY")]
    return [key for key in keys if (registry(key) or {}).get("DisplayName") == "Skarvel"]


def older_installer(into):
    """A test build of an older version's installer: the same folder, packed by CPack as
    version 0.99."""
    subprocess.run(["cpack", "-G", "NSIS", "-D", "CPACK_PACKAGE_VERSION=0.99",
                    "-D", "CPACK_PACKAGE_FILE_NAME=Skarvel-0.99-win64", "-B", str(into)],
                   cwd=BUILD, check=True, capture_output=True, timeout=600)
    return Path(into) / "Skarvel-0.99-win64.exe"


class UpgradeTest(Driving, unittest.TestCase):
    def test_newer_installer_replaces_the_older(self):
        drive_c = Path(WINE.prefix) / "drive_c"
        folder = drive_c / "Program Files" / "Skarvel"
        menu = drive_c / "ProgramData/Microsoft/Windows/Start Menu/Programs/Skarvel"
        with tempfile.TemporaryDirectory() as scratch:
            older = older_installer(scratch)
            self.assertEqual(WINE.run(older, "/S").returncode, 0)
            WINE.wait()
        self.assertEqual(registry(UNINSTALL_KEY)["DisplayVersion"], "0.99")
        shortcuts = files_in(menu)

        # The newer installer finds the older one's uninstaller, runs it, and installs.
        self.assertEqual(WINE.run(BUILD / f"Skarvel-{VERSION}-win64.exe", "/S").returncode, 0)
        WINE.wait()
        self.assertEqual(files_in(folder), FOLDER | {"Uninstall.exe"})
        self.assertEqual(len(uninstall_entries()), 1, uninstall_entries())
        self.assertEqual(registry(UNINSTALL_KEY)["DisplayVersion"], VERSION)
        self.assertEqual(files_in(menu), shortcuts)
        self.assertEqual(len([name for name in shortcuts if name == "Skarvel.lnk"]), 1)
        shortcut = menu / "Skarvel.lnk"
        self.assertEqual(unix_path(WINE.prefix, shortcut_target(shortcut)), folder / "Skarvel.exe")
        launcher = DESKTOP.spawn(["wine", "start", "/unix", str(shortcut)], env=WINE.env)
        app = self.opened(program.Skarvel(DESKTOP, launcher, pid=support.wait_for(
            lambda: program_process("Skarvel.exe"), "the program the shortcut starts")))
        app.set_box("Text1", "14")
        app.click("Command1")
        self.assertEqual(app.read_box("Text2", "33.42857142857143"), "33.42857142857143")
        app.stop()

        WINE.run(folder / "Uninstall.exe", "/S")
        WINE.wait()
        self.assertFalse(folder.exists(), sorted(files_in(folder)) if folder.exists() else "")
        self.assertFalse(menu.exists())
        self.assertEqual(uninstall_entries(), [])


if __name__ == "__main__":
    support.run_tests(globals(), "build", "prefix", "prefix_11", kind=lambda p: Path(p).resolve())
