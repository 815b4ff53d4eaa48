#!/bin/sh
# Times kaze-data make-figures (48 figures of 10 cubes with 3 bends) and
# import-model of a generated OBJ model of FACES triangles (100,000 by
# default) as whole processes, with their peak memory (/usr/bin/time -v);
# then exports the imported model again.
# Usage: bench/models.sh BUILD_DIR [RUNS [FACES]]
set -eu
kaze_data="$(cd "$1" && pwd)/kaze-data"
runs=${2:-3}
faces=${3:-100000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A wavy sheet of FACES triangles over a square grid, off the 0.01 grid so that it is scaled.
side=$(awk -v f="$faces" 'BEGIN { n = int(sqrt(f / 2)); print n * n * 2 < f ? n + 1 : n }')
awk -v n="$side" 'BEGIN {
  for (y = 0; y <= n; y++) for (x = 0; x <= n; x++)
    printf "v %.5f %.5f %.5f\n", x * 0.0137, y * 0.0137, sin(x * 0.1) * cos(y * 0.13) * 0.2
  for (y = 0; y < n; y++) for (x = 0; x < n; x++) {
    a = y * (n + 1) + x + 1
    printf "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1
  }
}' > "$scratch/sheet.obj"
echo "model: $(grep -c '^f' "$scratch/sheet.obj") faces, $(grep -c '^v' "$scratch/sheet.obj") points, $(($(stat -c %s "$scratch/sheet.obj") / 1000000)) MB"

measure() {  # LABEL COMMAND...
  label=$1
  shift
  /usr/bin/time -v -o "$scratch/time" "$@" > "$scratch/out"
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time")
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
  echo "$label: $seconds, $((kb / 1024)) MB peak RSS"
}

i=0
while [ "$i" -lt "$runs" ]; do
  rm -f "$scratch"/FIG.* "$scratch"/BIG.STR "$scratch"/back.obj
  measure "make-figures 48 x 10 cubes, 3 bends, run $((i + 1))" \
    "$kaze_data" -C "$scratch" make-figures --count 48 --cubes 10 --bends 3 --seed $((i + 1)) FIG
  measure "import-model $faces faces, run $((i + 1))" "$kaze_data" -C "$scratch" import-model sheet.obj --base BIG
  measure "export-model $faces faces, run $((i + 1))" \
    "$kaze_data" -C "$scratch" export-model --base BIG --object sheet --format obj back.obj
  i=$((i + 1))
done
