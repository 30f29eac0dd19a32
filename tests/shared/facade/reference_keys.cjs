// Loads each automerge file given on the command line in the reference implementation and prints
// {"<file>": [root keys, sorted]} as JSON. Exits 1 with the reason on stderr when one fails to load.
// Usage: node reference_keys.cjs NODE_DIR FILE...
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

const [nodeDir, ...files] = process.argv.slice(2);
const modulesDir = path.basename(nodeDir) === 'node_modules' ? nodeDir : path.join(nodeDir, 'node_modules');
const Automerge = createRequire(path.join(modulesDir, 'noop.js'))('@automerge/automerge');

const result = {};
for (const file of files) {
  try {
    const doc = Automerge.load(new Uint8Array(fs.readFileSync(file)));
    result[file] = Object.keys(doc).sort();
  } catch (error) {
    process.stderr.write(`${file}: ${error.message}\n`);
    process.exit(1);
  }
}
process.stdout.write(JSON.stringify(result));
