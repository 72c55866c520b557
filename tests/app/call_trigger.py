"""Calls Trigger of the running Velmora on the session bus as another process of
the user would, and prints one line per answer: "ok" or the error's name.
  call_trigger.py word <text>         one call with this argument
  call_trigger.py sized <megabytes>   one call with a string of that size
  call_trigger.py flood <count> <last>  that many calls of "read" at once, the
                                      last one <last>; prints the last answer"""
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
arguments = ("local.dovrin.velmora", "/trigger", "local.dovrin.velmora.Trigger", "Trigger")
timeout_ms = 120000


def answer(call):
    try:
        call()
        return "ok"
    except GLib.Error as error:
        return Gio.DBusError.get_remote_error(error) or error.message


def call_once(text):
    return answer(lambda: bus.call_sync(*arguments, GLib.Variant("(s)", (text,)), None, Gio.DBusCallFlags.NONE,
                                        timeout_ms, None))


mode = sys.argv[1]
if mode == "word":
    print(call_once(sys.argv[2]))
elif mode == "sized":
    print(call_once("r" * (int(sys.argv[2]) * 1024 * 1024)))
elif mode == "flood":
    count, last = int(sys.argv[2]), sys.argv[3]
    loop = GLib.MainLoop()
    answers = []

    def finished(source, result, _):
        answers.append(answer(lambda: bus.call_finish(result)))
        if len(answers) == count:
            loop.quit()

    for i in range(count):
        word = last if i == count - 1 else "read"
        bus.call(*arguments, GLib.Variant("(s)", (word,)), None, Gio.DBusCallFlags.NONE, timeout_ms, None, finished,
                 None)
    loop.run()
    print(answers[-1])
