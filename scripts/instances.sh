#!/usr/bin/env bash
# Several identical tavelo-cloud instances behind a load balancer, all on this
# machine, for tests and demonstrations: a throw-away PostgreSQL cluster,
# s3rver (cloud/tests/s3) for the objects, one keys folder shared by the
# instances, one diffusion-preview that runs the jobs they share, N instances
# on loopback ports and HAProxy in front of them, checking each on /healthz.
# Runs until SIGINT/SIGTERM, then stops them all.
#   scripts/instances.sh [BUILD_DIR [N]]      (build/release, 3)
# INSTANCE_CPUS (a taskset CPU list, such as 0-5) pins the instances; lists
# parted with "/" (0-1/2-3/4-5) give each instance its own. HAPROXY_CPUS pins
# HAProxy and gives it a thread per CPU there; unpinned it takes every CPU.
# POSTGRES_CPUS pins the PostgreSQL cluster.
# Prints "load balancer on http://127.0.0.1:PORT" and where each part runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
count=${2:-3}
work=$(mktemp -d /tmp/mureva-instances.XXXXXX)
chmod 700 "$work"
pids=()
source scripts/postgres-cluster.sh
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    postgres_cluster_stop
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 0' INT TERM

started() { # LOG: the address once the program printed "listening on"
    for _ in $(seq 300); do grep -q 'listening on' "$1" && break; sleep 0.1; done
    sed -n 's/.*listening on //p' "$1" | head -1
}

[ -d cloud/tests/s3/node_modules ] || (cd cloud/tests/s3 && npm ci --no-audit --no-fund --loglevel=error)
postgres_cluster_start >/dev/null
# Its server forks a process per connection, which inherits the pinning.
[ -z "${POSTGRES_CPUS:-}" ] || taskset -a -cp "$POSTGRES_CPUS" "$(head -1 "$PG_DIR/data/postmaster.pid")" >/dev/null
node cloud/tests/s3/server.js "$work/s3rver" >"$work/s3rver.log" 2>&1 &
pids+=($!)
s3=$(started "$work/s3rver.log")
printf 'S3RVER\nS3RVER\n' >"$work/s3-credentials"
cat >"$work/storage.json" <<JSON
{"backend": "s3", "endpoint": "$s3", "bucket": "mureva", "credentialsFile": "$work/s3-credentials"}
JSON

"$build/diffusion/diffusion-preview" --listen 127.0.0.1:0 >"$work/diffusion.log" 2>&1 &
pids+=($!)
diffusion=$(started "$work/diffusion.log")
diffusion=http://${diffusion#http://}
cat >"$work/generation.json" <<JSON
{"default_server": "$diffusion"}
JSON

balancer_port=$(free_loopback_port)
servers=""
for i in $(seq "$count"); do
    pin=()
    if [ -n "${INSTANCE_CPUS:-}" ]; then
        cpus=$INSTANCE_CPUS
        [[ $cpus != */* ]] || cpus=$(echo "$cpus" | cut -d/ -f"$i")
        pin=(taskset -c "$cpus")
    fi
    port=$(free_loopback_port)
    mkdir -p "$work/instance-$i"
    "${pin[@]}" "$build/cloud/tavelo-cloud" serve --data "$work/instance-$i" \
        --listen "127.0.0.1:$port" --postgres "$MUREVA_TEST_POSTGRES_URL" \
        --storage "$work/storage.json" --keys "$work/keys" --generation "$work/generation.json" \
        --public-url "http://127.0.0.1:$balancer_port" --log-level warning \
        >"$work/instance-$i.log" 2>&1 &
    pids+=($!)
    servers+="    server instance-$i 127.0.0.1:$port check inter 1s fall 2 rise 1"$'\n'
    echo "instance $i on http://127.0.0.1:$port (pid $!, log $work/instance-$i.log)"
done
for i in $(seq "$count"); do started "$work/instance-$i.log" >/dev/null; done

# A request whose connection to an instance failed before it was sent is
# tried on another one. One that was sent is not: it may have been done.
balancer_pin=()
threads=""
if [ -n "${HAPROXY_CPUS:-}" ]; then
    balancer_pin=(taskset -c "$HAPROXY_CPUS")
    threads="    nbthread $(taskset -c "$HAPROXY_CPUS" nproc)"
fi
cat >"$work/haproxy.cfg" <<CFG
global
    maxconn 4096
$threads
defaults
    mode http
    timeout connect 2s
    timeout client 60s
    timeout server 60s
    retries 2
    option redispatch
    retry-on conn-failure
frontend tavelo
    bind 127.0.0.1:$balancer_port
    default_backend instances
backend instances
    balance roundrobin
    option httpchk GET /healthz
$servers
CFG
"${balancer_pin[@]}" haproxy -f "$work/haproxy.cfg" -db >"$work/haproxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$balancer_port/healthz" && break; sleep 0.1; done
echo "load balancer on http://127.0.0.1:$balancer_port (s3rver $s3, diffusion-preview $diffusion, PostgreSQL $(echo "$MUREVA_TEST_POSTGRES_URL" | sed 's#//[^@]*@#//#'), folder $work)"
wait "${pids[@]}"
