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
    local deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && frames && return 0
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    kill "$wm" "$server" 2>/dev/null || true
    wait "$wm" "$server" 2>/dev/null || true
    return 1
}

# True once the window manager has framed a window of ours within a
# second: openbox announces itself early in its start, and under load a
# window mapped soon after now and then was never mapped nor framed (over
# a minute), while the ones after it were.
frames() {
    xev -name under-x11-probe >/dev/null 2>&1 &
    local probe=$! framed=1
    for _ in $(seq 20); do
        if xprop -name under-x11-probe WM_STATE 2>/dev/null | grep -q 'window state'; then
            framed=0
            break
        fi
        sleep 0.05
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    return $framed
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
