#!/usr/bin/python3
"""Prints, as JSON, every showing object of one process on the AT-SPI bus:
its role, its name, its accessible id and whether it takes the keyboard focus.
    accessible-tree.py <process id>"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, found):
    try:
        states = node.get_state_set()
        entry = {
            "role": node.get_role_name(),
            "name": node.get_name(),
            "id": node.get_accessible_id() or "",
            "focusable": states.contains(Atspi.StateType.FOCUSABLE),
        }
    except gi.repository.GLib.Error:
        return
    if states.contains(Atspi.StateType.SHOWING):
        found.append(entry)
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child, found)


def main():
    process = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    found = []
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == process:
            walk(application, found)
    print(json.dumps(found, ensure_ascii=False))


if __name__ == "__main__":
    main()
