#!/bin/sh
# Renders one scene of the app to a PNG under a virtual X server with Mesa,
# so the Material style draws in full: scripts/screenshot.sh SceneName out.png
# Environment: MUREVA_BIN (default build/dev/app/mureva), SCREENSHOT_DELAY
# (seconds the scene settles, default 1.0), MUREVA_DATA_DIR (default: a fresh
# temporary folder).
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 SceneName out.png" >&2
    exit 2
fi
scene=$1
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${MUREVA_BIN:-$root/build/dev/app/mureva}
if [ ! -x "$bin" ]; then
    echo "$bin not found: build the app first (or set MUREVA_BIN)" >&2
    exit 1
fi
data=${MUREVA_DATA_DIR:-$(mktemp -d)}
QT_QPA_PLATFORM=xcb exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    "$bin" --data-dir "$data" --screenshot "$scene=$out" --screenshot-delay "${SCREENSHOT_DELAY:-1.0}"
