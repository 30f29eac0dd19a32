#!/bin/sh
# Runs a test command in a home folder made for this run and removed after it. The command and
# every program it starts keep their settings, data, cache, sockets and temporary files there:
# nothing lands in the user's home, and no two test processes meet under a fixed name in /tmp.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/quorva-test-XXXXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/tmp" "$home/runtime" || exit 1
# Like the real ones: the runtime folder is the user's alone, the temporary folder is open to all
# (the tests that act as another user meet there), and the home lets others pass through to it.
chmod 700 "$home/runtime"
chmod 1777 "$home/tmp"
chmod 711 "$home"
HOME=$home TMPDIR=$home/tmp XDG_RUNTIME_DIR=$home/runtime \
  XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  "$@"
