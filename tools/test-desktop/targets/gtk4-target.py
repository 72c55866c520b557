#!/usr/bin/python3
# A GTK 4 window that accessibility tests read from and edit, with the GTK 3
# target's protocol: one JSON command per line on standard input, one JSON
# answer per line on standard output. Widgets: "entry", "password", "text"
# (multi-line), "readonly" (multi-line, not editable). Commands: show, value,
# limit, quit; it has no Edit menu and does not report the clipboard.
import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402


class Target:
    def __init__(self):
        self.loop = GLib.MainLoop()
        self.window = Gtk.Window(title="GTK 4 target")
        self.window.set_default_size(640, 480)
        self.window.connect("close-request", lambda _window: self.loop.quit() or False)

        self.widgets = {"entry": Gtk.Entry(), "password": Gtk.PasswordEntry()}
        for name, editable in (("text", True), ("readonly", False)):
            view = Gtk.TextView()
            view.set_editable(editable)
            view.set_size_request(-1, 120)
            self.widgets[name] = view
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        for name in ("entry", "password", "text", "readonly"):
            box.append(self.widgets[name])
        self.window.set_child(box)
        self.window.connect("map", self.announce)
        self.window.present()
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP, self.on_input)

    def announce(self, _window):
        if not getattr(self, "announced", False):
            self.announced = True
            self.reply({"ready": True, "pid": os.getpid()})

    def reply(self, answer):
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()

    def on_input(self, _channel, _condition):
        line = sys.stdin.readline()
        if not line:
            self.loop.quit()
            return False
        command = json.loads(line)
        try:
            self.reply(getattr(self, "do_" + command["do"])(command))
        except Exception as error:  # the test sees the failure in its answer
            self.reply({"error": repr(error)})
        return True

    def do_show(self, command):
        widget = self.widgets[command["widget"]]
        text = command.get("text", "")
        selected = command.get("select")
        start = text.find(selected) if selected else len(text)
        end = start + len(selected) if selected else start
        self.window.present()
        widget.grab_focus()
        if isinstance(widget, Gtk.TextView):
            buffer = widget.get_buffer()
            buffer.set_text(text)
            buffer.select_range(buffer.get_iter_at_offset(start), buffer.get_iter_at_offset(end))
        else:
            widget.set_text(text)
            widget.select_region(start, end)
        return {"ok": True}

    def do_limit(self, command):
        self.widgets["entry"].set_max_length(command["length"])
        return {"ok": True}

    def do_value(self, command):
        widget = self.widgets[command["widget"]]
        if isinstance(widget, Gtk.TextView):
            buffer = widget.get_buffer()
            return {"value": buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)}
        return {"value": widget.get_text()}

    def do_quit(self, _command):
        GLib.idle_add(self.loop.quit)
        return {"ok": True}


Target().loop.run()
