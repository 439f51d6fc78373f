#!/usr/bin/env bash
# Installs the packages that tools/package.sh made with apt into a fresh
# Debian 12 root made by debootstrap: typonaut-cli alone first, which must
# bring no Qt, then typonaut beside it. Runs the installed programs and
# the packages' autopkgtests (debian/tests) there. Needs root and the
# network to a Debian mirror; takes a few minutes.
#   tools/install-check.sh [FOLDER]   (default: build/debian)
set -euo pipefail
cd "$(dirname "$0")/.."

folder=${1:-build/debian}
changes=$(ls "$folder"/*.changes)
tools/setup.sh --package debootstrap autopkgtest
root=$(mktemp -d /var/tmp/typonaut-root.XXXXXX)
# It is /: a 0700 one keeps apt's and man's own users out of everything.
chmod 755 "$root"
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
mkdir "$root/tmp/packages"
cp "$folder"/typonaut_*.deb "$folder"/typonaut-cli_*.deb "$root/tmp/packages/"
mount -t proc proc "$root/proc"
in_root() {
    chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}
package() {
    echo "/tmp/packages/$(basename "$folder/$1"_*.deb)"
}
# apt goes on past some faults, such as a failed trigger: its log must
# have nothing of the kind.
install() {
    in_root apt-get install -y -o Dpkg::Use-Pty=0 "$@" >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log" >&2; exit 1; }
    if grep -E '^(W|E): |error while loading shared libraries' "$root/tmp/apt.log" >&2; then
        echo "apt-get install $* said the above" >&2
        exit 1
    fi
}

# What each would bring into the fresh root on its own.
for name in typonaut-cli typonaut; do
    plan=$(in_root apt-get install --assume-no "$(package "$name")" 2>&1 || true)
    count=$(sed -n 's/.* \([0-9]*\) newly installed.*/\1/p' <<<"$plan")
    size=$(sed -n 's/^After this operation, \(.*\) of additional disk space.*/\1/p' <<<"$plan")
    echo "$name alone installs $count packages, $size, into a fresh Debian 12 root"
done

install "$(package typonaut-cli)" man-db
if qt=$(in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' 'libqt*' 2>/dev/null | grep '^ii'); then
    echo "installing typonaut-cli brought in Qt:" >&2
    echo "$qt" >&2
    exit 1
fi
in_root sh -c '
    set -e
    test "$(typonaut-cli cat | wc -l)" -eq 188
    typonaut-cli --version | head -n 1
    man -P cat typonaut-cli 2>/dev/null | head -n 4
'
echo "typonaut-cli installed without Qt"

# Beside it, sharing no file.
install "$(package typonaut)"
echo "typonaut installed beside typonaut-cli"

# Its testbed is the same root, with both packages in it: debian/tests/window
# runs the window there.
if ! autopkgtest --summary-file="$root/tmp/summary" "$changes" -- chroot "$root" >"$root/tmp/autopkgtest.log" 2>&1; then
    cat "$root/tmp/autopkgtest.log" >&2
    echo "autopkgtest failed" >&2
    exit 1
fi
echo "autopkgtest:"
cat "$root/tmp/summary"
echo "installed and tested in a fresh Debian 12 root: $(cd "$folder" && echo typonaut_*.deb typonaut-cli_*.deb)"
