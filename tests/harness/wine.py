# SPDX-License-Identifier: MIT
"""wine for the Windows build's tests: a prefix, the DLL search path, and the environment that
puts Windows programs on one of the test desktops (desktop.py beside it)."""

import os
import subprocess


def windows_path(path):
    """A path of this machine as a Windows program under wine sees it, on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    def __init__(self, desktop, prefix, dll_path=""):
        # No .NET or Gecko installers: they would want the network, and the program needs
        # neither.
        self.env = dict(desktop.env, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # The faces a test chose for wine, where it chose them (tests/windows/CMakeLists.txt).
        if "FONTCONFIG_FILE" in os.environ:
            self.env["FONTCONFIG_FILE"] = os.environ["FONTCONFIG_FILE"]
        if dll_path:
            self.env["WINEPATH"] = ";".join(windows_path(p) for p in dll_path.split(":"))
        self.prefix = prefix

    def boot(self):
        """Makes the prefix: a Windows system folder, registry and services."""
        subprocess.run(["wineboot", "--init"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait()

    def run(self, *argv, timeout=600, **kwargs):
        return subprocess.run(["wine", *map(str, argv)], env=self.env, timeout=timeout, **kwargs)

    def wait(self):
        """Waits until every program of the prefix has ended."""
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=120)

    def stop(self):
        """Ends every program of the prefix, its background services included."""
        subprocess.run(["wineserver", "--kill"], env=self.env, timeout=60)
