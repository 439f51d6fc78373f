#!/bin/sh
# Runs a test program in another locale, where the system's error texts
# are in another language; skips when that locale is not installed
# (Debian: locales-all).
#   under-locale.sh LOCALE PROGRAM [ARGUMENT]...
set -eu
locale=$1
shift
if [ -n "$(LC_ALL=$locale locale 2>&1 >/dev/null)" ]; then
    echo "skipped: the locale $locale is not installed (locales-all)"
    exit 77
fi
unset LANGUAGE
export LANG="$locale" LC_ALL="$locale"
exec "$@"
