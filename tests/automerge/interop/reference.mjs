// The reference side of the interop suite: runs scripts (the fixture script format) in
// @automerge/automerge through its low-level document handle, and renders documents in the
// same JSON form as `automerge-tool dump`.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

let automerge = null;

// The reference lives in the npm folder prepared by scripts/setup, not next to this file.
export function loadReference(nodeDir) {
  const modulesDir = path.basename(nodeDir) === 'node_modules' ? nodeDir : path.join(nodeDir, 'node_modules');
  const require = createRequire(path.join(modulesDir, 'noop.js'));
  automerge = require('@automerge/automerge');
  return automerge;
}

export function createDoc(actorHex) {
  return automerge.getBackend(automerge.init({ actor: actorHex }));
}

export function loadDoc(bytes) {
  return automerge.getBackend(automerge.load(bytes));
}

// Read as a file: the package's export map does not expose package.json.
export function referenceVersion(nodeDir) {
  const modulesDir = path.basename(nodeDir) === 'node_modules' ? nodeDir : path.join(nodeDir, 'node_modules');
  const file = path.join(modulesDir, '@automerge', 'automerge', 'package.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')).version : null;
}

function hexToBytes(hex) {
  return Uint8Array.from(Buffer.from(hex, 'hex'));
}

// A script value ({kind, value}) as the reference wants it: [jsValue, datatype].
function scalarArgs(v) {
  switch (v.kind) {
    case 'str': return [v.value, undefined];
    case 'boolean': return [v.value, undefined];
    case 'timestamp': return [new Date(v.value), 'timestamp'];
    case 'int': return [v.value, 'int'];
    case 'uint': return [v.value, 'uint'];
    case 'f64': return [v.value, 'f64'];
    case 'counter': return [v.value, 'counter'];
    case 'bytes': return [hexToBytes(v.hex), 'bytes'];
    case 'null': return [null, undefined];
    default: throw new Error(`unknown scalar kind ${v.kind}`);
  }
}

function emptyObject(kind) {
  switch (kind) {
    case 'map': return {};
    case 'list': return [];
    case 'text': return '';
    default: throw new Error(`unknown object kind ${kind}`);
  }
}

// Follows map keys and list indexes from the root, taking the winner at each step.
export function resolvePath(doc, steps) {
  let obj = '_root';
  for (const p of steps) {
    const v = doc.getWithType(obj, p);
    if (!v || !['map', 'list', 'text', 'table'].includes(v[0])) {
      throw new Error(`path element ${JSON.stringify(p)} is not an object`);
    }
    obj = v[1];
  }
  return obj;
}

// The storage layer's record creation, as primitive calls (fresh record map, so the
// "metadata" map never exists yet and its keys are put in sorted order).
function createRecord(doc, record) {
  const map = doc.putObject('_root', record.id, {});
  doc.put(map, 'startTime', new Date(record.start), 'timestamp');
  if (record.end === null || record.end === undefined) doc.delete(map, 'endTime');
  else doc.put(map, 'endTime', new Date(record.end), 'timestamp');
  if (record.tagId === null || record.tagId === undefined) doc.delete(map, 'tagId');
  else doc.put(map, 'tagId', record.tagId);
  if (record.comment === null || record.comment === undefined) doc.delete(map, 'comment');
  else doc.put(map, 'comment', record.comment);
  doc.delete(map, 'images');
  const images = doc.putObject(map, 'images', []);
  (record.images || []).forEach((name, i) => doc.insert(images, i, name));
  const metadata = record.metadata || {};
  const keys = Object.keys(metadata).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  if (keys.length > 0) {
    const meta = doc.putObject(map, 'metadata', {});
    for (const k of keys) doc.put(meta, k, metadata[k]);
  }
}

// Runs one step. Returns the commit hash for commit steps (null = nothing to commit).
export function applyStep(docs, step) {
  if (step.op === 'create') {
    docs[step.doc] = createDoc(step.actor);
    return undefined;
  }
  const doc = docs[step.doc];
  if (!doc) throw new Error(`unknown document ${step.doc}`);
  switch (step.op) {
    case 'put': {
      const [value, datatype] = scalarArgs(step.value);
      doc.put(resolvePath(doc, step.path), step.key, value, datatype);
      return undefined;
    }
    case 'putObject':
      doc.putObject(resolvePath(doc, step.path), step.key, emptyObject(step.kind));
      return undefined;
    case 'delete':
      doc.delete(resolvePath(doc, step.path), step.key);
      return undefined;
    case 'insert': {
      const [value, datatype] = scalarArgs(step.value);
      doc.insert(resolvePath(doc, step.path), step.index, value, datatype);
      return undefined;
    }
    case 'insertObject':
      doc.insertObject(resolvePath(doc, step.path), step.index, emptyObject(step.kind));
      return undefined;
    case 'spliceText':
      doc.splice(resolvePath(doc, step.path), step.index, step.delete, step.text);
      return undefined;
    case 'increment':
      doc.increment(resolvePath(doc, step.path), step.key, step.by);
      return undefined;
    case 'commit':
      return doc.commit(step.message ?? null, step.time) ?? null;
    case 'merge':
      doc.merge(docs[step.from]);
      return undefined;
    case 'createRecord':
      createRecord(doc, step.record);
      return undefined;
    default:
      throw new Error(`unknown step ${step.op}`);
  }
}

// Runs a whole script; commit steps get their resultHash filled in (or checked with verify).
export function runScript(script, { verify = false } = {}) {
  const docs = {};
  for (const [i, step] of script.entries()) {
    const hash = applyStep(docs, step);
    if (step.op !== 'commit') continue;
    if (verify && step.resultHash !== undefined && step.resultHash !== hash) {
      throw new Error(`step ${i}: reference commit hash ${hash}, script says ${step.resultHash}`);
    }
    step.resultHash = hash;
  }
  return docs;
}

function scalarJson(kind, value, opId) {
  switch (kind) {
    case 'timestamp': return { kind, value: value.getTime(), opId };
    case 'bytes': return { kind, hex: Buffer.from(value).toString('hex'), opId };
    case 'null': return { kind, opId };
    case 'int':
    case 'uint':
    case 'counter':
      return { kind, value: typeof value === 'bigint' ? Number(value) : value, opId };
    default: return { kind, value, opId };
  }
}

function valueJson(doc, full) {
  const [kind] = full;
  if (kind === 'map' || kind === 'table') return objectJson(doc, full[1], 'map');
  if (kind === 'list') return objectJson(doc, full[1], 'list');
  if (kind === 'text') return objectJson(doc, full[1], 'text');
  return scalarJson(kind, full[1], full[2]);
}

function objectJson(doc, id, kind) {
  if (kind === 'map') {
    const entries = doc.keys(id).map((key) => {
      const all = doc.getAll(id, key);
      const entry = { key, value: valueJson(doc, all[all.length - 1]) };
      if (all.length >= 2) entry.conflicts = all.map((v) => valueJson(doc, v));
      return entry;
    });
    return { kind, id, entries };
  }
  if (kind === 'list') {
    const items = [];
    const n = doc.length(id);
    for (let i = 0; i < n; i++) {
      const all = doc.getAll(id, i);
      items.push(valueJson(doc, all[all.length - 1]));
    }
    return { kind, id, items };
  }
  const value = doc.text(id);
  return { kind, id, value, lengthUnicodeScalars: [...value].length, lengthUtf16: value.length };
}

// The document as `automerge-tool dump` prints it.
export function dumpDoc(doc) {
  return { heads: [...doc.getHeads()].sort(), root: objectJson(doc, '_root', 'map') };
}
