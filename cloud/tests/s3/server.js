// An S3-compatible server on loopback for the storage tests, with the bucket
// "mureva". It checks every request's signature against its own key pair
// (S3RVER / S3RVER). Prints "s3rver listening on http://ADDRESS:PORT".
// Usage: node server.js DIRECTORY [PORT [ADDRESS]]   (ADDRESS: 127.0.0.1, or ::1)
'use strict';
const S3rver = require('s3rver');

const [directory, port = '0', address = '127.0.0.1'] = process.argv.slice(2);
const host = address.includes(':') ? `[${address}]` : address;
const server = new S3rver({
  address,
  // Its guess at virtual-host requests takes a bracketed IPv6 host for a bucket.
  vhostBuckets: !address.includes(':'),
  port: Number(port),
  directory,
  silent: true,
  configureBuckets: [{ name: 'mureva', configs: [] }],
});
server.run().then(({ port: bound }) => {
  console.log(`s3rver listening on http://${host}:${bound}`);
});
for (const signal of ['SIGTERM', 'SIGINT'])
  process.on(signal, () => server.close().then(() => process.exit(0)));
