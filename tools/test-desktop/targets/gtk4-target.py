#!/usr/bin/python3
# A GTK 4 window that accessibility tests read from and edit, with the GTK 3
# target's protocol. Widgets: "entry", "password", "text" (multi-line),
# "readonly" (multi-line, not editable). Commands: show, value, limit, quit;
# it has no Edit menu and does not report the clipboard.
import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402

from text_target import TextTarget, text_views  # noqa: E402


class Target(TextTarget):
    def __init__(self):
        self.loop = GLib.MainLoop()
        self.window = Gtk.Window(title="GTK 4 target")
        self.window.set_default_size(640, 480)
        self.window.connect("close-request", lambda _window: self.quit())

        self.widgets = {"entry": Gtk.Entry(), "password": Gtk.PasswordEntry()}
        self.widgets.update(text_views(Gtk))
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        for name in ("entry", "password", "text", "readonly"):
            box.append(self.widgets[name])
        self.window.set_child(box)
        self.window.connect("map", self.announce)
        self.window.present()
        self.listen()

    def quit(self):
        self.loop.quit()


Target().loop.run()
