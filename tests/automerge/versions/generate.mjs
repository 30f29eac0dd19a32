// Writes the files of tests/automerge/versions/: documents saved by older and newer npm
// versions of @automerge/automerge, each with a sidecar holding what the version that wrote it
// reads back and what the pinned reference (3.5.0) reads, or the error it gives.
//
// The versions are installed side by side under npm aliases:
//   npm install --prefix .deps/amversions am20@npm:@automerge/automerge@2.0.3 \
//     am21@npm:@automerge/automerge@2.1.13 am22@npm:@automerge/automerge@2.2.9 \
//     am30@npm:@automerge/automerge@3.0.0 am31@npm:@automerge/automerge@3.1.2 \
//     am32@npm:@automerge/automerge@3.2.6 am33@npm:@automerge/automerge@3.3.2 \
//     am34@npm:@automerge/automerge@3.4.1 am35@npm:@automerge/automerge@3.5.0 \
//     am36@npm:@automerge/automerge@3.6.0-alpha.0
// then: node tests/automerge/versions/generate.mjs .deps/amversions
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { dumpDoc } from '../interop/reference.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const modulesDir = path.resolve(process.argv[2] ?? '.deps/amversions', 'node_modules');
const require = createRequire(path.join(modulesDir, 'noop.js'));

const versions = ['am20', 'am21', 'am22', 'am30', 'am31', 'am32', 'am33', 'am34', 'am35', 'am36'];
const referenceAlias = 'am35';

function versionOf(alias) {
  return JSON.parse(fs.readFileSync(path.join(modulesDir, alias, 'package.json'), 'utf8')).version;
}

const ACTOR_A = 'aa'.repeat(16);
const ACTOR_B = 'bb'.repeat(16);
const T0 = 1767225600; // 2026-01-01, seconds

function handle(am, actor) {
  return am.getBackend(am.init({ actor }));
}

// A month's worth of records in the storage layer's shape, edited by two actors.
function records(am) {
  const a = handle(am, ACTOR_A);
  const rec = a.putObject('_root', 'rec-1', {});
  a.put(rec, 'startTime', new Date(1767261600000), 'timestamp');
  a.put(rec, 'tagId', 'tag-1');
  a.put(rec, 'comment', 'écrit à 2 mains 😀');
  const images = a.putObject(rec, 'images', []);
  a.insert(images, 0, 'a.jpg');
  a.insert(images, 1, 'b.jpg');
  const meta = a.putObject(rec, 'metadata', {});
  a.put(meta, 'source', 'import');
  a.commit(null, T0);
  const b = am.getBackend(am.load(a.save(), { actor: ACTOR_B }));
  b.put(rec, 'endTime', new Date(1767265200000), 'timestamp');
  b.delete(images, 0);
  b.commit('stop', T0 + 3600);
  a.put(rec, 'comment', 'concurrent');
  a.put('_root', 'kinds', 1, 'int');
  a.put('_root', 'unsigned', 7, 'uint');
  a.put('_root', 'float', 2.5, 'f64');
  a.put('_root', 'flag', true);
  a.put('_root', 'nothing', null);
  a.put('_root', 'raw', new Uint8Array([1, 2, 3]), 'bytes');
  a.put('_root', 'count', 5, 'counter');
  a.commit(null, T0 + 60);
  a.increment('_root', 'count', 3);
  a.commit(null, T0 + 120);
  a.merge(b);
  return a;
}

// Floats a JSON dump cannot show as numbers.
function floats(am) {
  const a = handle(am, ACTOR_A);
  a.put('_root', 'nan', NaN, 'f64');
  a.put('_root', 'inf', Infinity, 'f64');
  a.put('_root', 'neginf', -Infinity, 'f64');
  a.put('_root', 'negzero', -0, 'f64');
  a.commit(null, T0);
  return a;
}

function text(am) {
  const a = handle(am, ACTOR_A);
  const t = a.putObject('_root', 'notes', '');
  a.splice(t, 0, 0, 'Hello wörld 😀');
  a.commit(null, T0);
  a.splice(t, 5, 1, ', ');
  a.commit(null, T0 + 1);
  return a;
}

function blocks(am) {
  const a = handle(am, ACTOR_A);
  const t = a.putObject('_root', 'notes', '');
  a.splice(t, 0, 0, 'headingparagraph text');
  a.commit(null, T0);
  a.splitBlock(t, 0, { type: 'heading', parents: [], attrs: { level: 1 } });
  a.splitBlock(t, 8, { type: 'paragraph', parents: [], attrs: {} });
  a.commit(null, T0 + 1);
  return a;
}

