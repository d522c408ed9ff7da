// An S3-compatible server on loopback for the storage tests, with the bucket
// "mureva". It checks every request's signature against its own key pair
// (S3RVER / S3RVER). Prints "s3rver listening on http://127.0.0.1:PORT".
// Usage: node server.js DIRECTORY [PORT]
'use strict';
const S3rver = require('s3rver');

const [directory, port = '0'] = process.argv.slice(2);
const server = new S3rver({
  address: '127.0.0.1',
  port: Number(port),
  directory,
  silent: true,
  configureBuckets: [{ name: 'mureva', configs: [] }],
});
server.run().then(({ port: bound }) => {
  console.log(`s3rver listening on http://127.0.0.1:${bound}`);
});
for (const signal of ['SIGTERM', 'SIGINT'])
  process.on(signal, () => server.close().then(() => process.exit(0)));
