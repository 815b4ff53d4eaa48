#!/bin/sh
# Times `kaze-data export-png` as a whole process on 80, 250 and 999 image
# files (or the counts given), made first by the image-making bench driver in
# a scratch directory (below 999 it makes one image more); per image, and the
# system calls of one run (strace).
# Usage: bench/export-png.sh BUILD_DIR [RUNS [IMAGES...]]
set -eu
build_dir=$(cd "$1" && pwd)
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
counts=${*:-80 250 999}
maker="$build_dir/bench/make_images/kaze_make_images_bench"
export_png="$build_dir/kaze-data"

for count in $counts; do
  scratch=$(mktemp -d)
  "$maker" "$scratch" "$count" >/dev/null
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -rf "$scratch/out"
    start=$(date +%s%N)
    "$export_png" -C "$scratch" export-png out >/dev/null
    end=$(date +%s%N)
    us=$(( (end - start) / 1000 ))
    files=$(ls "$scratch/out" | wc -l)
    echo "$files images, run $((i + 1)): $((us / 1000)) ms, $((us / files)) µs per image"
    i=$((i + 1))
  done
  if command -v strace >/dev/null 2>&1; then
    rm -rf "$scratch/out"
    strace -f -c -w -e trace=fsync,fdatasync,syncfs,rename,renameat2,getdents64 -o "$scratch.strace" \
      "$export_png" -C "$scratch" export-png out >/dev/null
    echo "system calls of one export of $count images (strace -c -w):"
    cat "$scratch.strace"
    rm -f "$scratch.strace"
  fi
  rm -rf "$scratch"
done
