#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the bash completion of folvik: each case is a command line being
# typed (the cursor at its end) and the completions bash must offer,
# in a fixture folder with one folder and one file.
set -euo pipefail
completion=$(realpath "$1")
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
cd "$fixture"
mkdir 'my docs'
touch notes.txt

# Completes the line as bash would and prints the offers, sorted, one per line.
offers() {
    # shellcheck disable=SC2206 # the words of the line, as bash splits them
    COMP_WORDS=($1)
    [[ $1 == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    _folvik 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

source "$completion"
failed=0
check() {
    local line=$1 expected=$2 got
    got=$(offers "$line")
    if [[ "$got" != "$expected" ]]; then
        printf 'FAIL: "%s"\n  expected: %s\n  got:      %s\n' "$line" "${expected//$'\n'/ | }" "${got//$'\n'/ | }"
        failed=1
    fi
}

check 'folvik --v' $'--verify\n--version'
check 'folvik --help' $'--help\n--help-all'
check 'folvik --verify --' $'--details\n--json'
check 'folvik --verify ' 'my docs'
check 'folvik --dates ' $'my docs\nnotes.txt'
check 'folvik --dr' '--drives'
check 'folvik --drives --' '--json'
check 'folvik --drives ' ''
check 'folvik ' $'my docs\nnotes.txt'
check 'folvik --dates --' '--json'
check 'folvik -V' '-V'
check 'folvik -sty' $'-style\n-stylesheet'
# bash splits "--verify=" at "=" (COMP_WORDBREAKS): the words are --verify and =.
check 'folvik --verify =' 'my docs'
check 'folvik --dates = n' 'notes.txt'
check 'folvik -style F' 'Fusion'
check 'folvik -platform off' 'offscreen'
check 'folvik -qwindowtitle ' ''
[[ $(complete -p folvik) == 'complete -F _folvik folvik' ]] || { echo 'FAIL: folvik is not completed by _folvik'; failed=1; }
((failed == 0)) && echo "bash completion: every case offered what it should"
exit "$failed"
