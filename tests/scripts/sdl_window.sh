#!/bin/sh
# The real SDL window under Xvfb, driven by xdotool as a person would: the
# title turns, "4" opens the info screen, Enter returns to the menu, "0" says
# goodbye and a key ends the program with exit code 0 and the final message.
# Usage: sdl_window.sh KAZE_BINARY SOURCE_DIR
set -u
kaze=$1
source_dir=$2
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is missing (install xvfb and xdotool)"; exit 1; }
done

work=$(mktemp -d)
cp "$source_dir/workspace/DEFLT.STR" "$work/"
kaze_pid=""
xvfb=""
cleanup() {
  [ -n "$kaze_pid" ] && kill "$kaze_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

. "$source_dir/scripts/xvfb.sh"
start_xvfb "$work"
# The display libraries that SDL loads (X11, dbus) keep allocations to the end of
# the process; LeakSanitizer would blame them on us. Our own code is checked for
# leaks by every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

cd "$work"
env -u KAZE_VIDEO KAZE_SCALE=1 KAZE_SUPPORT_CONTACT=help@lab.example "$kaze" >"$work/out.txt" 2>"$work/err.txt" &
kaze_pid=$!

# The visible window: the program may make and drop a hidden one first.
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^LumiveraKAZE$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/err.txt"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
# SDL queues the keys; the program reads them in order whatever its speed.
xdotool key --clearmodifiers --delay 100 4 Return 0 space

# The program ends by itself after the last key; give it 20 s at most.
for i in $(seq 1 200); do kill -0 "$kaze_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$kaze_pid" 2>/dev/null && { echo "the program did not end"; exit 1; }
wait "$kaze_pid"
status=$?
kaze_pid=""
expected="Thank you for using LumiveraKAZE v1.1
For support, contact: help@lab.example"
if [ "$status" != 0 ] || [ "$(cat "$work/out.txt")" != "$expected" ]; then
  echo "exit code $status; stdout:"; cat "$work/out.txt"; echo "stderr:"; cat "$work/err.txt"
  exit 1
fi
echo "real window: exit code 0 and the final message"
