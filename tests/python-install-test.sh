#!/usr/bin/env bash
# cmake --install of the Python package: under a prefix, into the site
# folder that the interpreter reads there, and imported from it; under
# /usr (as packaging installs it, with DESTDIR), into Debian's own.
#   python-install-test.sh CMAKE BUILD_DIR PYTHON
set -euo pipefail
cmake=$1 build=$2 python=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
"$cmake" --install "$build" --prefix "$root/prefix" --component python >/dev/null
site=$("$python" -c 'import sys, sysconfig; print(sysconfig.get_path("platlib", "posix_prefix", {"platbase": sys.argv[1]}))' "$root/prefix")
got=$(cd "$root" && PYTHONPATH=$site "$python" -c 'import importlib.metadata, typonaut
assert importlib.metadata.version("typonaut") == typonaut.__version__, importlib.metadata.version("typonaut")
print(typonaut.__file__, typonaut.count("cat"))')
[[ $got == "$site/typonaut/__init__.py 188" ]] || { echo "installed under a prefix: got '$got'" >&2; exit 1; }

DESTDIR=$root/destdir "$cmake" --install "$build" --prefix /usr --component python >/dev/null
for file in __init__.py __init__.pyi py.typed "_typonaut$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')"; do
    [[ -f $root/destdir/usr/lib/python3/dist-packages/typonaut/$file ]] || { echo "not installed under /usr: $file" >&2; exit 1; }
done
metadata=("$root"/destdir/usr/lib/python3/dist-packages/typonaut-*.dist-info/METADATA)
grep -qx 'Name: typonaut' "${metadata[0]}" || { echo "no metadata installed under /usr" >&2; exit 1; }
echo "installed and imported: $got"
