#!/usr/bin/env node
// Live interop between our automerge engine (through automerge-tool) and the reference
// (@automerge/automerge in Node).
//
//   node interop.mjs MODE --tool PATH --node-dir DIR --work DIR [--fixtures DIR]
//
// Modes:
//   fixtures   the reference side of this harness reproduces every fixture (hashes, bytes,
//              dumps), and the tool refuses the corrupt fixtures the way the CLI promises;
//   scenarios  the hand-written scripts of scenarios.mjs;
//   random     seeded random scripts; QUORVA_INTEROP_SEED (first seed, default 1) and
//              QUORVA_INTEROP_COUNT (default 200) widen a local run;
//   mutate     (by hand only) damaged reference saves: both loaders must agree.
// A failing case keeps its files (scripts, the reference's saves and dumps, our saves) under
// --work; QUORVA_INTEROP_KEEP=1 keeps them for passing cases too.
// For every script and every document in it: our replay reproduces each commit hash and the
// reference's save (bytes when the reference wrote no compressed column, otherwise the
// reference's uncompressed re-save of our file); the reference loads our save; the tool dumps
// the reference's save and our own; all dumps equal the reference's.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fork } from 'node:child_process';
import { createHash } from 'node:crypto';
import { isDeepStrictEqual } from 'node:util';
import { loadReference, referenceVersion, runScript, dumpDoc, loadDoc } from './reference.mjs';
import { generateScript, makeRng } from './generator.mjs';
import { scenarios } from './scenarios.mjs';

function parseArgs(argv) {
  const args = { mode: argv[0] };
  for (let i = 1; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  for (const required of ['tool', 'node-dir', 'work']) {
    if (!args[required]) throw new Error(`missing --${required}`);
  }
  return args;
}

const args = parseArgs(process.argv.slice(2));
const WIDTH = Math.max(2, Math.min(8, os.cpus().length));

// Started before the reference is loaded, while this process is still small.
const runners = Array.from({ length: WIDTH }, () =>
  fork(new URL('./tool-runner.mjs', import.meta.url), [], { serialization: 'advanced' }),
);
const pending = new Map();
let nextCall = 0;
for (const runner of runners) {
  runner.on('message', (m) => {
    const resolve = pending.get(m.id);
    pending.delete(m.id);
    resolve({ code: m.code, signal: m.signal, stdout: Buffer.from(m.stdout), stderr: m.stderr });
  });
}

function runTool(toolArgs) {
  return new Promise((resolve) => {
    const id = nextCall++;
    pending.set(id, resolve);
    // The fixtures check what the command itself prints and returns; the other modes run the
    // same code through one serving process per runner.
    runners[id % runners.length].send({ id, file: args.tool, args: toolArgs, serve: args.mode !== 'fixtures' });
  });
}

const EXPECTED_REFERENCE = '3.5.0';
const version = referenceVersion(args['node-dir']);
if (version !== EXPECTED_REFERENCE) {
  console.error(`reference is @automerge/automerge ${version}, expected ${EXPECTED_REFERENCE} (run scripts/setup)`);
  process.exit(1);
}
loadReference(args['node-dir']);
fs.mkdirSync(args.work, { recursive: true });
const keepAll = process.env.QUORVA_INTEROP_KEEP === '1';

// The first place where two JSON values differ, as a readable path.
function firstDifference(a, b, where = '$') {
  if (isDeepStrictEqual(a, b)) return null;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) {
    return `${where}: ours ${JSON.stringify(a)?.slice(0, 300)} / reference ${JSON.stringify(b)?.slice(0, 300)}`;
  }
  if (Array.isArray(a) && a.length !== b.length) {
    const shorter = Math.min(a.length, b.length);
    for (let i = 0; i < shorter; i++) {
      const d = firstDifference(a[i], b[i], `${where}[${i}]`);
      if (d) return d;
    }
    return `${where}: ${a.length} items in ours, ${b.length} in the reference`;
  }
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) {
    const d = firstDifference(a[k], b[k], Array.isArray(a) ? `${where}[${k}]` : `${where}.${k}`);
    if (d) return d;
  }
  return `${where}: differ`;
}

