#!/usr/bin/env bash
# Each option's entry in the rendered manual page stays within its indent:
# in OPTIONS, a line at the section's own indent is an option's heading
# (or the closing note on long options), never a paragraph of an entry.
#   man-indent-test.sh PAGE
set -euo pipefail

rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$1" 2>/dev/null | col -bx)
stray=$(awk '/^OPTIONS/ { on = 1; next } /^[A-Z]/ { on = 0 } /^       A +long +option/ { on = 0 }
             on && /^       [^ -]/' <<<"$rendered")
if [[ -n $stray ]]; then
    echo "paragraphs out of their option's indent in $1:" >&2
    echo "$stray" >&2
    exit 1
fi
