// Loads each given automerge file in the reference implementation and prints, as JSON, the number of
// root keys of each. Exits non-zero at the first file the reference cannot load.
//
//     node reference_load.mjs NODE_DIR FILE...
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

const [nodeDir, ...files] = process.argv.slice(2);
const Automerge = createRequire(`${nodeDir}/package.json`)('@automerge/automerge');
const keys = {};
for (const file of files) {
  try {
    keys[file] = Object.keys(Automerge.load(new Uint8Array(readFileSync(file)))).length;
  } catch (error) {
    console.error(`${file}: ${error.message}`);
    process.exit(1);
  }
}
console.log(JSON.stringify(keys));
