#!/usr/bin/env bash
# Fails when man has anything to say about rendering the given pages, or
# fails to render one, and prints what it said.
set -euo pipefail
failed=0
for page in "$@"; do
    status=0
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || status=$?
    if [[ -n $warnings || $status -ne 0 ]]; then
        echo "$page: man ended with status $status, saying:" >&2
        echo "$warnings" >&2
        failed=1
    fi
done
exit "$failed"
