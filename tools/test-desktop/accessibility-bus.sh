# Sourced by the test desktop launchers inside their session bus: starts the
# accessibility bus and switches accessibility on, or says in
# VELMORA_TEST_DESKTOP_MISSING why it could not.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  accessibility_bus_pid=$!
  local enabled=
  for _ in $(seq 250); do
    # Wait for our launcher to own its name, so the bus does not start a second one.
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true &&
       dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
         org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
         variant:boolean:true >/dev/null 2>&1; then
      enabled=1
      break
    fi
    sleep 0.02
  done
  [ -n "$enabled" ] || export VELMORA_TEST_DESKTOP_MISSING="the accessibility bus did not start"
}

stop_accessibility_bus() {
  kill "$accessibility_bus_pid" 2>/dev/null
  wait "$accessibility_bus_pid" 2>/dev/null
}
