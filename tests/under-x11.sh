#!/usr/bin/env bash
# Runs a command on a private X server with a window manager, for tests of
# what only a real window frame shows.
set -euo pipefail

if [[ -z ${TYPONAUT_UNDER_X11:-} ]]; then
    export TYPONAUT_UNDER_X11=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
# Up to 30 seconds, on a loaded machine.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "$0: openbox did not start within 30 seconds" >&2
    exit 1
fi
"$@"
