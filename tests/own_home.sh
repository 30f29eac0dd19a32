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
chmod 700 "$home/runtime"
HOME=$home TMPDIR=$home/tmp XDG_RUNTIME_DIR=$home/runtime \
  XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  "$@"
