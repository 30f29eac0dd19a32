// Hand-written scripts for the situations the time tracker meets when two machines edit the
// same data folder. Commit hashes are filled in by running them in the reference.

const AA = 'aa'.repeat(16);
const AB = 'aa'.repeat(15) + 'ab';
const BB = 'bb'.repeat(16);
const CC = 'cc'.repeat(16);
const LOW = '00'.repeat(16);

const REC = '0F8FAD5B-D9CB-469F-A165-70867728950E';
const TAG = '3F2504E0-4F89-41D3-9A0C-0305E82C3301';

const str = (value) => ({ kind: 'str', value });
const ts = (value) => ({ kind: 'timestamp', value });
const bool = (value) => ({ kind: 'boolean', value });

// Step builders bound to one document name.
function on(doc) {
  return {
    create: (actor) => ({ op: 'create', doc, actor }),
    put: (path, key, value) => ({ doc, op: 'put', path, key, value }),
    putObject: (path, key, kind) => ({ doc, op: 'putObject', path, key, kind }),
    del: (path, key) => ({ doc, op: 'delete', path, key }),
    insert: (path, index, value) => ({ doc, op: 'insert', path, index, value }),
    insertObject: (path, index, kind) => ({ doc, op: 'insertObject', path, index, kind }),
    splice: (path, index, del, text) => ({ doc, op: 'spliceText', path, index, delete: del, text }),
    increment: (path, key, by) => ({ doc, op: 'increment', path, key, by }),
    commit: (time, message = null) => ({ doc, op: 'commit', time, message }),
    merge: (from) => ({ doc, op: 'merge', from }),
    createRecord: (record) => ({ doc, op: 'createRecord', record }),
  };
}
const A = on('A');
const B = on('B');
const C = on('C');

// A record map as the storage layer first writes it.
function recordSteps(d, id, start, comment) {
  return [
    d.putObject([], id, 'map'),
    d.put([id], 'startTime', ts(start)),
    d.del([id], 'endTime'),
    d.put([id], 'tagId', str(TAG)),
    d.put([id], 'comment', str(comment)),
    d.del([id], 'images'),
    d.putObject([id], 'images', 'list'),
    d.insert([id, 'images'], 0, str('x.png')),
  ];
}

function forkedPair(actorA, actorB, base) {
  return [A.create(actorA), ...base, A.commit(1767225700), B.create(actorB), B.merge('A')];
}

