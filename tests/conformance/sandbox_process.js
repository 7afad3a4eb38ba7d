'use strict';
// Runs one zarvi-sandbox for a check: free ports, a throw-away data folder, and a kill on every
// way out (success, failure, time limit, signal).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function fail(message) {
  const error = new Error(message);
  error.conformance = true;
  throw error;
}

async function startSandbox(binary, fixturesDir) {
  if (!fs.existsSync(binary)) fail(`no sandbox binary at ${binary}`);
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarvi-conformance-'));
  const port = await freePort();
  let realtimePort = await freePort();
  while (realtimePort === port) realtimePort = await freePort();

  const child = spawn(binary, ['--port', String(port), '--realtime-port', String(realtimePort),
    '--fixtures', fixturesDir, '--data-dir', dataDir], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => { log += chunk; });

  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    fs.rmSync(dataDir, { recursive: true, force: true });
  };
  process.on('exit', stop);

  // Ready once HTTP answers: both servers listen before the first request is served.
  const base = `http://127.0.0.1:${port}`;
  for (let attempt = 0; ; ++attempt) {
    if (child.exitCode !== null) fail(`the sandbox exited with ${child.exitCode}:\n${log}`);
    try {
      await fetch(`${base}/demo/pages`);
      break;
    } catch (error) {
      if (attempt > 100) fail(`the sandbox did not answer on ${base}:\n${log}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return { base, port, realtimePort, stop, log: () => log };
}

async function login(base, email, password) {
  const reply = await fetch(`${base}/app/sanctum/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify({ email, password, device_name: 'conformance' }),
  });
  const text = await reply.text();
  if (reply.status !== 200) fail(`login of ${email} answered ${reply.status}: ${text}`);
  return text.trim();
}

// Runs main with a time limit; prints the outcome and sets the exit code.
function run(name, main, limitMs = 20000) {
  const timer = setTimeout(() => {
    console.error(`${name}: FAILED: no result after ${limitMs / 1000} s`);
    process.exit(1);
  }, limitMs);
  main().then(() => {
    clearTimeout(timer);
    console.log(`${name}: passed`);
    process.exit(0);
  }, (error) => {
    clearTimeout(timer);
    console.error(`${name}: FAILED: ${error.conformance ? error.message : error.stack}`);
    process.exit(1);
  });
}

module.exports = { startSandbox, login, run, fail };
