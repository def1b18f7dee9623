# SPDX-License-Identifier: MIT
"""scripts/apt-sources.sh on the apt sources that machines have: what Debian 12's and Debian 13's
installers write, a machine upgraded from one to the other, Raspberry Pi OS, a vendor's
repository, a disc, and nothing at all. Each case is a small system in a folder: its release,
its sources files and the origins of the indices apt has fetched. The entries written must be
the expected ones, and apt itself must read them."""

import os
import subprocess
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "apt-sources.sh"

# The hosts are of the reserved .invalid domain: what is Debian's is told by the origin of the
# indices apt fetched from it, or by Debian's keyring, never by its address.
DEBIAN = "http://mirror.invalid/debian"
SECURITY = "http://mirror.invalid/debian-security"
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


def indices(site, *suites, origin="Debian"):
    """apt's Release files of the suites of a site, as `apt update` leaves them."""
    name = site.split("://", 1)[1].rstrip("/").replace("/", "_")
    return {f"var/lib/apt/lists/{name}_dists_{suite}_InRelease":
            f"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nOrigin: {origin}\n"
            f"Label: {origin}\nSuite: {suite}\n" for suite in suites}


DEBIAN_INDICES = {**indices(DEBIAN, "bookworm", "bookworm-updates", "trixie", "trixie-updates"),
                  **indices(SECURITY, "bookworm-security", "trixie-security")}

# Debian 12's installer, from a netinst image: a commented disc, source entries, security and
# updates.
BOOKWORM_ONE_LINE = textwrap.dedent(f"""\
    #deb cdrom:[Debian GNU/Linux 12.8.0 _Bookworm_ - Official amd64 NETINST with firmware 20241109-11:04]/ bookworm contrib main non-free-firmware

    deb {DEBIAN}/ bookworm main non-free-firmware
    deb-src {DEBIAN}/ bookworm main non-free-firmware

    deb {SECURITY} bookworm-security main non-free-firmware
    deb-src {SECURITY} bookworm-security main non-free-firmware

    # bookworm-updates, to get updates before a point release is made;
    deb {DEBIAN}/ bookworm-updates main non-free-firmware
    """)
BOOKWORM_AS_TRIXIE = textwrap.dedent(f"""\
    deb {DEBIAN}/ trixie main non-free-firmware
    deb {SECURITY} trixie-security main non-free-firmware
    deb {DEBIAN}/ trixie-updates main non-free-firmware
    """)

# Debian 13's installer.
TRIXIE_DEB822 = textwrap.dedent(f"""\
    Types: deb deb-src
    URIs: {DEBIAN}/
    Suites: trixie trixie-updates
    Components: main non-free-firmware
    Signed-By: {KEYRING}

    Types: deb deb-src
    URIs: {SECURITY}/
    Suites: trixie-security
    Components: main non-free-firmware
    Signed-By: {KEYRING}
    """)
TRIXIE_AS_BOOKWORM = textwrap.dedent(f"""\
    Types: deb
    URIs: {DEBIAN}/
    Suites: bookworm bookworm-updates
    Components: main non-free-firmware
    Signed-By: {KEYRING}

    Types: deb
    URIs: {SECURITY}/
    Suites: bookworm-security
    Components: main non-free-firmware
    Signed-By: {KEYRING}

    """)

RASPI = "http://archive.raspi.invalid/debian/"
VENDOR = "https://packages.vendor.invalid/apt"