// Names the part of a document chunk that holds byte `at` (actor table, heads, a column by its
// spec), so a report says which column differs rather than only where.
function documentLayout(bytes) {
  const parts = [];
  let at = 8;
  const uleb = () => {
    let v = 0;
    for (let shift = 1; ; shift *= 128) {
      const b = bytes[at++];
      if (b === undefined) throw new Error('truncated');
      v += (b & 0x7f) * shift;
      if (!(b & 0x80)) return v;
    }
  };
  try {
    if (bytes[at++] !== 0) return parts;
    uleb();
    const actorsFrom = at;
    const actors = uleb();
    for (let i = 0; i < actors; i++) {
      const len = uleb();
      at += len;
    }
    parts.push(['actor table', actorsFrom, at]);
    const headsFrom = at;
    const heads = uleb();
    at += 32 * heads;
    parts.push(['heads', headsFrom, at]);
    const dirs = [];
    for (const table of ['change', 'op']) {
      const dirFrom = at;
      const n = uleb();
      for (let i = 0; i < n; i++) dirs.push([table, uleb(), uleb()]);
      parts.push([`${table} column directory`, dirFrom, at]);
    }
    for (const [table, spec, len] of dirs) {
      parts.push([`${table} column ${spec} (id ${spec >> 4}, type ${spec & 7}${spec & 8 ? ', deflate' : ''})`, at, at + len]);
      at += len;
    }
    parts.push(['head indexes', at, bytes.length]);
  } catch {
    // a truncated file: name what could be read
  }
  return parts;
}

// Bytes 4..7 are the checksum: skipped, so the report points at the real difference.
function firstByteDifference(a, b) {
  const parts = (bytes) => new Map(documentLayout(bytes).map(([name, from, to]) => [name, bytes.subarray(from, to)]));
  const ours = parts(a);
  const theirs = parts(b);
  const names = [...new Set([...theirs.keys(), ...ours.keys()])];
  const differing = names.filter((n) => !ours.has(n) || !theirs.has(n) || !ours.get(n).equals(theirs.get(n)));
  if (differing.length === 0) return firstDifferingByte(a, b).description;
  const hex = (buf) => (buf ? buf.subarray(0, 48).toString('hex') + (buf.length > 48 ? '…' : '') : 'absent');
  return differing.slice(0, 3).map((n) => `${n}: ours ${hex(ours.get(n))} / reference ${hex(theirs.get(n))}`).join('; ');
}

function firstDifferingByte(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    if (i >= 4 && i < 8) continue;
    if (a[i] !== b[i]) return { at: i, description: `byte ${i}: ours 0x${a[i].toString(16)} / reference 0x${b[i].toString(16)}` };
  }
  return { at: n, description: `lengths: ours ${a.length} / reference ${b.length}` };
}

async function dumpWithTool(file) {
  const r = await runTool(['dump', file]);
  if (r.code !== 0) throw new Error(`automerge-tool dump ${file} failed (exit ${r.code}${r.signal ? `, ${r.signal}` : ''}): ${r.stderr.trim()}`);
  try {
    return JSON.parse(r.stdout.toString());
  } catch (e) {
    throw new Error(`automerge-tool dump ${file} printed invalid JSON: ${e.message}`);
  }
}

