#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# and any named as arguments, only when one is missing.
#   tools/setup.sh [PACKAGE]...           for building, running and testing
#   tools/setup.sh --package [PACKAGE]... for building the Debian package
set -euo pipefail

if [[ ${1:-} == --package ]]; then
    shift
    packages=(cmake make g++ qt6-base-dev dpkg-dev file binutils lintian "$@")
else
    packages=(
        cmake make g++
        libgtest-dev libbenchmark-dev
        qt6-base-dev qt6-qpa-plugins libqt6svg6
        fonts-liberation2 desktop-file-utils appstream man-db
        xvfb xauth openbox x11-utils
        acl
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

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
