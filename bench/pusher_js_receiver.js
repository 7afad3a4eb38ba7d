'use strict';
// The reference Pusher client as the floor of bench_realtime: connects to the benchmark's
// loopback server, subscribes the operator's channel and binds an empty handler to the message
// event, so each frame is only decoded and dispatched. After every burst of <events> events it
// prints one line:
//
//   ROUND <milliseconds from the first event to the last> <events per second> <last event's time>
//
// The last event's time is process.hrtime in nanoseconds: the monotonic clock, which the
// benchmark reads too, so it can time the burst from the first frame sent, as it times its own.
//
//   node pusher_js_receiver.js <port> <events per burst>
//
// Prints "READY" once subscribed, "ERROR <text>" and exits 1 on a failure.

const path = require('node:path');

let Pusher;
try {
  // The copy installed for the conformance tests (scripts/bootstrap runs npm ci there).
  Pusher = require(require.resolve('pusher-js', { paths: [path.join(__dirname, '..', 'tests', 'conformance')] }));
} catch {
  console.log('ERROR pusher-js is not installed; run scripts/bootstrap (npm ci --prefix tests/conformance)');
  process.exit(1);
}

const port = Number(process.argv[2]);
const perBurst = Number(process.argv[3]);
if (!Number.isInteger(port) || !Number.isInteger(perBurst) || perBurst <= 0) {
  console.log('ERROR usage: node pusher_js_receiver.js <port> <events per burst>');
  process.exit(1);
}

const pusher = new Pusher('benchkey', {
  wsHost: '127.0.0.1',
  wsPort: port,
  forceTLS: false,
  enabledTransports: ['ws'],
  cluster: 'mt1',
  disableStats: true,
  channelAuthorization: {
    customHandler: (params, callback) => callback(null, { auth: 'benchkey:sig' }),
  },
});

pusher.connection.bind('failed', () => {
  console.log('ERROR pusher-js could not connect');
  process.exit(1);
});

const channel = pusher.subscribe('private-user.7');
channel.bind('pusher:subscription_error', (error) => {
  console.log(`ERROR subscription refused: ${JSON.stringify(error)}`);
  process.exit(1);
});
channel.bind('pusher:subscription_succeeded', () => console.log('READY'));

let received = 0;
let first = 0n;
// The handler does nothing with the event: it only counts and reads the clock.
channel.bind('NewActiveMessageEvent', () => {
  const now = process.hrtime.bigint();
  if (received === 0) first = now;
  received += 1;
  if (received === perBurst) {
    const ms = Number(now - first) / 1e6;
    console.log(`ROUND ${ms.toFixed(3)} ${(perBurst / (ms / 1000)).toFixed(1)} ${now}`);
    received = 0;
  }
});

// The benchmark closes stdin when it is done.
process.stdin.on('end', () => {
  pusher.disconnect();
  process.exit(0);
});
process.stdin.resume();