// All checks of one script (already run in the reference) for each named document.
async function checkCase(label, dir, script, docs, names) {
  fs.mkdirSync(dir, { recursive: true });
  const failures = [];
  for (const name of names) {
    const refDoc = docs[name];
    const refSave = Buffer.from(refDoc.save());
    const refRaw = Buffer.from(refDoc.saveNoCompress());
    const refDump = dumpDoc(refDoc);
    const scriptFile = path.join(dir, `script-${name}.json`);
    const refFile = path.join(dir, `reference-${name}.automerge`);
    const ourFile = path.join(dir, `ours-${name}.automerge`);
    fs.writeFileSync(scriptFile, JSON.stringify({ script, savedDoc: name }, null, 1));
    fs.writeFileSync(refFile, refSave);
    fs.writeFileSync(path.join(dir, `reference-${name}.json`), JSON.stringify(refDump, null, 1));
    const fail = (what) => failures.push(`[${name}] ${what}`);
    try {
      const replay = await runTool(['replay', scriptFile, ourFile]);
      if (replay.code !== 0) {
        fail(`automerge-tool replay failed (exit ${replay.code}${replay.signal ? `, ${replay.signal}` : ''}): ${replay.stderr.trim()}`);
      } else {
        const ours = fs.readFileSync(ourFile);
        if (refSave.equals(refRaw)) {
          if (!ours.equals(refSave)) fail(`our save differs from the reference's: ${firstByteDifference(ours, refSave)}`);
        }
        let reloaded = null;
        try {
          reloaded = loadDoc(ours);
        } catch (e) {
          fail(`the reference refuses our save: ${e.message}`);
        }
        if (reloaded) {
          const d = firstDifference(dumpDoc(reloaded), refDump);
          if (d) fail(`the reference reads our save differently: ${d}`);
          const reRaw = Buffer.from(reloaded.saveNoCompress());
          if (!reRaw.equals(refRaw)) fail(`our save, re-saved uncompressed by the reference, differs: ${firstByteDifference(reRaw, refRaw)}`);
        }
        // Identical bytes are covered by the dump of the reference's save below.
        if (!ours.equals(refSave)) {
          const d = firstDifference(await dumpWithTool(ourFile), refDump);
          if (d) fail(`automerge-tool dump of our own save differs: ${d}`);
        }
      }
      const dumped = await dumpWithTool(refFile);
      const d = firstDifference(dumped, refDump);
      if (d) fail(`automerge-tool dump of the reference's save differs: ${d}`);
    } catch (e) {
      fail(e.message);
    }
  }
  if (failures.length === 0 && !keepAll) fs.rmSync(dir, { recursive: true, force: true });
  return failures.length ? `${label} (files in ${dir}):\n  ${failures.join('\n  ')}` : null;
}

async function pool(tasks, width) {
  const results = new Array(tasks.length);
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, tasks.length) }, worker));
  return results;
}

async function runRandom() {
  const first = Number(process.env.QUORVA_INTEROP_SEED ?? 1);
  const count = Number(process.env.QUORVA_INTEROP_COUNT ?? 200);
  const tasks = [];
  for (let seed = first; seed < first + count; seed++) {
    tasks.push(async () => {
      let generated;
      try {
        generated = generateScript(seed);
      } catch (e) {
        return `seed ${seed}: the generator failed in the reference: ${e.stack}`;
      }
      const dir = path.join(args.work, `seed-${seed}`);
      return checkCase(`seed ${seed} (rerun: QUORVA_INTEROP_SEED=${seed} QUORVA_INTEROP_COUNT=1)`, dir, generated.script, generated.docs, generated.names);
    });
  }
  return { results: await pool(tasks, WIDTH), count };
}

async function runScenarios() {
  const tasks = scenarios.map((s) => async () => {
    const script = structuredClone(s.script);
    let docs;
    try {
      docs = runScript(script);
    } catch (e) {
      return `scenario ${s.name}: the reference failed: ${e.stack}`;
    }
    return checkCase(`scenario ${s.name}`, path.join(args.work, `scenario-${s.name}`), script, docs, s.savedDocs);
  });
  return { results: await pool(tasks, WIDTH), count: scenarios.length };
}