function marks(am) {
  const a = handle(am, ACTOR_A);
  const t = a.putObject('_root', 'notes', '');
  a.splice(t, 0, 0, 'bold and link');
  a.commit(null, T0);
  a.mark(t, { start: 0, end: 4, expand: 'both' }, 'bold', true);
  a.mark(t, { start: 9, end: 13, expand: 'none' }, 'link', 'https://example.org');
  a.commit(null, T0 + 1);
  a.unmark(t, { start: 1, end: 2, expand: 'none' }, 'bold');
  a.commit(null, T0 + 2);
  return a;
}

// A mark of no width: some versions insert its end before its begin.
function zeroWidthMark(am) {
  const a = handle(am, ACTOR_A);
  const t = a.putObject('_root', 'notes', '');
  a.splice(t, 0, 0, 'abcdef');
  a.commit(null, T0);
  a.mark(t, { start: 3, end: 3, expand: 'both' }, 'bold', true);
  a.commit(null, T0 + 1);
  return a;
}

function hasBlocks(am) {
  return typeof handle(am, ACTOR_A).splitBlock === 'function';
}
function hasMarks(am) {
  return typeof handle(am, ACTOR_A).mark === 'function';
}
function hasBundles(am) {
  return typeof handle(am, ACTOR_A).saveBundle === 'function';
}

// Each case returns the file's bytes, or null when the version cannot write it.
const cases = {
  empty: (am) => handle(am, ACTOR_A).save(),
  records: (am) => records(am).save(),
  floats: (am) => floats(am).save(),
  text: (am) => text(am).save(),
  blocks: (am) => (hasBlocks(am) ? blocks(am).save() : null),
  marks: (am) => (hasMarks(am) ? marks(am).save() : null),
  'zero-width-mark': (am) => (hasMarks(am) ? zeroWidthMark(am).save() : null),
  // Every change of a document as one bundle chunk.
  bundle: (am) => {
    if (!hasBundles(am)) return null;
    const doc = records(am);
    return doc.saveBundle(doc.getChanges([]).map((c) => am.decodeChange(c).hash));
  },
  // A document chunk, then a bundle of the changes made after it.
  'document-then-bundle': (am) => {
    if (!hasBundles(am)) return null;
    const doc = text(am);
    const saved = doc.save();
    const heads = doc.getHeads();
    doc.splice(doc.getWithType('_root', 'notes')[1], 0, 0, '> ');
    doc.put('_root', 'after', 'bundle');
    doc.commit(null, T0 + 10);
    const later = doc.getChanges(heads).map((c) => am.decodeChange(c).hash);
    return concat(saved, doc.saveBundle(later));
  },
};

function concat(a, b) {
  const out = new Uint8Array(a.length + b.length);
  out.set(a, 0);
  out.set(b, a.length);
  return out;
}

function readWith(am, bytes) {
  try {
    return { loadable: true, dump: dumpDoc(am.getBackend(am.load(bytes))) };
  } catch (e) {
    return { loadable: false, error: String(e.message ?? e) };
  }
}

// ---- Files no version writes on its own, made byte by byte: each change chunk in the
// canonical encoding, so that only the one fault differs from a sound file.

function uleb(n) {
  let v = BigInt(n);
  const out = [];
  do {
    let b = Number(v & 0x7fn);
    v >>= 7n;
    if (v !== 0n) b |= 0x80;
    out.push(b);
  } while (v !== 0n);
  return out;
}

function sleb(n) {
  let v = BigInt(n);
  const out = [];
  for (;;) {
    const b = Number(v & 0x7fn);
    v >>= 7n;
    if ((v === 0n && (b & 0x40) === 0) || (v === -1n && (b & 0x40) !== 0)) {
      out.push(b);
      return out;
    }
    out.push(b | 0x80);
  }
}

function bytesOf(s) {
  return [...Buffer.from(s, 'utf8')];
}

