# SPDX-License-Identifier: MIT
"""What CMakeLists.txt sets once, and every generated or released file must agree with: the
project's version and its named settings."""

import re
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]


def _cmake_lists():
    return (SOURCE / "CMakeLists.txt").read_text()


def cmake_setting(name):
    """A value set once with set(NAME "value")."""
    return re.search(rf'set\({name} "([^"]*)"\)', _cmake_lists()).group(1)


def project_version():
    return re.search(r"project\(Skarvel\s+VERSION (\S+)", _cmake_lists()).group(1)
