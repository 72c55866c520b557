# What the GTK 3 and GTK 4 targets share: the protocol (one JSON command per
# line on standard input, one JSON answer per line on standard output) and
# filling, focusing and reading their text widgets, through calls both GTK
# versions have. A target sets `window` and `widgets` and defines quit().
import json
import os
import sys
import time

from gi.repository import GLib


class TextTarget:
    def listen(self):
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                          GLib.IO_IN | GLib.IO_HUP, self.on_input)

    def announce(self, *_):
        # Once: on Wayland the window is mapped a second time.
        if not getattr(self, "announced", False):
            self.announced = True
            self.reply({"ready": True, "pid": os.getpid()})
        return False

    def reply(self, answer):
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()

    def on_input(self, *_):
        line = sys.stdin.readline()
        if not line:
            self.quit()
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
        if is_line(widget):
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
        context = GLib.MainContext.default()
        while not self.window.is_active() and time.monotonic() < deadline:
            if context.pending():
                context.iteration(False)
            else:
                time.sleep(0.01)

    def do_limit(self, command):
        self.widgets["entry"].set_max_length(command["length"])
        return {"ok": True}

    def do_value(self, command):
        widget = self.widgets[command["widget"]]
        if is_line(widget):
            return {"value": widget.get_text()}
        buffer = widget.get_buffer()
        return {"value": buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)}

    def do_quit(self, _command):
        GLib.idle_add(self.quit)
        return {"ok": True}


def is_line(widget):
    # Entries select with select_region; text views through their buffer.
    return hasattr(widget, "select_region")


def text_views(gtk):
    # The multi-line views, an editable one and a read-only one, from the
    # target's GTK module.
    views = {}
    for name, editable in (("text", True), ("readonly", False)):
        view = gtk.TextView()
        view.set_editable(editable)
        view.set_size_request(-1, 120)
        views[name] = view
    return views
