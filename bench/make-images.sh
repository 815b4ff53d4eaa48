#!/bin/sh
# Times the making of the 80 images of a full experiment set from one image
# description file, as a whole process, headless, in a scratch directory.
# Usage: bench/make-images.sh BUILD_DIR [RUNS [IMAGES...]]
# Prints each run's wall time, the program's own split of one step, and the
# time the process spends in fsync (from strace, on a last run). With IMAGES
# (1 to 999, several may be given) the bench driver makes that many images
# from a description file of as many lines, each count RUNS times.
set -eu
build=$1
build_dir=$(cd "$build" && pwd)
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
counts=${*:-80}
top=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bench/make_images/kaze_make_images_bench"

# The workstation itself, headless: the shipped experiment's object base (eight
# objects of ten cubes, 60 faces each) and its 80 description lines (fixed zoom).
i=0
while [ "$i" -lt "$runs" ]; do
  scratch=$(mktemp -d)
  cp "$top/workspace/DEFLT.STR" "$top/workspace/MROT.STR" "$top/workspace/MROT.IDF" "$scratch/"
  printf 'x13MROT<Enter>022MROT<Enter>00<Space>' >"$scratch/keys.txt"
  start=$(date +%s%N)
  (cd "$scratch" && KAZE_VIDEO=headless KAZE_KEYS=keys.txt "$build_dir/kaze" >/dev/null)
  end=$(date +%s%N)
  echo "kaze run $((i + 1)): whole process $(( (end - start) / 1000000 )) ms, $(ls "$scratch/images" | wc -l) images"
  rm -rf "$scratch"
  i=$((i + 1))
done

# The bench driver: the same making, with the program's own split of one step.
for count in $counts; do
  i=0
  while [ "$i" -lt "$runs" ]; do
    scratch=$(mktemp -d)
    start=$(date +%s%N)
    "$program" "$scratch" "$count" >"$scratch.out"
    end=$(date +%s%N)
    echo "$count images, run $((i + 1)): whole process $(( (end - start) / 1000000 )) ms"
    cat "$scratch.out"
    rm -rf "$scratch" "$scratch.out"
    i=$((i + 1))
  done
  if command -v strace >/dev/null 2>&1; then
    scratch=$(mktemp -d)
    strace -f -c -w -e trace=fsync,fdatasync,syncfs,rename,renameat2,openat,write,getdents64 -o "$scratch.strace" \
      "$program" "$scratch" "$count" >/dev/null
    echo "system calls of one run of $count images (strace -c -w: wall time inside each call):"
    cat "$scratch.strace"
    rm -rf "$scratch" "$scratch.strace"
  fi
done
