#!/usr/bin/env bash
# Runs the builder's, the name comparison's and the lookalikes' libFuzzer
# targets, each for a bounded time (default 60 s);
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
mkdir -p build-fuzz/corpus build-fuzz/corpus-names
build-fuzz/fuzz_builder -max_total_time="$seconds" -max_len=160 -print_final_stats=1 build-fuzz/corpus
# Seeded with the lookalikes and suffixes that the comparison is for.
printf '\x0fpaypal.com\nlogin.paypa1.co.uk' >build-fuzz/corpus-names/seed-domain
printf '\x0dmicrosoft.com\nrnicrosoft.com' >build-fuzz/corpus-names/seed-confusable
printf '\x07paypal.com\nXN--PYPAL-4VE.COM' >build-fuzz/corpus-names/seed-idn
printf '\x01Stra\xc3\x9fe\nSTRASSE' >build-fuzz/corpus-names/seed-case
build-fuzz/fuzz_names -max_total_time="$seconds" -max_len=65 -print_final_stats=1 build-fuzz/corpus-names
mkdir -p build-fuzz/corpus-lookalikes
printf 'st\xc3\xa9amc0rnmunity.\xd0\xb5\xd1\x8c\xd0\xb0\xd1\x83' >build-fuzz/corpus-lookalikes/seed
build-fuzz/fuzz_lookalikes -max_total_time="$seconds" -max_len=64 -print_final_stats=1 build-fuzz/corpus-lookalikes
