#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# and any named as arguments, only when one is missing.
#   tools/setup.sh [PACKAGE]...           for building, running and testing
#   tools/setup.sh --package [PACKAGE]... for building and checking the Debian packages
set -euo pipefail

if [[ ${1:-} == --package ]]; then
    shift
    # debian/control's Build-Depends (dpkg-buildpackage stops on any missed
    # here), then the tools that build and check the packages.
    packages=(
        build-essential debhelper cmake pkgconf qt6-base-dev libxcb1-dev libicu-dev libpsl-dev
        libgtest-dev publicsuffix fonts-liberation2 desktop-file-utils appstream man-db python3-icu python3-pytest
        dh-python python3-dev pybind11-dev python3-dask python3-distributed
        dpkg-dev file binutils lintian devscripts
        "$@"
    )
else
    packages=(
        cmake make g++ binutils
        libgtest-dev libbenchmark-dev
        qt6-base-dev qt6-qpa-plugins libqt6svg6 libxcb1-dev
        libicu-dev libpsl-dev publicsuffix pkgconf
        fonts-liberation2 desktop-file-utils appstream man-db
        xvfb xauth openbox x11-utils
        acl tmux bash-completion
        python3-icu python3-pytest
        python3-dev pybind11-dev python3-dask python3-distributed
        "$@"
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "$0: installing ${missing[*]} needs root or sudo; run it as root or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"

# Another apt or dpkg at work is waited for, up to this many seconds.
# install waits for dpkg's locks through DPkg::Lock::Timeout; update
# (apt 2.6) ignores it for the lists lock and fails at once, so it is
# tried again while that lock is held.
lock_timeout=300
deadline=$((SECONDS + lock_timeout))
until output=$("${as_root[@]}" env LC_ALL=C apt-get update 2>&1); do
    if [[ $output != *"Could not get lock"* ]] || ((SECONDS >= deadline)); then
        echo "$output" >&2
        exit 1
    fi
    [[ -n ${waiting:-} ]] || echo "Waiting for another apt to release the package lists..."
    waiting=1
    sleep 1
done
echo "$output"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_timeout" \
    install -y "${missing[@]}"
