# Sourced by the scripts that need a virtual display.
# start_xvfb DIR [OPTION...]: starts Xvfb, with the options given, on a
# display it picks itself and waits until it accepts clients (it writes the
# number then); sets xvfb (its PID) and DISPLAY. Working files go to DIR. Ends the calling script when Xvfb does
# not start.
start_xvfb() {
  xvfb_dir=$1
  shift
  rm -f "$xvfb_dir/display"
  mkfifo "$xvfb_dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$xvfb_dir/display" >"$xvfb_dir/xvfb.log" 2>&1 &
  xvfb=$!
  number=$(timeout 20 head -n 1 "$xvfb_dir/display")
  [ -n "$number" ] || { echo "Xvfb did not start"; cat "$xvfb_dir/xvfb.log"; exit 1; }
  DISPLAY=":$number"
  export DISPLAY
}
