#!/usr/bin/env bash
# Installs what building and running the window needs, builds it without
# the tests, and starts it.
set -euo pipefail

# Qt aborts without a platform to open the window on; said here, before
# anything is installed or built.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
    echo "$0: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set (nor QT_QPA_PLATFORM)" >&2
    exit 1
fi
cd "$(dirname "$0")/.."

tools/setup.sh --run
# tools/test.sh turns the tests on again in the same folder.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)" --target typonaut
exec build/window/typonaut