export const scenarios = [
  {
    name: 'concurrent-put-same-key',
    // Equal counters: the larger actor wins; different counters: the larger counter wins,
    // whatever the actors. AB differs from AA only in its last byte.
    script: [
      ...forkedPair(AA, AB, recordSteps(A, REC, 1767603600000, 'base')),
      A.put([REC], 'comment', str('from A')),
      A.put([REC], 'endTime', ts(1767610800000)),
      A.commit(1767225800),
      B.put([REC], 'comment', str('from B')),
      B.put([REC], 'tagId', str('7C9E6679-7425-40DE-944B-E07FC1F90AE7')),
      B.put([REC], 'endTime', ts(1767611000000)),
      B.put([REC], 'startTime', ts(1767603000000)),
      B.commit(1767225810),
      A.put([REC], 'startTime', ts(1767604000000)),
      A.commit(1767225820),
      A.merge('B'),
      B.merge('A'),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'concurrent-delete-vs-put',
    script: [
      ...forkedPair(BB, AA, recordSteps(A, REC, 1767603600000, 'base')),
      A.del([REC], 'comment'),
      A.del([REC], 'images'),
      A.del([], TAG),
      A.commit(1767225800),
      B.put([REC], 'comment', str('kept by B')),
      B.insert([REC, 'images'], 1, str('y.png')),
      B.putObject([], TAG, 'map'),
      B.put([TAG], 'name', str('Tag from B')),
      B.commit(1767225810),
      B.merge('A'),
      A.merge('B'),
      A.del([REC], 'comment'),
      A.commit(1767225900),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'concurrent-list-inserts',
    // Three actors insert at the same positions; RGA puts the newest insert first.
    script: [
      A.create(AA),
      A.putObject([], 'images', 'list'),
      A.insert(['images'], 0, str('a0')),
      A.insert(['images'], 1, str('a1')),
      A.commit(1767225700),
      B.create(BB), B.merge('A'),
      C.create(CC), C.merge('A'),
      A.insert(['images'], 0, str('A-head')),
      A.insert(['images'], 2, str('A-mid')),
      A.commit(1767225800),
      B.insert(['images'], 0, str('B-head')),
      B.insert(['images'], 1, str('B-after-head')),
      B.insert(['images'], 3, str('B-end')),
      B.commit(1767225800),
      C.put([], 'x', str('bump counters')),
      C.put([], 'y', str('bump counters')),
      C.insert(['images'], 0, str('C-head')),
      C.del(['images'], 2),
      C.commit(1767225800),
      A.merge('C'), A.merge('B'),
      B.merge('A'),
      B.insert(['images'], 3, str('after merge')),
      B.commit(1767225900),
    ],
    savedDocs: ['A', 'B', 'C'],
  },
  {
    name: 'put-equal-value',
    script: [
      A.create(AA),
      A.putObject([], TAG, 'map'),
      A.put([TAG], 'name', str('Work')),
      A.put([TAG], 'isArchived', bool(false)),
      A.put([TAG], 'createdAt', ts(1767254400000)),
      A.put([TAG], 'n', { kind: 'int', value: 1 }),
      A.commit(1767225700),
      // A single visible equal value: no op, so an empty commit.
      A.put([TAG], 'name', str('Work')),
      A.put([TAG], 'isArchived', bool(false)),
      A.put([TAG], 'createdAt', ts(1767254400000)),
      A.commit(1767225750),
      // Same number, other kind: a real put.
      A.put([TAG], 'n', { kind: 'uint', value: 1 }),
      A.put([TAG], 'createdAt', { kind: 'int', value: 1767254400000 }),
      A.commit(1767225760),
      B.create(BB), B.merge('A'),
      A.put([TAG], 'name', str('Work (A)')),
      A.commit(1767225800),
      B.put([TAG], 'name', str('Work (B)')),
      B.commit(1767225810),
      A.merge('B'),
      // In conflict, a put equal to the winner removes the losers.
      A.put([TAG], 'name', str('Work (B)')),
      A.commit(1767225900),
      B.merge('A'),
      // In conflict, a put equal to a loser is an ordinary put.
      B.put([TAG], 'name', str('Work (A)')),
      B.commit(1767225950, ''),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'deep-nesting',
    script: (() => {
      const steps = [A.create(LOW)];
      const path = [];
      for (let depth = 0; depth < 24; depth++) {
        if (depth % 3 === 2) {
          steps.push(A.putObject([...path], `level${depth}`, 'list'));
          steps.push(A.insert([...path, `level${depth}`], 0, str(`item ${depth}`)));
          steps.push(A.insertObject([...path, `level${depth}`], 1, 'map'));
          path.push(`level${depth}`, 1);
        } else {
          steps.push(A.putObject([...path], `level${depth}`, 'map'));
          path.push(`level${depth}`);
        }
        steps.push(A.put([...path], 'depth', { kind: 'int', value: depth }));
      }
      steps.push(A.commit(1767225700));
      steps.push(B.create(CC), B.merge('A'));
      steps.push(B.put([...path], 'leaf', str('from B')));
      steps.push(B.commit(1767225800));
      steps.push(A.put([...path], 'leaf', str('from A')));
      steps.push(A.commit(1767225800));
      steps.push(A.merge('B'));
      return steps;
    })(),
    savedDocs: ['A', 'B'],
  },
  {
    name: 'non-ascii-keys',
    // UTF-8 byte order differs from UTF-16 order for the ligature vs the emoji.
    script: [
      A.create(BB),
      ...['z', 'é', 'ﬁ ligature', '😀 emoji', '日本', 'ключ', 'e\u0301 combining', '', ' ', 'Z', '\u007f'].map((key, i) =>
        A.put([], key, str(`value ${i} ${key}`)),
      ),
      A.putObject([], 'métadonnées', 'map'),
      A.put(['métadonnées'], 'clé', str('valeur')),
      A.put(['métadonnées'], '😀', str('😀😀')),
      A.commit(1767225700, 'Grüße'),
      B.create(AA), B.merge('A'),
      B.put([], '😀 emoji', str('changed by B')),
      B.del([], 'ﬁ ligature'),
      B.commit(1767225800),
      A.put([], '😀 emoji', str('changed by A')),
      A.commit(1767225800),
      A.merge('B'),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'list-in-map-in-list',
    script: [
      A.create(AA),
      A.putObject([], 'records', 'list'),
      A.insertObject(['records'], 0, 'map'),
      A.putObject(['records', 0], 'images', 'list'),
      A.insert(['records', 0, 'images'], 0, str('first.png')),
      A.insert(['records', 0, 'images'], 1, str('second.png')),
      A.insertObject(['records'], 1, 'map'),
      A.putObject(['records', 1], 'images', 'list'),
      A.insertObject(['records', 1, 'images'], 0, 'list'),
      A.insert(['records', 1, 'images', 0], 0, { kind: 'boolean', value: true }),
      A.commit(1767225700),
      B.create(BB), B.merge('A'),
      B.insert(['records', 0, 'images'], 1, str('between.png')),
      B.put(['records', 1, 'images', 0], 0, str('replaced')),
      B.commit(1767225800),
      A.del(['records', 0, 'images'], 0),
      A.put(['records', 0], 'comment', str('A was here')),
      A.insertObject(['records'], 0, 'map'),
      A.commit(1767225800),
      A.merge('B'),
      A.put(['records', 1, 'images'], 0, str('after merge')),
      A.commit(1767225900),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'concurrent-objects-and-kind-changes',
    // Two maps created concurrently under one key, and a key that changes kind.
    script: [
      A.create(AA),
      A.put([], 'value', str('scalar')),
      A.commit(1767225700),
      B.create(BB), B.merge('A'),
      A.putObject([], TAG, 'map'),
      A.put([TAG], 'name', str('map of A')),
      A.putObject([], 'value', 'list'),
      A.insert(['value'], 0, str('now a list')),
      A.commit(1767225800),
      B.putObject([], TAG, 'map'),
      B.put([TAG], 'name', str('map of B')),
      B.put([TAG], 'color', str('#00FF00')),
      B.putObject([], 'value', 'map'),
      B.commit(1767225800),
      A.merge('B'), B.merge('A'),
      // Writes through the path go to the winning map on both sides.
      B.put([TAG], 'color', str('#0000FF')),
      B.commit(1767225900),
      A.merge('B'),
      A.merge('B'),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'counters-and-text',
    script: [
      A.create(AA),
      A.put([], 'count', { kind: 'counter', value: 5 }),
      A.putObject([], 'note', 'text'),
      A.splice(['note'], 0, 0, 'hello wörld 😀'),
      A.commit(1767225700),
      B.create(BB), B.merge('A'),
      A.increment([], 'count', 3),
      A.splice(['note'], 0, 5, 'HELLO'),
      A.commit(1767225800),
      B.increment([], 'count', -10),
      B.increment([], 'count', 2),
      B.splice(['note'], 14, 0, '!'),
      B.commit(1767225800),
      A.merge('B'),
      A.put([], 'count', { kind: 'int', value: 1 }),
      A.commit(1767225900),
    ],
    savedDocs: ['A', 'B'],
  },
  {
    name: 'month-records-two-machines',
    // Enough records for columns of 256 bytes and more, so saves are compressed.
    script: (() => {
      const steps = [A.create(AA)];
      for (let i = 0; i < 60; i++) {
        const id = `${String(i).padStart(8, '0')}-0000-4000-8000-${String(i * 7919).padStart(12, '0')}`;
        steps.push(A.createRecord({
          id,
          start: 1767247200000 + i * 3600000,
          end: i % 5 === 0 ? null : 1767247200000 + i * 3600000 + 1800000,
          tagId: i % 3 === 0 ? null : TAG,
          comment: i % 4 === 0 ? null : `Record ${i}`,
          images: i % 6 === 0 ? [`img_${i}.png`] : [],
          metadata: i % 7 === 0 ? { source: 'import', row: String(i) } : {},
        }));
        if (i % 20 === 19) steps.push(A.commit(1767247200 + i * 3600));
      }
      steps.push(B.create(BB), B.merge('A'));
      const first = '00000001-0000-4000-8000-000000007919';
      steps.push(B.put([first], 'endTime', ts(1767254400000)));
      steps.push(B.put([first], 'comment', str('edited on B')));
      steps.push(B.commit(1767300000));
      steps.push(A.del([first], 'comment'));
      steps.push(A.del([], '00000002-0000-4000-8000-000000015838'));
      steps.push(A.commit(1767300001));
      steps.push(A.merge('B'));
      return steps;
    })(),
    savedDocs: ['A', 'B'],
  },
  {
    name: 'empty-commits-and-missing-deletes',
    script: [
      A.create(AA),
      A.commit(1767225600),
      A.del([], 'nothing here'),
      A.commit(1767225601),
      A.put([], 'k', str('v')),
      A.del([], 'k'),
      A.del([], 'k'),
      A.commit(1767225602, 'put then delete'),
      B.create(CC),
      B.merge('A'),
      B.commit(1767225603),
      B.put([], 'k', str('v')),
      B.commit(-5),
    ],
    savedDocs: ['A', 'B'],
  },
];
