#!/usr/bin/env bash
# Runs a command on a private X server with a window manager, for tests of
# what only a real window frame shows.
set -euo pipefail

work=$(mktemp -d)
trap 'kill ${wm:-} ${server:-} 2>/dev/null || true; rm -rf "$work"' EXIT

# Starts Xvfb, which takes a free display itself and says which once it
# listens, and openbox; false when openbox never gets onto the server:
# with many servers started and ended at once on a machine, openbox now
# and then fails to open a display just started.
start() {
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
    server=$!
    if ! read -r -t 60 number <"$work/display"; then
        echo "$0: Xvfb did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    export DISPLAY=:$number
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm=$!
    # Up to 30 seconds, on a loaded machine.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    kill "$wm" "$server" 2>/dev/null || true
    wait "$wm" "$server" 2>/dev/null || true
    return 1
}

for attempt in 1 2 3 4 5; do
    start && break
    if ((attempt == 5)); then
        echo "$0: openbox did not start:" >&2
        cat "$work/wm.log" >&2
        exit 1
    fi
done
"$@"
