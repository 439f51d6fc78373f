#!/usr/bin/env bash
# Runs the builder's libFuzzer target for a bounded time (default 60 s);
# needs clang, and says so when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ not found, fuzzing skipped"
    exit 0
fi
cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/corpus
build-fuzz/fuzz_builder -max_total_time="$seconds" -max_len=160 -print_final_stats=1 build-fuzz/corpus
