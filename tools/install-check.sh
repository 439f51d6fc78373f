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
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$package")" >/dev/null
chroot "$root" sh -c '
    set -e
    test "$(typonaut-cli cat | wc -l)" -eq 188
    typonaut-cli --version | head -n 1
    man -w typonaut-cli >/dev/null 2>&1 || test -f /usr/share/man/man1/typonaut-cli.1.gz
    # The window starts and ends on the offscreen platform.
    QT_QPA_PLATFORM=offscreen timeout 5 typonaut; test $? -eq 124
'
echo "installed and ran in a fresh Debian 12 root: $package"
