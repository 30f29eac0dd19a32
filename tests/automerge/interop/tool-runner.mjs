// Runs automerge-tool for interop.mjs. Spawning from the main process is slow (every spawn
// copies the page tables of a process that holds the reference's WebAssembly memory and blocks
// its event loop meanwhile), so the calls go through this small process instead.
//
// A call with `serve` goes to one long-lived `automerge-tool serve` (the same code as the
// command, without a process start, and under the sanitizers without their set-up and leak check
// per call); any other call runs the command itself. A server that dies answers the call in
// flight with its exit code or signal and its error output, and the next call starts a new one.
// When the server's own exit (its leak check) fails, this process exits with 1.
import { execFile, spawn } from 'node:child_process';

const CALL_TIMEOUT_MS = 30000;
let server = null;
const waiting = [];
let failedAtExit = false;

function runDirect({ id, file, args }) {
  execFile(file, args, { encoding: 'buffer', maxBuffer: 256 << 20, timeout: CALL_TIMEOUT_MS }, (error, stdout, stderr) => {
    const code = error ? (typeof error.code === 'number' ? error.code : -1) : 0;
    process.send({ id, code, signal: error?.signal ?? null, stdout, stderr: stderr.toString() });
  });
}

function startServer(file) {
  const proc = spawn(file, ['serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
  const s = { proc, file, chunks: [], length: 0, stderr: '', current: null, timer: null, exited: null };
  proc.stdout.on('data', (chunk) => {
    s.chunks.push(chunk);
    s.length += chunk.length;
    takeAnswer(s);
  });
  proc.stderr.on('data', (chunk) => {
    s.stderr += chunk.toString();
  });
  proc.on('close', (code, signal) => {
    s.exited = { code, signal };
    if (server === s) server = null;
    clearTimeout(s.timer);
    if (s.current) {
      const call = s.current;
      s.current = null;
      process.send({ id: call.id, code: code ?? -1, signal, stdout: Buffer.alloc(0), stderr: s.stderr });
      next();
    } else if (code !== 0 || signal) {
      failedAtExit = true;
      process.stderr.write(`automerge-tool serve ended with ${signal ?? `exit ${code}`}:\n${s.stderr}\n`);
    }
  });
  return s;
}

function takeAnswer(s) {
  if (!s.current) return;
  const buffer = s.chunks.length === 1 ? s.chunks[0] : Buffer.concat(s.chunks, s.length);
  s.chunks = [buffer];
  const newline = buffer.indexOf(10);
  if (newline < 0) return;
  const [code, outLength, errLength] = buffer.subarray(0, newline).toString().split(' ').map(Number);
  const end = newline + 1 + outLength + errLength;
  if (buffer.length < end) return;
  const stdout = Buffer.from(buffer.subarray(newline + 1, newline + 1 + outLength));
  const stderr = buffer.subarray(newline + 1 + outLength, end).toString() + s.stderr;
  const rest = buffer.subarray(end);
  s.chunks = rest.length ? [rest] : [];
  s.length = rest.length;
  s.stderr = '';
  clearTimeout(s.timer);
  const call = s.current;
  s.current = null;
  process.send({ id: call.id, code, signal: null, stdout, stderr });
  next();
}

function next() {
  if (server?.current || waiting.length === 0) return;
  const call = waiting.shift();
  if (!server || server.file !== call.file) {
    server?.proc.stdin.end();
    server = startServer(call.file);
  }
  const s = server;
  s.current = call;
  s.timer = setTimeout(() => s.proc.kill('SIGTERM'), CALL_TIMEOUT_MS);
  s.proc.stdin.write(`${JSON.stringify(call.args)}\n`);
}

process.on('message', (call) => {
  if (!call.serve) return runDirect(call);
  waiting.push(call);
  next();
});

process.on('disconnect', () => {
  const s = server;
  if (!s || s.exited) return process.exit(failedAtExit ? 1 : 0);
  s.proc.on('close', () => process.exit(failedAtExit ? 1 : 0));
  s.proc.stdin.end();
});
