// Seeded random scripts in the fixture script format. Each step is run in the reference as it
// is generated, so the generator sees the real document state (keys, list lengths, conflicts)
// and every commit step gets the reference's hash.
import { applyStep } from './reference.mjs';

// mulberry32: small, fast and identical on every Node version.
export function makeRng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const rng = {
    next,
    int: (lo, hi) => lo + Math.floor(next() * (hi - lo + 1)),
    pick: (arr) => arr[Math.floor(next() * arr.length)],
    chance: (p) => next() < p,
    // Picks a key of `weights` with probability proportional to its value.
    weighted: (weights) => {
      const entries = Object.entries(weights).filter(([, w]) => w > 0);
      let r = next() * entries.reduce((s, [, w]) => s + w, 0);
      for (const [k, w] of entries) {
        if ((r -= w) < 0) return k;
      }
      return entries[entries.length - 1][0];
    },
  };
  return rng;
}

// Actor ids chosen so that byte order, not creation order, decides ties: a shared prefix,
// the smallest and the largest possible first byte.
const ACTORS = [
  'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa',
  'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb',
  'cccccccccccccccccccccccccccccccc',
  '00112233445566778899aabbccddeeff',
  'ff00ff00ff00ff00ff00ff00ff00ff00',
  'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab',
];

const MAP_KEYS = [
  'startTime', 'endTime', 'tagId', 'comment', 'images', 'metadata', 'name', 'color',
  'a', 'b', 'B', 'é', 'ключ', '😀', 'ﬁ', '日本', 'key with spaces',
  '3F2504E0-4F89-41D3-9A0C-0305E82C3301', '7c9e6679-7425-40de-944b-e07fc1f90ae7',
];

const STRINGS = [
  '', 'x', 'Work', 'Deep work', 'héllo wörld', '✓ done', 'emoji 😀 inside', '日本語テキスト',
  'tab\tnewline\n', 'quote " backslash \\', '3F2504E0-4F89-41D3-9A0C-0305E82C3301',
  'a much longer comment that takes more than a handful of bytes to store in the value column',
];

const TEXT_PIECES = ['a', 'bc', 'hello ', 'ñ', '😀', '日本', 'xyz', ' '];

function randomScalar(rng, { allowCounter = true } = {}) {
  const kind = rng.weighted({
    str: 30, timestamp: 20, boolean: 12, int: 8, uint: 5, f64: 6, null: 3, bytes: 3,
    counter: allowCounter ? 3 : 0,
  });
  switch (kind) {
    case 'str':
      return { kind, value: rng.chance(0.8) ? rng.pick(STRINGS) : `s${rng.int(0, 99999)}` };
    case 'timestamp': {
      const base = rng.pick([1767225600000, 1767225600000, 0, -86400000, 4102444800000]);
      return { kind, value: base + rng.int(-5000000, 5000000) * (rng.chance(0.5) ? 1 : 1000) };
    }
    case 'boolean': return { kind, value: rng.chance(0.5) };
    case 'int':
      return { kind, value: rng.pick([0, 1, -1, 63, 64, -64, -65, 127, 128, rng.int(-1e9, 1e9), -9007199254740991, 9007199254740991]) };
    case 'uint':
      return { kind, value: rng.pick([0, 1, 127, 128, 16383, 16384, rng.int(0, 1e9), 9007199254740991]) };
    case 'f64':
      return { kind, value: rng.pick([0.5, -2.25, 3.141592653589793, 1e-300, 1.7976931348623157e308, 1 / 3, rng.next() * 1e6]) };
    case 'null': return { kind };
    case 'bytes': {
      const n = rng.int(0, 6);
      let hex = '';
      for (let i = 0; i < n; i++) hex += rng.int(0, 255).toString(16).padStart(2, '0');
      return { kind, hex };
    }
    case 'counter': return { kind, value: rng.int(-100, 100) };
    default: throw new Error(kind);
  }
}

