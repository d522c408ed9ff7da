// Stands between tavelo-cloud and the S3-compatible server and checks every
// request's signature with the AWS SDK's own signer (s3rver checks only the
// key id), and that the signed payload hash is the body's. A request that
// fails the check gets 403 SignatureDoesNotMatch. With "flaky" it also
// answers every other request itself as a busy service does (503 SlowDown,
// then 500 InternalError, in turn), so a client passes only if it tries again.
// Prints "proxy listening on http://127.0.0.1:PORT".
// Usage: node proxy.js TARGET_PORT [flaky]
'use strict';
const crypto = require('crypto');
const http = require('http');
const { SignatureV4 } = require('@smithy/signature-v4');
const { Sha256 } = require('@aws-crypto/sha256-js');

const target = Number(process.argv[2]);
const flaky = process.argv[3] === 'flaky';
const signer = new SignatureV4({
  credentials: { accessKeyId: 'S3RVER', secretAccessKey: 'S3RVER' },
  region: 'us-east-1',
  service: 's3',
  sha256: Sha256,
  uriEscapePath: false, // S3 signs the path as sent
});
const busyReplies = [
  [503, 'SlowDown', 'Please reduce your request rate.'],
  [500, 'InternalError', 'We encountered an internal error. Please try again.'],
];
let count = 0;

function reply(response, status, code, message) {
  response.writeHead(status, { 'Content-Type': 'application/xml' });
  response.end(`<?xml version="1.0" encoding="UTF-8"?><Error><Code>${code}</Code>` +
               `<Message>${message}</Message></Error>`);
}

async function signatureProblem(request, body) {
  const authorization = request.headers.authorization || '';
  const match = /^AWS4-HMAC-SHA256 Credential=[^,]+,\s*SignedHeaders=([^,]+),\s*Signature=([0-9a-f]{64})$/
    .exec(authorization);
  if (!match) return 'no Signature Version 4 authorization';
  const [, signedNames, signature] = match;
  const payloadHash = crypto.createHash('sha256').update(body).digest('hex');
  if (request.headers['x-amz-content-sha256'] !== payloadHash) return 'the payload hash is not the body\'s';
  const headers = {};
  for (const name of signedNames.split(';')) headers[name] = request.headers[name];
  const url = new URL(request.url, 'http://placeholder');
  const query = {};
  for (const [name, value] of url.searchParams) query[name] = value;
  const date = request.headers['x-amz-date'] || '';
  const signingDate = new Date(Date.UTC(+date.slice(0, 4), +date.slice(4, 6) - 1, +date.slice(6, 8),
    +date.slice(9, 11), +date.slice(11, 13), +date.slice(13, 15)));
  const signed = await signer.sign(
    { method: request.method, protocol: 'http:', hostname: headers.host, path: url.pathname,
      query, headers, body },
    { signingDate });
  const expected = /Signature=([0-9a-f]{64})/.exec(signed.headers.authorization)[1];
  return expected === signature ? null : 'the signature does not match';
}

const server = http.createServer((request, response) => {
  const pieces = [];
  request.on('data', (piece) => pieces.push(piece));
  request.on('end', async () => {
    const body = Buffer.concat(pieces);
    const problem = await signatureProblem(request, body);
    if (problem) return reply(response, 403, 'SignatureDoesNotMatch', problem);
    if (flaky && count++ % 2 === 0) return reply(response, ...busyReplies[(count >> 1) % 2]);
    const forwarded = http.request(
      { host: '127.0.0.1', port: target, method: request.method, path: request.url,
        headers: request.headers },
      (upstream) => {
        response.writeHead(upstream.statusCode, upstream.headers);
        upstream.pipe(response);
      });
    forwarded.on('error', () => response.destroy());
    forwarded.end(body);
  });
});
server.listen(0, '127.0.0.1', () => {
  console.log(`proxy listening on http://127.0.0.1:${server.address().port}`);
});
for (const signal of ['SIGTERM', 'SIGINT'])
  process.on(signal, () => process.exit(0));
