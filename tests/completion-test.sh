#!/usr/bin/env bash
# The completion as a user meets it: an interactive bash on a terminal (a
# tmux pane of fixed size), with bash-completion's framework and our file
# sourced, typing a line and pressing Tab, then reading the screen. Only a
# real readline splits words at "=" as bash does for a user.
#   completion-test.sh BASH_COMPLETION_FRAMEWORK COMPLETION_FILE
set -euo pipefail

framework=$1
completion=$(realpath "$2")
scratch=$(mktemp -d)
tmux=(tmux -S "$scratch/tmux" -f /dev/null)
trap '"${tmux[@]}" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Neither the user's startup files nor their readline settings: readline
# reads INPUTRC instead of ~/.inputrc and /etc/inputrc.
mkdir "$scratch/home" "$scratch/work"
: >"$scratch/inputrc"
: >"$scratch/work/brands.txt"

"${tmux[@]}" new-session -d -x 100 -y 30 -c "$scratch/work" \
    env -i HOME="$scratch/home" INPUTRC="$scratch/inputrc" TERM=screen PATH="$PATH" LANG=C.UTF-8 \
    HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i

screen() {
    "${tmux[@]}" capture-pane -p
}

# Waits until the screen matches a pattern; fails with what it shows after
# ten seconds.
wait_for() {
    local pattern=$1 deadline=$((SECONDS + 10))
    until [[ $(screen) == $pattern ]]; do
        if ((SECONDS >= deadline)); then
            echo "waited for the screen to match '$pattern'; it shows:" >&2
            screen >&2
            exit 1
        fi
        sleep 0.05
    done
}

"${tmux[@]}" send-keys -l "source '$framework'; source '$completion'; echo sourced"
"${tmux[@]}" send-keys Enter
wait_for $'*\nsourced\n$'

failures=0
# Types "typonaut-cli TYPED", presses KEYS, then types a marker: readline
# takes keys in order, so the marker shows once the completion is done,
# and shows where the cursor stood, after a space or not.
row() {
    local name=$1 typed=$2 keys=$3 line=$4 list=${5:-}
    "${tmux[@]}" send-keys C-u C-l
    wait_for '$'
    "${tmux[@]}" send-keys -l "typonaut-cli $typed"
    # shellcheck disable=SC2086
    "${tmux[@]}" send-keys $keys
    "${tmux[@]}" send-keys -l '#'
    wait_for '*#'
    local expected="\$ typonaut-cli $line#"
    [[ -z $list ]] || expected="\$ typonaut-cli $typed"$'\n'"$list"$'\n'"$expected"
    local got
    got=$(screen)
    if [[ $got != "$expected" ]]; then
        printf '%s: typed "%s", pressed %s\nexpected:\n%s\ngot:\n%s\n' "$name" "$typed" "$keys" "$expected" "$got" >&2
        failures=$((failures + 1))
    fi
}

#   name                                   typed              keys       line after them            list shown
row 'an option ending in = takes no space' '--fo'             Tab        '--format='
row 'the values of --format= are listed'   '--format='        'Tab Tab'  '--format='                'csv    jsonl  lines  tsv'
row 'a value of --format= completes'       '--format=t'       Tab        '--format=tsv '
row 'a value of --format completes'        '--format j'       Tab        '--format jsonl '
row 'the named sets of --alphabet='        '--alphabet=l'     'Tab Tab'  '--alphabet=l'             'ldh    lower'
row 'a named set after -a completes'       '-a lo'            Tab        '-a lower '
row 'a named set completes'                '--alphabet=ld'    Tab        '--alphabet=ldh '
row 'a file after --match-file='           '--match-file='    Tab        '--match-file=brands.txt '
row 'a file after -f'                      '-f '              Tab        '-f brands.txt '
row 'options sharing a prefix are listed'  '--c'              'Tab Tab'  '--c'                      '--confusables  --contains     --count        --crlf'
row 'an option that takes no value'        '--dom'            Tab        '--domain '
row 'the header left out'                  '--no'             Tab        '--no-header '
row 'nothing offered after --jobs='        '--jobs='          'Tab Tab'  '--jobs='
row 'options taking a value end in ='      '--match'          'Tab Tab'  '--match'                  '--match        --match-file='
row 'a short option completes'             '-u'               Tab        '-u '
row 'a short one taking a value: a space'  '-j'               Tab        '-j '
row 'an option after a word'               'cat --u'          Tab        'cat --unique '
row 'nothing after --'                     '-- --c'           'Tab Tab'  '-- --c'
row 'nothing for a word'                   'ca'               'Tab Tab'  'ca'
((failures == 0))