// The harness's own reference side must reproduce the fixtures before its verdicts mean anything.
async function runFixtures() {
  const dir = args.fixtures;
  if (!dir) throw new Error('missing --fixtures');
  const sidecars = fs.readdirSync(dir).filter((f) => f.endsWith('.json') && f !== 'INDEX.json').sort();
  const tasks = sidecars.map((file) => async () => {
    const fx = JSON.parse(fs.readFileSync(path.join(dir, file)));
    const bytes = fs.readFileSync(path.join(dir, fx.fixture));
    const problems = [];
    // `loadable` is true, false, or a note (the empty file: the reference loads it, we refuse it).
    if (fx.loadable !== true) {
      const r = await runTool(['dump', path.join(dir, fx.fixture)]);
      if (r.code !== 1) problems.push(`automerge-tool dump exits ${r.code}${r.signal ? ` (${r.signal})` : ''}, expected 1`);
      if (r.stdout.length) problems.push('automerge-tool dump printed on stdout for an unreadable file');
      if (!r.stderr.trim()) problems.push('automerge-tool dump gave no error message');
      if (bytes.length === 0 && !r.stderr.includes('the file is empty')) {
        problems.push(`an empty file should be refused with "the file is empty", got: ${r.stderr.trim()}`);
      }
      if (bytes.length > 0) {
        try {
          loadDoc(bytes);
          problems.push('the reference loads it');
        } catch {
          // expected
        }
      }
      return problems.length ? `${file}: ${problems.join('; ')}` : null;
    }
    try {
      const dump = dumpDoc(loadDoc(bytes));
      if (!isDeepStrictEqual(dump.heads, fx.heads)) problems.push('heads differ');
      if (fx.root && !isDeepStrictEqual(dump.root, fx.root)) problems.push(`dump differs: ${firstDifference(dump.root, fx.root)}`);
      if (fx.script && fx.savedDoc) {
        const docs = runScript(structuredClone(fx.script), { verify: true });
        const expected = fx.fixture === 'large.automerge' ? fs.readFileSync(path.join(dir, 'large-nocompress.automerge')) : bytes;
        const saved = docs[fx.savedDoc];
        if (!Buffer.from(saved.saveNoCompress()).equals(expected) && !Buffer.from(saved.save()).equals(expected)) {
          problems.push('replayed script saves other bytes');
        }
      }
    } catch (e) {
      problems.push(e.message);
    }
    return problems.length ? `${file}: ${problems.join('; ')}` : null;
  });
  return { results: await pool(tasks, WIDTH), count: sidecars.length };
}

// Differential check of the loaders (not run by CI): reference saves with one body byte
// changed, inserted or removed and the checksum fixed, so the change reaches the column
// decoders. Both must agree on whether a file loads and, if it does, on its content; the tool
// must never crash. QUORVA_INTEROP_SEED / QUORVA_INTEROP_COUNT choose the scripts,
// QUORVA_INTEROP_MUTANTS (default 20) the mutants per save.
function uleb(n) {
  const out = [];
  do {
    let b = n & 0x7f;
    n = Math.floor(n / 128);
    if (n) b |= 0x80;
    out.push(b);
  } while (n);
  return Buffer.from(out);
}

function mutate(rng, bytes) {
  let at = 9;
  let len = 0;
  for (let shift = 1; ; shift *= 128) {
    const b = bytes[at++];
    len += (b & 0x7f) * shift;
    if (!(b & 0x80)) break;
  }
  const body = Buffer.from(bytes.subarray(at, at + len));
  if (body.length === 0) return null;
  const pos = rng.int(0, body.length - 1);
  let mutated;
  switch (rng.pick(['set', 'set', 'flip', 'insert', 'remove'])) {
    case 'set': mutated = Buffer.from(body); mutated[pos] = rng.int(0, 255); break;
    case 'flip': mutated = Buffer.from(body); mutated[pos] ^= 1 << rng.int(0, 7); break;
    case 'insert': mutated = Buffer.concat([body.subarray(0, pos), Buffer.from([rng.int(0, 255)]), body.subarray(pos)]); break;
    default: mutated = Buffer.concat([body.subarray(0, pos), body.subarray(pos + 1)]);
  }
  const header = Buffer.concat([Buffer.from([bytes[8]]), uleb(mutated.length)]);
  const hash = createHash('sha256').update(header).update(mutated).digest();
  return Buffer.concat([bytes.subarray(0, 4), hash.subarray(0, 4), header, mutated, bytes.subarray(at + len)]);
}

