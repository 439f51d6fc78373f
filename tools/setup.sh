#!/usr/bin/env bash
# Installs the Debian packages that a task needs, and any named as
# arguments, only when one is missing.
#   tools/setup.sh [PACKAGE]...           building, running and testing all of it (tools/test.sh)
#   tools/setup.sh --run [PACKAGE]...     building and running the window and the command line (tools/run.sh)
#   tools/setup.sh --package [PACKAGE]... building and checking the Debian packages
#   tools/setup.sh --list [--run|--package] [PACKAGE]...
#                                         prints the packages of the set, one a line, and installs nothing
set -euo pipefail

list=
if [[ ${1:-} == --list ]]; then
    list=1
    shift
fi

# The window and the command line, built with the tests left out.
run=(
    cmake make g++
    qt6-base-dev libxcb1-dev qt6-qpa-plugins libqt6svg6 fonts-liberation2
    libicu-dev libidn2-dev publicsuffix pkgconf
)
# The run set's Recommends are left out: the window builds and runs
# without them (on a fresh Debian 12, 207 packages instead of 308).
install_options=()
case ${1:-} in
--run)
    shift
    packages=("${run[@]}")
    install_options=(--no-install-recommends)
    ;;
--package)
    shift
    # debian/control's Build-Depends (dpkg-buildpackage stops on any missed
    # here), then the tools that build and check the packages.
    packages=(
        build-essential debhelper cmake pkgconf qt6-base-dev libxcb1-dev libicu-dev libidn2-dev publicsuffix
        libpsl-dev libgtest-dev fonts-liberation2 desktop-file-utils appstream man-db python3-icu python3-pytest
        dh-python python3-dev pybind11-dev python3-dask python3-distributed python3-pandas
        acl bash-completion openbox tmux x11-utils xauth xvfb
        exfat-fuse exfatprogs fusefat dosfstools bindfs btrfs-progs locales-all
        dpkg-dev file binutils lintian devscripts
    )
    ;;
-*)
    echo "usage: $0 [--list] [--run|--package] [PACKAGE]..." >&2
    exit 2
    ;;
*)
    # Then the tests, the benchmarks and the Python module.
    packages=(
        "${run[@]}" binutils
        libgtest-dev libbenchmark-dev libpsl-dev
        desktop-file-utils appstream man-db
        xvfb xauth openbox x11-utils
        acl tmux bash-completion
        exfat-fuse exfatprogs fusefat dosfstools bindfs btrfs-progs locales-all
        python3-icu python3-pytest
        python3-dev pybind11-dev python3-dask python3-distributed python3-pandas
        wamerican dnstwist
    )
    # Vectorscan, which bench/ScanBench.cpp measures our scan against, is
    # built for few architectures; elsewhere that benchmark is left out.
    case $(dpkg --print-architecture) in
    amd64 | arm64) packages+=(libvectorscan-dev) ;;
    esac
    ;;
esac
packages+=("$@")
if [[ -n $list ]]; then
    printf '%s\n' "${packages[@]}"
    exit 0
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
    install -y "${install_options[@]}" "${missing[@]}"
