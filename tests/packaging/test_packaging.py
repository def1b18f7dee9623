# SPDX-License-Identifier: MIT
"""The program as it is built, installed and shipped: version records, library search paths,
hardening, the install tree, and the Debian package built from debian/ as a user would get it,
checked, then installed on a fresh Debian system and used there.

Usage: /usr/bin/python3 test_packaging.py --release-build RELEASE_BUILD DEV_BUILD
       /usr/bin/python3 test_packaging.py --architecture ARCH --reference-build DEV_BUILD BUILD
The second checks the package cross-built for another Debian architecture (arm64, armhf), on a
fresh system of that architecture under qemu; its window must be the one DEV_BUILD's run of the
first drew, pixel for pixel.
"""

import argparse
import os
import plistlib
import struct
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import fresh_root
from project import cmake_setting, project_version
import signing
import support

SOURCE = Path(__file__).resolve().parents[2]
DEV_BUILD = RELEASE_BUILD = REFERENCE_BUILD = ARCHITECTURE = None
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
    "dpkg-scanpackages": "dpkg-dev",
    "apt-ftparchive": "apt-utils",
    "gpg": "gpg",
    "autopkgtest": "autopkgtest",
}
# What the fresh-system test runs as root.
ROOT_TOOLS = {"debootstrap": "debootstrap", "chroot": "coreutils", "mount": "mount"}


def setUpModule():
    support.require_tools(TOOLS, "packaging tests", through_sudo=ROOT_TOOLS)
    if ARCHITECTURE:
        return
    if not (RELEASE_BUILD / "app" / "Skarvel").is_file():
        raise RuntimeError(f"no release build in {RELEASE_BUILD}: build the release preset "
                           "first, as scripts/dev.sh test does")


class OfThisMachine(unittest.TestCase):
    """Checks of this machine's own build, not of a package for another architecture."""

    @classmethod
    def setUpClass(cls):
        if ARCHITECTURE:
            raise unittest.SkipTest(f"of this machine's build; the {ARCHITECTURE} build is "
                                    "checked as its package")


def run(*argv, cwd=None, env=None, timeout=600):
    result = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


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
# - branch protection is AArch64's; Debian 13's tool asks for it on every architecture. On arm64
#   the same holds as for control flow integrity on x86-64: the linker marks a program only when
#   every object carries the marks, and branch_protected checks the code instead.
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


def branch_protected(binary):
    """Whether the compiler protected the program's branches on 64-bit ARM
    (-mbranch-protection=standard): each function that saves its return address signs it first
    (paciasp) and each indirect-branch target is marked (bti); without the flag there are
    none."""
    code = run("aarch64-linux-gnu-objdump", "-d", "--no-show-raw-insn", binary)
    signed = len(re.findall(r"\tpaciasp", code))
    marks = len(re.findall(r"\tbti", code))
    returns = len(re.findall(r"\tret", code))
    return signed > 0 and marks >= returns / 2


def instrumented(binary, architecture):
    """Whether the program's own code carries its architecture's control-flow protection:
    x86-64's marks or 64-bit ARM's signed returns; 32-bit ARM has none."""
    if architecture == "amd64":
        return cf_instrumented(binary)
    if architecture == "arm64":
        return branch_protected(binary)
    return True


class VersionRecordTest(OfThisMachine):
    def test_windows_resource_compiles_with_the_record(self):
        with tempfile.TemporaryDirectory() as scratch:
            res = Path(scratch) / "Skarvel.res"
            run("x86_64-w64-mingw32-windres", "--preprocessor=cpp",
                "-I", DEV_BUILD / "generated", "-i", DEV_BUILD / "generated" / "Skarvel.rc",
                "-O", "res", "-o", res)
            # Decompiling the binary resource shows what Windows will read from it.
            record = run("x86_64-w64-mingw32-windres", "-i", res, "-O", "rc")
        numbers = ", ".join(project_version().split("."))
        shown = cmake_setting("SKARVEL_DISPLAY_VERSION")
        for line in [f'FILEVERSION {numbers}', f'PRODUCTVERSION {numbers}', 'LANGUAGE 9, 1',
                     'BLOCK "040904B0"', 'VALUE "CompanyName", "none"',
                     f'VALUE "FileVersion", "{shown}"', 'VALUE "InternalName", "Skarvel"',
                     'VALUE "OriginalFilename", "Skarvel.exe"', 'VALUE "ProductName", "Skarvel"',
                     f'VALUE "ProductVersion", "{shown}"', 'VALUE "FileDescription", "',
                     'VALUE "Translation", 0x409, 1200']:
            self.assertIn(line, record)

    def test_bundle_info(self):
        with open(DEV_BUILD / "generated" / "Info.plist", "rb") as plist:
            info = plistlib.load(plist)
        self.assertEqual(info["CFBundleName"], "Skarvel")
        self.assertEqual(info["CFBundleExecutable"], "Skarvel")
        self.assertEqual(info["CFBundleShortVersionString"],
                         cmake_setting("SKARVEL_DISPLAY_VERSION"))
        self.assertEqual(info["CFBundleVersion"], project_version())


