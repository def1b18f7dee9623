# SPDX-License-Identifier: MIT
"""scripts/new-version.sh, on a copy of the files it changes: the version users see and the file
version it names, the date, and the entries of NEWS.md and debian/changelog; and CMake's own check
that the two versions agree, which every configure runs."""

import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
FILES = ["CMakeLists.txt", "NEWS.md", "debian/changelog", "debian/skarvel.lintian-overrides",
         "scripts/new-version.sh"]


def copy_of_source(folder):
    for name in FILES:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(SOURCE / name, folder / name)
    return folder


def configures(folder):
    """CMake's reading of the project's opening lines, which hold the versions and their check;
    with no language, so that no compiler is looked for."""
    text = (folder / "CMakeLists.txt").read_text()
    opening = text[:text.index("set(CMAKE_CXX_STANDARD")].replace("LANGUAGES CXX", "LANGUAGES NONE")
    project = folder / "opening"
    project.mkdir(exist_ok=True)
    (project / "CMakeLists.txt").write_text(opening)
    return subprocess.run(["cmake", "-S", project, "-B", project / "build"], capture_output=True,
                          text=True)


class NewVersion(unittest.TestCase):
    def new_version(self, folder, *arguments):
        return subprocess.run([folder / "scripts/new-version.sh", *arguments], capture_output=True,
                              text=True)

    def test_raises_every_place_at_once(self):
        for shown, version in [("1.01", "1.1.0.0"), ("1.10", "1.10.0.0"), ("2.00", "2.0.0.0"),
                               ("12.99", "12.99.0.0")]:
            with self.subTest(shown), tempfile.TemporaryDirectory() as scratch:
                folder = copy_of_source(Path(scratch))
                result = self.new_version(folder, shown, "Shows the length in metres too.",
                                          "2027-02-01")
                self.assertEqual(result.returncode, 0, result.stderr)
                cmake = (folder / "CMakeLists.txt").read_text()
                self.assertIn(f"    VERSION {version}\n", cmake)
                self.assertIn(f'set(SKARVEL_DISPLAY_VERSION "{shown}")\n', cmake)
                self.assertIn('set(SKARVEL_RELEASE_DATE "2027-02-01")\n', cmake)
                news = (folder / "NEWS.md").read_text()
                self.assertEqual(re.findall(r"^## .*", news, re.M)[0],
                                 f"## {shown} ({version}), 2027-02-01")
                self.assertIn(f"## {shown} ({version}), 2027-02-01\n\n- Shows the length in "
                              "metres too.\n\n## ", news)
                changelog = (folder / "debian/changelog").read_text()
                self.assertTrue(changelog.startswith(
                    f"skarvel ({version}-1) unstable; urgency=medium\n\n"
                    "  * Shows the length in metres too.\n\n"
                    " -- Skarvel developers <skarvel@users.invalid>  "
                    "Mon, 01 Feb 2027 12:00:00 +0000\n\nskarvel ("), changelog[:300])
                self.assertNotIn("initial-upload", (folder / "debian/skarvel.lintian-overrides")
                                 .read_text())
                configured = configures(folder)
                self.assertEqual(configured.returncode, 0, configured.stderr)

    def test_refuses_what_names_no_higher_version(self):
        present = (SOURCE / "CMakeLists.txt").read_text()
        shown_now = re.search(r'set\(SKARVEL_DISPLAY_VERSION "([^"]*)"\)', present).group(1)
        for arguments, said in [(["1.1", "x"], "two digits"), (["1.100", "x"], "two digits"),
                                (["v2.00", "x"], "two digits"), ([shown_now, "x"], "not above"),
                                (["0.99", "x"], "not above"), (["2.00", ""], "one line"),
                                (["2.00", "x", "2027-13-45"], "not a date")]:
            with self.subTest(arguments), tempfile.TemporaryDirectory() as scratch:
                folder = copy_of_source(Path(scratch))
                result = self.new_version(folder, *arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn(said, result.stderr)
                for name in FILES:
                    self.assertEqual((folder / name).read_bytes(), (SOURCE / name).read_bytes())

    def test_configure_refuses_versions_that_do_not_agree(self):
        for version, shown in [("1.1.0.0", "1.10"), ("1.10.0.0", "1.01"), ("1.0.0.1", "1.00"),
                               ("1.0.1.0", "1.00"), ("1.100.0.0", "1.100")]:
            with self.subTest(version=version, shown=shown), \
                    tempfile.TemporaryDirectory() as scratch:
                folder = copy_of_source(Path(scratch))
                cmake = folder / "CMakeLists.txt"
                text = re.sub(r"^    VERSION \S+$", f"    VERSION {version}", cmake.read_text(),
                              flags=re.M)
                cmake.write_text(re.sub(r'set\(SKARVEL_DISPLAY_VERSION "[^"]*"\)',
                                        f'set(SKARVEL_DISPLAY_VERSION "{shown}")', text))
                configured = configures(folder)
                self.assertNotEqual(configured.returncode, 0)
                self.assertIn("raise the version with scripts/new-version.sh",
                              " ".join(configured.stderr.split()))


if __name__ == "__main__":
    unittest.main()
