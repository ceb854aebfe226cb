#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the bash completion of folvik: each case is a command line being
# typed (the cursor at its end) and the completions bash must offer, in a
# fixture folder with one folder and one file, beside two folders shown as
# drives by a stand-in for the program's quick listing.
# shellcheck disable=SC1003,SC2317 # a "\" ends no quoted case here; the stand-ins are called by the completion
set -euo pipefail
completion=$(realpath "$1")
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/here/my docs" "$fixture/stick/docs" "$fixture/stick/my folder" "$fixture/odd\\mount"
touch "$fixture/here/notes.txt" "$fixture/stick/a.txt" "$fixture/stick/docs/inner.txt" "$fixture/stick/back\\slash" \
    "$fixture/odd\\mount/inside.txt"
cd "$fixture/here"

# The program's quick listing, as `folvik --drives --brief` prints it: E: is
# the folder "stick", F: a folder whose name holds a "\" (shown as \x5C).
folvik() {
    [[ "$*" == '--drives --brief' ]] || return 2
    printf 'C:\t/\nE:\t%s/stick\nF:\t%s/odd\\x5Cmount\n' "$fixture" "$fixture"
}

# The options the completion asked for (compopt), as bash would record them.
compopt() { options+=" $*"; }

# The words of a line as bash gives them to a completion: split at blanks and
# at ":" and "=" (COMP_WORDBREAKS), each of those a word of its own, but not
# inside quotes nor after a "\".
split_words() {
    local line=$1 i c word='' quote=''
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            word+=$c
            [[ $c == "$quote" ]] && quote=''
            continue
        fi
        case $c in
            "'" | '"') quote=$c word+=$c ;;
            \\) word+=$c${line:i+1:1} && ((i += 1)) ;;
            ' ') [[ -n $word ]] && COMP_WORDS+=("$word") && word='' ;;
            : | =) [[ -n $word ]] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c") word='' ;;
            *) word+=$c ;;
        esac
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    return 0
}

# Completes the line as bash would and prints the offers, sorted, one per line.
offers() {
    split_words "$1"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    options=''
    _folvik folvik 2>/dev/null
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

# Whether the completion asked bash for no space after the offer (a drive or a folder: the path goes on).
check_nospace() {
    local line=$1 expected=$2 got=no
    offers "$line" >/dev/null
    [[ $options == *nospace* ]] && got=yes
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: "%s": nospace expected %s, got %s\n' "$line" "$expected" "$got"
        failed=1
    fi
}

check 'folvik --v' $'--verify\n--version'
check 'folvik --help' $'--help\n--help-all'
check 'folvik --verify --' $'--details\n--json'
check 'folvik --dr' '--drives'
check 'folvik --drives --' $'--brief\n--json'
check 'folvik --drives --json --' ''
check 'folvik --drives --brief --j' ''
check 'folvik --verify --details --' ''
check 'folvik --drives ' ''
check 'folvik --dates --' '--json'
check 'folvik --dates --json --' ''
check 'folvik -V' '-V'
check 'folvik -sty' $'-style\n-stylesheet'
check 'folvik -no' '-nograb'
check 'folvik -platformp' '-platformpluginpath'
check 'folvik -style F' 'Fusion'
check 'folvik --style F' 'Fusion'
check 'folvik -style=W' 'Windows'
check 'folvik -platform off' 'offscreen'
check 'folvik -platformpluginpath ' 'my docs'
check 'folvik -qwindowtitle ' ''

# Operands: drive letters beside the folders and files of the current folder.
check 'folvik --verify ' $'C:\nE:\nF:\nmy\\ docs/'
check 'folvik --dates ' $'C:\nE:\nF:\nmy\\ docs/\nnotes.txt'
check 'folvik ' $'C:\nE:\nF:\nmy\\ docs/\nnotes.txt'
check 'folvik --verify e' 'E:'
check_nospace 'folvik --verify e' yes
check 'folvik --dates n' 'notes.txt'
check 'folvik --dates Q' ''
# bash splits "--verify=" at "=" (COMP_WORDBREAKS): the words are --verify and =.
check 'folvik --verify =' $'C:\nE:\nF:\nmy\\ docs/'
check 'folvik --dates = n' 'notes.txt'
check 'folvik --dates=n' 'notes.txt'

# Drive paths: bash splits "E:\docs" at ":" and replaces only what follows
# it; a "\" typed bare must be doubled (or quoted), and so are the offers.
check 'folvik --verify E:' $'\\\\docs\\\\\n\\\\my\\ folder\\\\'
check 'folvik --dates E:\\d' '\\docs\\'
check_nospace 'folvik --dates E:\\d' yes
check 'folvik --dates e:\\d' '\\docs\\'
check 'folvik --dates E:\\docs\\' '\\docs\\inner.txt'
check_nospace 'folvik --dates E:\\docs\\' no
check 'folvik --dates E:/d' '/docs/'
check 'folvik --dates E:/docs/i' '/docs/inner.txt'
check 'folvik --dates E:\\docs/i' '\\docs/inner.txt'
check 'folvik --dates E:\\m' '\\my\ folder\\'
check 'folvik --verify E:\\' $'\\\\docs\\\\\n\\\\my\\ folder\\\\'
# A name's own "\" is offered as \x5C, the form the program reads back.
check 'folvik --dates E:\\b' '\\back\\x5Cslash'
# Quoted: bash replaces all that follows the quote.
check "folvik --dates 'E:\\b" 'E:\back\x5Cslash'
check "folvik --dates 'E:/my" 'E:/my folder/'
check 'folvik --dates "E:\\d' 'E:\\docs\\'
check 'folvik --verify=E:\\d' '\\docs\\'
check 'folvik --verify=E:' $'\\\\docs\\\\\n\\\\my\\ folder\\\\'
# A mount point in the listing's \xHH form is read back to its bytes.
check 'folvik F:\\' '\\inside.txt'
check 'folvik Q:\\' ''
[[ $(complete -p folvik) == 'complete -F _folvik folvik' ]] || { echo 'FAIL: folvik is not completed by _folvik'; failed=1; }
((failed == 0)) && echo "bash completion: every case offered what it should"
exit "$failed"
