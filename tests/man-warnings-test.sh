#!/usr/bin/env bash
# man-warnings.sh on small pages: it passes a clean one in silence, and
# fails on the others with what man said, also when man itself fails.
#   man-warnings-test.sh MAN_WARNINGS_SCRIPT
set -euo pipefail

check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
page() {
    printf '.TH T 1\n.SH NAME\nt \\- a page\n%s\n' "$2" >"$scratch/$1.1"
}
page clean '.SH DESCRIPTION'
page warning '.XX'
page aborted '.ab troff stops here'

failed=0
# page | what man-warnings.sh does | what its output holds
cases=(
    "clean|passes|"
    "warning|fails|macro 'XX' not defined"
    "aborted|fails|troff stops here"
    "missing|fails|No such file or directory"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name outcome expected <<<"$row"
    status=0
    output=$("$check" "$scratch/$name.1" 2>&1) || status=$?
    if [[ $outcome == passes ]]; then
        ok=$([[ $status -eq 0 && -z $output ]] && echo 1 || true)
    else
        ok=$([[ $status -ne 0 && $output == *"$expected"* ]] && echo 1 || true)
    fi
    if [[ -z $ok ]]; then
        echo "$name page: status $status, output: $output" >&2
        failed=1
    fi
done
exit "$failed"
