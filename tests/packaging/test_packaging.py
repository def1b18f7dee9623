# SPDX-License-Identifier: MIT
"""The program as it is built, installed and shipped: version records, library search paths,
hardening, the install tree, and the Debian package built from debian/ as a user would get it,
checked and then installed on a fresh Debian system.

Usage: /usr/bin/python3 test_packaging.py DEV_BUILD RELEASE_BUILD
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import desktop as dt  # noqa: E402
import fresh_root  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
DEV_BUILD = RELEASE_BUILD = None
APP_ID = "org.skarvel.Skarvel"

TOOLS = {
    "x86_64-w64-mingw32-windres": "binutils-mingw-w64-x86-64",
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "dpkg-buildpackage": "dpkg-dev",
    "dh": "debhelper",
    "lintian": "lintian",
    "hardening-check": "devscripts",
    "readelf": "binutils",
    "objdump": "binutils",
}
# What the fresh-system test runs as root.
ROOT_TOOLS = {"debootstrap": "debootstrap", "chroot": "coreutils", "mount": "mount"}


def setUpModule():
    dt.require_tools(TOOLS, "packaging tests", through_sudo=ROOT_TOOLS)
    if not (RELEASE_BUILD / "app" / "Skarvel").is_file():
        raise RuntimeError(f"no release build in {RELEASE_BUILD}: build the release preset "
                           "first, as scripts/dev.sh test does")


def run(*argv, cwd=None, env=None, timeout=600):
    result = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def cmake_setting(name):
    """A value set once in CMakeLists.txt, which every generated file must agree with."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(rf'set\({name} "([^"]*)"\)', text).group(1)


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(Skarvel\s+VERSION (\S+)", text).group(1)


def executables(folder):
    """The ELF executables a build made, leaving out CMake's own probes."""
    for path in sorted(Path(folder).rglob("*")):
        if "CMakeFiles" in path.parts or not path.is_file() or not os.access(path, os.X_OK):
            continue
        with open(path, "rb") as file:
            if file.read(4) == b"\x7fELF":
                yield path


def search_paths(binary):
    """The RPATH and RUNPATH entries of a binary, each as readelf shows it."""
    dynamic = run("readelf", "-d", binary)
    entries = []
    for kind, value in re.findall(r"\((RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic):
        entries += [(kind, entry) for entry in value.split(":")]
    return entries


# hardening-check's verdicts that say nothing about this program on Debian:
# - control flow integrity: the tool looks for the IBT and SHSTK marks in the program's property
#   note, which the linker sets only when every object it links carries them, and the C library's
#   start files on Debian 12 and 13 (Scrt1.o, crti.o, crtn.o) carry none, so no program of either
#   release is marked, /usr/bin/ls included. The program's own code is instrumented all the same:
#   cf_instrumented checks that instead.
# - branch protection is AArch64's; Debian 13's tool asks for it on every architecture.
IGNORED_HARDENING = ["--nocfprotection", "--nobranchprotection"]
# Where the compiler knows every destination's size, or no size at all, FORTIFY has no call to
# check: Debian 13's fast_float copies in loops where 3.9 called memmove on a buffer of known
# size, and what calls are left are the C++ library's inlined copies into heap buffers, whose
# size the compiler cannot know. The tool then says "only unprotected functions found", and
# these must be exactly the ones it lists.
UNCHECKABLE_CALLS = {"memcpy", "memmove", "memset"}


def hardening(binary):
    """What hardening-check finds missing in a binary, beyond what it cannot see here; and its
    report."""
    known = subprocess.run(["hardening-check", "--help"], capture_output=True, text=True,
                           timeout=60).stdout
    options = [option for option in IGNORED_HARDENING if option in known]
    result = subprocess.run(["hardening-check", "--verbose", *options, binary],
                            capture_output=True, text=True, timeout=60)
    report = result.stdout
    missing = []
    for name, verdict in re.findall(r"^ (\S[^:\n]*): (.*)$", report, re.M):
        if verdict.startswith(("yes", "unknown")) or verdict.endswith("(ignored)"):
            continue
        unprotected = set(re.findall(r"^\tunprotected: (\S+)$", report, re.M))
        if verdict.startswith("no, only unprotected functions found") \
                and unprotected == UNCHECKABLE_CALLS:
            continue
        missing.append(f"{name}: {verdict}")
    if "Position Independent Executable" not in report:
        missing.append(f"no verdict from hardening-check: {result.stderr}")
    return missing, report


def cf_instrumented(binary):
    """Whether the compiler marked the program's indirect-branch targets (-fcf-protection). With
    the flag almost every function starts with an endbr64 mark, so there are about as many marks
    as returns (112 against 35); without it only a piece of the C library's start code has any
    (2 against 34)."""
    code = run("objdump", "-d", "--no-show-raw-insn", binary)
    marks = len(re.findall(r"\tendbr64", code))
    returns = len(re.findall(r"\tret", code))
    return marks >= returns / 2


class VersionRecordTest(unittest.TestCase):
    def test_windows_resource_compiles_with_the_record(self):
        with tempfile.TemporaryDirectory() as scratch:
            res = Path(scratch) / "Skarvel.res"
            run("x86_64-w64-mingw32-windres", "--preprocessor=cpp",
                "-i", DEV_BUILD / "generated" / "Skarvel.rc", "-O", "res", "-o", res)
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
        with open(DEV_BUILD / "generated" / "Info.plist", "rb") as plist:
            info = plistlib.load(plist)
        self.assertEqual(info["CFBundleName"], "Skarvel")
        self.assertEqual(info["CFBundleExecutable"], "Skarvel")
        self.assertEqual(info["CFBundleShortVersionString"], "1.00")
        self.assertEqual(info["CFBundleVersion"], "1.0.0.0")


class InstallTest(unittest.TestCase):
    """The release build and `cmake --install` of it, as a from-source user makes them."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.scratch.name)
        run("cmake", "--install", RELEASE_BUILD, "--prefix", cls.prefix)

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

    def test_built_and_installed_program_are_hardened(self):
        for binary in [RELEASE_BUILD / "app/Skarvel", self.prefix / "bin/Skarvel"]:
            with self.subTest(binary=str(binary)):
                missing, report = hardening(binary)
                self.assertEqual(missing, [], report)
                self.assertTrue(cf_instrumented(binary))

    def test_no_library_search_path(self):
        # An empty entry is the current directory: a library planted where the program is
        # started from would be loaded. Installed binaries need no search path at all.
        for build in [DEV_BUILD, RELEASE_BUILD]:
            for binary in executables(build):
                with self.subTest(binary=str(binary.relative_to(build.parent))):
                    for kind, entry in search_paths(binary):
                        self.assertNotEqual(entry, "", f"{kind} has an empty entry")
                        self.assertTrue(Path(entry).resolve().is_relative_to(build),
                                        f"{kind} entry {entry} is outside the build tree")
        for binary in executables(self.prefix):
            with self.subTest(binary=str(binary.relative_to(self.prefix))):
                self.assertEqual(search_paths(binary), [])


def package_shipping(library):
    """The package of this system that ships a library, as the release names it (Debian 13's
    64-bit time transition renamed some of them: libqt6core6t64)."""
    multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
    owners = run("dpkg-query", "-S", f"*/{multiarch}/{library}")
    return owners.splitlines()[0].split(":")[0]


def build_debian_package(scratch):
    """dpkg-buildpackage on a copy of the working tree, as on a clean checkout."""
    tree = scratch / "skarvel"
    files = run("git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", cwd=SOURCE)
    for name in filter(None, files.split("\0")):
        if (SOURCE / name).is_file():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, tree / name)
    env = dict(os.environ, DEB_BUILD_OPTIONS=f"parallel={os.cpu_count()}")
    run("dpkg-buildpackage", "-b", "-us", "-uc", cwd=tree, env=env, timeout=1800)
    arch = run("dpkg", "--print-architecture").strip()
    return scratch / f"skarvel_{project_version()}-1_{arch}.deb"


def tearDownModule():
    if "PACKAGE_SCRATCH" in globals():
        PACKAGE_SCRATCH.cleanup()


def setUpPackage():
    global PACKAGE_SCRATCH, DEB, UNPACKED
    if "DEB" in globals():
        return
    PACKAGE_SCRATCH = tempfile.TemporaryDirectory(prefix="skarvel-deb-")
    scratch = Path(PACKAGE_SCRATCH.name)
    DEB = build_debian_package(scratch)
    UNPACKED = scratch / "unpacked"
    run("dpkg-deb", "-x", DEB, UNPACKED)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        setUpPackage()

    def field(self, name):
        return run("dpkg-deb", "-f", DEB, name).strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "skarvel")
        self.assertEqual(self.field("Version"), f"{project_version()}-1")
        depends = [d.strip() for d in self.field("Depends").split(",")]
        # The captions need a face of Liberation's widths; either package has one.
        self.assertIn("fonts-liberation2 | fonts-liberation", depends)
        names = [d.split()[0] for d in depends]
        for library in ["libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6", "libc.so.6"]:
            self.assertIn(package_shipping(library), names)
        self.assertEqual(self.field("Recommends"), "qt6-wayland")

    def test_changelog_matches_the_project_version(self):
        changelog = (SOURCE / "debian/changelog").read_text()
        version, date = re.match(r"skarvel \((\S+)-\d+\).*?\n -- .*?  (.*?)\n", changelog,
                                 re.S).groups()
        self.assertEqual(version, project_version())
        released = run("date", "-u", "-d", date, "+%Y-%m-%d").strip()
        self.assertEqual(released, cmake_setting("SKARVEL_RELEASE_DATE"))

    def test_files(self):
        files = run("dpkg-deb", "-c", DEB)
        for path in ["./usr/bin/Skarvel", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "./usr/share/man/man1/Skarvel.1.gz", "./usr/share/doc/skarvel/copyright",
                     "./usr/share/doc/skarvel/changelog.Debian.gz"]:
            self.assertIn(path, files)

    def test_lintian_is_silent_but_for_documented_overrides(self):
        result = subprocess.run(["lintian", "--pedantic", "--display-info", "--allow-root", DEB],
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.stdout.strip(), "", result.stdout)
        self.assertEqual(result.returncode, 0, result.stderr)
        overrides = (SOURCE / "debian/skarvel.lintian-overrides").read_text().splitlines()
        for previous, line in zip([""] + overrides, overrides):
            if line and not line.startswith("#"):
                self.assertTrue(previous.startswith("# "), f"override without a reason: {line}")

    def test_packaged_program_is_hardened(self):
        missing, report = hardening(UNPACKED / "usr/bin/Skarvel")
        self.assertEqual(missing, [], report)
        self.assertTrue(cf_instrumented(UNPACKED / "usr/bin/Skarvel"))
        self.assertEqual(search_paths(UNPACKED / "usr/bin/Skarvel"), [])

    def test_packaged_desktop_files_validate(self):
        entry = UNPACKED / f"usr/share/applications/{APP_ID}.desktop"
        self.assertEqual(run("desktop-file-validate", entry).strip(), "")
        run("appstreamcli", "validate", "--no-net", "--pedantic",
            UNPACKED / f"usr/share/metainfo/{APP_ID}.metainfo.xml")


SHOW_WINDOW = r"""
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>/run/display 2>/dev/null &
for _ in $(seq 100); do [ -s /run/display ] && break; sleep 0.1; done
export DISPLAY=":$(cat /run/display)" QT_QPA_PLATFORM=xcb
Skarvel &
for _ in $(seq 200); do
    info=$(xwininfo -name Skarvel 2>/dev/null) && case "$info" in
        *IsViewable*) echo "$info"; kill %2 %1; wait; exit 0 ;; esac
    sleep 0.1
done
exit 1
"""


class FreshSystemTest(unittest.TestCase):
    """The package on a minimal system of the release it was built for, which has never seen the
    project: apt resolves every dependency, the program shows its window, and removal leaves
    nothing behind."""

    @classmethod
    def setUpClass(cls):
        if not fresh_root.can_act_as_root():
            raise RuntimeError("the fresh-system install test needs root or sudo rights, for "
                               "debootstrap, chroot and mount; scripts/dev.sh test asks for them "
                               "when it starts")
        setUpPackage()

    def test_installs_runs_and_removes_cleanly(self):
        with fresh_root.fresh_root() as root:
            before = fresh_root.chroot(root, "dpkg-query", "-W", "-f", "${Package}\\n")
            fresh_root.copy_into(root, DEB, Path("srv") / DEB.name)
            # Only what the package depends on, as Debian's own install and removal checks
            # (piuparts) install it: a recommended package pulls in recommendations of its own,
            # which are the user's to keep and which autoremove rightly leaves.
            out = fresh_root.apt_get(root, "install", "--no-install-recommends",
                                     f"/srv/{DEB.name}")
            size = re.search(r"After this operation, (.*) of additional disk space", out)
            print(f"\napt in the fresh root: {size.group(1) if size else '?'} of additional "
                  "disk space", file=sys.stderr)
            files = fresh_root.chroot(root, "dpkg-query", "-L", "skarvel").split("\n")

            window = fresh_root.chroot(root, "bash", "-c", SHOW_WINDOW, timeout=60)
            self.assertIn("Width: 218", window)
            self.assertIn("Height: 116", window)

            fresh_root.apt_get(root, "remove", "skarvel")
            fresh_root.apt_get(root, "autoremove", "--purge")
            left = [f for f in files if f and f != "/." and (root / f.lstrip("/")).exists()
                    and not (root / f.lstrip("/")).is_dir()]
            self.assertEqual(left, [])
            self.assertFalse((root / "usr/share/doc/skarvel").exists())
            # autoremove takes every dependency back, but for one that still serves a package of
            # the base system (fonts-liberation2 is one of the faces fontconfig-config accepts).
            after = fresh_root.chroot(root, "dpkg-query", "-W", "-f", "${Package}\\n")
            for package in sorted(set(after.split()) - set(before.split())):
                with self.subTest(left=package):
                    users = fresh_root.chroot(root, "apt-cache", "rdepends", "--installed",
                                              package).split("Reverse Depends:")[-1]
                    self.assertTrue(set(users.replace("|", " ").split()) & set(before.split()),
                                    f"{package} was left installed and nothing needs it")


if __name__ == "__main__":
    dt.run_tests(globals(), "dev_build", "release_build", kind=lambda p: Path(p).resolve())
