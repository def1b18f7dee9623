# SPDX-License-Identifier: MIT
"""A fresh Debian system of this machine's release in a folder, for installing the package as a
new user would: of this machine's architecture, or of another that the kernel runs under qemu
(binfmt_misc), as a Raspberry Pi's is.

The base system is made once with `debootstrap --variant=minbase` from this machine's own apt
sources and kept in a cache outside the work tree, keyed by its architecture and the packages it
holds; each use works on a copy of it, so the cached one stays fresh. The kernel file systems the copy needs are
mounted only while it is used, and exactly those are unmounted again, however the use ends.

Making a system, mounting into it, entering it and deleting it need root. A test run by a user
does those steps, and only those, through sudo, which must not ask for a password by then
(scripts/dev.sh asks once, when it starts).
"""

import contextlib
import fcntl
import hashlib
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path



def host_suite():
    """This machine's release, which the package was built for."""
    with open("/etc/os-release") as release:
        return re.search(r"^VERSION_CODENAME=(\S+)$", release.read(), re.M).group(1)


SUITE = host_suite()
# What the base system holds besides minbase, none of it a dependency of the package: an X server
# to start the program on, a window manager (twm: openbox would bring an image library with four
# dozen packages of its own, which an emulated system takes minutes to set up), a tool that tells
# when a window is mapped, and the keys, clicks and clipboard a person uses.
BASE_PACKAGES = ["xvfb", "twm", "x11-utils", "xdotool", "xclip"]
# Downloaded packages are kept here between uses, so that a second run installs from the cache.
ARCHIVES_IN_ROOT = "var/cache/skarvel-archives"
DEVICES = {"null": (1, 3), "zero": (1, 5), "full": (1, 7), "random": (1, 8),
           "urandom": (1, 9), "tty": (5, 0)}


def cache_dir():
    home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return Path(home) / "skarvel" / "fresh-root"


APT_SOURCES = Path(__file__).resolve().parents[2] / "scripts" / "apt-sources.sh"


def debian_sources(folder):
    """This machine's apt entries for Debian's archive, in the form each came in, written into
    folder by scripts/apt-sources.sh (a vendor's repository, whose key the fresh system lacks,
    is left out): the files written."""
    result = subprocess.run([str(APT_SOURCES), SUITE, str(folder)], capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise RuntimeError(f"no fresh Debian {SUITE} system without Debian's archive:\n"
                           f"{result.stderr}")
    return [Path(line) for line in result.stdout.splitlines()]


def mirror_of(sources):
    """The first address those entries give for the release's main suite, which debootstrap
    makes the system from."""
    for source in sources:
        text = source.read_text()
        for stanza in re.split(r"\n\s*\n", text):
            uris = re.search(r"^URIs:\s*(\S+)", stanza, re.M)
            suites = re.search(r"^Suites:\s*(.*)$", stanza, re.M)
            if uris and suites and SUITE in suites.group(1).split():
                return uris.group(1)
        for line in text.splitlines():
            fields = re.sub(r"\[[^]]*\]", "", line).split()
            if len(fields) >= 3 and fields[0] == "deb" and fields[2] == SUITE:
                return fields[1]
    raise RuntimeError(f"no apt source on this machine gives Debian {SUITE} itself")


# The prefix of the steps that need root.
AS_ROOT = [] if os.geteuid() == 0 else ["sudo", "--non-interactive"]


def can_act_as_root():
    return not AS_ROOT or subprocess.run([*AS_ROOT, "true"], capture_output=True).returncode == 0


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, argv))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


class Mounts:
    """The kernel file systems a root needs, mounted for one use and unmounted after it."""

    def __init__(self, root, archives=None):
        self.root = Path(root)
        self.archives = archives
        self.mounted = []

    def __enter__(self):
        try:
            self._mount(["-t", "proc", "proc"], "proc")
            # A /dev of its own with the few devices a package manager and an X server use, so
            # that nothing of the machine's /dev is shared with the root.
            self._mount(["-t", "tmpfs", "-o", "mode=755,nosuid", "tmpfs"], "dev")
            dev = self.root / "dev"
            for name, (major, minor) in DEVICES.items():
                run([*AS_ROOT, "mknod", "-m", "666", str(dev / name), "c", str(major),
                     str(minor)])
            run([*AS_ROOT, "mkdir", "-m", "1777", str(dev / "shm")])
            if self.archives:
                run([*AS_ROOT, "mkdir", "-p", str(self.root / ARCHIVES_IN_ROOT)])
                self._mount(["--bind", str(self.archives)], ARCHIVES_IN_ROOT)
        except BaseException:
            self.__exit__()
            raise
        return self

    def _mount(self, options, where):
        target = self.root / where
        run([*AS_ROOT, "mount", *options, str(target)])
        self.mounted.append(target)

    def __exit__(self, *_):
        stop_processes_in(self.root)
        errors = []
        for target in reversed(self.mounted):
            result = subprocess.run([*AS_ROOT, "umount", str(target)], capture_output=True,
                                    text=True)
            if result.returncode != 0:
                errors.append(f"umount {target}: {result.stderr.strip()}")
        self.mounted.clear()
        if errors:
            raise RuntimeError("\n".join(errors))


def mounts_under(path):
    """Mount points at or below a path, deepest first."""
    path = os.path.realpath(path)
    with open("/proc/self/mountinfo") as mountinfo:
        points = [line.split()[4].encode().decode("unicode_escape") for line in mountinfo]
    inside = [p for p in points if p == path or p.startswith(path + "/")]
    return sorted(set(inside), key=len, reverse=True)


