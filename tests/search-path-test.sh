#!/usr/bin/env bash
# Fails when a program's RPATH or RUNPATH has an entry that is empty or
# relative: the dynamic loader takes such an entry from the folder the
# program is started in, and would load a library planted there.
# $ORIGIN is the program's own folder and is allowed.
#   search-path-test.sh [--none] PROGRAM...   --none: no entry at all
set -euo pipefail

none=
if [[ ${1:-} == --none ]]; then
    none=1
    shift
fi
status=0
for program in "$@"; do
    paths=$(readelf -d --wide "$program") || { echo "$program: readelf failed" >&2; exit 1; }
    while read -r kind path; do
        if [[ -n $none ]]; then
            echo "$program: $kind [$path]" >&2
            status=1
            continue
        fi
        # Split so that empty entries are kept, leading and trailing ones too.
        entries=()
        rest=$path
        while [[ $rest == *:* ]]; do
            entries+=("${rest%%:*}")
            rest=${rest#*:}
        done
        entries+=("$rest")
        for entry in "${entries[@]}"; do
            if [[ $entry != /* && $entry != '$ORIGIN'* && $entry != '${ORIGIN}'* ]]; then
                echo "$program: $kind [$path] has the entry '$entry', which means a folder relative to where it is started" >&2
                status=1
                break
            fi
        done
    done < <(sed -n 's/.*(\(RPATH\|RUNPATH\)).*: \[\(.*\)\]$/\1 \2/p' <<<"$paths")
done
exit $status
