#!/bin/sh
# Runs a test command in a home folder made for this run and removed after it. The command and
# every program it starts keep their settings, data, cache, sockets and temporary files there:
# nothing lands in the user's home, and no two test processes meet under a fixed name in /tmp.
#   QUORVA_RETRY_LEAK_CHECKER_CRASH=1   run the command once more, in a new home, when the leak
#                                       checker itself crashed at its exit (see below)
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/quorva-test-XXXXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

make_home() {
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/tmp" "$home/runtime" || exit 1
  # Like the real ones: the runtime folder is the user's alone, the temporary folder is open to all
  # (the tests that act as another user meet there), and the home lets others pass through to it.
  chmod 700 "$home/runtime"
  chmod 1777 "$home/tmp"
  chmod 711 "$home"
}

run_in_home() {
  QUORVA_TEST_HOME=$home HOME=$home TMPDIR=$home/tmp XDG_RUNTIME_DIR=$home/runtime \
    XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    "$@"
}

make_home
if [ "${QUORVA_RETRY_LEAK_CHECKER_CRASH:-0}" != 1 ]; then
  run_in_home "$@"
  exit $?
fi

# LeakSanitizer's checker stops every thread at exit to read its stack; on a busy machine it now
# and then crashes doing so ("Tracer caught signal 11"), after the program's own work has passed.
# That crash, and only that one, earns a second run; a leak report or a failed test does not.
output=$(mktemp "${TMPDIR:-/tmp}/quorva-test-output-XXXXXXXX") || exit 1
trap 'rm -rf "$home" "$output"' EXIT
attempt=1
while :; do
  run_in_home "$@" >"$output" 2>&1
  status=$?
  cat "$output"
  if [ $status -eq 0 ] || [ $attempt -eq 2 ] || ! grep -q '^Tracer caught signal' "$output" ||
    ! grep -q 'LeakSanitizer has encountered a fatal error' "$output"; then
    exit $status
  fi
  echo "own_home.sh: the leak checker crashed at exit, not the program; running it once more"
  attempt=2
  rm -rf "$home" && mkdir "$home" && make_home
done
