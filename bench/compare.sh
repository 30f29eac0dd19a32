#!/usr/bin/env bash
# Our engine against the reference on the same documents: month documents of 1,000, 10,000 and
# 50,000 records (made by our engine) and a history of about 250,000 changes (made by the
# reference, bench/make_history.mjs). Prints the speed ratios of every step of the storage
# layer's work (all steps for 1,000 and 10,000 records, load and save for the large ones; save
# both again on an unchanged document, where our column compressors are kept from the last save,
# and as the first save after a load, where they are not) and
# the peak memory of a load, read, modify, commit, save cycle at every size, both sides as whole
# processes. Goals: load and save at least 3x the reference's speed, peak memory below the
# reference's, at every size.
#
# QUORVA_BUILD_DIR (default build) is configured if needed and automerge_bench built in it;
# QUORVA_NODE_DIR (default .deps/node) holds the reference (scripts/setup installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVA_BUILD_DIR:-build}
node_dir=${QUORVA_NODE_DIR:-.deps/node}

[[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target automerge_bench -j"$(nproc)" >/dev/null
bench="$build/bin/automerge_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 1000 10000 50000; do
  "$bench" --generate="$n:$work/month-$n.automerge"
done
echo "making the history with the reference (about half a minute)..." >&2
node bench/make_history.mjs --node-dir "$node_dir" "$work/history.automerge"
files=("$work/month-1000.automerge" "$work/month-10000.automerge" "$work/month-50000.automerge" "$work/history.automerge")

echo "running our benchmark..." >&2
QUORVA_BENCH_DIR="$work" "$bench" --benchmark_repetitions=5 --benchmark_min_time=0.5 \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json >/dev/null
for f in "${files[@]}"; do "$bench" --peak-rss="$f"; done >"$work/ours-peak.jsonl"
echo "running the reference..." >&2
node bench/reference_bench.mjs --node-dir "$node_dir" "${files[0]}" "${files[1]}" >"$work/reference.jsonl"
node bench/reference_bench.mjs --node-dir "$node_dir" --load-save-only "${files[2]}" "${files[3]}" >>"$work/reference.jsonl"
for f in "${files[@]}"; do node bench/reference_bench.mjs --node-dir "$node_dir" --peak "$f"; done >"$work/reference-peak.jsonl"

node - "$work" <<'JS'
const fs = require('fs');
const path = require('path');
const dir = process.argv[2];
const ours = {};
// The fastest repetition, as on the reference's side.
for (const b of JSON.parse(fs.readFileSync(`${dir}/ours.json`)).benchmarks) {
  if (b.run_type !== 'iteration') continue;
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
  const name = b.run_name ?? b.name;
  ours[name] = Math.min(ours[name] ?? Infinity, b.real_time * scale);
}
const lines = (file) => fs.readFileSync(file, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
// month-N.automerge is "N", history.automerge is "history".
const sizeOf = (file) => path.basename(file, '.automerge').replace('month-', '');
const rows = [
  ['load', 'BM_Load', 'loadMs'],
  ['read all records', 'BM_ReadAllRecords', 'readAllRecordsMs'],
  ['modify one record + commit', 'BM_ModifyOneRecordAndCommit', 'modifyOneRecordAndCommitMs'],
  ['save', 'BM_Save', 'saveMs'],
  // The reference keeps nothing between saves: its save is measured the same way either way.
  ['save, first after load', 'BM_FirstSave', 'saveMs'],
  ['modify + commit + save', 'BM_ModifyCommitSave', 'modifyCommitSaveMs'],
];
const fmt = (x) => (x < 1 ? x.toFixed(3) : x.toFixed(2)).padStart(10);
console.log(`${'step'.padEnd(28)} ${'size'.padStart(8)} ${'ours ms'.padStart(10)} ${'ref ms'.padStart(10)}  speed-up (ref/ours)`);
const goals = [];
for (const r of lines(`${dir}/reference.jsonl`)) {
  const size = sizeOf(r.file);
  for (const [label, bm, key] of rows) {
    const o = ours[`${bm}/${size}`];
    if (o === undefined || r[key] === undefined) continue;
    const ratio = r[key] / o;
    console.log(`${label.padEnd(28)} ${size.padStart(8)} ${fmt(o)} ${fmt(r[key])}  ${ratio.toFixed(2)}x`);
    if (['BM_Load', 'BM_Save', 'BM_FirstSave'].includes(bm)) goals.push([`${label} (${size})`, ratio >= 3, `${ratio.toFixed(2)}x`]);
  }
  if (r.loadJsApiMs !== undefined)
    console.log(`${'(reference A.load, JS API)'.padEnd(28)} ${size.padStart(8)} ${''.padStart(10)} ${fmt(r.loadJsApiMs)}`);
}
const mib = (k) => (k / 1024).toFixed(1);
const refPeak = Object.fromEntries(lines(`${dir}/reference-peak.jsonl`).map((p) => [sizeOf(p.file), p]));
console.log(`\npeak memory of load, read, modify, commit, save (whole process):`);
console.log(`${'size'.padStart(8)} ${'file MiB'.padStart(9)} ${'ours MiB'.padStart(9)} ${'ref MiB'.padStart(9)}  ours/ref`);
for (const o of lines(`${dir}/ours-peak.jsonl`)) {
  const size = sizeOf(o.file);
  const rp = refPeak[size];
  const share = o.peakKiB / rp.peakKiB;
  console.log(`${size.padStart(8)} ${(o.fileBytes / 1048576).toFixed(2).padStart(9)} ${mib(o.peakKiB).padStart(9)} ` +
    `${mib(rp.peakKiB).padStart(9)}  ${share.toFixed(2)}`);
  goals.push([`peak memory (${size})`, share < 1, `${(share * 100).toFixed(0)}% of the reference's`]);
}
console.log('\ngoals:');
for (const [label, ok, text] of goals) console.log(`  ${label}: ${text} ${ok ? 'ok' : 'MISSED'}`);
JS
