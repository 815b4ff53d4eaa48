#!/bin/sh
# Answer-time accuracy of the real window: starts Xvfb, runs the timing
# benchmark (which starts the program, answers every slide with key events of
# the X test extension at known times and reads answers.csv back) in a scratch
# directory on the disk, so the log's fsync costs what it costs for a subject.
# Usage: bench/slide-timing.sh BUILD_DIR [SLIDES [IDLE_SECONDS [SEED]]]
set -eu
build=$1
shift
program="$build/bench/timing/kaze_slide_timing"
kaze="$build/kaze"
[ -x "$program" ] || { echo "$program is missing (build with libxtst-dev installed)"; exit 1; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing (install xvfb)"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/slide-timing.XXXXXX")
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "$scratch"
echo "scratch directory on: $(df -P "$scratch" | awk 'NR == 2 { print $1 " (" $6 ")" }')"
"$program" "$kaze" "$scratch/work" "$@" || {
  echo "program stderr:"; cat "$scratch/work/stderr.txt" 2>/dev/null; exit 1;
}
