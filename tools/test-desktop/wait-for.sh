# Sourced by the test desktop launchers.
# wait_for <seconds> <command> [args...]: runs the command until it succeeds
# (true) or the deadline passes (false). A command that returns 2 says the
# condition can no longer come true (its process died), which ends the wait
# at once. The deadlines are generous because a loaded machine makes every
# start slow; they only cost time when something is broken.
wait_for() {
  local deadline=$(($(date +%s%N) + $1 * 1000000000))
  shift
  local status
  while :; do
    "$@"
    status=$?
    [ "$status" -eq 0 ] && return 0
    [ "$status" -eq 2 ] && return 1
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
