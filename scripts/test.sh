#!/usr/bin/env bash
# Installs what is missing, builds every program with warnings as errors and
# runs every test. PostgreSQL runs in a throw-away cluster for the suites that
# need it. Usage: scripts/test.sh [preset]   (dev by default, or asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

bash scripts/deps.sh
# The storage tests' S3-compatible server and client, as the lock file pins them.
if [ ! -d cloud/tests/s3/node_modules ] || [ cloud/tests/s3/package-lock.json -nt cloud/tests/s3/node_modules ]; then
    (cd cloud/tests/s3 && npm ci --no-audit --no-fund --loglevel=error)
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

source scripts/postgres-cluster.sh
postgres_cluster_start
trap postgres_cluster_stop EXIT

# The fuzz targets run first, so that CTest's summary closes the output.
bash scripts/fuzz.sh
export TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
ctest --preset "$preset"
