// Forwards every TCP connection on 127.0.0.1:LISTEN_PORT to TARGET_PORT, so a
// test can make a server reachable at an address only once it chooses to,
// or (with CUT_AFTER) see a connection break once the target has sent that
// many bytes on it. Prints "forwarder listening on 127.0.0.1:PORT".
// Usage: node tcp-forward.js LISTEN_PORT TARGET_PORT [CUT_AFTER]
'use strict';
const net = require('net');

const [listenPort, targetPort, cutAfter = Infinity] = process.argv.slice(2).map(Number);
const server = net.createServer((client) => {
  const upstream = net.connect(targetPort, '127.0.0.1');
  client.pipe(upstream);
  let forwarded = 0;
  upstream.on('data', (bytes) => {
    const room = cutAfter - forwarded;
    forwarded += bytes.length;
    if (room <= 0) return;
    if (bytes.length < room) return client.write(bytes);
    client.write(bytes.subarray(0, room), () => { client.destroy(); upstream.destroy(); });
  });
  upstream.on('end', () => client.end());
  for (const side of [client, upstream]) side.on('error', () => { client.destroy(); upstream.destroy(); });
});
server.listen(listenPort, '127.0.0.1', () => {
  console.log(`forwarder listening on 127.0.0.1:${server.address().port}`);
});
for (const signal of ['SIGTERM', 'SIGINT'])
  process.on(signal, () => process.exit(0));
