#!/usr/bin/env bash
# Installs what is missing, builds the optimised programs and opens the app on
# the embedded defaults. Usage: scripts/run.sh [extra mureva arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

exec build/release/app/mureva "$@"
