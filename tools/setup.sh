#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# only when one is missing.
set -euo pipefail

packages=(
    cmake make g++
    libgtest-dev libbenchmark-dev
    qt6-base-dev qt6-qpa-plugins
    fonts-liberation2
)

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
