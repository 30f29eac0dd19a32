#!/usr/bin/env bash
# Runs the load fuzzer for a bounded time on a throw-away copy of the seed corpus.
# usage: run_fuzzer.sh FUZZER CORPUS_DIR FIXTURES_DIR CRASH_DIR
# Exit 77 (ctest: skipped) when the fuzzer was not built.
set -euo pipefail
fuzzer=$1 corpus=$2 fixtures=$3 crashes=$4
here=$(cd "$(dirname "$0")" && pwd)

if [[ ! -x "$fuzzer" ]]; then
  echo "fuzzer not built: $fuzzer (scripts/test builds it into build-fuzz)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$crashes"
# Seeds: the small committed corpus, the reference's fixture files (valid and corrupt) and the
# inputs that once crashed.
cp "$corpus"/* "$work/corpus/" 2>/dev/null || true
cp "$here"/regressions/* "$work/corpus/" 2>/dev/null || true
for f in "$fixtures"/*.automerge; do
  [[ $(stat -c %s "$f") -le 65536 ]] && cp "$f" "$work/corpus/"
done

status=0
"$fuzzer" "$work/corpus" \
  -max_total_time="${QUORVA_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
  -dict="$here/automerge.dict" -artifact_prefix="$crashes/" -print_final_stats=1 || status=$?
if ((status != 0)); then
  echo "fuzz_automerge_load failed (exit $status); the input is kept in $crashes/."
  echo "Keep it as a regression: copy it to tests/automerge/fuzz/regressions/ and fix the loader."
fi
exit "$status"
