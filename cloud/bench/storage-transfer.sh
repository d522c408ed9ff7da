#!/usr/bin/env bash
# Upload and download of a 5 MB picture through tavelo-cloud with the objects
# in the data folder and in an S3-compatible store, all on loopback: s3rver
# from cloud/tests/s3, or the store STORAGE_SETTINGS names (such as the one
# cloud/tests/s3/radosgw.sh starts). Prints the median and the fastest time
# of each step for each store.
#   cloud/bench/storage-transfer.sh BUILD_DIR [ROUNDS] [STORAGE_SETTINGS]
# Use a Release build; needs `npm ci` in cloud/tests/s3 (scripts/test.sh does it).
set -euo pipefail
build=${1:?build folder}
rounds=${2:-20}
settings=${3:-}
here=$(cd "$(dirname "$0")/../tests/s3" && pwd)
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

started() { # LOG: the address once the program printed "listening on"
    for _ in $(seq 200); do grep -q 'listening on' "$1" && break; sleep 0.05; done
    sed -n 's/.*listening on //p' "$1" | head -1
}

if [ -z "$settings" ]; then
    node "$here/server.js" "$work/s3rver" >"$work/s3.log" 2>&1 &
    pids+=($!)
    s3=$(started "$work/s3.log")
    printf 'S3RVER\nS3RVER\n' >"$work/credentials"
    settings=$work/storage.json
    cat >"$settings" <<JSON
{"backend": "s3", "endpoint": "$s3", "bucket": "mureva", "credentialsFile": "$work/credentials"}
JSON
fi

# A 5 MB PNG of noise, which no layer can compress.
python3 - "$work/picture.png" <<'PY'
import os, struct, sys, zlib
width, height = 1300, 1300
raw = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

measure() { # NAME [SERVE ARGUMENTS]
    local name=$1
    shift
    mkdir -p "$work/$name"
    "$build/cloud/tavelo-cloud" serve --data "$work/$name" --listen 127.0.0.1:0 --log-level warning "$@" \
        >"$work/$name.log" 2>&1 &
    pids+=($!)
    local base token
    base=$(started "$work/$name.log")
    token=$(curl -sf -X POST "$base/v1/auth/signInAnonymously" -d '{}' |
        python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
    : >"$work/$name.up"
    : >"$work/$name.down"
    for i in $(seq "$rounds"); do
        local reply link
        reply=$(curl -sf -X PUT --data-binary @"$work/picture.png" -H "Authorization: Bearer $token" \
            -w '\n%{time_total}' "$base/v1/storage/objects/images/bench/$i.png")
        echo "$reply" | tail -1 >>"$work/$name.up"
        link=$(echo "$reply" | head -1 | python3 -c 'import json,sys; print(json.load(sys.stdin)["downloadUrl"])')
        curl -sf -o /dev/null -w '%{time_total}\n' "$link" >>"$work/$name.down"
    done
    for step in up down; do
        sort -n "$work/$name.$step" | awk -v name="$name" -v step="$step" \
            '{ t[NR] = $1 } END { printf "%-7s %-5s median %.1f ms  fastest %.1f ms\n", name, step, 1000 * t[int((NR + 1) / 2)], 1000 * t[1] }'
    done
}

echo "5 MB picture ($(stat -c %s "$work/picture.png") bytes), $rounds rounds"
measure folder
measure s3 --storage "$settings"
