#!/usr/bin/env bash
# A single-node Ceph RADOS gateway on loopback, for trying tavelo-cloud's S3
# backend against a second S3-compatible service by hand: one monitor, one
# OSD keeping its data in memory, the gateway, a user and the bucket
# "mureva". Needs Debian's radosgw, ceph-mon, ceph-osd and ceph-common
# (not in scripts/deps.sh: over a hundred packages that no CTest case uses).
#   cloud/tests/s3/radosgw.sh start DIR   prints the storage settings file to give --storage
#   cloud/tests/s3/radosgw.sh stop DIR
set -euo pipefail
command=${1:?start or stop}
dir=${2:?a folder of its own}
here=$(cd "$(dirname "$0")" && pwd)

if [ "$command" = stop ]; then
    for name in rgw osd mon; do
        [ -f "$dir/$name.pid" ] && kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
    done
    exit 0
fi

source "$here/../../../scripts/postgres-cluster.sh" # free_loopback_port
mkdir -p "$dir"/{run,mon,osd}
mon_port=$(free_loopback_port)
rgw_port=$(free_loopback_port)
fsid=$(cat /proc/sys/kernel/random/uuid)
# Without cephx, every messenger must take "crc" mode: the gateway asks for
# "secure" otherwise and finds no way to talk to the monitor.
cat >"$dir/ceph.conf" <<CONF
[global]
fsid = $fsid
mon host = 127.0.0.1:$mon_port
auth cluster required = none
auth service required = none
auth client required = none
ms mon client mode = crc
ms client mode = crc
ms mon service mode = crc
ms service mode = crc
ms mon cluster mode = crc
ms cluster mode = crc
ms bind ipv6 = false
osd objectstore = memstore
memstore device bytes = 1073741824
osd pool default size = 1
osd pool default min size = 1
mon allow pool size one = true
osd crush chooseleaf type = 0
osd pool default pg num = 8
osd pool default pgp num = 8
mon max pg per osd = 1000
run dir = $dir/run
log file = $dir/\$name.log
admin socket = $dir/run/\$name.asok
[client.rgw]
rgw frontends = beast endpoint=127.0.0.1:$rgw_port
CONF
conf=(-c "$dir/ceph.conf")
monmaptool --create --add a "127.0.0.1:$mon_port" --fsid "$fsid" "$dir/monmap" >/dev/null
ceph-mon "${conf[@]}" --mkfs -i a --monmap "$dir/monmap" --mon-data "$dir/mon"
ceph-mon "${conf[@]}" -i a --mon-data "$dir/mon" --pid-file "$dir/mon.pid"
timeout 30 ceph "${conf[@]}" osd create >/dev/null
ceph-osd "${conf[@]}" -i 0 --mkfs --osd-data "$dir/osd" 2>/dev/null
ceph-osd "${conf[@]}" -i 0 --osd-data "$dir/osd" --pid-file "$dir/osd.pid" 2>/dev/null
timeout 30 ceph "${conf[@]}" osd crush add osd.0 1.0 host=localhost >/dev/null 2>&1
radosgw "${conf[@]}" -n client.rgw --pid-file "$dir/rgw.pid"
for _ in $(seq 120); do curl -sf -o /dev/null "http://127.0.0.1:$rgw_port/" && break; sleep 0.5; done

key=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
secret=$(od -An -N20 -tx1 /dev/urandom | tr -d ' \n')
timeout 60 radosgw-admin "${conf[@]}" user create --uid=mureva \
    --display-name=mureva --access-key="$key" --secret-key="$secret" >/dev/null
printf '%s\n%s\n' "$key" "$secret" >"$dir/credentials"
chmod 600 "$dir/credentials"
(cd "$here" && node -e '
const { S3Client, CreateBucketCommand } = require("@aws-sdk/client-s3");
const [endpoint, accessKeyId, secretAccessKey] = process.argv.slice(1);
new S3Client({ endpoint, region: "us-east-1", forcePathStyle: true, credentials: { accessKeyId, secretAccessKey } })
  .send(new CreateBucketCommand({ Bucket: "mureva" }))
  .catch((error) => { console.error(error.message); process.exit(1); });
' "http://127.0.0.1:$rgw_port" "$key" "$secret")
cat >"$dir/storage.json" <<JSON
{"backend": "s3", "endpoint": "http://127.0.0.1:$rgw_port", "bucket": "mureva",
 "credentialsFile": "$dir/credentials"}
JSON
echo "$dir/storage.json"
