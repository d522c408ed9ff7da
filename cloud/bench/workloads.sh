#!/usr/bin/env bash
# The back end's five workloads, measured as someone choosing a back end
# would: the release server (and PostgreSQL, for that backend) pinned to two
# cores, wrk pinned to two others, -t2 -c32 for DURATION seconds after a
# WARMUP, over COUNT artwork documents seeded through the routes; the median
# of ROUNDS rounds, the server's own CPU time per request (less sensitive to
# a shared machine's load than the rates; PostgreSQL's is not counted) and
# its resident memory at the end of each run (all of it, and the anonymous
# part: pages of a mapped database file count in the first but are the
# kernel's shared cache).
#
#   cloud/bench/workloads.sh BUILD_DIR [sqlite|postgres|both]
#
# Environment (defaults in brackets): SERVER_CPUS [2,3], LOAD_CPUS [4,5],
# ROUNDS [3], DURATION [10], WARMUP [3], COUNT [100000], WORKLOADS [get feed
# feed-after sign-in sign-up], BENCH_DIR [/tmp/tavelo-cloud-bench: the seeded
# SQLite folder is kept there between runs], VARIANTS ["current=BUILD_DIR's
# tavelo-cloud"]: several "name=binary" words are measured in alternating
# rounds, so that a change is compared under the same load of the machine.
# A variant with a seeded SQLite folder of its own (BENCH_DIR/seed-sqlite-
# COUNT-NAME, e.g. one written by the version before a schema change) runs on
# that copy instead of the shared one.
# PERF_RECORD=1 records the server with `perf record -g` during each
# measured run (BENCH_DIR/perf-BACKEND-VARIANT-WORKLOAD.data) and prints its
# top entries by own time. PERF_RECORD=cpus records the server's cores
# instead, PostgreSQL's processes included.
# PostgreSQL runs in a throw-away cluster (scripts/postgres-cluster.sh) with
# fsync on, as a production database would, and otherwise its defaults (128 MB
# of shared buffers: pages beyond them come from the kernel's cache);
# POSTGRES_SETTINGS adds settings, e.g. "-c shared_buffers=1GB" as a server
# sized for its data would have.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder (release)}" && pwd)
backends=${2:-both}
[ "$backends" = both ] && backends="sqlite postgres"
server_cpus=${SERVER_CPUS:-2,3}
load_cpus=${LOAD_CPUS:-4,5}
rounds=${ROUNDS:-3}
duration=${DURATION:-10}
warmup=${WARMUP:-3}
count=${COUNT:-100000}
workloads=${WORKLOADS:-get feed feed-after sign-in sign-up}
bench_dir=${BENCH_DIR:-/tmp/tavelo-cloud-bench}
variants=${VARIANTS:-current=$build/cloud/tavelo-cloud}
seed_tool=$build/cloud/bench/tavelo_cloud_bench_seed
first_binary=${variants%% *}
first_binary=${first_binary#*=}
command -v wrk >/dev/null || { echo "wrk is missing: scripts/deps.sh installs it" >&2; exit 1; }
mkdir -p "$bench_dir"
results=$bench_dir/results.txt
: >"$results"

server_pid=
postgres_url=
stop_server() {
    [ -n "$server_pid" ] || return 0
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}
cleanup() {
    stop_server
    if [ -n "${PG_DIR:-}" ]; then postgres_cluster_stop; fi
}
trap cleanup EXIT

# start_server BINARY DATA_DIR [CPUS]: sets server_pid and base.
start_server() {
    local binary=$1 data=$2 cpus=${3:-}
    local pin=()
    [ -z "$cpus" ] || pin=(taskset -c "$cpus")
    local args=(serve --data "$data" --listen 127.0.0.1:0)
    [ -z "$postgres_url" ] || args+=(--postgres "$postgres_url")
    "${pin[@]}" "$binary" "${args[@]}" >"$data/stdout" 2>"$data/server.log" &
    server_pid=$!
    for _ in $(seq 200); do grep -q listening "$data/stdout" 2>/dev/null && break; sleep 0.05; done
    base=$(sed -n 's/.*listening on //p' "$data/stdout")
    [ -n "$base" ] || { echo "the server did not start:" >&2; cat "$data/server.log" >&2; exit 1; }
}

admin_grant() {
    local binary=$1 data=$2 email=$3
    local args=(admin grant "$email" --data "$data")
    [ -z "$postgres_url" ] || args+=(--postgres "$postgres_url")
    "$binary" "${args[@]}" >/dev/null
}

json_field() { jq -r "$1"; }

# seed DATA_DIR: accounts, objects and COUNT artworks; what the load needs in DATA_DIR/load.
seed() {
    local data=$1
    mkdir -p "$data/load"
    start_server "$first_binary" "$data"
    : >"$data/load/seeders.txt"
    for k in 1 2 3 4; do
        local email="painter$k@bench.example"
        local session
        session=$(curl -sf -X POST "$base/v1/auth/signUp" \
            -d "{\"email\":\"$email\",\"password\":\"bench-password-$k\"}")
        admin_grant "$first_binary" "$data" "$email"
        local token uid image thumbnail
        token=$(json_field .idToken <<<"$session")
        uid=$(json_field .uid <<<"$session")
        image=$(head -c 40000 /dev/urandom | curl -sf -X PUT --data-binary @- \
            -H "Authorization: Bearer $token" "$base/v1/storage/objects/images/20240101/$uid.jpg" |
            json_field .downloadUrl)
        thumbnail=$(head -c 6000 /dev/urandom | curl -sf -X PUT --data-binary @- \
            -H "Authorization: Bearer $token" \
            "$base/v1/storage/objects/thumbnails/20240101/t_$uid.jpg" | json_field .downloadUrl)
        echo "$uid $token $image $thumbnail" >>"$data/load/seeders.txt"
    done
    local reader
    reader=$(curl -sf -X POST "$base/v1/auth/signUp" \
        -d '{"email":"reader@bench.example","password":"bench-password-reader"}')
    json_field .refreshToken <<<"$reader" >"$data/load/reader.refresh"
    echo '{"email":"reader@bench.example","password":"bench-password-reader"}' >"$data/load/sign-in.json"
    local started=$SECONDS
    "$seed_tool" "${base##*:}" "$count" "$data/load" "$data/load/seeders.txt"
    echo "seeded $count artworks in $((SECONDS - started)) s" >&2
    stop_server
}

rss_mib() { awk -v field="$2" '$1 == field ":" { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
# User and system time of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# run BACKEND VARIANT BINARY WORKLOAD ROUND: one measured run, appended to the results.
run() {
    local backend=$1 variant=$2 binary=$3 workload=$4 round=$5
    local data=$bench_dir/run
    rm -rf "$data"
    local seeded=$seed_data
    [ ! -d "$seed_data-$variant" ] || seeded=$seed_data-$variant
    cp -a "$seeded" "$data"
    start_server "$binary" "$data" "$server_cpus"
    local token
    token=$(curl -sf -X POST "$base/v1/auth/token" -d "{\"refreshToken\":\"$(cat "$data/load/reader.refresh")\"}" |
        json_field .idToken)
    local load=(taskset -c "$load_cpus" wrk -t2 -c32 -s "$here/workloads.lua")
    "${load[@]}" -d"${warmup}s" "$base" -- "$workload" "$data/load" "$token" >/dev/null
    local line recorder= profile=$bench_dir/perf-$backend-$variant-$workload.data
    if [ -n "${PERF_RECORD:-}" ]; then
        local target=(-p "$server_pid")
        [ "$PERF_RECORD" != cpus ] || target=(-C "$server_cpus")
        perf record -q -g -o "$profile" "${target[@]}" -- sleep "$duration" 2>/dev/null &
        recorder=$!
    fi
    local ticks_before
    ticks_before=$(cpu_ticks "$server_pid")
    line=$("${load[@]}" -d"${duration}s" "$base" -- "$workload" "$data/load" "$token" | grep '^RESULT')
    local ticks=$(($(cpu_ticks "$server_pid") - ticks_before))
    if [ -n "$recorder" ]; then
        wait "$recorder" || true
        echo "top entries by own time, $backend $variant $workload:" >&2
        perf report -i "$profile" --no-children --sort comm,dso,sym --percent-limit 1.5 --stdio 2>/dev/null |
            grep -E '^ +[0-9.]+%' | head -n 15 >&2
    fi
    local rss anon
    rss=$(rss_mib "$server_pid" VmRSS)
    anon=$(rss_mib "$server_pid" RssAnon)
    stop_server
    read -r _ rate p99 failed <<<"$line"
    local cpu_us
    cpu_us=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v r="$rate" -v d="$duration" \
        'BEGIN { printf "%.0f", t / hz * 1e6 / (r * d) }')
    echo "$backend $variant $workload $round $rate $p99 $failed $rss $cpu_us $anon" | tee -a "$results" >&2
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

table() {
    local backend=$1 variant=$2
    echo
    echo "$backend, $variant: medians of $rounds rounds (-t2 -c32 -d${duration}s, server on cpus $server_cpus, wrk on $load_cpus)"
    echo "| workload | req/s | p99 ms | failed | RSS MiB | of it anonymous | server CPU µs/request |"
    echo "|---|---|---|---|---|---|---|"
    for workload in $workloads; do
        local rows
        rows=$(awk -v b="$backend" -v v="$variant" -v w="$workload" '$1 == b && $2 == v && $3 == w' "$results")
        [ -n "$rows" ] || continue
        echo "| $workload | $(awk '{print $5}' <<<"$rows" | median) | $(awk '{print $6}' <<<"$rows" | median)" \
            "| $(awk '{print $7}' <<<"$rows" | median) | $(awk '{print $8}' <<<"$rows" | median)" \
            "| $(awk '{print $10}' <<<"$rows" | median) | $(awk '{print $9}' <<<"$rows" | median) |"
    done
}

for backend in $backends; do
    postgres_url=
    seed_data=$bench_dir/seed-$backend-$count
    if [ "$backend" = postgres ]; then
        source "$here/../../scripts/postgres-cluster.sh"
        MUREVA_POSTGRES_SETTINGS="-c fsync=on -c max_connections=200 ${POSTGRES_SETTINGS:-}" \
            postgres_cluster_start
        [ -n "${PG_DIR:-}" ] || { echo "PostgreSQL is not installed" >&2; exit 1; }
        postmaster=$(head -n 1 "$PG_DIR/data/postmaster.pid")
        for pid in $postmaster $(pgrep -P "$postmaster"); do taskset -a -p -c "$server_cpus" "$pid" >/dev/null; done
        export PGPASSWORD
        PGPASSWORD=$(cat "$PG_DIR/password")
        psql -q "${MUREVA_TEST_POSTGRES_URL%/*}/postgres" -c "CREATE DATABASE bench" >/dev/null
        postgres_url="${MUREVA_TEST_POSTGRES_URL%%:*}://mureva@${MUREVA_TEST_POSTGRES_URL#*@}"
        postgres_url="${postgres_url%/*}/bench"
        rm -rf "$seed_data"
    fi
    if [ ! -e "$seed_data/load/cursors.txt" ]; then
        rm -rf "$seed_data"
        mkdir -p "$seed_data"
        seed "$seed_data"
    fi
    # A table loaded a moment ago has no statistics until autovacuum comes
    # round, and the first runs would measure the plans made without them.
    [ "$backend" != postgres ] || psql -q "$postgres_url" -c "ANALYZE documents" >/dev/null
    for round in $(seq "$rounds"); do
        for workload in $workloads; do
            for entry in $variants; do
                run "$backend" "${entry%%=*}" "${entry#*=}" "$workload" "$round"
            done
        done
    done
    for entry in $variants; do table "$backend" "${entry%%=*}"; done
    if [ "$backend" = postgres ]; then
        postgres_cluster_stop
        PG_DIR=
    fi
done
