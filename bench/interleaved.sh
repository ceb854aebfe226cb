#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Interleaved rounds of several commands: each round runs every command once, in
# turn, so that a changing load weighs on all alike. Prints, for each command,
# the median, minimum and maximum wall time and the median CPU time (user +
# system) in milliseconds, and the median of its per-round ratios to the first
# command (wall and CPU), which pair the commands of the same round.
# Usage: bench/interleaved.sh [--cold] ROUNDS "COMMAND 1" "COMMAND 2" ...
# --cold drops the page, dentry and inode caches before each command (root only).
cold=0
if [ "$1" = "--cold" ]; then cold=1; shift; fi
rounds=$1; shift
times=$(mktemp)
trap 'rm -f "$times"' EXIT
for ((i = 0; i < rounds; i++)); do
  k=0
  for cmd in "$@"; do
    if [ $cold = 1 ]; then sync; echo 3 > /proc/sys/vm/drop_caches; fi
    /usr/bin/time -f "%e %U %S" -o "$times" bash -c "$cmd" > /dev/null 2>&1
    echo "$i $k $(tail -1 "$times")"; k=$((k + 1))
  done
done | python3 -c "
import sys, statistics as st
wall, cpu = {}, {}
for line in sys.stdin:
    i, k, e, u, s = line.split()
    wall.setdefault(int(k), {})[int(i)] = float(e) * 1000
    cpu.setdefault(int(k), {})[int(i)] = (float(u) + float(s)) * 1000
cmds = sys.argv[1:]
for k in sorted(wall):
    w = list(wall[k].values()); c = list(cpu[k].values())
    rw = st.median(wall[k][i] / wall[0][i] for i in wall[k] if wall[0][i] > 0)
    rc = st.median(cpu[k][i] / cpu[0][i] for i in cpu[k] if cpu[0][i] > 0)
    print(f'{st.median(w):7.0f} ms wall [{min(w):.0f} … {max(w):.0f}], cpu {st.median(c):7.0f} ms, '
          f'paired ratio wall {rw:.2f} cpu {rc:.2f}  {cmds[k]}')
" "$@"
