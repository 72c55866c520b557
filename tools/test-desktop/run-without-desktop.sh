# Sourced by the test desktop launchers before they start anything: the
# cases where the command runs at once, without the desktop.

# Listing test cases needs no desktop.
run_without_desktop_when_listing() {
  local arg
  for arg in "$@"; do
    case $arg in --gtest_list_tests) exec "$@" ;; esac
  done
}

# run_without_desktop_unless_installed <tool>... -- <command> [args...]
# Where a tool of the desktop is missing, the command runs without it, with
# VELMORA_TEST_DESKTOP_MISSING naming the tool, so its desktop tests report
# themselves as skipped.
run_without_desktop_unless_installed() {
  local tools=()
  while [ "$1" != -- ]; do
    tools+=("$1")
    shift
  done
  shift
  local tool
  for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
      export VELMORA_TEST_DESKTOP_MISSING="$tool is not installed (scripts/install-deps installs the test desktop)"
      exec "$@"
    fi
  done
}
