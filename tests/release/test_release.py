# SPDX-License-Identifier: MIT
"""A release as its users get it: `scripts/dev.sh release` run twice on one commit, in clones in
different folders, at different times, in different time zones and locales and with different
umasks, signed with throwaway keys made here; the two dist/ trees must be the same bytes
(diffoscope shows where they are not), and every signature must verify, and fail once its file
is altered.

Usage: /usr/bin/python3 test_release.py
Run from the work tree by scripts/dev.sh test, after the legs that prepare both Debian releases'
roots and Qt for Windows.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

import fresh_root
import project
import signing
import support

SOURCE = Path(__file__).resolve().parents[2]
# The version, as the packages and the Windows files are named by it.
VERSION = project.project_version()
DISPLAY_VERSION = project.cmake_setting("SKARVEL_DISPLAY_VERSION")
TOOLS = {"diffoscope": "diffoscope-minimal", "gpg": "gpg", "gpgv": "gpgv", "lintian": "lintian",
         "openssl": "openssl", "osslsigncode": "osslsigncode", "sha256sum": "coreutils"}
# The two makings: where the clone is (the second in a folder with a space in its name, as a
# contributor's "My Projects" has it), and the builder's clock zone, locale and umask.
MAKINGS = {"a": ("a/skarvel", "UTC", "C.UTF-8", 0o022),
           "b": ("b/My Projects/skarvel-again", "Pacific/Chatham", "de_DE.UTF-8", 0o077)}
# Each Debian release's suite, and the architectures the test command builds there.
SUITES = {"bookworm": ("12", ["amd64", "arm64", "armhf"]), "trixie": ("13", ["amd64", "arm64"])}


def setUpModule():
    global SCRATCH, KEY, CERTIFICATE, DIST, SAID
    support.require_tools(TOOLS, "release tests")
    SCRATCH = Path(tempfile.mkdtemp(prefix="skarvel-release-"))
    unittest.addModuleCleanup(shutil.rmtree, SCRATCH, ignore_errors=True)
    KEY = signing.OpenPgpKey()
    unittest.addModuleCleanup(KEY.close)
    CERTIFICATE = signing.AuthenticodeCertificate()
    unittest.addModuleCleanup(CERTIFICATE.close)
    DIST, SAID = {}, {}
    for name, (folder, zone, locale, umask) in MAKINGS.items():
        DIST[name], SAID[name] = make_release(SCRATCH / folder, zone, locale, umask)


def release_command(clone, zone, locale, umask, prepare=None, **env):
    """The release command in a clone of this commit, as a maintainer runs it, after prepare
    (the clone) where given."""
    clone.parent.mkdir(parents=True)
    subprocess.run(["git", "clone", "--quiet", str(SOURCE), str(clone)], check=True)
    if prepare:
        prepare(clone)
    env = {**KEY.env, **CERTIFICATE.env, "TZ": zone, "LANG": locale, "LC_ALL": locale, **env}
    result = subprocess.run(["bash", "-c", f"umask {umask:03o} && exec scripts/dev.sh release"],
                            cwd=clone, env=env, capture_output=True, text=True, timeout=3600,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout + result.stderr


def make_release(clone, zone, locale, umask, prepare=None):
    status, said = release_command(clone, zone, locale, umask, prepare)
    if status != 0:
        raise AssertionError(f"scripts/dev.sh release failed in {clone}:\n{said[-6000:]}")
    # What the builders leave in their clones is theirs; only dist/ is compared.
    return clone / "dist", said


def deb(number, architecture):
    return f"skarvel_{VERSION}-1~deb{number}_{architecture}.deb"


def windows_files():
    return [f"Skarvel-{DISPLAY_VERSION}-win64.zip", f"Skarvel-{DISPLAY_VERSION}-win64.exe"]


def files(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def run(*argv, **kwargs):
    return subprocess.run([str(a) for a in argv], capture_output=True, text=True, **kwargs)


def altered(path, into):
    """A copy of a file with one byte changed in its middle, as a broken download has it."""
    Path(into).mkdir(parents=True, exist_ok=True)
    copy = Path(into) / Path(path).name
    data = bytearray(Path(path).read_bytes())
    data[len(data) // 2] ^= 0x01
    copy.write_bytes(bytes(data))
    return copy


class ReproducibleTest(unittest.TestCase):
    def test_two_makings_are_the_same_bytes(self):
        a, b = DIST["a"], DIST["b"]
        print("\nSHA256SUMS of the two makings:", file=sys.stderr)
        for name in MAKINGS:
            print(f"--- {name}:\n{(DIST[name] / 'SHA256SUMS').read_text()}", file=sys.stderr)
        self.assertEqual(files(a), files(b))
        for name in files(a):
            with self.subTest(file=name):
                if (a / name).read_bytes() != (b / name).read_bytes():
                    shown = run("diffoscope", "--text", "-", a / name, b / name, timeout=900)
                    self.fail(f"{name} differs between the makings:\n{shown.stdout[:8000]}")

    def test_dist_holds_each_download(self):
        expected = {"SHA256SUMS", "SHA256SUMS.asc", "skarvel-signing-key.asc",
                    f"skarvel-{VERSION}.tar.gz", *windows_files()}
        for number, architectures in SUITES.values():
            for architecture in architectures:
                expected.add(deb(number, architecture))
        self.assertEqual({p.name for p in DIST["a"].iterdir() if p.is_file()}, expected)

    def test_released_packages_are_lintian_clean(self):
        debs = sorted(DIST["a"].glob("*.deb"))
        with concurrent.futures.ThreadPoolExecutor() as pool:
            checked = pool.map(lambda deb: run("lintian", "--pedantic", "--display-info",
                                               "--allow-root", deb, timeout=900), debs)
            for deb, result in zip(debs, checked):
                with self.subTest(deb=deb.name):
                    self.assertEqual(result.stdout + result.stderr, "")

    def test_the_command_shows_each_step_and_its_minutes(self):
        here = re.search(r"^VERSION_CODENAME=(\S+)$", Path("/etc/os-release").read_text(),
                         re.M).group(1)
        other, number = next((suite, n) for suite, (n, _) in SUITES.items() if suite != here)
        said = SAID["a"]
        # The other release's steps, as they come, though its root's output goes to a log.
        self.assertRegex(said, rf"(?m)^release: \(Debian {other}\) Debian {number} amd64 package$")
        table = said.split("release: the steps and their minutes:\n")[-1]
        self.assertRegex(table, rf"(?m)^ +\d+\.\d  \(Debian {other}\) Debian {number} amd64 "
                                r"package$")
        self.assertRegex(table, r"(?m)^ +\d+\.\d  Windows zip and installer$|"
                                r"^ +\d+\.\d  \(Debian trixie\) Windows zip and installer$")

    def test_the_command_says_what_it_made(self):
        listed = re.findall(r"^ +(\d+)  (\S+)$", SAID["a"].split("release: made dist/:")[-1], re.M)
        self.assertEqual(sorted(name for _, name in listed), files(DIST["a"]))
        for size, name in listed:
            self.assertEqual(int(size), (DIST["a"] / name).stat().st_size, name)


def shipped_files(dist, into):
    """Every file a user gets from dist/, unpacked where it is packed: each .deb's files and
    control files, each file of the Windows zip, and the rest as they are (the installer's
    payload is the zip's files, compressed)."""
    for path in sorted(p for p in dist.rglob("*") if p.is_file()):
        relative = path.relative_to(dist).as_posix()
        if path.suffix == ".deb":
            unpacked = into / relative
            unpacked.parent.mkdir(parents=True, exist_ok=True)
            run("dpkg-deb", "-R", path, unpacked, check=True)
            yield from ((f"{path.name}:{p.relative_to(unpacked)}", p)
                        for p in sorted(unpacked.rglob("*")) if p.is_file() and not p.is_symlink())
        elif path.suffix == ".zip":
            with zipfile.ZipFile(path) as packed:
                packed.extractall(into / relative)
            yield from ((f"{path.name}:{p.relative_to(into / relative)}", p)
                        for p in sorted((into / relative).rglob("*")) if p.is_file())
        else:
            yield relative, path


class BuildersFoldersTest(unittest.TestCase):
    def test_no_shipped_file_names_a_builders_folder(self):
        """What would differ between two machines: the work trees of the makings, the builder's
        home and cache, the temporary folder they were made in, and the folders of the other
        release's root (its work tree and its home, where its Qt for Windows is built)."""
        cache = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
        # The other release's root: its work tree is bound at /src, and its home is root's.
        root_tree, root_cache = Path("/src") / "build", Path("/root") / ".cache"
        folders = {str(SCRATCH), str(Path.home()) + "/", cache, f"{root_tree}/", f"{root_cache}/",
                   "qt-windows/work-", *(str(SCRATCH / folder) for folder, *_ in MAKINGS.values())}
        needles = {folder: (folder.encode(), folder.encode("utf-16-le")) for folder in folders}
        for name, dist in DIST.items():
            with tempfile.TemporaryDirectory() as into:
                for shipped, path in shipped_files(dist, Path(into)):
                    data = path.read_bytes()
                    found = [folder for folder, forms in needles.items()
                             if any(form in data for form in forms)]
                    self.assertEqual(found, [], f"making {name}: {shipped} names them")


def next_version():
    """The version after this one, as users see it: the minor one raised by one."""
    major, minor = DISPLAY_VERSION.split(".")
    return f"{major}.{int(minor) + 1:02d}"


def raise_version(clone):
    """The next version made as its maintainer makes it: one command, then a commit."""
    run(clone / "scripts/new-version.sh", next_version(), "The next version, for the upgrade test.",
        cwd=clone, check=True)
    run("git", "-c", "user.name=Skarvel test", "-c", "user.email=test@skarvel.invalid", "commit",
        "--quiet", "--all", "--message", f"Skarvel {next_version()}", cwd=clone, check=True)


class UpgradeTest(unittest.TestCase):
    """apt upgrade on a fresh system of this machine's release, from this release's repository
    to that of the next version made in one step with scripts/new-version.sh."""

    def installed(self, root):
        return fresh_root.chroot(root, "dpkg-query", "-W", "-f", "${Version}", "skarvel")

    def test_apt_upgrades_to_the_next_version(self):
        if not fresh_root.can_act_as_root():
            self.fail("the upgrade test needs root or sudo rights, for chroot and mount")
        next_dist, _ = make_release(SCRATCH / "next/skarvel", "UTC", "C.UTF-8", 0o022,
                                    prepare=raise_version)
        number = SUITES[fresh_root.SUITE][0]
        source = SCRATCH / "skarvel.list"
        source.write_text("deb [signed-by=/usr/share/keyrings/skarvel-archive-keyring.gpg] "
                          f"file:/srv/apt {fresh_root.SUITE} main\n")
        with fresh_root.fresh_root() as root:
            fresh_root.copy_into(root, DIST["a"] / "apt/skarvel-archive-keyring.gpg",
                                 "usr/share/keyrings/skarvel-archive-keyring.gpg")
            fresh_root.copy_into(root, source, "etc/apt/sources.list.d/skarvel.list")
            fresh_root.serve_repository(root, DIST["a"] / "apt")
            fresh_root.apt_get(root, "update")
            fresh_root.apt_get(root, "install", "--no-install-recommends", "skarvel")
            self.assertEqual(self.installed(root), f"{VERSION}-1~deb{number}")
            fresh_root.serve_repository(root, next_dist / "apt")
            fresh_root.apt_get(root, "update")
            fresh_root.apt_get(root, "upgrade")
            raised = re.search(r"^    VERSION (\S+)$",
                               (SCRATCH / "next/skarvel/CMakeLists.txt").read_text(), re.M)
            self.assertEqual(self.installed(root), f"{raised.group(1)}-1~deb{number}")
            # What dpkg finds changed it writes to standard output (sudo may note a host name
            # the fresh system does not know on standard error).
            self.assertEqual(fresh_root.chroot(root, "dpkg", "--verify", "skarvel"), "")


class SignatureTest(unittest.TestCase):
    """Each check as a user makes it, with what the release page publishes: the published key
    imported into a keyring of the user's own."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Path(tempfile.mkdtemp(prefix="skarvel-user-", dir="/tmp"))
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        cls.keyring = cls.scratch / "published.gpg"
        run("gpg", "--batch", "--no-default-keyring", "--keyring", cls.keyring, "--import",
            DIST["a"] / "skarvel-signing-key.asc", check=True,
            env=dict(os.environ, GNUPGHOME=str(cls.scratch)))

    def gpgv(self, signature, *signed, keyring=None):
        return run("gpgv", "--keyring", keyring or self.keyring, signature, *signed)

    def test_checksums_and_their_signature(self):
        dist = DIST["a"]
        self.assertEqual(run("sha256sum", "--check", "--strict", "SHA256SUMS", cwd=dist)
                         .returncode, 0)
        verified = self.gpgv(dist / "SHA256SUMS.asc", dist / "SHA256SUMS")
        self.assertEqual(verified.returncode, 0, verified.stderr)
        self.assertIn(KEY.fingerprint[-16:], verified.stderr)

        # A user who downloads one file checks it alone.
        one = self.scratch / "one-download"
        one.mkdir()
        for name in ["SHA256SUMS", deb(12, "armhf")]:
            shutil.copy(dist / name, one)
        checked = run("sha256sum", "--check", "--ignore-missing", "SHA256SUMS", cwd=one)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout, f"{deb(12, 'armhf')}: OK\n")

        broken = self.scratch / "broken"
        shutil.copytree(dist, broken)
        altered(dist / deb(12, "amd64"), broken)
        checked = run("sha256sum", "--check", "--quiet", "SHA256SUMS", cwd=broken)
        self.assertNotEqual(checked.returncode, 0)
        self.assertIn(f"{deb(12, 'amd64')}: FAILED", checked.stdout)
        sums = altered(dist / "SHA256SUMS", broken)
        self.assertNotEqual(self.gpgv(dist / "SHA256SUMS.asc", sums).returncode, 0)

    def test_apt_suites_are_signed_by_the_published_key(self):
        repository = DIST["a"] / "apt"
        keyring = repository / "skarvel-archive-keyring.gpg"
        for suite in SUITES:
            with self.subTest(suite=suite):
                dists = repository / "dists" / suite
                self.assertEqual(self.gpgv(dists / "InRelease", keyring=keyring).returncode, 0)
                self.assertEqual(self.gpgv(dists / "Release.gpg", dists / "Release",
                                           keyring=keyring).returncode, 0)
                broken = altered(dists / "Release", self.scratch)
                self.assertNotEqual(self.gpgv(dists / "Release.gpg", broken,
                                              keyring=keyring).returncode, 0)

    def authenticode(self, binary):
        return run("osslsigncode", "verify", "-CAfile", CERTIFICATE.cert, "-in", binary)

    def test_windows_program_and_installer_carry_the_publishers_signature(self):
        archive, installer = windows_files()
        with zipfile.ZipFile(DIST["a"] / archive) as packed:
            program = self.scratch / "Skarvel.exe"
            program.write_bytes(packed.read(f"{Path(archive).stem}/Skarvel.exe"))
        for binary in [program, DIST["a"] / installer]:
            with self.subTest(binary=binary.name):
                verified = self.authenticode(binary)
                self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
                self.assertIn("Signature verification: ok", verified.stdout)
                broken = altered(binary, self.scratch / "broken-windows")
                self.assertNotEqual(self.authenticode(broken).returncode, 0)


class FailedReleaseTest(unittest.TestCase):
    """A release that fails while the signing key is in use: a key that is not the certificate's,
    which osslsigncode refuses as it signs the Windows program (in the Debian 13 root, on a
    Debian 12 machine)."""

    def test_leaves_no_key_and_no_dist(self):
        wrong_key = SCRATCH / "not-the-certificates-key.pem"
        run("openssl", "genrsa", "-out", wrong_key, "3072", check=True)
        clone = SCRATCH / "failing" / "skarvel"
        status, said = release_command(clone, "UTC", "C.UTF-8", 0o022,
                                       SKARVEL_AUTHENTICODE_KEY=str(wrong_key))
        self.assertNotEqual(status, 0, said[-3000:])
        self.assertRegex(said, r"(?m)^release: (\(Debian trixie\) )?Windows zip and installer$")
        self.assertFalse((clone / "dist").exists(), "a failed release left a dist/")
        # A line of the key's body, which no file but the key itself holds.
        secret = wrong_key.read_text().splitlines()[10]
        roots = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "skarvel"
        found = run(*([] if os.geteuid() == 0 else ["sudo", "--non-interactive"]), "grep",
                    "-rlF", "--devices=skip", "--no-messages", secret, clone, roots)
        self.assertEqual(found.stdout, "", "the key was left in these files")


if __name__ == "__main__":
    unittest.main()