function sameScalar(full) {
  // A put of exactly the current value (the reference treats it specially).
  const [kind, value] = full;
  switch (kind) {
    case 'timestamp': return { kind, value: value.getTime() };
    case 'bytes': return { kind, hex: Buffer.from(value).toString('hex') };
    case 'null': return { kind };
    case 'counter': return null;
    case 'int': case 'uint': return { kind, value: Number(value) };
    case 'str': case 'boolean': case 'f64': return { kind, value };
    default: return null;
  }
}

// Every object reachable through winners, with the path that reaches it.
function objectsOf(doc) {
  const out = [];
  const walk = (id, kind, path) => {
    out.push({ id, kind, path });
    if (path.length >= 7) return;
    if (kind === 'map') {
      for (const key of doc.keys(id)) {
        const v = doc.getWithType(id, key);
        if (v && ['map', 'list', 'text'].includes(v[0])) walk(v[1], v[0], [...path, key]);
      }
    } else if (kind === 'list') {
      const n = doc.length(id);
      for (let i = 0; i < n; i++) {
        const v = doc.getWithType(id, i);
        if (v && ['map', 'list', 'text'].includes(v[0])) walk(v[1], v[0], [...path, i]);
      }
    }
  };
  walk('_root', 'map', []);
  return out;
}

// UTF-16 offsets of the code point boundaries of a string.
function boundaries(text) {
  const out = [0];
  let at = 0;
  for (const ch of text) {
    at += ch.length;
    out.push(at);
  }
  return out;
}

const RECORD_IDS = [
  '0F8FAD5B-D9CB-469F-A165-70867728950E', '1B4E28BA-2FA1-41D2-883F-0016D3CCA427',
  '6FA459EA-EE8A-4CA4-894E-DB77E160355E',
];

// A time record written the way the storage layer creates one (replacing any map there).
function randomRecord(rng) {
  const start = 1767225600000 + rng.int(0, 2592000) * 1000 + rng.int(0, 999);
  const images = [];
  for (let n = rng.int(0, 2); n > 0; n--) images.push(`img_${rng.int(0, 99)}.png`);
  const metadata = {};
  for (let n = rng.int(0, 2); n > 0; n--) metadata[rng.pick(['source', 'project', 'row', 'é'])] = rng.pick(STRINGS);
  return {
    id: rng.pick(RECORD_IDS),
    start,
    end: rng.chance(0.7) ? start + rng.int(1, 7200) * 1000 : null,
    tagId: rng.chance(0.6) ? rng.pick(['3F2504E0-4F89-41D3-9A0C-0305E82C3301', '7C9E6679-7425-40DE-944B-E07FC1F90AE7']) : null,
    comment: rng.chance(0.5) ? rng.pick(STRINGS) : null,
    images,
    metadata,
  };
}

