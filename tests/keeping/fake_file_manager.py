#!/usr/bin/python3
"""A stand-in for the desktop's file manager on a private session bus.

Run inside dbus-run-session. Prints "BUS <address>", then "READY 0" once the
name org.freedesktop.FileManager1 is owned, then one line per call:
"ShowItems <uri>" or "ShowFolders <uri>".

  --refuse-items   ShowItems answers with an error (so callers fall back);
                   so it does for any URI with a folder named "refuse-items"
  --no-name        owns no name: calls fail with ServiceUnknown
"""

import argparse
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, refuse_items):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.refuse_items = refuse_items

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        for uri in uris:
            print("ShowItems " + str(uri), flush=True)
        if self.refuse_items or any("/refuse-items/" in str(u) for u in uris):
            raise dbus.exceptions.DBusException("refused for the test", name="org.freedesktop.DBus.Error.Failed")

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        for uri in uris:
            print("ShowFolders " + str(uri), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--refuse-items", action="store_true")
    parser.add_argument("--no-name", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    print("BUS " + os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)
    keep = None
    if not args.no_name:
        keep = dbus.service.BusName(NAME, bus)
        FileManager(bus, args.refuse_items)
    print("READY 0", flush=True)
    loop = GLib.MainLoop()
    try:
        loop.run()
    except KeyboardInterrupt:
        pass
    del keep
    sys.exit(0)


main()
