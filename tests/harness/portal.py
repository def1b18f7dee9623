# SPDX-License-Identifier: MIT
"""A stand-in for the desktop portal's settings (org.freedesktop.portal.Settings) on a test
desktop's session bus, as GNOME's and KDE's portals serve them: Read, ReadOne and ReadAll, and
SettingChanged when a setting changes.

Portal(desktop, {(namespace, key): GLib.Variant}) runs it in a process of its own; set() changes a
setting as the desktop does, announcing it."""

import json
import select
import subprocess
import sys


NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="ReadAll"><arg type="as" direction="in"/>
      <arg type="a{sa{sv}}" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


class Portal:
    """The stand-in, serving the settings given, each a (namespace, key): (type, value) pair in
    GVariant's type strings: {("org.freedesktop.appearance", "color-scheme"): ("u", 1)}."""

    def __init__(self, desktop, settings, timeout=15):
        self.process = desktop.spawn([sys.executable, __file__], env=desktop.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self._send({"settings": [[n, k, t, v] for (n, k), (t, v) in settings.items()]})
        # Its first line says whether it serves; where another holds the portal's name it says
        # so at once and ends. Its standard output is read within the time, never blocked on.
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        said = self.process.stdout.readline().strip() if ready else ""
        if said != "serving":
            self.stop()
            raise AssertionError(f"the portal stand-in does not serve on the session bus: "
                                 f"{said or f'it said nothing in {timeout} s'}")

    def set(self, namespace, key, kind, value):
        if self.process.poll() is not None:
            raise AssertionError("the portal stand-in has ended: another took the portal's "
                                 "name on the session bus")
        self._send({"settings": [[namespace, key, kind, value]], "announce": True})

    def _send(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


def serve():
    """The stand-in itself: settings and changes come as JSON lines on standard input."""
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    settings = {}
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "ReadAll":
            found = {}
            for (namespace, key), value in settings.items():
                found.setdefault(namespace, {})[key] = value
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (found,)))
            return
        namespace, key = parameters.unpack()
        if (namespace, key) not in settings:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
            return
        value = settings[(namespace, key)]
        # Read wraps the value in a second variant, as portals before ReadOne did.
        wrapped = GLib.Variant("v", value) if method == "Read" else value
        invocation.return_value(GLib.Variant("(v)", (wrapped,)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def take(message):
        for namespace, key, kind, value in message["settings"]:
            settings[(namespace, key)] = GLib.Variant(kind, value)
            if message.get("announce"):
                bus.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                GLib.Variant("(ssv)", (namespace, key, settings[(namespace, key)])))

    def read_line(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        take(json.loads(line))
        return True

    take(json.loads(sys.stdin.readline()))
    bus.register_object(PATH, node.interfaces[0], call, get_property, None)
    def lost(*_):
        print(f"another process owns {NAME} on the session bus", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: print("serving", flush=True), lost)
    loop = GLib.MainLoop()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, read_line)
    loop.run()


if __name__ == "__main__":
    serve()
