#!/usr/bin/env bash
# Fails when a program loads a Qt library, itself or through another
# library: the command line installs on a server without Qt.
#   no-qt-test.sh PROGRAM
set -euo pipefail

libraries=$(ldd "$1") || { echo "$1: ldd failed" >&2; exit 1; }
if qt=$(grep -i 'libqt' <<<"$libraries"); then
    echo "$1 loads Qt:" >&2
    echo "$qt" >&2
    exit 1
fi
echo "$1 loads no Qt library"
