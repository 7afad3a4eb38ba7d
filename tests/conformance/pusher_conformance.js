'use strict';
// The sandbox's realtime server and channel authorisation, driven by the reference Pusher client:
// a private channel of the operator is authorised and delivers events with their data decoded;
// another operator's channel is refused with 403.
//
//   node pusher_conformance.js <zarvi-sandbox binary> <fixtures folder>

const { startSandbox, login, run, fail } = require('./sandbox_process');
const { isDeepStrictEqual } = require('node:util');
let Pusher;
try {
  Pusher = require('pusher-js');
} catch {
  console.error('pusher_conformance: FAILED: pusher-js is not installed; run scripts/bootstrap '
    + '(npm ci --prefix tests/conformance)');
  process.exit(1);
}

const [binary, fixturesDir] = process.argv.slice(2);
if (!binary || !fixturesDir) {
  console.error('usage: node pusher_conformance.js <zarvi-sandbox binary> <fixtures folder>');
  process.exit(2);
}

function once(emitter, event) {
  return new Promise((resolve) => emitter.bind(event, resolve));
}

function subscribe(pusher, name) {
  const channel = pusher.subscribe(name);
  return Promise.race([
    once(channel, 'pusher:subscription_succeeded').then(() => ({ channel })),
    once(channel, 'pusher:subscription_error').then((error) => ({ channel, error })),
  ]);
}

async function main() {
  const sandbox = await startSandbox(binary, fixturesDir);
  const token = await login(sandbox.base, 'operador@zarvi.dev', 'zarvi-demo');

  const pusher = new Pusher('zarvisandbox00000001', {
    wsHost: '127.0.0.1',
    wsPort: sandbox.realtimePort,
    forceTLS: false,
    enabledTransports: ['ws'],
    cluster: 'us2',
    channelAuthorization: {
      endpoint: `${sandbox.base}/broadcasting/auth`,
      transport: 'ajax',
      headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' },
    },
  });
  try {
    await new Promise((resolve, reject) => {
      pusher.connection.bind('connected', resolve);
      pusher.connection.bind('failed', () => reject(new Error('pusher-js could not connect')));
      pusher.connection.bind('unavailable', () => reject(new Error('the realtime server is unavailable')));
    }).catch((error) => fail(error.message));
    if (!/^\d+\.\d+$/.test(pusher.connection.socket_id)) fail(`odd socket id ${pusher.connection.socket_id}`);

    const own = await subscribe(pusher, 'private-user.7');
    if (own.error) fail(`private-user.7 was refused: ${JSON.stringify(own.error)}`);

    const data = { session: { id: 101, costumer: { name: 'Maria Oliveira' } }, text: 'olá, *mundo* ✓', count: 3 };
    const arrived = once(own.channel, 'ConformanceProbe');
    const reply = await fetch(`${sandbox.base}/__sandbox/events`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ channel: 'private-user.7', event: 'ConformanceProbe', data }),
    });
    if (reply.status !== 200) fail(`POST /__sandbox/events answered ${reply.status}: ${await reply.text()}`);
    const received = await arrived;
    if (!isDeepStrictEqual(received, data))
      fail(`the event arrived as ${JSON.stringify(received)}, sent ${JSON.stringify(data)}`);

    const other = await subscribe(pusher, 'private-user.8');
    if (!other.error) fail('private-user.8 was authorised for operator 7');
    if (other.error.type !== 'AuthError' || other.error.status !== 403)
      fail(`private-user.8 was refused, but not with 403: ${JSON.stringify(other.error)}`);
  } finally {
    pusher.disconnect();
    sandbox.stop();
  }
}

run('pusher_conformance', main);