# Each case: the system's release and files, the entries expected in debian.list and
# debian.sources (None: no such file), what standard error must say, and the exit status.
CASES = {
    "Debian 12's one-line sources.list": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": BOOKWORM_ONE_LINE, **DEBIAN_INDICES},
        list=BOOKWORM_AS_TRIXIE, sources=None),
    "Debian 13's deb822 debian.sources": dict(
        release="trixie", suite="bookworm",
        files={"etc/apt/sources.list.d/debian.sources": TRIXIE_DEB822, **DEBIAN_INDICES},
        list=None, sources=TRIXIE_AS_BOOKWORM),
    "Debian 13 upgraded from 12: one-line entries renamed on, no indices of Debian 12 left": dict(
        release="trixie", suite="bookworm",
        files={"etc/apt/sources.list": BOOKWORM_AS_TRIXIE, **DEBIAN_INDICES},
        list=textwrap.dedent(f"""\
            deb {DEBIAN}/ bookworm main non-free-firmware
            deb {SECURITY} bookworm-security main non-free-firmware
            deb {DEBIAN}/ bookworm-updates main non-free-firmware
            """), sources=None),
    "both forms at once, each kept in its own": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": f"deb {DEBIAN} bookworm main\n",
               "etc/apt/sources.list.d/security.sources": textwrap.dedent(f"""\
                   Types: deb
                   URIs: {SECURITY}
                   Suites: bookworm-security
                   Components: main
                   """), **DEBIAN_INDICES},
        list=f"deb {DEBIAN} trixie main\n",
        sources=f"Types: deb\nURIs: {SECURITY}\nSuites: trixie-security\nComponents: main\n\n"),
    "options kept: arch=, signed-by=, Architectures:, a key written in the stanza": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": f"deb [ arch=amd64,arm64 signed-by={KEYRING} ] "
                                       f"{DEBIAN} bookworm main contrib\n",
               "etc/apt/sources.list.d/debian.sources": textwrap.dedent(f"""\
                   Types: deb
                   URIs: {SECURITY}
                   Suites: bookworm-security
                   Components: main
                   Architectures: amd64 armhf
                   Signed-By:
                    -----BEGIN PGP PUBLIC KEY BLOCK-----
                    .
                    mDMEZ2V4YW1wbGUga2V5IG5vdCBhIHJlYWwgb25l
                    -----END PGP PUBLIC KEY BLOCK-----
                   """), **indices(SECURITY, "bookworm-security")},
        list=f"deb [ arch=amd64,arm64 signed-by={KEYRING} ] {DEBIAN} trixie main contrib\n",
        sources=textwrap.dedent(f"""\
            Types: deb
            URIs: {SECURITY}
            Suites: trixie-security
            Components: main
            Architectures: amd64 armhf
            Signed-By:
             -----BEGIN PGP PUBLIC KEY BLOCK-----
             .
             mDMEZ2V4YW1wbGUga2V5IG5vdCBhIHJlYWwgb25l
             -----END PGP PUBLIC KEY BLOCK-----

            """)),
    "comments, a commented entry and a disabled stanza left out": dict(
        release="trixie", suite="bookworm",
        files={"etc/apt/sources.list": f"# deb {DEBIAN} trixie contrib\n"
                                       f"deb {DEBIAN} trixie main # the main one\n",
               "etc/apt/sources.list.d/debian.sources": textwrap.dedent(f"""\
                   # The backports, which this machine does not take now
                   Types: deb
                   URIs: {DEBIAN}
                   Suites: trixie-backports
                   Components: main
                   Enabled: no

                   Types: deb
                   # its updates
                   URIs: {DEBIAN}
                   Suites: trixie-updates
                   Components: main
                   """), **DEBIAN_INDICES},
        list=f"deb {DEBIAN} bookworm main\n",
        sources=f"Types: deb\nURIs: {DEBIAN}\nSuites: bookworm-updates\nComponents: main\n\n"),
    "Raspberry Pi OS: Debian's entries kept, its own left out with a word": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": f"deb {DEBIAN} bookworm main contrib non-free "
                                       "non-free-firmware\n",
               "etc/apt/sources.list.d/raspi.list": f"deb {RASPI} bookworm main\n"
                                                    f"# deb-src {RASPI} bookworm main\n",
               **DEBIAN_INDICES,
               **indices(RASPI, "bookworm", origin="Raspberry Pi Foundation")},
        list=f"deb {DEBIAN} trixie main contrib non-free non-free-firmware\n", sources=None,
        said=[f"left out {{root}}/etc/apt/sources.list.d/raspi.list: deb {RASPI} bookworm main: "
              "not Debian's archive"]),
    "a vendor's repositories, one naming the release in its suite, left out unrenamed": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list.d/debian.sources": TRIXIE_DEB822.replace("trixie",
                                                                               "bookworm"),
               "etc/apt/sources.list.d/vendor.list": f"deb {VENDOR} cloud-sdk-bookworm main\n",
               "etc/apt/sources.list.d/node.sources": textwrap.dedent(f"""\
                   Types: deb
                   URIs: {VENDOR}/node_20.x
                   Suites: nodistro
                   Components: main
                   Signed-By: /usr/share/keyrings/node.gpg
                   """), **DEBIAN_INDICES,
               **indices(VENDOR, "cloud-sdk-bookworm", origin="Vendor"),
               **indices(f"{VENDOR}/node_20.x", "nodistro", origin="Node")},
        list=None, sources=TRIXIE_AS_BOOKWORM.replace("bookworm", "trixie"),
        said=[f"vendor.list: deb {VENDOR} cloud-sdk-bookworm main: not Debian's archive",
              f"node.sources: URIs: {VENDOR}/node_20.x: not Debian's archive"]),
    "a disc and a suite of another release left out; the network's entries kept": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": textwrap.dedent(f"""\
                   deb cdrom:[Debian GNU/Linux 12.8.0 _Bookworm_ - Official amd64 DVD Binary-1 with firmware 20241109-11:04]/ bookworm contrib main
                   deb {DEBIAN} sid main
                   deb {DEBIAN} bookworm main
                   """), **DEBIAN_INDICES},
        list=f"deb {DEBIAN} trixie main\n", sources=None,
        said=["bookworm contrib main: a disc, which the root cannot read",
              f"deb {DEBIAN} sid main: its suite sid is not of Debian bookworm"]),
    "Qt's source: source-package entries, in both forms": dict(
        release="trixie", suite="trixie", options=["--source-packages"],
        files={"etc/apt/sources.list": f"deb [signed-by={KEYRING}] {DEBIAN} trixie contrib\n",
               "etc/apt/sources.list.d/debian.sources": TRIXIE_DEB822, **DEBIAN_INDICES},
        list=f"deb-src [signed-by={KEYRING}] {DEBIAN} trixie contrib\n",
        sources=TRIXIE_AS_BOOKWORM.replace("bookworm", "trixie")
        .replace("Types: deb", "Types: deb-src")),
    "a mirror apt has fetched nothing from, not signed by Debian's keyring: what to do": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list": f"deb {DEBIAN} bookworm main\n"},
        list=None, sources=None, status=1,
        said=["apt has fetched no indices of it here", "run sudo apt-get update"]),
    "no sources at all: what was read, and what is needed": dict(
        release="bookworm", suite="trixie", files={}, list=None, sources=None, status=1,
        said=["no apt entry of this machine names Debian's archive for bookworm",
              "hold no sources file", "sudo apt-get update"]),
    "only entries that are not Debian's: named, then what is needed": dict(
        release="bookworm", suite="trixie",
        files={"etc/apt/sources.list.d/raspi.list": f"deb {RASPI} bookworm main\n",
               **indices(RASPI, "bookworm", origin="Raspberry Pi Foundation")},
        list=None, sources=None, status=1,
        said=["raspi.list: deb", "read: {root}/etc/apt/sources.list.d/raspi.list",
              "Suites: bookworm bookworm-updates"]),
}


def make_system(folder, release, files):
    (folder / "etc").mkdir(parents=True)
    (folder / "etc/os-release").write_text(
        f'PRETTY_NAME="Debian GNU/Linux"\nID=debian\nVERSION_CODENAME={release}\n')
    for name, text in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_text(text)


def apt_reads(folder):
    """apt's own reading of the written files: it refuses a file whose form is not its name's."""
    lists = folder / "lists"
    (lists / "partial").mkdir(parents=True)
    return subprocess.run(
        ["apt-get", "-o", "Dir::Etc::SourceList=/dev/null", "-o", f"Dir::Etc::SourceParts={folder}",
         "-o", f"Dir::State::Lists={lists}", "indextargets"],
        capture_output=True, text=True, env={**os.environ, "LC_ALL": "C.UTF-8"})


class AptSources(unittest.TestCase):
    def test_cases(self):
        for name, case in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="apt sources ") as scratch:
                system, written = Path(scratch) / "system", Path(scratch) / "written"
                make_system(system, case["release"], case["files"])
                result = subprocess.run(
                    [SCRIPT, "--root", system, *case.get("options", []), case["suite"], written],
                    capture_output=True, text=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
                self.assertEqual(result.returncode, case.get("status", 0), result.stderr)
                for said in case.get("said", []):
                    self.assertIn(said.format(root=system), result.stderr)
                for file in ("list", "sources"):
                    path = written / f"debian.{file}"
                    self.assertEqual(path.read_text() if path.exists() else None, case[file],
                                     f"debian.{file}; standard error: {result.stderr}")
                self.assertEqual(result.stdout.splitlines(),
                                 [str(written / f"debian.{f}") for f in ("list", "sources")
                                  if case[f] is not None])
                if result.returncode == 0:
                    read = apt_reads(written)
                    self.assertEqual((read.returncode, read.stderr), (0, ""))

    def test_the_machines_own(self):
        """This machine's own sources, whatever their form, give a root of its release."""
        release = Path("/etc/os-release").read_text()
        suite = next(line.split("=", 1)[1].strip('"') for line in release.splitlines()
                     if line.startswith("VERSION_CODENAME="))
        with tempfile.TemporaryDirectory() as scratch:
            result = subprocess.run([SCRIPT, suite, scratch], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.split())
            read = apt_reads(Path(scratch))
            self.assertEqual((read.returncode, read.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
