#!/usr/bin/env bash
# Every package that tools/setup.sh installs for the tests is in
# debian/control's Build-Depends, so that a build daemon, which installs
# only those, runs every test instead of reporting some skipped; save the
# few that a build has anyway or does not use.
#   build-depends-test.sh SOURCE_DIR
set -euo pipefail

source=$1
declare -A needless=(
    [make]="build-essential, which every Debian build has"
    [g++]="build-essential, which every Debian build has"
    [binutils]="build-essential, which every Debian build has"
    [qt6-qpa-plugins]="qt6-base-dev depends on it"
    [libbenchmark-dev]="debian/rules leaves the benchmarks out"
    [libvectorscan-dev]="only the scan benchmark (bench/ScanBench.cpp) links it, and debian/rules leaves the benchmarks out"
    [libqt6svg6]="only the window's icon, which no test looks at, is SVG"
    [wamerican]="only the benchmark name sets (bench/ContainsSets.py) read its words"
    [dnstwist]="only the benchmark name sets (bench/ContainsSets.py) use it"
)
# The names in the field, without versions, architectures and profiles.
declare -A build_depends=()
while read -r name; do
    build_depends[$name]=1
done < <(awk '/^Build-Depends:/ { field = 1; sub(/^Build-Depends:/, ""); print; next }
              field && /^[ \t]/ { print; next }
              { field = 0 }' "$source/debian/control" |
         tr ',' '\n' | sed 's/[[(<:].*//; s/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^$')
((${#build_depends[@]} > 0)) || { echo "found no Build-Depends in $source/debian/control" >&2; exit 1; }

missing=()
for package in $("$source/tools/setup.sh" --list); do
    [[ -n ${build_depends[$package]:-} || -n ${needless[$package]:-} ]] || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "tools/setup.sh installs these for the tests, but debian/control's Build-Depends lacks them:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "debian/control's ${#build_depends[@]} Build-Depends hold every package that the tests use"
