# SPDX-License-Identifier: MIT
"""Skarvel as a blind user hears it: the real Orca on the test desktop, the program started as a
person starts it (Orca turns the toolkit's accessibility on, nothing else does) and driven by
keys, and at each step what Orca says, as its own log has it."""

import unittest

import desktop as dt
import orca_session as orca
import support

BINARY = QT_VERSION = SESSION = None
# The desktop sessions the program may start in: none, or GNOME with a dark GTK theme, whose
# colours the window takes once it is drawn.
SESSIONS = {"none": {}, "gnome-dark": {"XDG_CURRENT_DESKTOP": "GNOME", "GTK_THEME": "Adwaita:dark"}}
LAUNCHES = 20
# What Orca says of a key as it is pressed, before what the key does.
KEY_ECHOES = {"tab", "left shift", "space", "return", "insert", "left control"}


def setUpModule():
    global DESKTOP, ORCA
    DESKTOP = dt.Desktop()
    unittest.addModuleCleanup(DESKTOP.stop)
    ORCA = orca.Orca(DESKTOP)


def ends_with(utterance):
    return lambda said: said and said[-1] == utterance


def after_echoes(said):
    """What Orca says after a step's keys, without its echo of the keys themselves."""
    while said and said[0] in KEY_ECHOES:
        said = said[1:]
    return said


def qt_version():
    return tuple(int(n) for n in QT_VERSION.split(".")[:2])


