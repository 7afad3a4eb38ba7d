#!/usr/bin/python3
"""Serves org.a11y.Bus on the session bus it runs on, answering with an accessibility bus of
another session: a client started on this bus then joins that accessibility bus, where the
test reads it beside the first client. Prints "ready" once it owns the name.
Usage: a11y_bus_relay.py <accessibility bus address>
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = """<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>"""


def main():
    address = sys.argv[1]
    bus_interface, status_interface = Gio.DBusNodeInfo.new_for_xml(INTERFACES).interfaces
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def on_call(_connection, _sender, _path, _interface, _method, _parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def on_property(*_args):
        return GLib.Variant("b", True)

    connection.register_object("/org/a11y/bus", bus_interface, on_call, None, None)
    connection.register_object("/org/a11y/bus", status_interface, None, on_property, None)
    Gio.bus_own_name_on_connection(connection, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
