#!/usr/bin/env bash
# Builds the Debian package into build/ and checks what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh dpkg-dev file
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target typonaut typonaut-cli
rm -f build/typonaut_*.deb
(cd build && cpack -G DEB)
package=$(ls build/typonaut_*.deb)

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
for file in usr/bin/typonaut usr/bin/typonaut-cli usr/share/applications/typonaut.desktop \
    usr/share/icons/hicolor/scalable/apps/typonaut.svg; do
    [[ -f $unpacked/$file ]] || { echo "package lacks $file" >&2; exit 1; }
done
lines=$("$unpacked/usr/bin/typonaut-cli" cat | wc -l)
[[ $lines -eq 188 ]] || { echo "packaged typonaut-cli cat gave $lines lines, not 188" >&2; exit 1; }
echo "Depends: $(dpkg-deb -f "$package" Depends)"
echo "package ready: $package (install with: sudo apt-get install ./$package)"
