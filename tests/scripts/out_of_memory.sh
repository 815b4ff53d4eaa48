#!/bin/sh
# kaze-data under a limit on its address space, as batch systems set: a limit
# the analysis fits in gives the same figures as no limit (read on one
# thread); one it does not fit in ends with a message and exit code 1, not an
# abort. Skipped (77) in a sanitizer build, whose shadow memory no such limit allows.
# Usage: out_of_memory.sh KAZE_BINARY SOURCE_DIR
set -u
kaze_data="$(dirname "$1")/kaze-data"
if ldd "$kaze_data" 2>/dev/null | grep -q 'libasan\|libtsan'; then
  echo "a sanitizer build: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 400,000 rows of 10,000 subjects.
awk 'BEGIN {
  printf "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
  printf "is_correct,rt_ms,stored_time,onset_ns,key_ns,phase,trial,order_seed,key_map,help_shown\r\n"
  for (i = 0; i < 400000; i++)
    printf "2024-01-01T00:%02d:%02d+02:00,rot,s%d,%d,1,%d,true,%d,y,y,true,%d.000,1.00,1,2,measured,%d,1,standard,false\r\n",
           int(i / 40) % 60, int(i / 2400) % 60, int(i / 40), i % 40 + 1, 1 + i % 10, 20 * (i % 10), 500 + i % 997, i % 40 + 1
}' > "$work/answers.csv"
"$kaze_data" -C "$work" analyse > "$work/free.txt" 2>&1 || { echo "no limit: exit code $?"; exit 1; }
(ulimit -v 250000 && "$kaze_data" -C "$work" analyse > "$work/limited.txt" 2>&1)
status=$?
if [ "$status" != 0 ] || ! cmp -s "$work/free.txt" "$work/limited.txt"; then
  echo "250 MB of address space: exit code $status, output:"; head -5 "$work/limited.txt"
  exit 1
fi
(ulimit -v 40000 && "$kaze_data" -C "$work" analyse > "$work/out.txt" 2> "$work/err.txt")
status=$?
if [ "$status" != 1 ] || ! grep -q '^kaze-data: out of memory$' "$work/err.txt" || grep -q 'terminate' "$work/err.txt"; then
  echo "40 MB of address space: exit code $status; stderr:"; cat "$work/err.txt"
  exit 1
fi
echo "250 MB of address space: the same figures; 40 MB: $(cat "$work/err.txt"), exit code 1"
