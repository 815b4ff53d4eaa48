# Sourced by the scripts that need a virtual display.
# start_xvfb DIR: starts Xvfb on a display it picks itself and waits until it
# accepts clients (it writes the number then); sets xvfb (its PID) and
# DISPLAY. Working files go to DIR. Ends the calling script when Xvfb does
# not start.
start_xvfb() {
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  number=$(timeout 20 head -n 1 "$1/display")
  [ -n "$number" ] || { echo "Xvfb did not start"; cat "$1/xvfb.log"; exit 1; }
  DISPLAY=":$number"
  export DISPLAY
}
