#!/bin/sh
# Answer-time accuracy of the real window: starts Xvfb, runs the timing
# benchmark (which starts the program, answers every slide with key events of
# the X test extension at known times and reads the run's answer log back) in a scratch
# directory on the disk, so the log's fsync costs what it costs for a subject.
# Usage: bench/slide-timing.sh [--disk-load] BUILD_DIR [SLIDES [IDLE_SECONDS [SEED]]]
# --disk-load runs a parallel writer beside the program, in the directory of
# the answer log: 4 MiB written and synced (dd conv=fsync) again and again, as
# another process on a shared disk might.
set -eu
disk_load=""
if [ "${1:-}" = "--disk-load" ]; then
  disk_load=1
  shift
fi
build=$1
shift
program="$build/bench/timing/kaze_slide_timing"
kaze="$build/kaze"
[ -x "$program" ] || { echo "$program is missing (build with libxtst-dev installed)"; exit 1; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing (install xvfb)"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/slide-timing.XXXXXX")
xvfb=""
writer=""
cleanup() {
  if [ -n "$writer" ]; then  # the writer ends after its current dd
    touch "$scratch/stop-writer"
    wait "$writer" 2>/dev/null || true
  fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "$scratch"
echo "scratch directory on: $(df -P "$scratch" | awk 'NR == 2 { print $1 " (" $6 ")" }')"
if [ -n "$disk_load" ]; then
  mkdir -p "$scratch/work"
  (while [ ! -e "$scratch/stop-writer" ]; do dd if=/dev/zero of="$scratch/work/load.bin" bs=1M count=4 conv=fsync 2>/dev/null; done) &
  writer=$!
  echo "parallel writer: dd conv=fsync in $scratch/work"
fi
"$program" "$kaze" "$scratch/work" "$@" || {
  echo "program stderr:"; cat "$scratch/work/stderr.txt" 2>/dev/null; exit 1;
}
