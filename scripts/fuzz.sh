#!/usr/bin/env bash
# Builds every libFuzzer target of the repository with clang (a build folder
# of its own, build/fuzz) and runs each for a few seconds on its seed corpus.
# New inputs the fuzzer finds go to a temporary folder, so the corpora in the
# tree stay as committed; a crash leaves its input in build/fuzz/findings.
# Usage: scripts/fuzz.sh [seconds per target]   (5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
build=build/fuzz

# target, where it is built, its seed corpus folders
targets=(
    "mureva_fuzz_readers app/fuzz app/tests/data/generation/replies app/fuzz/corpus"
    "mureva_fuzz_http_request common/fuzz common/fuzz/corpus/http_request"
)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMUREVA_FUZZ=ON -DMUREVA_BENCHMARKS=OFF >/dev/null
names=()
for entry in "${targets[@]}"; do
    read -r name _ _ <<<"$entry"
    names+=("$name")
done
cmake --build "$build" --target "${names[@]}"

mkdir -p "$build/findings"
for entry in "${targets[@]}"; do
    read -r name folder corpora <<<"$entry"
    found=$(mktemp -d)
    echo "fuzzing $name for ${seconds} s on $corpora"
    # shellcheck disable=SC2086 # the corpus folders are separate words
    "$build/$folder/$name" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" "$found" $corpora
    rm -rf "$found"
done
