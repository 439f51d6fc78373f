#!/usr/bin/env bash
# Installs the Debian package with apt into a fresh Debian 12 root made by
# debootstrap, and runs the installed programs there. Needs root and the
# network to a Debian mirror; takes a few minutes.
#   tools/install-check.sh [PACKAGE.deb]   (default: build/typonaut_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."

package=${1:-$(ls build/typonaut_*.deb)}
tools/setup.sh --package debootstrap
root=$(mktemp -d /var/tmp/typonaut-root.XXXXXX)
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
cp "$package" "$root/tmp/"
mount -t proc proc "$root/proc"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$package")" man-db \
    >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log" >&2; exit 1; }
chroot "$root" sh -c '
    set -e
    test "$(typonaut-cli cat | wc -l)" -eq 188
    typonaut-cli --version | head -n 1
    man -P cat typonaut-cli 2>/dev/null | head -n 4
    # The window starts, and runs until it is stopped.
    status=0
    QT_QPA_PLATFORM=offscreen timeout 5 typonaut 2>/dev/null || status=$?
    test $status -eq 124
'
echo "installed and ran in a fresh Debian 12 root: $package"
