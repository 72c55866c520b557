#!/usr/bin/python3
# A GTK 3 window that desktop tests read from and paste into. It takes one
# JSON command per line on standard input and answers one JSON line on
# standard output. Widgets: "entry", "password", "text" (multi-line),
# "readonly" (multi-line, not editable).
import base64

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

from text_target import TextTarget, text_views  # noqa: E402

SKIPPED_TARGETS = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}


class Target(TextTarget):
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
        self.widgets.update(text_views(Gtk))

        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        box.pack_start(menu_bar, False, False, 0)
        for name in ("entry", "password", "text", "readonly"):
            box.pack_start(self.widgets[name], False, False, 0)
        self.window.add(box)
        self.window.show_all()
        self.window.present()

        self.listen()
        self.window.connect("map-event", self.announce)
        self.keys = []
        self.window.connect("key-press-event", self.record_key)

    def record_key(self, _window, event):
        self.keys.append(Gdk.keyval_name(event.keyval))
        return False

    def edit_command(self, _item, signal):
        focused = self.window.get_focus()
        if isinstance(focused, (Gtk.Entry, Gtk.TextView)):
            focused.emit(signal)

    def do_editMenu(self, command):
        # Disabled items leave Ctrl+C and Ctrl+V to the widgets' own bindings.
        for item in self.edit_items:
            item.set_sensitive(command["enabled"])
        return {"ok": True}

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

    def quit(self):
        Gtk.main_quit()


Target()
Gtk.main()
