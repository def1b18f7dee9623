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

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

import project
import signing
import support

SOURCE = Path(__file__).resolve().parents[2]
# The version, as the packages and the Windows files are named by it.
VERSION = project.project_version()
DISPLAY_VERSION = project.cmake_setting("SKARVEL_DISPLAY_VERSION")
TOOLS = {"diffoscope": "diffoscope-minimal", "gpg": "gpg", "gpgv": "gpgv", "openssl": "openssl",
         "osslsigncode": "osslsigncode", "sha256sum": "coreutils"}
# The two makings: where the clone is, and the builder's clock zone, locale and umask.
MAKINGS = {"a": ("a/skarvel", "UTC", "C.UTF-8", 0o022),
           "b": ("b/elsewhere/skarvel-again", "Pacific/Chatham", "de_DE.UTF-8", 0o077)}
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


def make_release(clone, zone, locale, umask):
    """The release command in a clone of this commit, as a maintainer runs it."""
    clone.parent.mkdir(parents=True)
    subprocess.run(["git", "clone", "--quiet", str(SOURCE), str(clone)], check=True)
    env = {**KEY.env, **CERTIFICATE.env, "TZ": zone, "LANG": locale, "LC_ALL": locale}
    result = subprocess.run(["bash", "-c", f"umask {umask:03o} && exec scripts/dev.sh release"],
                            cwd=clone, env=env, capture_output=True, text=True, timeout=3600,
                            stdin=subprocess.DEVNULL)
    said = result.stdout + result.stderr
    if result.returncode != 0:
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

    def test_the_command_says_what_it_made(self):
        listed = re.findall(r"^ +(\d+)  (\S+)$", SAID["a"].split("release: made dist/:")[-1], re.M)
        self.assertEqual(sorted(name for _, name in listed), files(DIST["a"]))
        for size, name in listed:
            self.assertEqual(int(size), (DIST["a"] / name).stat().st_size, name)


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


if __name__ == "__main__":
    unittest.main()
