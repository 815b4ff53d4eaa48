#!/bin/sh
# Times `kaze-data design` as a whole process: a 384-slide design (12 objects
# x 4 angles x same/mirror x 4 repeats) with its outline cues matched and its
# 768 images written with their manifest rows. The 12 objects are the shipped
# four figures each turned three ways about X (and their mirrors the same
# turns of the shipped mirrors), added to a copy of workspace/MROT.STR.
# Usage: bench/design.sh BUILD_DIR [RUNS]
set -eu
build_dir=$(cd "$1" && pwd)
runs=${2:-3}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

make_folder() {
  rm -rf "$1" && mkdir "$1"
  cp "$source_dir/workspace/MROT.STR" "$1/BENCH.STR"
  : > "$1/BENCH.MIR"
  n=0
  for turn in 0 90 180; do
    for figure in 1 2 3 4; do
      n=$((n + 1))
      for kind in f m; do
        [ "$kind" = m ] && part=$((104 + figure)) || part=$((100 + figure))
        printf '%s%02d\r\n\r\n\r\n ob%d %d 0 0    0.00    0.00    0.00\r\n' "$kind" "$n" "$part" "$turn" >> "$1/BENCH.STR"
      done
      printf 'f%02d m%02d\n' "$n" "$n" >> "$1/BENCH.MIR"
    done
  done
  {
    echo "name = BENCH"
    echo "objects = BENCH.STR"
    for n in 01 02 03 04 05 06 07 08 09 10 11 12; do echo "object = f$n"; done
    echo "axis = y"
    echo "angles = 0 50 100 150"
    echo "view = -30 0 0"
    echo "zoom = 20"
    echo "repeats = 4"
    echo "seed = 1"
  } > "$1/BENCH.DSG"
}

i=1
while [ "$i" -le "$runs" ]; do
  make_folder "$scratch/run"
  start=$(date +%s.%N)
  "$build_dir/kaze-data" -C "$scratch/run" design BENCH.DSG > "$scratch/out.txt"
  end=$(date +%s.%N)
  images=$(ls "$scratch/run/images" | grep -c '^IMA\.')
  echo "run $i: $(echo "$end - $start" | bc) s, $images images (goal: at most 10 s)"
  i=$((i + 1))
done
sed -n '3,8p' "$scratch/out.txt"
