#!/bin/sh
# Without any display the program refuses with its two lines and exit code 0.
# Usage: no_display.sh KAZE_BINARY SOURCE_DIR
set -u
kaze=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/workspace/DEFLT.STR" "$work/"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u KAZE_VIDEO XDG_RUNTIME_DIR="$work" \
  timeout 20 "$kaze" >"$work/out.txt" 2>"$work/err.txt")
status=$?
expected="Sorry, chum, I\`m used only with good stuff, like VGA cards.
If you want to use things like CGA or other ol\`timers, try elsewhere"
if [ "$status" != 0 ] || [ "$(cat "$work/out.txt")" != "$expected" ] || [ ! -s "$work/err.txt" ]; then
  echo "exit code $status; stdout:"; cat "$work/out.txt"; echo "stderr:"; cat "$work/err.txt"
  exit 1
fi
echo "no display: refused with exit code 0"
