#!/usr/bin/env bash
# The completion offers the options that begin with what was typed, and
# nothing after "--".
set -euo pipefail
source "$1"

complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _typonaut_cli
    echo "${COMPREPLY[*]}"
}

check() {
    local expected=$1
    shift
    local got
    got=$(complete_line "$@")
    [[ $got == "$expected" ]] || { echo "completing '$*': got '$got', expected '$expected'" >&2; exit 1; }
}

check "--count --crlf" typonaut-cli --c
check "--format=tsv" typonaut-cli --format=t
check "--match --match-file" typonaut-cli --ma
check "--unique" typonaut-cli cat --u
check "" typonaut-cli -- --c
check "" typonaut-cli ca
