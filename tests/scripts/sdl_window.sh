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
display=""
for n in $(seq 70 99); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$kaze_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
kaze_pid=""
trap cleanup EXIT
export DISPLAY="$display"
# The display libraries that SDL loads (X11, dbus) keep allocations to the end of
# the process; LeakSanitizer would blame them on us. Our own code is checked for
# leaks by every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for i in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

(cd "$work" && env -u KAZE_VIDEO KAZE_SCALE=1 KAZE_SUPPORT_CONTACT=help@lab.example "$kaze" >"$work/out.txt" 2>"$work/err.txt"; echo $? >"$work/status") &
kaze_pid=$!

window=$(timeout 20 xdotool search --sync --name '^LumiveraKAZE$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/err.txt"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1
for key in 4 Return 0 space; do
  xdotool key --clearmodifiers "$key"
  sleep 0.5
done

for i in $(seq 1 100); do [ -e "$work/status" ] && break; sleep 0.1; done
[ -e "$work/status" ] || { echo "the program did not end"; exit 1; }
status=$(cat "$work/status")
expected="Thank you for using LumiveraKAZE v1.1
For support, contact: help@lab.example"
if [ "$status" != 0 ] || [ "$(cat "$work/out.txt")" != "$expected" ]; then
  echo "exit code $status; stdout:"; cat "$work/out.txt"; echo "stderr:"; cat "$work/err.txt"
  exit 1
fi
echo "real window: exit code 0 and the final message"
