#!/usr/bin/env bash
# tools/setup.sh run by an ordinary user who has no sudo, asked for a package
# that is not installed: it says what it needs and stops with status 1
# instead of failing on the first command it cannot run. Run as root, it
# becomes uid 65534 for that; else it is that user already.
#   setup-test.sh SETUP_SCRIPT
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Only what the script runs before it installs; no sudo among them. The
# copy keeps the source folder's permissions out of it.
mkdir "$scratch/bin"
for command in bash dpkg-query grep id; do
    ln -s "$(command -v "$command")" "$scratch/bin/"
done
cp "$1" "$scratch/setup.sh"
chmod -R go+rX "$scratch"

user=()
if [[ $(id -u) -eq 0 ]]; then
    user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
status=0
output=$(cd "$scratch" && "${user[@]}" env -i PATH="$scratch/bin" HOME="$scratch" \
    ./setup.sh typonaut-no-such-package 2>&1) || status=$?
expected="needs root or sudo"
if [[ $status -ne 1 || $output != *"$expected"* ]]; then
    echo "setup.sh as uid $("${user[@]}" id -u) without sudo: status $status, output:" >&2
    echo "$output" >&2
    echo "expected status 1 and a message with '$expected'" >&2
    exit 1
fi
echo "$output"