class InstallTest(OfThisMachine):
    """The release build and `cmake --install` of it, as a from-source user makes them."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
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
        self.assertIn(f'<release version="{cmake_setting("SKARVEL_DISPLAY_VERSION")}"', text)
        self.assertIn("/docs/skarvel.png</image>", text)

    def test_built_and_installed_program_are_hardened(self):
        for binary in [RELEASE_BUILD / "app/Skarvel", self.prefix / "bin/Skarvel"]:
            with self.subTest(binary=str(binary)):
                missing, report = hardening(binary)
                self.assertEqual(missing, [], report)
                self.assertTrue(instrumented(binary, package_architecture()))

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


def package_architecture():
    return ARCHITECTURE or run("dpkg", "--print-architecture").strip()


def package_shipping(library):
    """The package of this system that ships a library for the package's architecture, as the
    release names it (Debian 13's 64-bit time transition renamed some of them:
    libqt6core6t64)."""
    multiarch = run("dpkg-architecture", "-a", package_architecture(),
                    "-qDEB_HOST_MULTIARCH").strip()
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
    # For another architecture, Debian's cross build: its compiler and libraries, this
    # machine's tools.
    cross = ["--host-arch", ARCHITECTURE] if ARCHITECTURE else []
    run("dpkg-buildpackage", "-b", "-us", "-uc", *cross, cwd=tree, env=env, timeout=1800)
    return scratch / f"skarvel_{project_version()}-1_{package_architecture()}.deb"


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
        self.assertEqual(self.field("Architecture"), package_architecture())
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
        # What users read of the newest version says the same.
        news = re.search(r"^## (\S+) \((\S+)\), (\S+)$", (SOURCE / "NEWS.md").read_text(), re.M)
        self.assertEqual(news.groups(), (cmake_setting("SKARVEL_DISPLAY_VERSION"),
                                         project_version(), cmake_setting("SKARVEL_RELEASE_DATE")))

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
        print(f"\nhardening-check of the {package_architecture()} package:\n{report}",
              file=sys.stderr)
        self.assertEqual(missing, [], report)
        self.assertTrue(instrumented(UNPACKED / "usr/bin/Skarvel", package_architecture()))
        self.assertEqual(search_paths(UNPACKED / "usr/bin/Skarvel"), [])

    def test_packaged_desktop_files_validate(self):
        entry = UNPACKED / f"usr/share/applications/{APP_ID}.desktop"
        self.assertEqual(run("desktop-file-validate", entry).strip(), "")
        run("appstreamcli", "validate", "--no-net", "--pedantic",
            UNPACKED / f"usr/share/metainfo/{APP_ID}.metainfo.xml")


# debian/tests/computes, the package's own test, starts the installed program as a user starts it
# from a shell and uses it. Here its X server keeps its framebuffer where the test reads it
# (/run/Xvfb_screen0, an X window dump of the screen), and its processes stay after the script,
# until the root's use ends.
COMPUTES = SOURCE / "debian/tests/computes"
WINDOW_PICTURE = "fresh-root-window.ppm"


def xwd_client_area(xwd, left, top, width, height):
    """A window's client area, as RGB rows, from an X window dump of the screen (Xvfb's
    framebuffer: a big-endian header, a colour map, then 32-bit pixels in the server's byte
    order)."""
    header = struct.unpack(">25I", xwd[:100])
    header_size, byte_order, bits_per_pixel, bytes_per_line, colours = (
        header[0], header[7], header[11], header[12], header[19])
    assert bits_per_pixel == 32, f"a framebuffer of {bits_per_pixel} bits a pixel"
    pixels = header_size + 12 * colours
    order = "<" if byte_order == 0 else ">"
    rows = []
    for row in range(top, top + height):
        start = pixels + row * bytes_per_line + 4 * left
        for value in struct.unpack(f"{order}{width}I", xwd[start:start + 4 * width]):
            rows.append(bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)))
    return b"".join(rows)


def ppm(width, height, rgb):
    return b"P6\n%d %d\n255\n" % (width, height) + rgb


def raised(deb, scratch):
    """A test build of the package with a higher Debian revision (1.0.0.0-2 for -1): what an
    upgrade brings, as apt sees it."""
    tree = scratch / "raised"
    run("dpkg-deb", "-R", deb, tree)
    control = tree / "DEBIAN/control"
    version = re.search(r"^Version: (.*)-(\d+)$", control.read_text(), re.M)
    newer = f"{version.group(1)}-{int(version.group(2)) + 1}"
    control.write_text(control.read_text().replace(version.group(0), f"Version: {newer}"))
    made = scratch / f"skarvel_{newer}_{package_architecture()}.deb"
    run("dpkg-deb", "--root-owner-group", "-b", tree, made)
    return made, newer


def apt_repository(folder, *debs, key):
    """A suite of this release, made by the release's own script, signed with the test's key."""
    run(SOURCE / "scripts/apt-repository.sh", folder, fresh_root.SUITE, *debs, env=key.env)
    return folder


# The repository added as its users add it: its key where apt keeps keyrings, and a sources
# file that names it as the only key the suite may be signed with, as the README has them.
APT_SOURCE = ("deb [signed-by=/usr/share/keyrings/skarvel-archive-keyring.gpg] file:/srv/apt "
              "{suite} main\n")


class FreshSystemTest(unittest.TestCase):
    """The package on a minimal system of the release it was built for, which has never seen the
    project, from a signed apt repository as users get it: a repository whose signature does not
    match is refused; apt resolves every dependency, the program shows its window and computes;
    an upgrade replaces it cleanly; purging leaves nothing behind."""

    @classmethod
    def setUpClass(cls):
        if not fresh_root.can_act_as_root():
            raise RuntimeError("the fresh-system install test needs root or sudo rights, for "
                               "debootstrap, chroot and mount; scripts/dev.sh test asks for them "
                               "when it starts")
        setUpPackage()
        cls.key = signing.OpenPgpKey()
        cls.addClassCleanup(cls.key.close)

    def compare_window(self, picture):
        """This machine's package keeps its window's picture; another architecture's must be the
        same, pixel for pixel."""
        (DEV_BUILD / WINDOW_PICTURE).write_bytes(picture)
        if not ARCHITECTURE:
            return
        reference = REFERENCE_BUILD / WINDOW_PICTURE
        self.assertTrue(reference.is_file(), f"no {reference}: the packaging test of this "
                        "machine's architecture makes it, as scripts/dev.sh test runs first")
        expected = reference.read_bytes()
        differing = sum(a != b for a, b in zip(picture, expected)) + abs(len(picture)
                                                                         - len(expected))
        self.assertEqual(differing, 0, f"the {ARCHITECTURE} window differs from {reference} "
                         f"in {differing} bytes: see {DEV_BUILD / WINDOW_PICTURE}")

    def add_repository(self, root, repository):
        fresh_root.serve_repository(root, repository)
        keyring = self.key.public_keyring(Path(PACKAGE_SCRATCH.name) / "keyring.gpg")
        fresh_root.copy_into(root, keyring, "usr/share/keyrings/skarvel-archive-keyring.gpg")
        source = Path(PACKAGE_SCRATCH.name) / "skarvel.list"
        source.write_text(APT_SOURCE.format(suite=fresh_root.SUITE))
        fresh_root.copy_into(root, source, "etc/apt/sources.list.d/skarvel.list")

    def refused(self, root):
        """What apt says of a repository whose signature does not match, which it must not
        install from."""
        _, said = fresh_root.attempt(root, "apt-get", "-q", "update")
        installed, _ = fresh_root.attempt(root, "apt-get", "-q", "-y", "--simulate", "install",
                                          "skarvel")
        return said, installed

    def test_installs_from_the_repository_upgrades_and_purges(self):
        scratch = Path(PACKAGE_SCRATCH.name)
        repository = apt_repository(scratch / "apt", DEB, key=self.key)
        with fresh_root.fresh_root(ARCHITECTURE) as root:
            before = fresh_root.chroot(root, "dpkg-query", "-W", "-f", "${Package}\\n")

            # The suite's index altered after it was signed, as a mirror or a man in the middle
            # might: apt refuses it, and has no skarvel to install. What apt does with a
            # signature is the same on every architecture, and each apt run under qemu takes
            # minutes on a busy machine: the refusal and the upgrade below are checked on this
            # machine's architecture.
            if ARCHITECTURE:
                self.add_repository(root, repository)
            else:
                tampered = scratch / "apt-tampered"
                shutil.copytree(repository, tampered)
                release = tampered / "dists" / fresh_root.SUITE / "InRelease"
                release.write_text(release.read_text().replace("Label: Skarvel",
                                                               "Label: Skarvel!"))
                self.add_repository(root, tampered)
                said, installed = self.refused(root)
                self.assertRegex(said, r"BADSIG|signatures were invalid|not signed", said)
                self.assertNotEqual(installed, 0,
                                    "apt installed from a repository it should refuse")
                fresh_root.serve_repository(root, repository)

            # Only what the package depends on, as Debian's own install and removal checks
            # (piuparts) install it: a recommended package pulls in recommendations of its own,
            # which are the user's to keep and which autoremove rightly leaves.
            fresh_root.apt_get(root, "update")
            out = fresh_root.apt_get(root, "install", "--no-install-recommends", "skarvel")
            size = re.search(r"After this operation, (.*) of additional disk space", out)
            print(f"\napt in the fresh root: {size.group(1) if size else '?'} of additional "
                  "disk space", file=sys.stderr)
            files = fresh_root.chroot(root, "dpkg-query", "-L", "skarvel").split("\n")
            self.check_window(root)

            # A newer build in the suite: apt upgrade replaces the package, every file as the
            # new package has it.
            if not ARCHITECTURE:
                self.check_upgrade(root, files)

            fresh_root.apt_get(root, "purge", "skarvel")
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

    def check_upgrade(self, root, files):
        scratch = Path(PACKAGE_SCRATCH.name)
        newer, version = raised(DEB, scratch)
        newer_repository = apt_repository(scratch / "apt-newer", newer, key=self.key)
        fresh_root.serve_repository(root, newer_repository)
        fresh_root.apt_get(root, "update")
        fresh_root.apt_get(root, "upgrade")
        self.assertEqual(fresh_root.chroot(root, "dpkg-query", "-W", "-f", "${Version}",
                                           "skarvel"), version)
        self.assertEqual(fresh_root.chroot(root, "dpkg", "--verify", "skarvel"), "")
        self.assertEqual(fresh_root.chroot(root, "dpkg-query", "-L", "skarvel").split("\n"),
                         files)

    def check_window(self, root):
        """The installed program started from a shell, 14 typed into it, and its window's
        picture."""
        fresh_root.copy_into(root, COMPUTES, "srv/computes")
        # Under emulation the program starts in seconds, not milliseconds, and on a busy
        # machine in more than a minute.
        out = fresh_root.chroot(root, "env", "SKARVEL_SCREEN_DIR=/run", "SKARVEL_KEEP_WINDOW=1",
                                "bash", "/srv/computes", timeout=600)
        self.assertIn("length: 33.42857142857143", out)
        field = lambda name: int(re.search(rf"{name}: *(-?\d+)", out).group(1))
        area = (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))
        self.assertEqual(area[2:], (218, 116))
        time.sleep(1)
        picture = xwd_client_area((root / "run/Xvfb_screen0").read_bytes(), *area)
        self.compare_window(ppm(*area[2:], picture))

    def test_debian_test_of_the_installed_package(self):
        """debian/tests, run by autopkgtest on the package in a fresh system: autopkgtest installs
        the package and what the test depends on, and the test uses the program."""
        if ARCHITECTURE:
            self.skipTest("autopkgtest runs on this machine's architecture: under qemu, its "
                          "installs would double the emulated leg, and the fresh-system test "
                          "above drives this architecture's program already")
        # The tests and the package's description, which is all autopkgtest reads of a source
        # given beside a built package.
        source = Path(PACKAGE_SCRATCH.name) / "autopkgtest-source"
        shutil.copytree(SOURCE / "debian", source / "debian")
        with fresh_root.fresh_root() as root:
            # As root, rather than with autopkgtest's --gain-root: that takes anything a command
            # prints on its standard error for a failure, and sudo warns there on a machine
            # whose name does not resolve.
            result = subprocess.run(
                [*fresh_root.AS_ROOT, "autopkgtest", str(DEB), str(source), "--", "chroot",
                 str(root)], capture_output=True, text=True, timeout=1200)
            said = result.stdout + result.stderr
            self.assertEqual(result.returncode, 0, said[-4000:])
            self.assertRegex(result.stdout, r"computes +PASS", said[-4000:])



def main():
    global DEV_BUILD, RELEASE_BUILD, REFERENCE_BUILD, ARCHITECTURE
    path = lambda p: Path(p).resolve()
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=path)
    parser.add_argument("--release-build", type=path)
    parser.add_argument("--architecture")
    parser.add_argument("--reference-build", type=path)
    args, rest = parser.parse_known_args()
    DEV_BUILD, RELEASE_BUILD = args.build, args.release_build
    ARCHITECTURE, REFERENCE_BUILD = args.architecture, args.reference_build
    if bool(ARCHITECTURE) == bool(RELEASE_BUILD) or bool(ARCHITECTURE) != bool(REFERENCE_BUILD):
        parser.error("give either --release-build, or --architecture and --reference-build")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
