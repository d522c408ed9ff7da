#!/usr/bin/env bash
# Installs what is missing, builds the optimised programs, starts the back end
# (tavelo-cloud on SQLite with the default remote configuration) and the
# development diffusion server, and opens the app pointed at them. Closing the
# app stops what this script started.
#   scripts/run.sh [extra mureva arguments]
# Environment: MUREVA_STACK_DIR (data of the servers, default
# ~/.local/share/mureva-stack), TAVELO_CLOUD_PORT (8790), DIFFUSION_PORT (7860).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

bin="$root/build/release"
stack="${MUREVA_STACK_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/mureva-stack}"
cloud_port="${TAVELO_CLOUD_PORT:-8790}"
diffusion_port="${DIFFUSION_PORT:-7860}"
mkdir -p "$stack/cloud" "$stack/logs"

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for port in "$cloud_port" "$diffusion_port"; do
    if ! port_is_free "$port"; then
        echo "Port $port on 127.0.0.1 is in use; stop what holds it or choose another port." >&2
        exit 1
    fi
done

pids=()
stop_stack() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap stop_stack EXIT INT TERM

# The generation back end sends every endpoint's jobs to this diffusion server.
cat >"$stack/generation.json" <<JSON
{"default_server": "http://127.0.0.1:$diffusion_port"}
JSON

"$bin/diffusion/diffusion-preview" --listen "127.0.0.1:$diffusion_port" \
    >"$stack/logs/diffusion-preview.log" 2>&1 &
pids+=($!)
"$bin/cloud/tavelo-cloud" serve --data "$stack/cloud" --listen "127.0.0.1:$cloud_port" \
    --generation "$stack/generation.json" --seed-config "$root/cloud/data/seed-config.json" \
    >"$stack/logs/tavelo-cloud.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do
    port_is_free "$cloud_port" || break
    sleep 0.1
done
echo "tavelo-cloud on 127.0.0.1:$cloud_port, diffusion-preview on 127.0.0.1:$diffusion_port (logs in $stack/logs)"

TAVELO_CLOUD_URL="http://127.0.0.1:$cloud_port" "$bin/app/mureva" "$@"
