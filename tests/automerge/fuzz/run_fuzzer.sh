#!/usr/bin/env bash
# Runs a fuzzer for a bounded time on a throw-away copy of its seed inputs.
# usage: run_fuzzer.sh FUZZER SECONDS CRASH_DIR [SEED_DIR...]
# QUORVA_FUZZ_SECONDS overrides SECONDS for a longer local run. Exit 77 (ctest: skipped) when
# the fuzzer was not built (scripts/test builds it into build-fuzz unless QUORVA_SKIP_FUZZ=1).
set -euo pipefail
fuzzer=$1 seconds=${QUORVA_FUZZ_SECONDS:-$2} crashes=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

if [[ ! -x "$fuzzer" ]]; then
  echo "fuzzer not built: $fuzzer"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$crashes"
for dir in "$@"; do
  for f in "$dir"/*; do
    case $f in *.json | *.md) continue ;; esac
    [[ -f "$f" && $(stat -c %s "$f") -le 65536 ]] && cp "$f" "$work/corpus/"
  done
done

status=0
"$fuzzer" "$work/corpus" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
  -dict="$here/automerge.dict" -artifact_prefix="$crashes/" -print_final_stats=1 || status=$?
if ((status != 0)); then
  echo "$(basename "$fuzzer") failed (exit $status); the input is kept in $crashes/."
  echo "Keep it as a regression: copy it to tests/automerge/fuzz/regressions/ and fix the engine."
fi
exit "$status"