class HeardTest(unittest.TestCase):
    def launch(self, locale="C.UTF-8"):
        """The program as a reader meets it at start: its window's name, then Calculate."""
        ORCA.restart()
        since = ORCA.mark()
        app = DESKTOP.launch(BINARY, locale=locale, environment=SESSIONS[SESSION])
        self.addCleanup(app.stop)
        said = ORCA.hear(since, lambda said: f"Calculate {ORCA.button}" in said,
                         "Orca to present Calculate at start")
        return app, said

    def press(self, app, *keys):
        """Keys, and what Orca says after them."""
        since = ORCA.mark()
        app.key(*keys)
        return since

    def test_the_window_is_named_at_every_launch(self):
        unnamed = []
        for launch in range(LAUNCHES):
            app, said = self.launch()
            start = said[:said.index(f"Calculate {ORCA.button}")]
            if "Skarvel frame" not in start:
                unnamed.append((launch, said))
            app.stop()
        self.assertEqual(unnamed, [], "launches where Orca did not say the window's name")

    def test_a_box_is_read_whole_as_it_takes_the_focus(self):
        """Each box as Tab or Shift+Tab reaches it and selects its text: its label, then its
        text whole, once, and nothing else from the key on (but Orca's echo of the key): no
        selection or deselection said before the label."""
        def heard_box(app, keys, label, text):
            since = self.press(app, *keys)
            said = ORCA.hear(since, ends_with(f"{text} selected"), f"the {label} box")
            self.assertEqual(after_echoes(said), [f"{label} text", f"{text} selected"],
                             f"{keys} into the {label} box")

        for locale, frequency, length in [("C.UTF-8", "14", "33.42857142857143"),
                                          ("C.UTF-8", "7", "66.85714285714286"),
                                          ("C.UTF-8", "1e-20", "4.6800000000000004e+22"),
                                          ("ar_EG.UTF-8", "14", "٣٣٫٤٢٨٥٧١٤٢٨٥٧١٤٣")]:
            with self.subTest(locale=locale, frequency=frequency):
                app, _ = self.launch(locale)
                heard_box(app, ["Tab"], "Frequency MHz", "Text1")
                app.key("ctrl+a")
                app.type(frequency)
                ORCA.quiet()
                heard_box(app, ["Tab"], "Dipole Length in feet", "Text2")
                since = self.press(app, "Tab")
                said = ORCA.hear(since, ends_with(f"Calculate {ORCA.button}"), "Calculate")
                self.assertEqual(after_echoes(said), [f"Calculate {ORCA.button}"])
                since = self.press(app, "space")
                ORCA.hear(since, ends_with(f"{length} feet"), "the length")
                # The length, shortened in its box where it is wider, is read whole.
                for keys, label, text in [(["Tab"], "Frequency MHz", frequency),
                                          (["Tab"], "Dipole Length in feet", length),
                                          (["shift+Tab"], "Frequency MHz", frequency)]:
                    heard_box(app, keys, label, text)
                since = self.press(app, "shift+Tab")
                ORCA.hear(since, ends_with(f"Calculate {ORCA.button}"), "Calculate")
                heard_box(app, ["shift+Tab"], "Dipole Length in feet", length)
                app.stop()

    def test_where_am_i_on_calculate(self):
        """Where Am I (the keypad's Enter) on Calculate says the button and nothing more: no
        letter of a key binding."""
        app, _ = self.launch()
        since = self.press(app, "KP_Enter")
        said = ORCA.hear(since, ends_with(f"Calculate {ORCA.button}"), "Where Am I")
        self.assertEqual(after_echoes(said), [f"Calculate {ORCA.button}"])

    def test_the_status_bar_holds_the_last_length(self):
        """Before Qt 6.8 the window's status bar, which only a reader finds, carries the length
        a reader was told, and Orca's "read status bar" (Insert and the keypad's Enter, twice)
        says it; Qt 6.8 announces the length, and the window has no status bar."""
        app, _ = self.launch()
        app.key("Tab", "ctrl+a")
        app.type("14")
        app.key("shift+Tab")
        since = self.press(app, "space")
        ORCA.hear(since, ends_with("33.42857142857143 feet"), "the length")
        since = self.press(app, "Insert+KP_Enter", "Insert+KP_Enter")
        expected = ("33.42857142857143 feet statusbar" if qt_version() < (6, 8)
                    else "Status bar not found")
        said = ORCA.hear(since, lambda said: expected in said, "the status bar")
        self.assertNotIn("statusbar", said)

    def test_each_length_is_said_after_calculate(self):
        app, _ = self.launch()
        app.key("Tab", "ctrl+a")
        app.type("14")
        app.key("shift+Tab")
        for key in ["space", "space", "Return"]:
            with self.subTest(key=key):
                since = self.press(app, key)
                said = ORCA.hear(since, ends_with("33.42857142857143 feet"),
                                 f"the length after {key}")
                self.assertEqual([u for u in said if "feet" in u], ["33.42857142857143 feet"])

    def test_the_warning_is_said_whole_and_typing_goes_on(self):
        """A failed Calculate leaves the warning beside the window, and the frequency selected
        in its box for retyping: the reader says both, the sentence once, and what is typed
        next replaces the frequency."""
        app, _ = self.launch()
        sentence = "“Text1” is not a number: type the frequency in megahertz, such as 14.2"
        for key in ["space", "Return"]:
            with self.subTest(key=key):
                since = self.press(app, key)
                said = ORCA.hear(since, lambda said: sentence in said
                                 and "Text1 selected" in said, "the warning and the box")
                self.assertEqual(said.count(sentence), 1)
                self.assertIn("Frequency MHz text", said)
                self.assertFalse([u for u in said if "feet" in u])
                if key == "space":
                    since = self.press(app, "shift+Tab")
                    ORCA.hear(since, ends_with(f"Calculate {ORCA.button}"), "Calculate")
        since = ORCA.mark()
        app.type("14")
        ORCA.hear(since, lambda said: "4" in said, "what was typed")
        since = self.press(app, "shift+Tab")
        ORCA.hear(since, ends_with(f"Calculate {ORCA.button}"), "Calculate")
        since = self.press(app, "space")
        ORCA.hear(since, ends_with("33.42857142857143 feet"), "the length of what was typed")

    def test_escape_is_heard_closing_the_warning(self):
        """Escape in the window closes the warning; the reader echoes the key as it echoes any
        other, and the focus stays on the frequency, selected."""
        app, _ = self.launch()
        sentence = "“Text1” is not a number"
        since = self.press(app, "space")
        ORCA.hear(since, lambda said: any(sentence in u for u in said), "the warning")
        support.wait_for(app.warning, "the warning on the screen")
        since = self.press(app, "Escape")
        said = ORCA.hear(since, lambda said: "escape" in said, "Orca to echo Escape")
        support.wait_for(lambda: not app.warning(), "the warning to close")
        self.assertFalse([u for u in said if sentence in u], "the warning said again")
        app.type("7")
        since = self.press(app, "shift+Tab", "space")
        ORCA.hear(since, ends_with("66.85714285714286 feet"), "the length of what was typed")


if __name__ == "__main__":
    support.run_tests(globals(), "binary", "qt_version", "session")
