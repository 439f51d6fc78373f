#!/usr/bin/env bash
# Runs a command ROUNDS times, up to the first that fails, while a busy
# loop keeps every core at work, as on a build daemon building other
# packages meanwhile.
#   under-load.sh ROUNDS COMMAND [ARGUMENT]...
set -euo pipefail

rounds=$1
shift
loops=()
for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    loops+=($!)
done
trap 'kill "${loops[@]}" 2>/dev/null || true' EXIT
for round in $(seq "$rounds"); do
    echo "round $round of $rounds"
    "$@"
done