def remove_tree(path):
    """Deletes a folder that may hold a root, but never through a mount point: whatever is
    still mounted inside (a failed debootstrap may leave its /proc) is unmounted first, and
    nothing is deleted when that fails."""
    stop_processes_in(path)
    for point in mounts_under(path):
        subprocess.run([*AS_ROOT, "umount", point], capture_output=True)
    left = mounts_under(path)
    if left:
        raise RuntimeError(f"not deleting {path}: still mounted: {' '.join(left)}")
    subprocess.run([*AS_ROOT, "rm", "-rf", "--one-file-system", str(path)], capture_output=True)


# Run as root, since a user may not look at where root's processes live. A killed process ends a
# moment later, and keeps the root's mounts busy until it has: an emulated program, on a loaded
# machine, once took long enough that the unmount after came too soon. So it waits, up to half a
# minute, until none is left.
STOP_PROCESSES = """
for _ in $(seq 300); do
    left=
    for process in /proc/[0-9]*; do
        if [ "$(readlink "$process/root" 2>/dev/null)" = "$1" ]; then
            kill -KILL "${process#/proc/}" 2>/dev/null
            left=yes
        fi
    done
    [ -n "$left" ] || exit 0
    sleep 0.1
done
exit 0
"""


def stop_processes_in(root):
    """Ends every process that runs inside the root, which would keep its mounts busy."""
    subprocess.run([*AS_ROOT, "sh", "-c", STOP_PROCESSES, "sh", os.path.realpath(root)],
                   capture_output=True)


def in_root(root, *command):
    env = ["PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root", "LANG=C.UTF-8",
           "DEBIAN_FRONTEND=noninteractive"]
    return [*AS_ROOT, "chroot", str(root), "/usr/bin/env", "-i", *env, *command]


def chroot(root, *command, timeout=600):
    return run(in_root(root, *command), timeout=timeout)


def attempt(root, *command, timeout=600):
    """A command in the root that may fail: its exit status, and all it said."""
    result = subprocess.run(in_root(root, *command), capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout + result.stderr


def copy_into(root, source, where):
    """Puts a file of this machine into the root, which only root may write."""
    run([*AS_ROOT, "cp", str(source), str(Path(root) / where)])


def serve_repository(root, repository):
    """An apt repository at file:/srv/apt of the root, in place of any before it."""
    served = str(Path(root) / "srv/apt")
    run([*AS_ROOT, "rm", "-rf", served])
    run([*AS_ROOT, "cp", "-r", str(repository), served])
    run([*AS_ROOT, "chmod", "-R", "a+rX", served])


def apt_get(root, *arguments, timeout=900):
    return chroot(root, "apt-get", "-q", "-y", "-o", f"Dir::Cache::Archives=/{ARCHIVES_IN_ROOT}",
                  *arguments, timeout=timeout)


def host_architecture():
    return run(["dpkg", "--print-architecture"]).strip()


def base_root(architecture):
    """The cached base system, made first if this machine has none for this architecture and
    package list."""
    key = hashlib.sha256(
        " ".join([SUITE, architecture, "minbase", *sorted(BASE_PACKAGES)]).encode())
    base = cache_dir() / key.hexdigest()[:16]
    if (base / "etc" / "debian_version").is_file():
        return base
    base.parent.mkdir(parents=True, exist_ok=True)
    # One maker at a time: the test command begins the foreign systems early, beside its legs, and
    # a test that needs one meanwhile waits for it here and then takes it as made.
    with open(base.parent / f"{base.name}.lock", "w") as lock:
        if not try_lock(lock):
            print(f"waiting for the Debian {SUITE} {architecture} system that another run is "
                  "making", flush=True)
            fcntl.flock(lock, fcntl.LOCK_EX)
        if not (base / "etc" / "debian_version").is_file():
            make_base(base, architecture)
    return base


def try_lock(lock):
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def make_base(base, architecture):
    making = Path(tempfile.mkdtemp(prefix="making-", dir=base.parent))
    sources_folder = tempfile.TemporaryDirectory()
    try:
        sources = debian_sources(sources_folder.name)
        print(f"making a fresh Debian {SUITE} {architecture} system in {base} (once per "
              "machine)", flush=True)
        run([*AS_ROOT, "debootstrap", "--variant=minbase", f"--arch={architecture}",
             "--include=" + ",".join(BASE_PACKAGES), SUITE, str(making), mirror_of(sources)],
            timeout=1800)
        # Debian's archive as the machine's own sources give it, and its apt settings, which
        # may name a proxy.
        run([*AS_ROOT, "rm", "-f", str(making / "etc/apt/sources.list")])
        for source in sources:
            copy_into(making, source, Path("etc/apt/sources.list.d") / source.name)
        for setting in Path("/etc/apt/apt.conf.d").glob("*"):
            if setting.is_file():
                copy_into(making, setting, Path("etc/apt/apt.conf.d") / setting.name)
        with Mounts(making):
            apt_get(making, "update")
        run([*AS_ROOT, "mv", str(making), str(base)])
    finally:
        sources_folder.cleanup()
        if making.exists():
            remove_tree(making)


@contextlib.contextmanager
def fresh_root(architecture=None):
    """A copy of the base system of an architecture (this machine's by default), mounted for
    use, removed afterwards."""
    base = base_root(architecture or host_architecture())
    archives = base.parent / "archives"
    archives.mkdir(exist_ok=True)
    scratch = Path(tempfile.mkdtemp(prefix="skarvel-fresh-root-"))
    root = scratch / "root"
    try:
        run([*AS_ROOT, "cp", "-a", "--reflink=auto", str(base), str(root)])
        with Mounts(root, archives):
            yield root
    finally:
        remove_tree(scratch)


if __name__ == "__main__":
    # Makes the base systems of the architectures named, for a test to find them made.
    for name in sys.argv[1:]:
        base_root(name)
