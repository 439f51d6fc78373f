#!/usr/bin/env bash
# tools/run.sh from a copy in which tools/setup.sh and cmake only note
# that they were called. Without a display it says so in one line and
# stops before it installs or builds anything; with one it asks for the
# run set alone, and the options it gives CMake configure the source with
# GoogleTest, Google Benchmark, pybind11 and Python's headers out of reach.
#   run-test.sh SOURCE_DIR CMAKE
set -euo pipefail

source=$1
cmake=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/copy/tools" "$scratch/bin"
cp "$source/tools/run.sh" "$scratch/copy/tools/"
cat >"$scratch/copy/tools/setup.sh" <<'END'
#!/bin/sh
echo "$*" >"$CALLS/setup"
END
# The first call configures; run.sh goes no further.
cat >"$scratch/bin/cmake" <<'END'
#!/bin/sh
printf '%s\n' "$@" >"$CALLS/cmake"
exit 3
END
chmod +x "$scratch/copy/tools/setup.sh" "$scratch/bin/cmake"

failed=0
fail() {
    echo "$case: $*" >&2
    failed=1
}
# case | the environment | what run.sh does
cases=(
    "no display||stops"
    "an empty DISPLAY|DISPLAY=|stops"
    "X11|DISPLAY=:0|builds"
    "Wayland|WAYLAND_DISPLAY=wayland-0|builds"
    "a platform named|QT_QPA_PLATFORM=offscreen|builds"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case assignments expected <<<"$row"
    calls=$scratch/calls
    rm -rf "$calls" && mkdir "$calls"
    status=0
    # shellcheck disable=SC2086 # the assignments are words of env's
    env -i PATH="$scratch/bin:/usr/bin:/bin" CALLS="$calls" $assignments "$scratch/copy/tools/run.sh" \
        >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    if [[ $expected == stops ]]; then
        lines=$(wc -l <"$scratch/stderr")
        ((status != 0)) || fail "status 0"
        [[ $lines -eq 1 && $(<"$scratch/stderr") == *display* ]] ||
            fail "standard error is not one line about the display: $(<"$scratch/stderr")"
        [[ ! -s $scratch/stdout ]] || fail "wrote to standard output: $(<"$scratch/stdout")"
        [[ ! -e $calls/setup && ! -e $calls/cmake ]] || fail "went on to $(ls "$calls" | tr "\n" " ")"
    else
        [[ -e $calls/setup && $(<"$calls/setup") == --run ]] ||
            fail "tools/setup.sh was not called with --run alone: $(cat "$calls/setup" 2>/dev/null)"
        [[ -e $calls/cmake ]] || fail "cmake was not called; status $status: $(<"$scratch/stderr")"
    fi
done
((failed == 0)) || exit 1

# Its options, on the source, into a folder of its own.
mapfile -t options <"$calls/cmake"
for i in "${!options[@]}"; do
    case ${options[i]} in
    -S) options[i + 1]=$source ;;
    -B) options[i + 1]=$scratch/build ;;
    esac
done
if ! output=$("$cmake" "${options[@]}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON 2>&1); then
    echo "$output" >&2
    echo "cmake ${options[*]} needs a package of the tests" >&2
    exit 1
fi
echo "tools/run.sh: one line without a display; cmake ${options[*]} needs none of the tests' packages"
