# SPDX-License-Identifier: MIT
"""Each command's package lists hold what its own steps need, so that the command works alone on
a fresh machine, not only after another has installed the rest: every build dependency of
debian/control, with every build profile, in the release command's lists, for this machine's
architecture and for each foreign one it builds for; and the Windows command's tools in its own.
The lists are read as the commands read them (scripts/dev.sh packages COMMAND), and what a
package is (which packages provide a virtual one, which are one for every architecture) is read
from apt's own package lists."""

import functools
import re
import subprocess
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DEV = ROOT / "scripts" / "dev.sh"


def command_packages(command):
    result = subprocess.run(["bash", str(DEV), "packages", command], capture_output=True,
                            text=True, check=True, timeout=60)
    return set(result.stdout.split())


def build_dependencies():
    """debian/control's Build-Depends as lists of alternatives, each alternative a package name
    with no version, architecture or profile: a dependency of any profile is a dependency."""
    control = (ROOT / "debian" / "control").read_text()
    fields = re.findall(r"^Build-Depends(?:-Arch|-Indep)?:(.*(?:\n[ \t].*)*)", control,
                        re.MULTILINE)
    groups = []
    for field in fields:
        for group in field.split(","):
            names = [re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alternative).split(":")[0].strip()
                     for alternative in group.split("|")]
            if any(names):
                groups.append([name for name in names if name])
    return groups


def apt_cache(*arguments):
    result = subprocess.run(["apt-cache", *arguments], capture_output=True, text=True,
                            timeout=120, env={"LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    return result.stdout


class Packages:
    """What apt's package lists say of packages: the real ones' fields, read in one call, and
    which packages provide a virtual one."""

    def __init__(self, names):
        self.fields = {}
        self.read(names)

    def read(self, names):
        wanted = sorted(set(names) - set(self.fields))
        if not wanted:
            return
        for paragraph in apt_cache("show", "--no-all-versions", *wanted).split("\n\n"):
            fields = dict(re.findall(r"^([\w-]+): (.*)$", paragraph, re.MULTILINE))
            if "Package" in fields:
                self.fields[fields["Package"]] = fields

    @functools.lru_cache(maxsize=None)
    def providers(self, name):
        """The package itself where it is real, and those that provide it."""
        found = {name} if name in self.fields else set()
        shown = apt_cache("showpkg", name) if not found else ""
        if "Reverse Provides:" in shown:
            for line in shown.split("Reverse Provides:", 1)[1].strip().splitlines():
                found.add(line.split()[0])
        if not found:
            raise AssertionError(f"apt knows no package {name}: its package lists are missing "
                                 "or old (sudo apt-get update)")
        self.read(found)
        return frozenset(found)

    def serves_every_architecture(self, name):
        """Whether a package of this machine's architecture satisfies another's build: one of
        all architectures, or one that says it may (Multi-Arch: foreign)."""
        fields = self.fields.get(name, {})
        return fields.get("Architecture") == "all" or fields.get("Multi-Arch") in ("foreign",
                                                                                "allowed")


def dependency_closure(packages):
    """The packages these depend on, as apt installs them, and they themselves."""
    shown = apt_cache("depends", "--recurse", "--no-recommends", "--no-suggests",
                      "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances",
                      *sorted(packages))
    return {line.strip().split()[-1].strip("<>") for line in shown.splitlines()} | packages


class ReleaseCommandLists(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.packages = command_packages("release")
        cls.foreign = sorted({name.split(":")[1] for name in cls.packages if ":" in name})
        cls.apt = Packages({name for group in build_dependencies() for name in group})

    def test_every_build_dependency_is_installed_for_this_architecture(self):
        for group in build_dependencies():
            with self.subTest(dependency=" | ".join(group)):
                wanted = set().union(*(self.apt.providers(name) for name in group))
                self.assertTrue(wanted & self.packages,
                                f"the release command installs none of {sorted(wanted)}")

    def test_every_build_dependency_is_installed_for_each_foreign_architecture(self):
        self.assertTrue(self.foreign, "the release command builds for no foreign architecture")
        for architecture in self.foreign:
            for group in build_dependencies():
                with self.subTest(architecture=architecture, dependency=" | ".join(group)):
                    wanted = set().union(*(self.apt.providers(name) for name in group))
                    met = {name for name in wanted
                           if f"{name}:{architecture}" in self.packages
                           or (name in self.packages
                               and self.apt.serves_every_architecture(name))}
                    self.assertTrue(met, f"the release command installs none of "
                                         f"{sorted(wanted)} for {architecture}")


class WindowsCommandLists(unittest.TestCase):
    def test_every_tool_of_the_qt_build_is_installed(self):
        """The packages that scripts/build-qt-windows.sh names for the tools it runs, but those
        that every Debian system has."""
        script = (ROOT / "scripts" / "build-qt-windows.sh").read_text()
        named = re.search(r"^tools=\(([^)]*)\)", script, re.MULTILINE)
        self.assertIsNotNone(named, "build-qt-windows.sh names no tools")
        wanted = {tool.split(":")[1] for tool in named.group(1).split()}
        packages = command_packages("windows")
        if "mmdebstrap" in packages and "wine" not in packages:
            self.skipTest("the Windows command runs in a root of the other Debian release here")
        apt = Packages(wanted)
        every_system = {name for name in wanted
                        if apt.fields.get(name, {}).get("Priority") in ("required", "important")}
        missing = wanted - every_system - dependency_closure(packages)
        self.assertFalse(missing, f"the Windows command installs no {sorted(missing)}")


if __name__ == "__main__":
    unittest.main()
