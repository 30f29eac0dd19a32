#!/usr/bin/env node
// Writes a document with a long history, made by the reference (@automerge/automerge in Node):
// records started and stopped, then edited one field at a time, by two machines that sync now
// and then. About 250,000 changes for the default 50,000 records; for bench/compare.sh.
//
//   node make_history.mjs --node-dir DIR [--records N] [--changes N] OUT
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const argv = process.argv.slice(2);
let nodeDir = null;
let records = 50000;
let changes = 250000;
let out = null;
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--node-dir') nodeDir = argv[++i];
  else if (argv[i] === '--records') records = Number(argv[++i]);
  else if (argv[i] === '--changes') changes = Number(argv[++i]);
  else out = argv[i];
}
if (!nodeDir || !out) {
  console.error('usage: make_history.mjs --node-dir DIR [--records N] [--changes N] OUT');
  process.exit(2);
}
const require = createRequire(path.join(path.resolve(nodeDir), 'node_modules', 'noop.js'));
const A = require('@automerge/automerge');

const machines = [
  A.getBackend(A.init({ actor: 'aa'.repeat(16) })),
  A.getBackend(A.init({ actor: 'bb'.repeat(16) })),
];
const startMs = 1767225600000;
let time = startMs / 1000;
let made = 0;
let current = 0;
const maps = [];

// A fixed pseudo-random sequence, so every run writes the same file.
let seed = 12345;
function random(n) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
}

function commit() {
  machines[current].commit(null, time++);
  made++;
  // The machines sync every few thousand changes and the other one goes on.
  if (made % 5000 === 0) {
    const other = 1 - current;
    machines[other].merge(machines[current]);
    machines[current].merge(machines[other]);
    current = other;
  }
}

for (let i = 0; i < records && made < changes; i++) {
  const doc = machines[current];
  const id = `${i.toString(16).toUpperCase().padStart(8, '0')}-0000-4000-8000-${(i * 7919).toString(16).toUpperCase().padStart(12, '0')}`;
  const map = doc.putObject('_root', id, {});
  doc.put(map, 'startTime', new Date(startMs + i * 240000), 'timestamp');
  if (i % 3 !== 0) doc.put(map, 'tagId', i % 2 ? '3F2504E0-4F89-41D3-9A0C-0305E82C3301' : '7C9E6679-7425-40DE-944B-E07FC1F90AE7');
  doc.putObject(map, 'images', []);
  commit();
  maps.push(map);
  machines[current].put(map, 'endTime', new Date(startMs + i * 240000 + 60000), 'timestamp');
  commit();
}
while (made < changes) {
  const doc = machines[current];
  const map = maps[random(maps.length)];
  if (random(4) === 0) doc.put(map, 'endTime', new Date(startMs + random(1e9)), 'timestamp');
  else doc.put(map, 'comment', `note ${random(1000)}`);
  commit();
}
machines[current].merge(machines[1 - current]);
fs.writeFileSync(out, machines[current].save());
console.error(`${out}: ${made} changes, ${maps.length} records`);