function randomEdit(rng, doc, docName) {
  if (rng.chance(0.04)) return { doc: docName, op: 'createRecord', record: randomRecord(rng) };
  const objects = objectsOf(doc);
  const target = rng.chance(0.3) ? objects[0] : rng.pick(objects);
  const { path } = target;
  const deep = path.length >= 6;
  if (target.kind === 'map') {
    const keys = doc.keys(target.id);
    const op = rng.weighted({
      put: 45, putSame: 6, delete: keys.length ? 12 : 0, deleteMissing: 3,
      putMap: deep ? 0 : 8, putList: deep ? 0 : 7, putText: 1, increment: 4,
    });
    if (op === 'putSame' && keys.length) {
      const key = rng.pick(keys);
      const v = doc.getWithType(target.id, key);
      const value = v && sameScalar(v);
      if (value) return { doc: docName, op: 'put', path, key, value };
    }
    if (op === 'delete') return { doc: docName, op: 'delete', path, key: rng.pick(keys) };
    if (op === 'deleteMissing') return { doc: docName, op: 'delete', path, key: `missing${rng.int(0, 9)}` };
    if (op === 'putMap' || op === 'putList' || op === 'putText') {
      const kind = { putMap: 'map', putList: 'list', putText: 'text' }[op];
      return { doc: docName, op: 'putObject', path, key: rng.pick(MAP_KEYS), kind };
    }
    if (op === 'increment') {
      const counters = keys.filter((k) => doc.getWithType(target.id, k)?.[0] === 'counter');
      if (counters.length) return { doc: docName, op: 'increment', path, key: rng.pick(counters), by: rng.int(-20, 20) };
    }
    return { doc: docName, op: 'put', path, key: rng.pick(MAP_KEYS), value: randomScalar(rng) };
  }
  if (target.kind === 'list') {
    const n = doc.length(target.id);
    const op = rng.weighted({
      insert: 45, insertMap: deep ? 0 : 8, insertList: deep ? 0 : 5,
      set: n ? 20 : 0, setSame: n ? 3 : 0, delete: n ? 15 : 0,
    });
    if (op === 'insert') return { doc: docName, op: 'insert', path, index: rng.int(0, n), value: randomScalar(rng, { allowCounter: false }) };
    if (op === 'insertMap' || op === 'insertList') {
      return { doc: docName, op: 'insertObject', path, index: rng.int(0, n), kind: op === 'insertMap' ? 'map' : 'list' };
    }
    const index = rng.int(0, n - 1);
    if (op === 'setSame') {
      const v = doc.getWithType(target.id, index);
      const value = v && sameScalar(v);
      if (value) return { doc: docName, op: 'put', path, key: index, value };
    }
    if (op === 'delete') return { doc: docName, op: 'delete', path, key: index };
    return { doc: docName, op: 'put', path, key: index, value: randomScalar(rng, { allowCounter: false }) };
  }
  // Text: splice at code point boundaries (the reference counts UTF-16 units).
  const cuts = boundaries(doc.text(target.id));
  const from = rng.int(0, cuts.length - 1);
  const to = Math.min(cuts.length - 1, from + (rng.chance(0.4) ? rng.int(0, 3) : 0));
  const text = rng.chance(0.8) ? rng.pick(TEXT_PIECES) : '';
  return { doc: docName, op: 'spliceText', path, index: cuts[from], delete: cuts[to] - cuts[from], text };
}

// Builds and runs a random script. Returns the script, the reference documents and their names.
export function generateScript(seed) {
  const rng = makeRng(seed * 2654435761);
  const script = [];
  const docs = {};
  const run = (step) => {
    const hash = applyStep(docs, step);
    if (step.op === 'commit') step.resultHash = hash;
    script.push(step);
  };
  let time = 1767225600 + rng.int(0, 86400);
  const commit = (docName) => {
    time += rng.int(1, 4000);
    const special = rng.chance(0.04);
    const message = rng.chance(0.15) ? rng.pick(['', 'edit', 'Übernahme 😀', 'a longer commit message']) : null;
    run({ doc: docName, op: 'commit', time: special ? rng.pick([0, -1, -1767225600]) : time, message });
  };

  const actorPool = [...ACTORS];
  const names = ['A', 'B', 'C'].slice(0, rng.chance(0.4) ? 3 : 2);
  const edits = (docName, count) => {
    for (let i = 0; i < count; i++) run(randomEdit(rng, docs[docName], docName));
  };

  // A shared start (the common case: another machine copied the file) or independent ones.
  const shared = rng.chance(0.8);
  for (const [i, name] of names.entries()) {
    const actor = actorPool.splice(rng.int(0, actorPool.length - 1), 1)[0];
    run({ op: 'create', doc: name, actor });
    if (i === 0 || !shared) {
      edits(name, rng.int(1, 8));
      commit(name);
    } else {
      run({ doc: name, op: 'merge', from: names[0] });
    }
  }

  const rounds = rng.int(2, 10);
  for (let r = 0; r < rounds; r++) {
    const name = rng.pick(names);
    edits(name, rng.int(0, 8));
    commit(name);
    if (rng.chance(0.05)) commit(name); // nothing pending: no change
    if (rng.chance(0.3)) {
      const to = rng.pick(names);
      const from = rng.pick(names.filter((n) => n !== to));
      run({ doc: to, op: 'merge', from });
    }
  }
  if (rng.chance(0.7)) {
    for (const from of names.slice(1)) run({ doc: names[0], op: 'merge', from });
    if (rng.chance(0.5)) {
      edits(names[0], rng.int(1, 4));
      commit(names[0]);
    }
  }
  return { script, docs, names };
}
