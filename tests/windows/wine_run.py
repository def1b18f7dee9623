# SPDX-License-Identifier: MIT
"""Runs one Windows program under wine on a desktop of its own (an X server with a window
manager), with its exit status as this script's: CTest's emulator for the Windows build.

Usage: /usr/bin/python3 wine_run.py PROGRAM [ARGUMENT...]
       /usr/bin/python3 wine_run.py --boot [--windows-version VERSION] [FONTS]
The second makes the prefix, with the fonts of the folder FONTS in its Windows font folder, as
the Windows version VERSION (winecfg's name: win10, wine's default, or win11).
The prefix is WINEPREFIX; SKARVEL_WINE_DLL_PATH lists, colon-separated, the folders of the DLLs
the program loads.

A QtTest program writes nothing to a pipe under wine, so its log goes to a file: an argument
pair `-o PATH,FORMAT` names it with this machine's path, and the file is shown afterwards.
"""

import os
import shutil
import sys
from pathlib import Path

import desktop as dt
from wine import Wine, windows_path


def with_windows_log_path(argv):
    """The arguments with a QtTest log file's path as wine sees it, and that file."""
    argv = list(argv)
    for i in range(len(argv) - 1):
        if argv[i] == "-o" and "," in argv[i + 1]:
            path, format_ = argv[i + 1].rsplit(",", 1)
            argv[i + 1] = f"{windows_path(path)},{format_}"
            Path(path).unlink(missing_ok=True)
            return argv, Path(path)
    return argv, None


def main(argv):
    if not argv:
        sys.exit(__doc__.strip())
    desktop = dt.Desktop()
    wine = Wine(desktop, os.environ["WINEPREFIX"], os.environ.get("SKARVEL_WINE_DLL_PATH", ""))
    try:
        if argv[0] == "--boot":
            argv = argv[1:]
            # Made anew each run: a prefix keeps, in its registry, the faces wine found when it
            # was last used, and a run would meet the fonts of a run before it.
            shutil.rmtree(wine.prefix, ignore_errors=True)
            wine.boot()
            if argv[:1] == ["--windows-version"]:
                wine.run("winecfg", "/v", argv[1], check=True, timeout=120)
                wine.wait()
                argv = argv[2:]
            for font in Path(argv[0]).glob("*") if argv else []:
                shutil.copy(font, Path(wine.prefix) / "drive_c/windows/Fonts")
            return 0
        argv, log = with_windows_log_path(argv)
        status = wine.run(*argv).returncode
        if log and log.exists():
            print(log.read_text(errors="replace"), end="")
        return status
    finally:
        wine.stop()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
