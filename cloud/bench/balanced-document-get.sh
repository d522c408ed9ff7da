#!/usr/bin/env bash
# Authenticated document gets through the load balancer of scripts/instances.sh
# (N instances on one PostgreSQL, pinned to CPUS), measured with wrk pinned
# elsewhere, all on loopback.
#   cloud/bench/balanced-document-get.sh BUILD_DIR N CPUS [WRK_CPUS] [SECONDS] [CONNECTIONS]
# e.g. one instance on 2 cores:   ... build/release 1 0-1 8-11
#      three instances on 6 cores: ... build/release 3 0-1/2-3/4-5 8-11
# HAPROXY_CPUS and POSTGRES_CPUS pin the balancer and the database
# (scripts/instances.sh). After wrk's figures
# come each program's CPU time per request and the cores it kept busy.
set -euo pipefail
build=${1:?build folder}
count=${2:?number of instances}
cpus=${3:?CPU list of the instances}
wrk_cpus=${4:-8-11}
seconds=${5:-10}
connections=${6:-64}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp)
INSTANCE_CPUS=$cpus bash "$root/scripts/instances.sh" "$build" "$count" >"$out" 2>&1 &
arrangement=$!
trap 'kill $arrangement; wait $arrangement 2>/dev/null; rm -f "$out" "$out".*' EXIT
for _ in $(seq 300); do grep -q 'load balancer on' "$out" && break; sleep 0.1; done
base=$(sed -n 's/^load balancer on \([^ ]*\).*/\1/p' "$out")
session=$(curl -sf -X POST "$base/v1/auth/signUp" -d '{"email":"bench@example.com","password":"bench-password"}')
token=$(echo "$session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
uid=$(echo "$session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["uid"])')
curl -sf -X PUT "$base/v1/documents/users/$uid" -H "Authorization: Bearer $token" \
    -d '{"fields":{"username":"bench","loginProvider":"EMAIL","email":"bench@example.com","profileUrl":null}}' >/dev/null
# The PostgreSQL cluster runs detached from the script: found by its port.
pg_port=$(sed -n 's/.*PostgreSQL [^ ]*:\([0-9]*\)\/.*/\1/p' "$out")
postmaster=$(pgrep -f -- "-p $pg_port " | head -1)
cpu="python3 $root/cloud/bench/cpu-by-program.py"
$cpu snapshot "$arrangement" $postmaster >"$out.before"
taskset -c "$wrk_cpus" wrk -t4 -c"$connections" -d"${seconds}s" --latency \
    -H "Authorization: Bearer $token" "$base/v1/documents/users/$uid" | tee "$out.wrk"
$cpu snapshot "$arrangement" $postmaster >"$out.after"
$cpu report "$out.before" "$out.after" "$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$out.wrk")"
