# SPDX-License-Identifier: MIT
"""The desktop's light or dark scheme on the real window, given as each desktop's session gives
it: GNOME's GTK theme, the desktop portal's colour scheme and contrast (a stand-in on the test
desktop's session bus), KDE Plasma's colour scheme file. The window, its boxes and the warning
are drawn in the scheme, readable, their captions fitted and bold; light where the desktop asks
for nothing; a change the portal announces is followed while the window is open."""

import os
import tempfile
import unittest

import desktop as dt
import faults
import portal
import program
import support

BINARY = None
APPEARANCE = "org.freedesktop.appearance"
# Breeze Dark, as Plasma 6 writes it into kdeglobals.
BREEZE_DARK = """[General]
ColorScheme=BreezeDark

[Colors:Button]
BackgroundNormal=41,44,48
ForegroundNormal=252,252,252

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:View]
BackgroundNormal=20,22,24
ForegroundNormal=252,252,252

[Colors:Window]
BackgroundNormal=32,35,38
ForegroundNormal=252,252,252
"""


def setUpModule():
    global DESKTOP
    DESKTOP = dt.Desktop()
    unittest.addModuleCleanup(DESKTOP.stop)


def lightness(colour):
    return sum(colour) / 3


class SchemeTest(unittest.TestCase):
    def launch(self, desktop=None, **settings):
        """The program in a session of this desktop (XDG_CURRENT_DESKTOP), with the session's
        settings, and its own empty configuration folders but for the files given."""
        config = tempfile.TemporaryDirectory(prefix="skarvel-config-")
        self.addCleanup(config.cleanup)
        files = settings.pop("files", {})
        for name, text in files.items():
            path = os.path.join(config.name, "home", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as file:
                file.write(text)
        os.makedirs(os.path.join(config.name, "dirs"))
        environment = {"XDG_CONFIG_HOME": os.path.join(config.name, "home"),
                       "XDG_CONFIG_DIRS": os.path.join(config.name, "dirs"),
                       "XDG_CURRENT_DESKTOP": desktop or "", **settings}
        app = DESKTOP.launch(BINARY, environment=environment)
        self.addCleanup(app.stop)
        app.park_mouse()
        return app

    def window_colour(self, app):
        # Between the labels and the button, where nothing is drawn.
        return app.screenshot().pixel(160, 80)

    def assert_light(self, app):
        support.wait_for(lambda: lightness(self.window_colour(app)) > 200, "the window light")
        shot = app.screenshot()
        self.assertEqual(faults.drawing_faults(shot), [])

    def assert_dark(self, app, window=None, base=None):
        """The window dark, or in the colours given: its boxes dark with light text, its
        captions light, fitted and bold, and the warning dark too."""
        support.wait_for(lambda: lightness(self.window_colour(app)) < 80, "the window dark",
                         timeout=10)
        shot = app.screenshot()
        if window:
            self.assertEqual(self.window_colour(app), window)
        inside = faults.inside_of(shot, "Text2")
        box = inside.pixel(inside.width - 2, inside.height // 2)
        self.assertLess(lightness(box), 80, "the result box is not dark")
        if base:
            self.assertEqual(box, base)
        self.assertEqual(faults.drawing_faults(shot.inverted(), style="inverted"), [])
        self.assertEqual(faults.caption_weight_faults(app, shot.inverted(), style="inverted",
                                                      picture=lambda s: s.inverted()), [])
        app.click("Command1")
        warning = support.wait_for(app.warning, "the warning")
        support.wait_for(lambda: lightness(app.screenshot(warning).pixel(5, 5)) < 80,
                         "the warning dark")
        app.key("Escape")
        support.wait_for(lambda: not app.warning(), "the warning to close")
        # Back on Calculate, the frequency no longer selected.
        app.key("shift+Tab")

    def test_light_where_the_desktop_asks_for_nothing(self):
        for desktop in [None, "GNOME", "KDE"]:
            with self.subTest(desktop=desktop):
                app = self.launch(desktop)
                self.assert_light(app)
                app.stop()

    def test_gnome_dark_gtk_theme(self):
        self.assert_dark(self.launch("GNOME", GTK_THEME="Adwaita:dark"), window=(53, 53, 53),
                         base=(45, 45, 45))

    def test_gnome_dark_theme_in_gtk_settings(self):
        settings = "[Settings]\ngtk-application-prefer-dark-theme=1\n"
        self.assert_dark(self.launch("GNOME", files={"gtk-3.0/settings.ini": settings}))

    def test_portal_dark_scheme_followed_as_it_changes(self):
        stand_in = portal.Portal(DESKTOP, {(APPEARANCE, "color-scheme"): ("u", 1)})
        self.addCleanup(stand_in.stop)
        app = self.launch("GNOME")
        self.assert_dark(app)
        stand_in.set(APPEARANCE, "color-scheme", "u", 2)
        self.assert_light(app)
        stand_in.set(APPEARANCE, "color-scheme", "u", 1)
        support.wait_for(lambda: lightness(self.window_colour(app)) < 80, "the window dark again")

    def test_portal_high_contrast(self):
        stand_in = portal.Portal(DESKTOP, {(APPEARANCE, "contrast"): ("u", 1)})
        self.addCleanup(stand_in.stop)
        app = self.launch("GNOME")
        support.wait_for(lambda: self.window_colour(app) == (255, 255, 255),
                         "the window black on white")
        shot = app.screenshot()
        inside = faults.inside_of(shot, "Label2")
        self.assertIn((0, 0, 0), {inside.pixel(x, y) for x in range(inside.width)
                                  for y in range(inside.height)}, "no black text")

    def test_the_session_bus_starts_no_portal_of_the_machines(self):
        """A desktop machine has the real portal, which the bus would start for anyone who
        asks: here it starts nothing, and the stand-in serves where a test asks for it."""
        asked = DESKTOP.run("dbus-send", "--session", "--print-reply",
                            f"--dest={portal.NAME}", portal.PATH,
                            "org.freedesktop.DBus.Peer.Ping", check=False)
        self.assertEqual(asked, "", "something answered for the portal")
        owner = DESKTOP.run("dbus-send", "--session", "--print-reply",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", f"string:{portal.NAME}")
        self.assertIn("boolean false", owner)

    def test_kde_dark_colour_scheme(self):
        app = self.launch("KDE", files={"kdeglobals": BREEZE_DARK})
        self.assert_dark(app, window=(32, 35, 38), base=(20, 22, 24))


if __name__ == "__main__":
    support.run_tests(globals(), "binary")
