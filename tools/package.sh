#!/usr/bin/env bash
# Builds the Debian package into build/ and checks it: what it holds, that
# its programs run, and that lintian has nothing to say.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --package
# Without the tests: packaging needs only the compiler, CMake and Qt.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-package -j"$(nproc)"
rm -f build-package/typonaut_*.deb
(cd build-package && cpack -G DEB)
mkdir -p build
rm -f build/typonaut_*.deb
mv build-package/typonaut_*.deb build/
package=$(ls build/typonaut_*.deb)

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
id=example.c_seed_c3b79e86.Typonaut
for file in usr/bin/typonaut usr/bin/typonaut-cli usr/share/applications/$id.desktop \
    usr/share/metainfo/$id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
    usr/share/man/man1/typonaut.1.gz usr/share/man/man1/typonaut-cli.1.gz \
    usr/share/bash-completion/completions/typonaut-cli \
    usr/share/doc/typonaut/copyright usr/share/doc/typonaut/changelog.gz; do
    [[ -f $unpacked/$file ]] || { echo "package lacks $file" >&2; exit 1; }
done
# No library search path at all: the programs use the system's libraries.
tests/search-path-test.sh --none "$unpacked/usr/bin/typonaut" "$unpacked/usr/bin/typonaut-cli"
lines=$("$unpacked/usr/bin/typonaut-cli" cat | wc -l)
[[ $lines -eq 188 ]] || { echo "packaged typonaut-cli cat gave $lines lines, not 188" >&2; exit 1; }

# Findings go to standard output; lintian's own notes, such as the one
# about running as root, to standard error.
status=0
findings=$(lintian --pedantic -I -E "$package") || status=$?
if [[ -n $findings || $status -ne 0 ]]; then
    echo "lintian:" >&2
    echo "$findings" >&2
    exit 1
fi
echo "lintian --pedantic -I -E: nothing to report"
echo "Depends: $(dpkg-deb -f "$package" Depends)"
echo "package ready: $package (install with: sudo apt-get install ./$package)"
