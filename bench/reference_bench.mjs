#!/usr/bin/env node
// The work of automerge_bench done by the reference (@automerge/automerge in Node), on the same
// month documents, for bench/compare.sh.
//
//   node reference_bench.mjs --node-dir DIR [--peak] [--load-save-only] FILE...
//
// Prints one JSON object per file (times in milliseconds), or with --peak the peak
// resident set size of a load, read, modify, commit, save cycle.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const argv = process.argv.slice(2);
let nodeDir = null;
let peak = false;
let loadSaveOnly = false; // the large documents: the other steps take minutes there
const files = [];
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--node-dir') nodeDir = argv[++i];
  else if (argv[i] === '--peak') peak = true;
  else if (argv[i] === '--load-save-only') loadSaveOnly = true;
  else files.push(argv[i]);
}
if (!nodeDir || files.length === 0) {
  console.error('usage: reference_bench.mjs --node-dir DIR [--peak] [--load-save-only] FILE...');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeDir), 'node_modules', 'noop.js'));
const A = require('@automerge/automerge');

// The document core without the JS object tree that A.load also builds.
function load(bytes) {
  const doc = A.getBackend(A.init());
  doc.loadIncremental(bytes);
  return doc;
}

function readAllRecords(doc) {
  let sum = 0;
  for (const key of doc.keys('_root')) {
    const v = doc.getWithType('_root', key);
    if (!v || v[0] !== 'map') continue;
    const map = v[1];
    for (const field of ['startTime', 'endTime']) {
      const t = doc.getWithType(map, field);
      if (t && t[0] === 'timestamp') sum += t[1].getTime() % 1000;
    }
    for (const field of ['tagId', 'comment']) {
      const s = doc.getWithType(map, field);
      if (s && s[0] === 'str') sum += s[1].length;
    }
    const images = doc.getWithType(map, 'images');
    if (images && images[0] === 'list') {
      const n = doc.length(images[1]);
      for (let i = 0; i < n; i++) {
        const item = doc.getWithType(images[1], i);
        if (item && item[0] === 'str') sum += item[1].length;
      }
    }
    const meta = doc.getWithType(map, 'metadata');
    if (meta && meta[0] === 'map') {
      for (const k of doc.keys(meta[1])) {
        const value = doc.getWithType(meta[1], k);
        if (value && value[0] === 'str') sum += k.length + value[1].length;
      }
    }
  }
  return sum;
}

// The same six writes as automerge_bench's updateRecord.
function updateRecord(doc, map, startMs, endMs, comment) {
  doc.put(map, 'startTime', new Date(startMs));
  doc.put(map, 'endTime', new Date(endMs));
  doc.put(map, 'tagId', '3F2504E0-4F89-41D3-9A0C-0305E82C3301');
  doc.put(map, 'comment', comment);
  doc.delete(map, 'images');
  const images = doc.putObject(map, 'images', []);
  doc.insert(images, 0, 'edited.png');
  const wanted = { source: 'edited' };
  let meta = doc.getWithType(map, 'metadata');
  meta = meta && meta[0] === 'map' ? meta[1] : doc.putObject(map, 'metadata', {});
  const current = {};
  for (const k of doc.keys(meta)) {
    const v = doc.getWithType(meta, k);
    if (v && v[0] === 'str') current[k] = v[1];
  }
  for (const k of Object.keys(current)) if (!(k in wanted)) doc.delete(meta, k);
  for (const [k, v] of Object.entries(wanted)) if (current[k] !== v) doc.put(meta, k, v);
}

// Record keys are listed once, outside the timed work (the C++ side builds them from the index).
const keysOf = new Map();
function recordMap(doc, index) {
  if (!keysOf.has(doc)) keysOf.set(doc, doc.keys('_root'));
  const keys = keysOf.get(doc);
  return doc.getWithType('_root', keys[index % keys.length])[1];
}

// Like Google Benchmark with --benchmark_repetitions: the mean time of fn over about half a
// second (at least 3 runs), repeated 5 times; the fastest repetition counts, which keeps the
// figure steady on a busy machine (compare.sh takes the fastest repetition on our side too).
function measure(fn) {
  let best = Infinity;
  for (let rep = 0; rep < 5; rep++) {
    let runs = 0;
    const started = process.hrtime.bigint();
    let elapsed = 0;
    while (runs < 3 || elapsed < 5e8) {
      fn();
      runs++;
      elapsed = Number(process.hrtime.bigint() - started);
    }
    best = Math.min(best, elapsed / runs / 1e6);
  }
  return best;
}

function benchFile(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const loaded = load(bytes);
  const result = { file, fileBytes: bytes.length, records: loaded.keys('_root').length };
  result.loadMs = measure(() => load(bytes).free());
  if (loadSaveOnly) {
    result.saveMs = measure(() => loaded.save());
    return result;
  }
  result.loadJsApiMs = measure(() => A.free(A.load(bytes)));
  result.readAllRecordsMs = measure(() => readAllRecords(loaded));
  let time = 1769904000;
  let i = 0;
  const edit = (doc) => {
    updateRecord(doc, recordMap(doc, i++), time * 1000, time * 1000 + 60000, `edited ${i}`);
    doc.commit(null, time++);
  };
  const editing = load(bytes);
  result.modifyOneRecordAndCommitMs = measure(() => edit(editing));
  result.saveMs = measure(() => loaded.save());
  result.modifyCommitSaveMs = measure(() => {
    edit(editing);
    editing.save();
  });
  return result;
}

function peakRss(file) {
  const baselineKiB = process.resourceUsage().maxRSS;
  const bytes = new Uint8Array(fs.readFileSync(file));
  const doc = load(bytes);
  readAllRecords(doc);
  updateRecord(doc, recordMap(doc, 0), 1769904000000, 1769904060000, 'edited');
  doc.commit(null, 1769904060);
  const savedBytes = doc.save().length;
  return { file, fileBytes: bytes.length, savedBytes, baselineKiB, peakKiB: process.resourceUsage().maxRSS };
}

for (const file of files) console.log(JSON.stringify(peak ? peakRss(file) : benchFile(file)));
