#!/usr/bin/env bash
# Installs what is missing, builds the optimised programs, starts the back end
# (tavelo-cloud on SQLite with the default remote configuration) and the
# development diffusion server, and opens the app pointed at them. Closing the
# app stops what this script started.
#   scripts/run.sh [extra mureva arguments]      (--startup-time: print the time
#                                                  to the first frame and exit)
# Environment: MUREVA_STACK_DIR (data of the servers, default
# ~/.local/share/mureva-stack), TAVELO_CLOUD_PORT (8790), DIFFUSION_PORT (7860).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
cmake --preset release >/dev/null
# Only the programs it starts; the benchmarks build with the whole preset.
cmake --build --preset release --target mureva tavelo-cloud diffusion-preview

bin="$root/build/release"
stack="${MUREVA_STACK_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/mureva-stack}"
cloud_port="${TAVELO_CLOUD_PORT:-8790}"
source scripts/stack.sh
trap stack_stop EXIT INT TERM
stack_start "$bin" "$stack" "$cloud_port" "${DIFFUSION_PORT:-7860}"

TAVELO_CLOUD_URL="http://127.0.0.1:$cloud_port" "$bin/app/mureva" "$@"
