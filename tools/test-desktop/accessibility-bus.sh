# Sourced by the test desktop launchers inside their session bus, after
# wait-for.sh: starts the accessibility bus and switches accessibility on, or
# says in VELMORA_TEST_DESKTOP_MISSING why it could not.
accessibility_bus_enabled() {
  kill -0 "$accessibility_bus_pid" 2>/dev/null || return 2
  # Our launcher must own its name first, so the bus does not start a second one.
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true &&
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
      org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
      variant:boolean:true >/dev/null 2>&1
}

start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  accessibility_bus_pid=$!
  wait_for 60 accessibility_bus_enabled ||
    export VELMORA_TEST_DESKTOP_MISSING="the accessibility bus did not start"
}

stop_accessibility_bus() {
  kill "$accessibility_bus_pid" 2>/dev/null
  wait "$accessibility_bus_pid" 2>/dev/null
}
