# SPDX-License-Identifier: MIT
"""The program as it is installed and shipped: version records, install tree and Debian package.

Usage: /usr/bin/python3 test_packaging.py BUILD_DIR
"""

import os
import plistlib
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import desktop as dt  # noqa: E402

BUILD = None
APP_ID = "org.skarvel.Skarvel"

TOOLS = {
    "x86_64-w64-mingw32-windres": "binutils-mingw-w64-x86-64",
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "dpkg-deb": "dpkg",
    "dpkg-shlibdeps": "dpkg-dev",
    "lintian": "lintian",
    "cpack": "cmake",
}


def setUpModule():
    dt.require_tools(TOOLS, "packaging tests")


def run(*argv, cwd=None):
    result = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


class VersionRecordTest(unittest.TestCase):
    def test_windows_resource_compiles_with_the_record(self):
        with tempfile.TemporaryDirectory() as scratch:
            res = Path(scratch) / "Skarvel.res"
            run("x86_64-w64-mingw32-windres", "--preprocessor=cpp",
                "-i", BUILD / "generated" / "Skarvel.rc", "-O", "res", "-o", res)
            # Decompiling the binary resource shows what Windows will read from it.
            record = run("x86_64-w64-mingw32-windres", "-i", res, "-O", "rc")
        for line in ['FILEVERSION 1, 0, 0, 0', 'PRODUCTVERSION 1, 0, 0, 0', 'LANGUAGE 9, 1',
                     'BLOCK "040904B0"', 'VALUE "CompanyName", "none"',
                     'VALUE "FileVersion", "1.00"', 'VALUE "InternalName", "Skarvel"',
                     'VALUE "OriginalFilename", "Skarvel.exe"', 'VALUE "ProductName", "Skarvel"',
                     'VALUE "ProductVersion", "1.00"', 'VALUE "FileDescription", "',
                     'VALUE "Translation", 0x409, 1200']:
            self.assertIn(line, record)

    def test_bundle_info(self):
        with open(BUILD / "generated" / "Info.plist", "rb") as plist:
            info = plistlib.load(plist)
        self.assertEqual(info["CFBundleName"], "Skarvel")
        self.assertEqual(info["CFBundleExecutable"], "Skarvel")
        self.assertEqual(info["CFBundleShortVersionString"], "1.00")
        self.assertEqual(info["CFBundleVersion"], "1.0.0.0")


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.scratch.name)
        run("cmake", "--install", BUILD, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_installs_the_program_and_its_desktop_files(self):
        for path in ["bin/Skarvel", f"share/applications/{APP_ID}.desktop",
                     f"share/metainfo/{APP_ID}.metainfo.xml", "share/man/man1/Skarvel.1.gz"]:
            self.assertTrue((self.prefix / path).is_file(), path)
        self.assertTrue(os.access(self.prefix / "bin/Skarvel", os.X_OK))

    def test_desktop_entry_validates(self):
        entry = self.prefix / f"share/applications/{APP_ID}.desktop"
        self.assertEqual(run("desktop-file-validate", entry).strip(), "")
        text = entry.read_text()
        self.assertIn("\nName=Skarvel\n", text)
        self.assertIn("\nExec=Skarvel\n", text)
        self.assertNotIn("Icon=", text)

    def test_metainfo_validates(self):
        metainfo = self.prefix / f"share/metainfo/{APP_ID}.metainfo.xml"
        run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        text = metainfo.read_text()
        self.assertIn("<name>Skarvel</name>", text)
        self.assertIn('<release version="1.00"', text)
        self.assertIn("/docs/skarvel.png</image>", text)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        out = Path(cls.scratch.name)
        run("cpack", "-G", "DEB", "--config", BUILD / "CPackConfig.cmake", "-B", out)
        arch = run("dpkg", "--print-architecture").strip()
        cls.deb = out / f"skarvel_1.0.0.0_{arch}.deb"

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "skarvel")
        self.assertEqual(self.field("Version"), "1.0.0.0")
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        # Computed from the binary's own libraries, plus the font the captions need.
        for package in ["fonts-liberation", "libqt6widgets6", "libqt6gui6", "libqt6core6",
                        "libc6"]:
            self.assertIn(package, depends)

    def test_files(self):
        files = run("dpkg-deb", "-c", self.deb)
        for path in ["./usr/bin/Skarvel", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "./usr/share/doc/skarvel/copyright"]:
            self.assertIn(path, files)

    def test_lintian_finds_no_errors(self):
        result = subprocess.run(["lintian", "--allow-root", self.deb], capture_output=True,
                                text=True, timeout=300)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_unpacked_program_shows_its_window(self):
        with tempfile.TemporaryDirectory() as root:
            run("dpkg", "-x", self.deb, root)
            desktop = dt.Desktop()
            try:
                app = desktop.launch(str(Path(root) / "usr/bin/Skarvel"))
                try:
                    self.assertEqual(app.title(), "Skarvel")
                    self.assertEqual(app.client_geometry()[2:], dt.CLIENT_SIZE)
                finally:
                    app.stop()
            finally:
                desktop.stop()


if __name__ == "__main__":
    dt.run_tests(globals(), "build", lambda path: Path(path).resolve())
