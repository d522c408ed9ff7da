#!/usr/bin/env bash
# Authenticated document get with keep-alive, measured with wrk on loopback.
#   cloud/bench/document-get.sh BUILD_DIR [SECONDS] [CONNECTIONS]
# Use a Release build; the server runs with warning-level logs so that the
# per-request log line does not dominate.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-10}
connections=${3:-32}
data=$(mktemp -d)
out=$(mktemp)
"$build/cloud/tavelo-cloud" serve --data "$data" --listen 127.0.0.1:0 --log-level warning >"$out" &
server=$!
trap 'kill $server; wait $server 2>/dev/null; rm -rf "$data" "$out"' EXIT
for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.05; done
base=$(sed 's/.*listening on //' "$out")
session=$(curl -sf -X POST "$base/v1/auth/signUp" -d '{"email":"bench@example.com","password":"bench-password"}')
token=$(echo "$session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
uid=$(echo "$session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["uid"])')
curl -sf -X PUT "$base/v1/documents/users/$uid" -H "Authorization: Bearer $token" \
    -d '{"fields":{"username":"bench","loginProvider":"EMAIL","email":"bench@example.com","profileUrl":null}}' >/dev/null
wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "Authorization: Bearer $token" \
    "$base/v1/documents/users/$uid"
