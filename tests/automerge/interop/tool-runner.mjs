// Runs automerge-tool for interop.mjs. Spawning from the main process is slow (every spawn
// copies the page tables of a process that holds the reference's WebAssembly memory and blocks
// its event loop meanwhile), so the calls go through this small process instead.
import { execFile } from 'node:child_process';

process.on('message', ({ id, file, args }) => {
  execFile(file, args, { encoding: 'buffer', maxBuffer: 256 << 20, timeout: 30000 }, (error, stdout, stderr) => {
    const code = error ? (typeof error.code === 'number' ? error.code : -1) : 0;
    process.send({ id, code, signal: error?.signal ?? null, stdout, stderr: stderr.toString() });
  });
});
process.on('disconnect', () => process.exit(0));
