#!/usr/bin/env bash
# Builds the Debian source package and its binary packages with
# dpkg-buildpackage, as a distribution would, from a copy of the work tree
# (what git tracks or would add), into build/debian/. It builds them twice,
# in two folders, the second later, from fresh file times, with another
# umask, time zone, locale and parallelism and without the tests, and
# fails unless the binary packages are byte for byte the same. Then it
# checks what they hold, the programs' hardening and library search paths,
# that the command line builds without Qt, and that lintian has nothing to
# say about the source or the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --package

source=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)

work=build-package
rm -rf "$work"
# Builds the packages in $work/$1/$source-$version (the folder name that
# dpkg-source expects); the rest of the arguments set the environment.
build() {
    local folder=$work/$1/$source-$version
    shift
    mkdir -p "$folder"
    git ls-files -z --cached --others --exclude-standard | xargs -0 tar -c | tar -x "${tar_options[@]}" -C "$folder"
    echo "dpkg-buildpackage in $folder ($*)"
    if ! (cd "$folder" && env "$@" dpkg-buildpackage -us -uc >../build.log 2>&1); then
        tail -n 60 "$folder/../build.log" >&2
        echo "dpkg-buildpackage failed; its log: $folder/../build.log" >&2
        exit 1
    fi
}
jobs=$(nproc)
tar_options=()
build one DEB_BUILD_OPTIONS="parallel=$jobs" TZ=UTC LC_ALL=C.UTF-8
# Files as a new checkout has them: stamped now, not with the first's times.
tar_options=(-m)
# Without the tests too (the nocheck profile): they must not change what
# is packaged, and the first build ran them.
(umask 002 && build two DEB_BUILD_OPTIONS="nocheck parallel=$(((jobs + 1) / 2))" DEB_BUILD_PROFILES=nocheck \
    TZ=Pacific/Kiritimati LC_ALL=C)

different=()
for package in "$work"/one/*.deb; do
    other=$work/two/$(basename "$package")
    [[ -f $other ]] || { echo "the second build made no $(basename "$package")" >&2; exit 1; }
    cmp -s "$package" "$other" || different+=("$(basename "$package")")
done
if ((${#different[@]})); then
    for name in "${different[@]}"; do
        echo "$name differs between $work/one and $work/two:" >&2
        diff <(dpkg-deb -c "$work/one/$name") <(dpkg-deb -c "$work/two/$name") >&2 || true
    done
    echo "diffoscope $work/one/NAME $work/two/NAME tells the rest" >&2
    exit 1
fi
echo "two builds made the same binary packages: $(cd "$work/one" && echo *.deb)"

out=build/debian
rm -rf "$out"
mkdir -p "$out"
mv "$work"/one/*.deb "$work"/one/*.dsc "$work"/one/*.tar.* "$work"/one/*.buildinfo "$work"/one/*.changes "$out"/
rm -rf "$work"
changes=$(ls "$out"/*.changes)

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
# Each package holds its own files and nothing of the other's.
id=example.c_seed_c3b79e86.Typonaut
declare -A holds=(
    [typonaut]="usr/bin/typonaut usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
                usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/typonaut.1.gz"
    [typonaut-cli]="usr/bin/typonaut-cli usr/share/man/man1/typonaut-cli.1.gz
                    usr/share/bash-completion/completions/typonaut-cli"
    [python3-typonaut]="usr/lib/python3/dist-packages/typonaut/__init__.py
                        usr/lib/python3/dist-packages/typonaut/__init__.pyi
                        usr/lib/python3/dist-packages/typonaut-$version.dist-info/METADATA"
)
for name in "${!holds[@]}"; do
    package=$out/${name}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
    mkdir "$unpacked/$name"
    dpkg-deb -x "$package" "$unpacked/$name"
    for file in ${holds[$name]} usr/share/doc/$name/copyright usr/share/doc/$name/changelog.gz; do
        [[ -f $unpacked/$name/$file ]] || { echo "$name lacks $file" >&2; exit 1; }
    done
done
for file in ${holds[typonaut-cli]}; do
    [[ ! -e $unpacked/typonaut/$file ]] || { echo "typonaut holds typonaut-cli's $file" >&2; exit 1; }
done
# The README's Installing names every package that debian/control builds.
installing=$(sed -n '/^## Installing/,/^## [^I]/p' README.md)
for name in $(sed -n 's/^Package: *//p' debian/control); do
    [[ $installing == *"\`$name\`"* ]] || { echo "README.md's Installing does not name the package $name" >&2; exit 1; }
