#!/usr/bin/python3
# A GTK 3 window that desktop tests read from and paste into. It takes one
# JSON command per line on standard input and answers one JSON line on
# standard output. Widgets: "entry", "password", "text" (multi-line),
# "readonly" (multi-line, not editable).
import base64
import json
import os
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

SKIPPED_TARGETS = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}


class Target:
    def __init__(self):
        self.window = Gtk.Window(title="GTK target")
        self.window.set_default_size(640, 480)
        self.window.connect("destroy", Gtk.main_quit)
        accelerators = Gtk.AccelGroup()
        self.window.add_accel_group(accelerators)

        menu_bar = Gtk.MenuBar()
        edit = Gtk.MenuItem.new_with_mnemonic("_Edit")
        edit_menu = Gtk.Menu()
        edit_menu.set_accel_group(accelerators)
        self.edit_items = []
        for label, key, signal in (("_Copy", "c", "copy-clipboard"), ("_Paste", "v", "paste-clipboard")):
            item = Gtk.MenuItem.new_with_mnemonic(label)
            item.add_accelerator("activate", accelerators, Gdk.keyval_from_name(key),
                                 Gdk.ModifierType.CONTROL_MASK, Gtk.AccelFlags.VISIBLE)
            item.connect("activate", self.edit_command, signal)
            self.edit_items.append(item)
            edit_menu.append(item)
        edit.set_submenu(edit_menu)
        menu_bar.append(edit)

        self.widgets = {"entry": Gtk.Entry(), "password": Gtk.Entry()}
        self.widgets["password"].set_visibility(False)
        for name, editable in (("text", True), ("readonly", False)):
            view = Gtk.TextView()
            view.set_editable(editable)
            view.set_size_request(-1, 120)
            self.widgets[name] = view

        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        box.pack_start(menu_bar, False, False, 0)
        for name in ("entry", "password", "text", "readonly"):
            box.pack_start(self.widgets[name], False, False, 0)
        self.window.add(box)
        self.window.show_all()
        self.window.present()

        GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, self.on_input)
        self.window.connect("map-event", self.announce)
        self.keys = []
        self.window.connect("key-press-event", self.record_key)

    def announce(self, _window, _event):
        # Once: on Wayland the window is mapped a second time.
        if not getattr(self, "announced", False):
            self.announced = True
            self.reply({"ready": True, "pid": os.getpid()})
        return False

    def record_key(self, _window, event):
        self.keys.append(Gdk.keyval_name(event.keyval))
        return False

    def edit_command(self, _item, signal):
        focused = self.window.get_focus()
        if isinstance(focused, (Gtk.Entry, Gtk.TextView)):
            focused.emit(signal)

    def reply(self, answer):
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()

    def on_input(self, _fd, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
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
        # Selecting claims the primary selection; KWin refuses that claim to a
        # window without the keyboard focus, and GTK then drops the selection.
        self.wait_until_active()
        if isinstance(widget, Gtk.Entry):
            widget.set_text(text)
            widget.select_region(start, end)
        else:
            buffer = widget.get_buffer()
            buffer.set_text(text)
            buffer.select_range(buffer.get_iter_at_offset(start), buffer.get_iter_at_offset(end))
        return {"ok": True}

    def wait_until_active(self, seconds=10):
        # Gives up quietly: where no window gets the focus the test says so.
        deadline = time.monotonic() + seconds
        while not self.window.is_active() and time.monotonic() < deadline:
            if Gtk.events_pending():
                Gtk.main_iteration_do(False)
            else:
                time.sleep(0.01)

    def do_editMenu(self, command):
        # Disabled items leave Ctrl+C and Ctrl+V to the widgets' own bindings.
        for item in self.edit_items:
            item.set_sensitive(command["enabled"])
        return {"ok": True}

    def do_limit(self, command):
        self.widgets["entry"].set_max_length(command["length"])
        return {"ok": True}

    def do_value(self, command):
        widget = self.widgets[command["widget"]]
        if isinstance(widget, Gtk.Entry):
            return {"value": widget.get_text()}
        buffer = widget.get_buffer()
        return {"value": buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)}

    def do_clipboard(self, _command):
        # The question may arrive before the X server's word of the latest
        # owner; GTK would then answer from the old owner's targets.
        Gdk.Display.get_default().sync()
        while Gtk.events_pending():
            Gtk.main_iteration_do(False)
        clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
        found, atoms = clipboard.wait_for_targets()
        formats = {}
        for atom in atoms if found else []:
            name = atom.name()
            if name in SKIPPED_TARGETS:
                continue
            contents = clipboard.wait_for_contents(atom)
            if contents is not None and contents.get_length() >= 0:
                formats[name] = base64.b64encode(contents.get_data() or b"").decode()
        return {"formats": formats}

    def do_keys(self, _command):
        # The keys this window received since the last asking.
        keys, self.keys = self.keys, []
        return {"keys": keys}

    def do_focus(self, _command):
        focused = self.window.get_focus()
        name = next((key for key, widget in self.widgets.items() if widget is focused), None)
        return {"widget": name, "active": self.window.is_active()}

    def do_quit(self, _command):
        GLib.idle_add(Gtk.main_quit)
        return {"ok": True}


Target()
Gtk.main()
