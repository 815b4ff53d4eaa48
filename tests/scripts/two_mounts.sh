#!/bin/sh
# Two FUSE mounts of one folder (bindfs), as two PCs that share a folder whose
# locks and caches do not reach both: 8 workstations, 4 on each mount, run
# sessions at once; every row of every session is there once and whole, and
# the session record agrees with the answer logs. Once without and once with
# lock forwarding. Skipped (exit 77) where FUSE cannot be mounted: it needs
# /dev/fuse, root and bindfs (scripts/install-packages test).
# Usage: two_mounts.sh KAZE_BINARY SOURCE_DIR
set -u
kaze=$1
source_dir=$2
kaze_data=$(dirname "$kaze")/kaze-data
skip() { echo "skipped: $1"; exit 77; }
[ -c /dev/fuse ] || skip "no /dev/fuse"
[ "$(id -u)" = 0 ] || skip "not running as root"
command -v bindfs >/dev/null 2>&1 || skip "bindfs is missing (scripts/install-packages test installs it)"
unmount() { fusermount3 -u "$1" 2>/dev/null || fusermount -u "$1" 2>/dev/null || umount "$1" 2>/dev/null; }

stations=8
sessions=10
slides=30
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  wait
  for mount in "$work"/*/a "$work"/*/b; do [ -d "$mount" ] && unmount "$mount"; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; exit 1; }

# A base of $slides slides over two images; subject names s<station><session>.
make_study() {
  cp "$source_dir/workspace/DEFLT.STR" "$1/"
  mkdir -p "$1/images"
  head -c 43666 /dev/zero >"$1/images/IMA.1"
  head -c 43666 /dev/zero >"$1/images/IMA.2"
  i=1
  : >"$1/EXP.SLD"
  while [ "$i" -le "$slides" ]; do
    printf 'slide %s\r\n " 1 2 %s\r\n' "$i" "$([ $((i % 2)) = 1 ] && echo y || echo n)" >>"$1/EXP.SLD"
    i=$((i + 1))
  done
}

# The key script of one station: "y" to the question whether to run beside
# the others (asked when one of them runs already; else it passes the title
# and "x" does nothing in the main menu), the base loaded, then its sessions
# one after another, each answered and left unsaved, then the program left.
keys_of() {
  script="yx26EXP<Enter>0"
  n=1
  while [ "$n" -le "$sessions" ]; do
    script="${script}3s$1$n<Enter>"
    i=1
    while [ "$i" -le "$slides" ]; do script="${script}y"; i=$((i + 1)); done
    script="${script}XKELP<Enter>nxn"
    n=$((n + 1))
  done
  printf '%s0y<Space>' "$script"
}

run_case() {
  name=$1
  case_dir="$work/$2"
  shift 2
  mkdir -p "$case_dir/real" "$case_dir/a" "$case_dir/b"
  make_study "$case_dir/real"
  bindfs "$@" "$case_dir/real" "$case_dir/a" || skip "bindfs cannot mount here"
  bindfs "$@" "$case_dir/real" "$case_dir/b" || skip "bindfs cannot mount here"
  started=$(date +%s)
  pids=""
  station=1
  while [ "$station" -le "$stations" ]; do
    mount=$([ $((station % 2)) = 1 ] && echo a || echo b)
    mkdir -p "$case_dir/station$station"
    keys_of "$station" >"$case_dir/station$station/keys.txt"
    (cd "$case_dir/$mount" && env -u KAZE_SUPPORT_CONTACT KAZE_VIDEO=headless \
      KAZE_KEYS="$case_dir/station$station/keys.txt" timeout 50 "$kaze" \
      >"$case_dir/station$station/out.txt" 2>"$case_dir/station$station/err.txt") &
    pids="$pids $!"
    station=$((station + 1))
  done
  station=1
  for pid in $pids; do
    wait "$pid" || fail "$name: station $station ended with exit code $?: $(cat "$case_dir/station$station/err.txt")"
    station=$((station + 1))
  done
  seconds=$(($(date +%s) - started))
  unmount "$case_dir/a"
  unmount "$case_dir/b"

  # Each run's own pair, nothing in the shared files of earlier versions.
  [ ! -e "$case_dir/real/answers.csv" ] && [ ! -e "$case_dir/real/sessions.csv" ] ||
    fail "$name: a workstation wrote the shared answers.csv or sessions.csv"
  [ "$(ls "$case_dir/real/logs" | grep -c '^answers-.*\.csv$')" = "$stations" ] ||
    fail "$name: not one answer log per station: $(ls "$case_dir/real/logs")"
  [ "$(ls "$case_dir/real/logs" | grep -c '^sessions-.*\.csv$')" = "$stations" ] ||
    fail "$name: not one session log per station: $(ls "$case_dir/real/logs")"
  expected=$((stations * sessions * slides))
  # Every row whole (the merge reads each), each trial once, none missing.
  merged=$("$kaze_data" -C "$case_dir/real" merge "$case_dir/merged.csv" .) || fail "$name: merge: $merged"
  echo "$merged" | grep -q "^$expected rows written" || fail "$name: not $expected rows: $merged"
  ! echo "$merged" | grep -q "present in two inputs" || fail "$name: rows repeated: $merged"
  ! echo "$merged" | grep -q "^Check:" || fail "$name: the logs disagree: $merged"
  # Each session's record agrees with its rows.
  checked=$("$kaze_data" -C "$case_dir/real" check sessions.csv) || fail "$name: check: $checked"
  [ "$(echo "$checked" | grep -c ": ok, $sessions sessions: $sessions completed, 0 quit, 0 escape, 0 interrupted$")" = "$stations" ] ||
    fail "$name: check: $checked"
  # Header and rows: every line of every answer log has the 20 fields of a row.
  torn=$(cat "$case_dir/real/logs"/answers-*.csv | awk -F, 'FNR == 1 { n = NF } NF != n' | wc -l)
  [ "$torn" = 0 ] || fail "$name: $torn torn lines"
  echo "$name: $stations workstations on two mounts, $expected rows of $((stations * sessions)) sessions, 0 lost, 0 torn, 0 repeated, ${seconds} s"
}

run_case "without lock forwarding" plain
run_case "with lock forwarding" forwarding --enable-lock-forwarding --multithreaded