// Canonical run-length encoding; `write` encodes one value.
function rle(values, write) {
  const out = [];
  let i = 0;
  let literal = [];
  const flush = () => {
    if (literal.length) out.push(...sleb(-literal.length), ...literal.flatMap(write));
    literal = [];
  };
  while (i < values.length) {
    let j = i;
    while (j < values.length && values[j] === values[i]) j++;
    const n = j - i;
    if (values[i] === null) {
      flush();
      out.push(0, ...uleb(n));
    } else if (n >= 2) {
      flush();
      out.push(...sleb(n), ...write(values[i]));
    } else {
      literal.push(values[i]);
    }
    i = j;
  }
  flush();
  return out;
}
const uintColumn = (values) => rle(values, uleb);
const stringColumn = (values) => rle(values, (s) => [...uleb(Buffer.byteLength(s)), ...bytesOf(s)]);
function deltaColumn(values) {
  let base = 0n;
  const deltas = values.map((v) => {
    if (v === null) return null;
    const d = BigInt(v) - base;
    base = BigInt(v);
    return d;
  });
  return rle(deltas, sleb);
}
function booleanColumn(values) {
  const out = [];
  let current = false;
  let count = 0;
  for (const v of values) {
    if (v === current) count++;
    else {
      out.push(...uleb(count));
      current = v;
      count = 1;
    }
  }
  if (count) out.push(...uleb(count));
  return out;
}

// ops: {obj: [counter, actorIndex] | null, key: string | [counter, actorIndex] (counter 0 = HEAD),
//       insert, action, value: null | true | string, pred: [[counter, actorIndex]], expand, markName}
function changeChunk({ actor, seq, startOp, time, deps = [], ops }) {
  const valueMeta = (v) => (v === null ? 0 : v === true ? 2 : (Buffer.byteLength(v) << 4) | 6);
  const valueRaw = (v) => (typeof v === 'string' ? bytesOf(v) : []);
  const columns = [
    [1, uintColumn(ops.map((o) => (o.obj ? o.obj[1] : null)))],
    [2, uintColumn(ops.map((o) => (o.obj ? o.obj[0] : null)))],
    [17, uintColumn(ops.map((o) => (typeof o.key === 'string' || o.key[0] === 0 ? null : o.key[1])))],
    [19, deltaColumn(ops.map((o) => (typeof o.key === 'string' ? null : o.key[0])))],
    [21, stringColumn(ops.map((o) => (typeof o.key === 'string' ? o.key : null)))],
    [52, booleanColumn(ops.map((o) => !!o.insert))],
    [66, uintColumn(ops.map((o) => o.action))],
    [86, uintColumn(ops.map((o) => valueMeta(o.value)))],
    [87, ops.flatMap((o) => valueRaw(o.value))],
    [112, uintColumn(ops.map((o) => o.pred.length))],
    [113, uintColumn(ops.flatMap((o) => o.pred.map((p) => p[1])))],
    [115, deltaColumn(ops.flatMap((o) => o.pred.map((p) => p[0])))],
    [148, ops.some((o) => o.expand) ? booleanColumn(ops.map((o) => !!o.expand)) : []],
    [165, stringColumn(ops.map((o) => o.markName ?? null))],
  ];
  // Empty columns and columns holding only nulls are left out.
  const allNull = (data) => data.length === 1 + uleb(ops.length).length && data[0] === 0;
  const written = columns.filter(([spec, data]) => data.length && !(spec !== 52 && allNull(data)));
  const body = [
    ...uleb(deps.length),
    ...deps.flatMap((d) => [...Buffer.from(d, 'hex')]),
    ...uleb(actor.length / 2),
    ...Buffer.from(actor, 'hex'),
    ...uleb(seq),
    ...uleb(startOp),
    ...sleb(time),
    0,
    0,
    ...uleb(written.length),
    ...written.flatMap(([spec, data]) => [...uleb(spec), ...uleb(data.length)]),
    ...written.flatMap(([, data]) => data),
  ];
  const header = [1, ...uleb(body.length)];
  const hash = createHash('sha256').update(Buffer.from([...header, ...body])).digest();
  return { bytes: Buffer.from([0x85, 0x6f, 0x4a, 0x83, ...hash.subarray(0, 4), ...header, ...body]), hash: hash.toString('hex') };
}

