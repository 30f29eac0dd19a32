#!/usr/bin/env bash
# Our engine against the reference on the same month documents (1,000 and 10,000 records):
# speed ratios for every step of the storage layer's work, and peak memory for the 10,000-record
# document. Goals: at least 3x the reference's speed for load and save; peak memory under 10x
# the file size.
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
for n in 1000 10000; do
  "$bench" --generate="$n:$work/month-$n.automerge"
done

echo "running our benchmark..." >&2
QUORVA_BENCH_DIR="$work" "$bench" --benchmark_repetitions=5 --benchmark_min_time=0.5 \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json >/dev/null
"$bench" --peak-rss="$work/month-10000.automerge" >"$work/ours-peak.json"
echo "running the reference..." >&2
node bench/reference_bench.mjs --node-dir "$node_dir" "$work/month-1000.automerge" "$work/month-10000.automerge" >"$work/reference.jsonl"
node bench/reference_bench.mjs --node-dir "$node_dir" --peak "$work/month-10000.automerge" >"$work/reference-peak.json"

node - "$work" <<'JS'
const fs = require('fs');
const dir = process.argv[2];
const ours = {};
// The fastest repetition, as on the reference's side.
for (const b of JSON.parse(fs.readFileSync(`${dir}/ours.json`)).benchmarks) {
  if (b.run_type !== 'iteration') continue;
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
  const name = b.run_name ?? b.name;
  ours[name] = Math.min(ours[name] ?? Infinity, b.real_time * scale);
}
const reference = fs.readFileSync(`${dir}/reference.jsonl`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const rows = [
  ['load', 'BM_Load', 'loadMs'],
  ['read all records', 'BM_ReadAllRecords', 'readAllRecordsMs'],
  ['modify one record + commit', 'BM_ModifyOneRecordAndCommit', 'modifyOneRecordAndCommitMs'],
  ['save', 'BM_Save', 'saveMs'],
  ['modify + commit + save', 'BM_ModifyCommitSave', 'modifyCommitSaveMs'],
];
const fmt = (x) => (x < 1 ? x.toFixed(3) : x.toFixed(2)).padStart(10);
console.log(`${'step'.padEnd(28)} ${'records'.padStart(8)} ${'ours ms'.padStart(10)} ${'ref ms'.padStart(10)}  speed-up (ref/ours)`);
const goals = [];
for (const r of reference) {
  for (const [label, bm, key] of rows) {
    const o = ours[`${bm}/${r.records}`];
    const ratio = r[key] / o;
    console.log(`${label.padEnd(28)} ${String(r.records).padStart(8)} ${fmt(o)} ${fmt(r[key])}  ${ratio.toFixed(2)}x`);
    if (bm === 'BM_Load' || bm === 'BM_Save') goals.push([`${label} (${r.records})`, ratio]);
  }
  console.log(`${'(reference A.load, JS API)'.padEnd(28)} ${String(r.records).padStart(8)} ${''.padStart(10)} ${fmt(r.loadJsApiMs)}`);
}
const op = JSON.parse(fs.readFileSync(`${dir}/ours-peak.json`));
const rp = JSON.parse(fs.readFileSync(`${dir}/reference-peak.json`));
const mib = (k) => (k / 1024).toFixed(1);
console.log(`\npeak memory, 10,000 records, file ${op.fileBytes} bytes (${(op.fileBytes / 1048576).toFixed(2)} MiB):`);
const growth = (op.peakKiB - op.baselineKiB) * 1024 / op.fileBytes;
console.log(`  ours:      peak RSS ${mib(op.peakKiB)} MiB (${(op.peakKiB * 1024 / op.fileBytes).toFixed(1)}x file), ` +
  `growth over the idle process ${mib(op.peakKiB - op.baselineKiB)} MiB (${growth.toFixed(1)}x file)`);
console.log(`             peak after load ${mib(op.afterLoadKiB)}, after reading all ${mib(op.afterReadKiB)}, ` +
  `after modify + commit ${mib(op.afterCommitKiB)}, after save ${mib(op.peakKiB)} MiB`);
console.log(`  reference: peak RSS ${mib(rp.peakKiB)} MiB, growth ${mib(rp.peakKiB - rp.baselineKiB)} MiB (Node + WASM)`);
console.log('\ngoals:');
for (const [label, ratio] of goals) console.log(`  ${label}: ${ratio.toFixed(2)}x ${ratio >= 3 ? 'ok' : 'BELOW 3x'}`);
console.log(`  peak memory growth: ${growth.toFixed(1)}x file ${growth < 10 ? 'ok' : 'ABOVE 10x'}`);
JS
