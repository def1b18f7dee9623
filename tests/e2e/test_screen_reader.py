# SPDX-License-Identifier: MIT
"""Skarvel as a screen reader meets it over AT-SPI, and as a HiDPI screen shows it."""

import os
import time
import unittest
import warnings

import desktop as dt
import faults
import program
import support

BINARY = QT_VERSION = None


def setUpModule():
    global DESKTOP, pyatspi, GLib
    DESKTOP = dt.Desktop()
    # The AT-SPI client library finds the bus through these when it is first imported.
    os.environ["DISPLAY"] = DESKTOP.display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = DESKTOP.env["DBUS_SESSION_BUS_ADDRESS"]
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    warnings.filterwarnings("ignore", category=ImportWarning)
    try:
        import pyatspi
        from gi.repository import GLib
    except ImportError as error:
        DESKTOP.stop()
        raise RuntimeError("screen reader tests need Debian's python3-pyatspi for "
                           "/usr/bin/python3") from error


def tearDownModule():
    DESKTOP.stop()


def accessible_application(pid):
    def find():
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == pid:
                return application
        return None

    return support.wait_for(find, "Skarvel on the accessibility bus", timeout=20)


def find_role(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda node: node.getRole() == role and (name is None or node.name == name))


def screen_rect(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x, extents.y, extents.width, extents.height


class ScreenReaderTest(unittest.TestCase):
    def launch(self, scale=None):
        app = DESKTOP.launch(BINARY, scale=scale, accessible=True)
        self.addCleanup(app.stop)
        application = accessible_application(app.process.pid)
        window = support.wait_for(lambda: find_role(application, pyatspi.ROLE_FRAME, "Skarvel"),
                             "the window on the accessibility bus")
        # The window is shown before its controls are made, and a reader meets them as they
        # come; the focus goes to Calculate once it is there.
        support.wait_for(lambda: find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Calculate"),
                    "the window's controls on the accessibility bus")
        return app, application, window

    def test_names_roles_and_actions(self):
        _, application, window = self.launch()
        self.assertEqual(application.name, "Skarvel")
        for label in ["Frequency MHz", "Dipole Length in feet"]:
            with self.subTest(box=label):
                box = find_role(window, pyatspi.ROLE_TEXT, label)
                self.assertIsNotNone(box, f"no text box named {label!r}")
                self.assertTrue(box.getState().contains(pyatspi.STATE_EDITABLE))
        button = find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Calculate")
        self.assertIsNotNone(button)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names)
        support.wait_for(lambda: button.getState().contains(pyatspi.STATE_FOCUSED),
                    "the focus on Calculate")

    def test_calculates_through_the_accessible_interfaces(self):
        _, _, window = self.launch()
        frequency = find_role(window, pyatspi.ROLE_TEXT, "Frequency MHz")
        length = find_role(window, pyatspi.ROLE_TEXT, "Dipole Length in feet")
        button = find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Calculate")

        frequency.queryEditableText().setTextContents("7")
        self.assertEqual(frequency.queryText().getText(0, -1), "7")
        action = button.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        text = length.queryText()
        support.wait_for(lambda: text.getText(0, -1) == "66.85714285714286",
                    "the length in the result box")

    def test_edits_go_through_what_typing_does(self):
        """An edit over AT-SPI past the end of the text is made at its end, as the box's cursor
        goes no further, and one before its start changes nothing. (Qt's AT-SPI bridge answers
        every edit with success, whatever the box made of it.)"""
        _, _, window = self.launch()
        frequency = find_role(window, pyatspi.ROLE_TEXT, "Frequency MHz")
        editable = frequency.queryEditableText()
        text = frequency.queryText()
        editable.setTextContents("14")
        editable.insertText(100, "x", 1)
        support.wait_for(lambda: text.getText(0, -1) == "14x", "the insertion at the end")
        editable.insertText(-1, "y", 1)
        editable.deleteText(2, 100)
        support.wait_for(lambda: text.getText(0, -1) == "14", "the deletion up to the end")
        self.assertEqual(text.getText(0, -1), "14")

    def test_offsets_count_characters(self):
        """AT-SPI's offsets count characters: a box holding 𝟏𝟒, two characters beyond the first
        plane, has two, and a read, an insertion, a deletion or a selection at an offset takes
        whole characters, never half of one."""
        _, _, window = self.launch()
        frequency = find_role(window, pyatspi.ROLE_TEXT, "Frequency MHz")
        editable = frequency.queryEditableText()
        text = frequency.queryText()
        editable.setTextContents("\U0001D7CF\U0001D7D2")
        support.wait_for(lambda: text.characterCount == 2, "two characters")
        self.assertEqual(text.getText(0, 1), "\U0001D7CF")
        self.assertEqual(text.getText(1, 2), "\U0001D7D2")
        text.setSelection(0, 1, 2)
        support.wait_for(lambda: text.getSelection(0) == (1, 2), "the second selected")
        editable.insertText(1, "5", 1)
        support.wait_for(lambda: text.getText(0, -1) == "\U0001D7CF5\U0001D7D2",
                         "5 between the two")
        editable.deleteText(0, 1)
        support.wait_for(lambda: text.getText(0, -1) == "5\U0001D7D2", "the first deleted")
        self.assertEqual(text.characterCount, 2)

    def test_extents_follow_the_layout(self):
        # Qt reports AT-SPI extents in device-independent pixels, so at either scale they are
        # the layout table's own pixels, relative to the window.
        for scale in [1, 2]:
            with self.subTest(scale=scale):
                _, _, window = self.launch(scale)
                left, top, width, height = screen_rect(window)
                self.assertEqual((width, height), program.CLIENT_SIZE)
                for name, label in [("Label1", "Frequency MHz"), ("Text1", "Frequency MHz"),
                                    ("Command1", "Calculate"),
                                    ("Label2", "Dipole Length in feet"),
                                    ("Text2", "Dipole Length in feet")]:
                    role = {"Label": pyatspi.ROLE_LABEL, "Text": pyatspi.ROLE_TEXT,
                            "Command": pyatspi.ROLE_PUSH_BUTTON}[name.rstrip("12")]
                    x, y, w, h = screen_rect(find_role(window, role, label))
                    self.assertEqual((x - left, y - top, w, h), program.LAYOUT[name], name)


    def test_a_length_closes_the_warning_the_reader_has_met(self):
        """A good calculation takes a stale warning away the way dismissing it does: every
        event about it comes from the objects the reader was shown, none from a half-destroyed
        window the reader never met."""
        _, application, window = self.launch()
        events = []
        introduced = set()

        def listener(event):
            events.append((event.type, event.source.path))
            # An object a reader is told of as it is added is one it has met.
            if event.type.startswith("object:children-changed:add") and event.any_data:
                introduced.add(event.any_data.path)

        pyatspi.Registry.registerEventListener(listener, "object", "window")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener, "object", "window")
        frequency = find_role(window, pyatspi.ROLE_TEXT, "Frequency MHz")
        button = find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Calculate")

        press(button)  # the start text warns
        alert = pump_until(lambda: find_role(application, pyatspi.ROLE_ALERT), "the warning")
        met = {event[1] for event in events} | {node.path for node in walk(application)}
        self.assertIn(alert.path, met)

        events.clear()
        frequency.queryEditableText().setTextContents("14")
        press(button)
        # The warning never takes the window's activation, so the window keeps it.
        pump_until(lambda: find_role(application, pyatspi.ROLE_ALERT) is None,
                   "the warning to close")
        pump_until(lambda: False, "stray events", timeout=0.3, expected=False)
        self.assertTrue(any(path == alert.path for _, path in events),
                        "the reader heard nothing of the warning leaving")
        strangers = [event for event in events if event[1] not in met | introduced]
        self.assertEqual(strangers, [])

    def test_each_length_is_announced_once(self):
        """Calculate leaves the focus on the button, so the reader is told the new length; a
        failure is told the warning's sentence at once, since the warning does not take the
        focus, and no length."""
        if tuple(int(n) for n in QT_VERSION.split(".")[:2]) < (6, 8):
            self.skipTest(f"Qt {QT_VERSION} has no announcements, which came with 6.8; "
                          "e2e_orca hears what serves in their place")
        _, application, window = self.launch()
        heard = []
        listener = lambda event: heard.append((str(event.any_data), event.detail1))
        pyatspi.Registry.registerEventListener(listener, "object:announcement")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listener,
                        "object:announcement")
        frequency = find_role(window, pyatspi.ROLE_TEXT, "Frequency MHz")
        button = find_role(window, pyatspi.ROLE_PUSH_BUTTON, "Calculate")

        polite, assertive = 1, 2
        warning = ("“\u2068abc\u2069” is not a number: type the frequency in megahertz, such as "
                   "\u206814.2\u2069.")
        for text, said in [("14", ("33.42857142857143 feet", polite)),
                           ("abc", (warning, assertive)),
                           ("7", ("66.85714285714286 feet", polite))]:
            with self.subTest(frequency=text):
                heard.clear()
                frequency.queryEditableText().setTextContents(text)
                press(button)
                pump_until(lambda: heard, "the announcement")
                pump_until(lambda: False, "a second announcement", timeout=0.5, expected=False)
                self.assertEqual(heard, [said])


def press(button):
    action = button.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def pump_until(predicate, what, timeout=15.0, expected=True):
    """Runs the AT-SPI client's event loop until the predicate holds; events arrive only so."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        value = predicate()
        if value:
            return value
        time.sleep(0.01)
    if expected:
        raise AssertionError(f"timed out after {timeout} s waiting for {what}")
    return None


class HiDpiTest(unittest.TestCase):
    def test_scale_two_doubles_the_window(self):
        for scale in [1, 2]:
            app = DESKTOP.launch(BINARY, scale=scale)
            self.addCleanup(app.stop)
            app.park_mouse()
            width, height = program.CLIENT_SIZE
            self.assertEqual(app.client_geometry()[2:], (width * scale, height * scale))
            shot = app.screenshot()
            self.assertEqual(faults.drawing_faults(shot, scale), [], f"scale {scale}")
            self.assertEqual(faults.caption_weight_faults(app, shot), [], f"scale {scale}")


if __name__ == "__main__":
    support.run_tests(globals(), "binary", "qt_version")