const crafted = {
  // A zero-width mark whose end was inserted beside its begin rather than after it: the end
  // (the newer op) comes first in the text.
  'mark-end-before-begin': () => {
    const text = [1, 0];
    const c1 = changeChunk({
      actor: ACTOR_A, seq: 1, startOp: 1, time: T0,
      ops: [
        { obj: null, key: 'notes', action: 4, value: null, pred: [] },
        { obj: text, key: [0, 0], insert: true, action: 1, value: 'a', pred: [] },
        { obj: text, key: [2, 0], insert: true, action: 1, value: 'b', pred: [] },
      ],
    });
    const c2 = changeChunk({
      actor: ACTOR_A, seq: 2, startOp: 4, time: T0 + 1, deps: [c1.hash],
      ops: [
        { obj: text, key: [2, 0], insert: true, action: 7, value: true, pred: [], expand: true, markName: 'bold' },
        { obj: text, key: [2, 0], insert: true, action: 7, value: null, pred: [], expand: true },
      ],
    });
    return Buffer.concat([c1.bytes, c2.bytes]);
  },
  // An object whose id counter does not fit in 32 bits.
  'object-id-beyond-32-bits': () => {
    const big = 2 ** 32 + 1;
    const c1 = changeChunk({
      actor: ACTOR_A, seq: 1, startOp: big, time: T0,
      ops: [
        { obj: null, key: 'big', action: 0, value: null, pred: [] },
        { obj: [big, 0], key: 'x', action: 1, value: 'y', pred: [] },
      ],
    });
    return c1.bytes;
  },
  // The same changes as one document chunk, as the reference itself saves them.
  'mark-end-before-begin-document': () => {
    const changes = crafted['mark-end-before-begin']();
    return Buffer.from(require(referenceAlias).save(require(referenceAlias).load(changes)));
  },
  // The same as one document chunk. The reference cannot load the changes to save them; this
  // file was saved by an engine that still accepted them, and is kept as it is.
  'object-id-beyond-32-bits-document': () =>
    fs.readFileSync(path.join(here, 'crafted-object-id-beyond-32-bits-document.automerge')),
};

// Floats JSON cannot hold are written as automerge-tool dump writes them: NaN and the
// infinities as strings, negative zero as -0.
function toJson(value) {
  const negativeZero = '\u0000-0\u0000';
  const text = JSON.stringify(
    value,
    (key, v) => {
      if (typeof v !== 'number') return v;
      if (Number.isNaN(v)) return 'NaN';
      if (v === Infinity) return 'Infinity';
      if (v === -Infinity) return '-Infinity';
      return Object.is(v, -0) ? negativeZero : v;
    },
    1,
  );
  return text.replaceAll(JSON.stringify(negativeZero), '-0') + '\n';
}

// A version that panics poisons its WebAssembly instance, so every write and every read runs
// in a process of its own.
function inChild(...args) {
  const out = execFileSync(process.execPath, [fileURLToPath(import.meta.url), process.argv[2] ?? '.deps/amversions', ...args], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return JSON.parse(out);
}

if (process.argv[3] === '--write') {
  const [alias, name] = process.argv.slice(4);
  const am = require(alias);
  let bytes = null;
  try {
    bytes = cases[name](am);
  } catch {
    bytes = null; // the version cannot write it
  }
  process.stdout.write(JSON.stringify(bytes ? Buffer.from(bytes).toString('hex') : null));
} else if (process.argv[3] === '--read') {
  const [alias, file] = process.argv.slice(4);
  let result;
  try {
    result = readWith(require(alias), fs.readFileSync(file));
  } catch (e) {
    result = { loadable: false, error: String(e.message ?? e) };
  }
  process.stdout.write(toJson(result));
} else {
  const index = [];
  for (const alias of process.env.CRAFTED_ONLY ? [] : versions) {
    const version = versionOf(alias);
    for (const name of Object.keys(cases)) {
      const hex = inChild('--write', alias, name);
      if (!hex) continue;
      const file = `${version}-${name}.automerge`;
      const filePath = path.join(here, file);
      fs.writeFileSync(filePath, Buffer.from(hex, 'hex'));
      const sidecar = {
        file,
        writtenBy: version,
        bytes: hex.length / 2,
        readByWriter: inChild('--read', alias, filePath),
        readByReference: inChild('--read', referenceAlias, filePath),
      };
      fs.writeFileSync(path.join(here, `${version}-${name}.json`), toJson(sidecar));
      index.push(file);
    }
  }
  for (const [name, make] of Object.entries(crafted)) {
    const file = `crafted-${name}.automerge`;
    const filePath = path.join(here, file);
    const bytes = make();
    fs.writeFileSync(filePath, bytes);
    const sidecar = {
      file,
      writtenBy: null,
      bytes: bytes.length,
      readByReference: inChild('--read', referenceAlias, filePath),
    };
    fs.writeFileSync(path.join(here, `crafted-${name}.json`), toJson(sidecar));
    index.push(file);
  }
  fs.writeFileSync(
    path.join(here, 'INDEX.json'),
    JSON.stringify({ reference: versionOf(referenceAlias), files: index }, null, 1) + '\n',
  );
}
