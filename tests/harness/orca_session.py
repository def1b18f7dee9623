# SPDX-License-Identifier: MIT
"""Orca, the screen reader, on a test desktop: started as a blind user's session starts it, its
speech sent to a sound device that plays nothing, and what it says read back from its own debug
log, where it writes each utterance as it hands it to the speech synthesiser. Orca writes its log
through a buffer that it flushes only when full, but a line at a time to a terminal: the log is a
pseudo-terminal, copied to a file as it comes.

Orca refuses to start while another Orca of the same user runs, and a developer may be using
one: where the system allows, this one gets a process namespace of its own, where it sees no
other.
"""

import os
import re
import shutil
import subprocess
import threading
import time
import tty

import support

TOOLS = {"orca": "orca", "speech-dispatcher": "speech-dispatcher", "espeak-ng": "espeak-ng"}

# speech-dispatcher speaks through espeak-ng into ALSA's null device: the machine may have no
# sound card, and a test must not be heard.
SPEECH_SETTINGS = """\
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
"""
NULL_SOUND = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"

UTTERANCE = re.compile(r" - SPEECH OUTPUT: '(.*?)'\s?(\{.*\})?$")
# Bidirectional isolates and marks set a quoted text apart on the screen; a reader does not say
# them.
UNSPOKEN = dict.fromkeys(map(ord, "\u2066\u2067\u2068\u2069\u200e\u200f"))


def version():
    out = subprocess.run(["orca", "--version"], capture_output=True, text=True,
                         timeout=30).stdout
    return tuple(int(n) for n in re.search(r"(\d+)\.(\d+)", out).groups())


def spoken(utterance):
    """An utterance as it sounds: Orca 43 ends some with a period or a blank that 48 leaves
    off."""
    return utterance.translate(UNSPOKEN).rstrip(" ").removesuffix(".")


def own_namespace(env):
    """The command prefix that gives a process a pid namespace of its own, or none where the
    system allows none."""
    prefixes = [["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]]
    if os.geteuid() != 0:
        prefixes[0][1:1] = ["--map-current-user"]
    for prefix in prefixes:
        trial = subprocess.run([*prefix, "true"], capture_output=True, env=env, timeout=30)
        if trial.returncode == 0:
            return prefix
    return []


class Orca:
    def __init__(self, desktop):
        support.require_tools(TOOLS, "screen reader tests")
        self.desktop = desktop
        home = desktop.env["HOME"]
        os.makedirs(os.path.join(home, ".config", "speech-dispatcher"), exist_ok=True)
        with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECH_SETTINGS)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(NULL_SOUND)
        self.log = os.path.join(home, "orca-debug.log")
        self._terminal = self._copy_terminal_to(self.log)
        self._prefix = own_namespace(desktop.env)
        if not self._prefix and subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                                               capture_output=True).returncode == 0:
            raise RuntimeError("another Orca of this user runs, and this system gives the "
                               "test's Orca no process namespace of its own")
        self.process = None
        self.restart()
        # Orca 43 (Debian 12) names a push button so, Orca 48 (Debian 13) just "button".
        self.button = "push button" if version() < (48, 0) else "button"

    def restart(self):
        """A screen reader that has met no program yet. Orca 48 remembers objects of a program
        that has ended as dead by their Python hash, a memory address, for a minute: an object
        of the next program made at the same address is taken for dead, and its window or
        focus is not said. A user who starts a program once does not meet that; a test that
        starts it twenty times in a minute would."""
        if self.process:
            self.desktop.end(self.process)
        since = self.mark()
        self.process = self.desktop.spawn(
            [*self._prefix, shutil.which("orca"), "--debug-file", self._terminal],
            env=self.desktop.env)
        support.wait_for(lambda: "Screen reader on" in self.said(since), "Orca to start", timeout=30)

    @staticmethod
    def _copy_terminal_to(path):
        """A terminal whose output goes to a file, for as long as the test runs."""
        reading, writing = os.openpty()
        tty.setraw(writing)
        name = os.ttyname(writing)

        def copy():
            with open(path, "ab", buffering=0) as log:
                while True:
                    try:
                        chunk = os.read(reading, 1 << 16)
                    except OSError:
                        return
                    if not chunk:
                        return
                    log.write(chunk)

        threading.Thread(target=copy, daemon=True).start()
        return name

    def said(self, since=0):
        """What Orca has said, an utterance a string, from the given count of utterances on."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        return [spoken(m.group(1)) for m in map(UTTERANCE.search, lines) if m][since:]

    def mark(self):
        """A place in what Orca says, for reading what it says after it."""
        return len(self.said())

    def hear(self, since, predicate, what, timeout=60.0, quiet=0.8):
        """What Orca says from a mark on, once the predicate holds of it and Orca has then been
        quiet for a moment (what it says later belongs to the same event). The bound is more
        than D-Bus's 25 s for a reply: on two cores with the other release's legs beside, Orca
        answered the program's key events too late for Qt ("NoReply") and had not said a box's
        text and selection 20 s after its label."""
        try:
            heard = support.wait_for(lambda: (lambda said: said if predicate(said) else None)(
                self.said(since)), what, timeout=timeout)
        except AssertionError as timeout_error:
            raise AssertionError(f"{timeout_error}; Orca said {self.said(since)}") from None
        while True:
            time.sleep(quiet)
            later = self.said(since)
            if later == heard:
                return heard
            heard = later

    def quiet(self, seconds=1.0, timeout=20.0):
        """Waits until Orca has said nothing for a moment: what it says of typing comes a
        character at a time, and belongs to no later step."""
        deadline = time.monotonic() + timeout
        heard = self.mark()
        while time.monotonic() < deadline:
            time.sleep(seconds)
            now = self.mark()
            if now == heard:
                return
            heard = now
        raise AssertionError(f"Orca did not fall quiet in {timeout} s")

    def silence(self, since, seconds=2.0):
        """What Orca says from a mark on within the given time, when nothing is expected."""
        time.sleep(seconds)
        return self.said(since)
