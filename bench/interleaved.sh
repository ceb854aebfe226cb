#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Interleaved rounds of several commands: each round runs every command once, in
# turn, so that a changing load weighs on all alike. Prints the median and the
# minimum wall time of each command in milliseconds.
# Usage: bench/interleaved.sh ROUNDS "COMMAND 1" "COMMAND 2" ...
rounds=$1; shift
for ((i=0;i<rounds;i++)); do
  k=0
  for cmd in "$@"; do
    s=$(date +%s%N); eval "$cmd" >/dev/null 2>&1; e=$(date +%s%N)
    echo "$k $(( (e-s)/1000000 ))"; k=$((k+1))
  done
done | python3 -c "
import sys,statistics as st
d={}
for l in sys.stdin:
    k,v=l.split(); d.setdefault(int(k),[]).append(int(v))
cmds=sys.argv[1:]
for k in sorted(d): print(f'{st.median(d[k]):7.0f} ms median, {min(d[k]):5d} min  {cmds[k]}')
" "$@"