done
window=$unpacked/typonaut/usr/bin/typonaut
cli=$unpacked/typonaut-cli/usr/bin/typonaut-cli
if depends=$(dpkg-deb -f "$out/typonaut-cli_"*.deb Depends) && [[ ${depends,,} == *qt* ]]; then
    echo "typonaut-cli depends on Qt: $depends" >&2
    exit 1
fi
tests/no-qt-test.sh "$cli" >/dev/null

# No library search path at all: the programs use the system's libraries.
tests/search-path-test.sh --none "$window" "$cli"
lines=$("$cli" cat | wc -l)
[[ $lines -eq 188 ]] || { echo "packaged typonaut-cli cat gave $lines lines, not 188" >&2; exit 1; }
# Debian's interpreter finds the module where the package puts it.
site=$unpacked/python3-typonaut/usr/lib/python3/dist-packages
tests/search-path-test.sh --none "$site"/typonaut/_typonaut*.so
count=$(PYTHONPATH=$site /usr/bin/python3 -c "import typonaut; print(typonaut.count('cat'))")
[[ $count == 188 ]] || { echo "packaged typonaut.count('cat') gave $count, not 188" >&2; exit 1; }

# All that bookworm's toolchain gives. Its C start files (Scrt1.o, crti.o,
# crtn.o) are not marked for IBT and shadow stacks, so the linker leaves
# the programs unmarked although -fcf-protection put in the landing pads:
# hardening-check says "no" for control flow integrity, and the pads are
# checked here instead. The window's fortify "no" is the one in
# debian/typonaut.lintian-overrides.
hardening-check --nocfprotection "$cli"
hardening-check --nocfprotection --nofortify "$window"
for program in "$window" "$cli"; do
    pads=$(objdump -d "$program" | grep -c endbr64) || { echo "$program has no endbr64 landing pads" >&2; exit 1; }
    echo "$(basename "$program"): $pads endbr64 landing pads"
done

homepage=$(sed -n 's/^Homepage: *//p' debian/control)
grep -qF "<url type=\"homepage\">$homepage</url>" data/$id.metainfo.xml ||
    { echo "debian/control's Homepage $homepage is not the metainfo's" >&2; exit 1; }

# The command line alone, for a system without Qt: CMake must not even
# look for it, and the tests of the command line pass.
cmake -S . -B build-cli -DCMAKE_BUILD_TYPE=Release -DTYPONAUT_WINDOW=OFF -DTYPONAUT_BENCHMARKS=OFF >/dev/null
if grep -i '^qt' build-cli/CMakeCache.txt >&2; then
    echo "a build with -DTYPONAUT_WINDOW=OFF looked for Qt" >&2
    exit 1
fi
cmake --build build-cli -j"$jobs" >/dev/null
ctest --test-dir build-cli -j"$jobs" --output-on-failure | tail -n 3
echo "typonaut-cli built and tested without Qt"

# Findings go to standard output; lintian's own notes, such as the one
# about running as root, to standard error.
status=0
findings=$(lintian --pedantic -I -E "$changes") || status=$?
if [[ -n $findings || $status -ne 0 ]]; then
    echo "lintian:" >&2
    echo "$findings" >&2
    exit 1
fi
echo "lintian --pedantic -I -E $changes: nothing to report"
for package in "$out"/*.deb; do
    printf '%s: %s KiB, Depends: %s\n' "$(basename "$package")" "$(dpkg-deb -f "$package" Installed-Size)" \
        "$(dpkg-deb -f "$package" Depends)"
done
echo "packages ready in $out (install with: sudo apt-get install ./$out/typonaut-cli_${version}_*.deb)"