async function runMutate() {
  const first = Number(process.env.QUORVA_INTEROP_SEED ?? 1);
  const count = Number(process.env.QUORVA_INTEROP_COUNT ?? 50);
  const perSave = Number(process.env.QUORVA_INTEROP_MUTANTS ?? 20);
  const dir = path.join(args.work, 'mutants');
  fs.mkdirSync(dir, { recursive: true });
  const tally = { total: 0, bothRefuse: 0, bothLoad: 0, onlyReference: 0, onlyOurs: 0, readDifferently: 0, crashed: 0 };
  const tasks = [];
  for (let seed = first; seed < first + count; seed++) {
    const { docs, names } = generateScript(seed);
    const rng = makeRng(seed);
    for (const name of names) {
      for (const save of [docs[name].save(), docs[name].saveNoCompress()]) {
        for (let m = 0; m < perSave; m++) {
          const bytes = mutate(rng, Buffer.from(save));
          if (!bytes) continue;
          const file = path.join(dir, `seed-${seed}-${name}-${tasks.length}.automerge`);
          tasks.push(async () => {
            fs.writeFileSync(file, bytes);
            let refDump = null;
            try {
              refDump = dumpDoc(loadDoc(bytes));
            } catch {
              // refused by the reference
            }
            const r = await runTool(['dump', file]);
            tally.total++;
            let verdict = null;
            if (r.code !== 0 && r.code !== 1) {
              tally.crashed++;
              verdict = `automerge-tool crashed (exit ${r.code}, ${r.signal}): ${r.stderr.trim().slice(0, 300)}`;
            } else if (r.code === 0 && refDump) {
              tally.bothLoad++;
              const d = firstDifference(JSON.parse(r.stdout.toString()), refDump);
              if (d) {
                tally.readDifferently++;
                verdict = `read differently: ${d}`;
              }
            } else if (r.code === 0) {
              tally.onlyOurs++;
              verdict = 'we load it, the reference refuses it';
            } else if (refDump) {
              tally.onlyReference++;
              verdict = `the reference loads it, we refuse it: ${r.stderr.trim()}`;
            } else {
              tally.bothRefuse++;
            }
            if (!verdict) fs.rmSync(file);
            return verdict ? `${file}: ${verdict}` : null;
          });
        }
      }
    }
  }
  const results = await pool(tasks, WIDTH);
  console.log(JSON.stringify(tally));
  // Only crashes and different readings fail the run; the rest is for a human to judge.
  const serious = results.filter((r) => r && (r.includes('crashed') || r.includes('read differently')));
  for (const r of results.filter(Boolean)) console.log(r);
  return { results: serious, count: tasks.length };
}

const modes = { random: runRandom, scenarios: runScenarios, fixtures: runFixtures, mutate: runMutate };
if (!modes[args.mode]) {
  console.error(`unknown mode ${args.mode}; one of ${Object.keys(modes).join(', ')}`);
  process.exit(2);
}
const started = Date.now();
const { results, count } = await modes[args.mode]();
const failed = results.filter(Boolean);
// The runners are waited for, so that no process outlives the test and their time counts as its
// own; a runner whose tool failed on leaving (a leak found at exit) fails the run.
const runnerCodes = await Promise.all(runners.map((runner) => new Promise((resolve) => {
  if (runner.exitCode !== null || runner.signalCode !== null) return resolve(runner.exitCode);
  runner.once('exit', (code) => resolve(code));
  runner.disconnect();
})));
if (runnerCodes.some((code) => code !== 0)) failed.push('automerge-tool failed on leaving (see its output above)');
for (const f of failed) console.error(`FAIL ${f}\n`);
console.log(`${args.mode}: ${count - failed.length}/${count} passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failed.length ? 1 : 0);
