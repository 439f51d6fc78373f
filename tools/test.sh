#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   tools/test.sh              the release build, in build/
#   tools/test.sh --sanitize   the same suite under AddressSanitizer and
#                              UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DCMAKE_BUILD_TYPE=Release)
if [[ ${1:-} == --sanitize ]]; then
    build=build-asan
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTYPONAUT_SANITIZE=ON)
    # Any report ends the test that made it, and so fails the run.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
elif [[ $# -gt 0 ]]; then
    echo "usage: $0 [--sanitize]" >&2
    exit 2
fi

tools/setup.sh
# tools/run.sh turns them off in build/.
cmake -S . -B "$build" "${options[@]}" -DBUILD_TESTING=ON
cmake --build "$build" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
