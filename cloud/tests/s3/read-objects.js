// Reads back every object of a bucket with an independent S3 client and
// prints them as JSON lines {"key", "size", "sha256"}, sorted by key.
// Usage: node read-objects.js ENDPOINT BUCKET
'use strict';
const crypto = require('crypto');
const { S3Client, ListObjectsV2Command, GetObjectCommand } = require('@aws-sdk/client-s3');

async function main() {
  const [endpoint, bucket] = process.argv.slice(2);
  const client = new S3Client({
    endpoint,
    region: 'us-east-1',
    forcePathStyle: true,
    credentials: { accessKeyId: 'S3RVER', secretAccessKey: 'S3RVER' },
  });
  const keys = [];
  let token;
  do {
    const page = await client.send(
      new ListObjectsV2Command({ Bucket: bucket, ContinuationToken: token }));
    for (const item of page.Contents || []) keys.push(item.Key);
    token = page.IsTruncated ? page.NextContinuationToken : undefined;
  } while (token);
  keys.sort();
  for (const key of keys) {
    const object = await client.send(new GetObjectCommand({ Bucket: bucket, Key: key }));
    const bytes = Buffer.from(await object.Body.transformToByteArray());
    const sha256 = crypto.createHash('sha256').update(bytes).digest('hex');
    console.log(JSON.stringify({ key, size: bytes.length, sha256 }));
  }
}
main().catch((error) => {
  console.error(error.name + ': ' + error.message);
  process.exit(1);
});
