# SPDX-License-Identifier: MIT
"""The scripts' apt (apt_get in scripts/lib/system.sh) beside another package manager: each of
apt's and dpkg's locks held by another process for a few seconds is waited for, said once with
its holder, and then the command goes on; one held for longer than the wait stops the command,
naming it. Real apt on a private apt configuration of its own folders, never the machine's
locks; the other package manager is a process that holds a lock as apt does (fcntl)."""

import contextlib
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

SYSTEM = Path(__file__).resolve().parents[2] / "scripts" / "lib" / "system.sh"

# A lock held as apt and dpkg hold theirs, until the holder is ended or its time is up.
HOLDER = textwrap.dedent("""\
    import fcntl, sys, time
    lock = open(sys.argv[1], "a")
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))
    """)


class PrivateApt:
    """An apt configuration whose state, cache, dpkg database and sources are folders of its
    own, with no sources: every apt-get command runs at once there, and takes its locks."""

    def __init__(self, folder):
        self.folder = Path(folder)
        for sub in ["state/lists/partial", "cache/archives/partial", "dpkg/updates",
                    "sources.list.d", "apt.conf.d", "preferences.d", "log"]:
            (self.folder / sub).mkdir(parents=True)
        (self.folder / "dpkg" / "status").touch()
        self.config = self.folder / "apt.conf"
        self.config.write_text(textwrap.dedent(f"""\
            Dir::State "{self.folder}/state";
            Dir::State::status "{self.folder}/dpkg/status";
            Dir::Cache "{self.folder}/cache";
            Dir::Etc::SourceList "/dev/null";
            Dir::Etc::SourceParts "{self.folder}/sources.list.d";
            Dir::Etc::Parts "{self.folder}/apt.conf.d";
            Dir::Etc::Preferences "/dev/null";
            Dir::Etc::PreferencesParts "{self.folder}/preferences.d";
            Dir::Log "{self.folder}/log";
            APT::Sandbox::User "root";
            """))

    def locks(self):
        """Each lock, and an apt-get command that takes it."""
        return {
            "the package lists'": (self.folder / "state/lists/lock", ["update", "-q"]),
            "the downloaded archives'": (self.folder / "cache/archives/lock", ["clean"]),
            "dpkg's frontend": (self.folder / "dpkg/lock-frontend", ["check", "-q"]),
            "dpkg's own": (self.folder / "dpkg/lock", ["check", "-q"]),
        }

    def run(self, arguments, wait=None, prefix=()):
        """apt_get with these arguments, as the scripts run it, after the prefix's command (a
        namespace of its own); its output, status and seconds."""
        environment = dict(os.environ, APT_CONFIG=str(self.config), LC_ALL="C.UTF-8")
        if wait is not None:
            environment["SKARVEL_APT_LOCK_WAIT"] = str(wait)
        script = f'. "{SYSTEM}"; as_root=(); apt_get "$@"'
        started = time.monotonic()
        result = subprocess.run([*prefix, "bash", "-c", script, "apt_get", *arguments],
                                env=environment, capture_output=True, text=True, timeout=120)
        return result.stdout + result.stderr, result.returncode, time.monotonic() - started


@contextlib.contextmanager
def held(lock, seconds):
    """The lock held by another process, until its time is up or the block ends."""
    with subprocess.Popen([sys.executable, "-c", HOLDER, str(lock), str(seconds)],
                          stdout=subprocess.PIPE, text=True) as holder:
        try:
            assert holder.stdout.readline().strip() == "held", "the holder did not take the lock"
            yield holder
        finally:
            holder.kill()


class AptLocks(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="skarvel-apt-locks-")
        self.addCleanup(folder.cleanup)
        self.apt = PrivateApt(folder.name)

    def test_each_lock_is_waited_for_then_the_command_goes_on(self):
        for name, (lock, arguments) in self.apt.locks().items():
            with self.subTest(lock=name):
                output, status, _ = self.apt.run(arguments)
                self.assertEqual(status, 0, f"apt-get {arguments[0]} fails even unlocked: "
                                            f"{output}")
                with held(lock, 3) as holder:
                    output, status, seconds = self.apt.run(arguments)
                self.assertEqual(status, 0, output)
                self.assertGreaterEqual(seconds, 2.5, output)
                said = [line for line in output.splitlines() if line.startswith("apt: waiting")]
                self.assertEqual(said, [f"apt: waiting for process {holder.pid} "
                                        f"({Path(sys.executable).name[:15]}) to finish; it "
                                        f"holds {lock}."], output)

    def test_a_lock_held_too_long_stops_the_command_naming_it(self):
        lock, arguments = self.apt.locks()["the downloaded archives'"]
        with held(lock, 60):
            output, status, _ = self.apt.run(arguments, wait=3)
        self.assertEqual(status, 1, output)
        self.assertIn(f"has held {lock} for 3 seconds. Let it finish (or end it), then run the "
                      "command again: nothing was changed.", output)

    def test_a_holder_apt_cannot_see_is_another_package_manager(self):
        """apt run in a pid namespace of its own, as in a container or a sandbox, sees a holder
        outside it as process 0."""
        prefix = ["unshare", "--user", "--map-root-user", "--pid", "--fork"]
        if subprocess.run([*prefix, "true"], capture_output=True).returncode != 0:
            self.skipTest("this machine makes no user and pid namespace for an ordinary user")
        lock, arguments = self.apt.locks()["the package lists'"]
        with held(lock, 3):
            output, status, _ = self.apt.run(arguments, prefix=prefix)
        self.assertEqual(status, 0, output)
        self.assertIn(f"apt: waiting for another package manager to finish; it holds {lock}.",
                      output)


if __name__ == "__main__":
    unittest.main()
