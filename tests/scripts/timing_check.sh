#!/bin/sh
# kaze --timing-check --short under Xvfb: the report timing-check.txt read back
# and every field checked; the lab's answers.csv beside it untouched, the
# machine's row in the run's own logs/sessions-RUN.csv, and no
# scratch folder left. Without a display, and on a display without the X test
# extension, it says so and exits 2 writing nothing.
# Usage: timing_check.sh KAZE_BINARY SOURCE_DIR
set -u
kaze=$1
source_dir=$2
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is missing (install xvfb)"; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; echo "stdout:"; cat "$work/lab/out.txt"; echo "stderr:"; cat "$work/lab/err.txt"; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # the display libraries' own allocations
mkdir "$work/lab"
printf 'the lab'"'"'s own log\r\n' >"$work/lab/answers.csv"
run() { (cd "$work/lab" && env -u KAZE_VIDEO -u KAZE_KEYS KAZE_SCALE=1 timeout 60 "$kaze" "$@" >out.txt 2>err.txt); }

# No display at all.
(unset DISPLAY; run --timing-check --short)
status=$?
[ "$status" = 2 ] || fail "without a display: exit code $status, not 2"
grep -q "no X display: DISPLAY is not set" "$work/lab/out.txt" || fail "without a display: no reason given"
[ ! -e "$work/lab/timing-check.txt" ] || fail "without a display: a report was written"

. "$source_dir/scripts/xvfb.sh"
# A display without the X test extension.
start_xvfb "$work" -extension XTEST
run --timing-check --short
status=$?
kill "$xvfb"; wait "$xvfb" 2>/dev/null; xvfb=""
[ "$status" = 2 ] || fail "without XTEST: exit code $status, not 2"
grep -q "has no X test extension (XTEST)" "$work/lab/out.txt" || fail "without XTEST: no reason given"
[ ! -e "$work/lab/timing-check.txt" ] || fail "without XTEST: a report was written"

# Arguments it does not know.
run --timing-check --long
[ $? = 2 ] || fail "an unknown argument is not refused with exit code 2"

# The short run.
start_xvfb "$work"
run --timing-check --short
status=$?
report="$work/lab/timing-check.txt"
[ -f "$report" ] || fail "no timing-check.txt (exit code $status)"
number='[0-9][0-9]*\.[0-9][0-9]*'
for pattern in \
  "^LumiveraKAZE timing check\$" \
  "^started: [0-9-]*T[0-9:]*[+-][0-9:]*\$" \
  "^display: $DISPLAY\$" \
  "^refresh: $number Hz measured (frame interval mean $number ms, sd $number ms, min $number ms, max $number ms, 29 intervals); the display mode states " \
  "^presentation: \(window surface (no hardware renderer)\|gpu (.*)\|software renderer (.*)\)\$" \
  "^answers: 8 slides answered by keys of the X test extension" \
  "^key stamp error: median $number ms, p99 $number ms, max $number ms; 0 stamped before they were sent (goal: median <= 1.00 ms, p99 <= 2.00 ms)\$" \
  "^rounding check: 0 of 8 stored times differ from (key_ns - onset_ns) rounded half up to 0.01 s (goal: 0)\$" \
  "^answer to next slide: median $number ms, p99 $number ms, max $number ms, with the log's sync to disk (goal: p99 <= 16.7 ms)\$" \
  "^log sync: median $number ms, max $number ms per row appended and synced" \
  "^verdict: \(every goal met\|GOAL MISSED: .*\)\$"; do
  grep -q "$pattern" "$report" || fail "no line matching: $pattern"
done
[ "$(wc -l <"$report")" = 11 ] || fail "the report has $(wc -l <"$report") lines, not 11"
# The exit code follows the verdict (whether the goals are met depends on the machine's load).
if grep -q "^verdict: every goal met" "$report"; then expected=0; else expected=1; fi
[ "$status" = "$expected" ] || fail "exit code $status for the verdict: $(grep verdict "$report")"
# The report on stdout too; the lab's files untouched, the scratch folder gone.
grep -q "^verdict: " "$work/lab/out.txt" || fail "the report is not on stdout"
[ "$(cat "$work/lab/answers.csv")" = "$(printf 'the lab'"'"'s own log\r\n')" ] || fail "the lab's answers.csv was changed"
[ "$(ls -A "$work/lab" | sort | tr '\n' ' ')" = "answers.csv err.txt logs out.txt timing-check.txt " ] ||
  fail "left in the folder: $(ls -A "$work/lab")"
# The machine's record in its run's own session log: the header, then one timing-check row with its verdict.
set -- "$work/lab/logs/"*
[ $# = 1 ] && case "${1##*/}" in sessions-*-[0-9]*T[0-9]*Z-[0-9]*.csv) true ;; *) false ;; esac ||
  fail "logs/ does not hold the run's session log alone: $(ls -A "$work/lab/logs")"
sessions=$1
[ "$(wc -l <"$sessions")" = 2 ] || fail "the run's session log: not a header and one row"
outcome=$([ "$expected" = 0 ] && echo goals-met || echo goal-missed)
tail -n 1 "$sessions" | grep -q ",timing-check,.*,$outcome,8" || fail "sessions.csv: no timing-check row with $outcome and 8 trials: $(tail -n 1 "$sessions")"

# A second run never writes over something that is not a regular file.
rm "$report"
mkdir "$report"
run --timing-check --short
status=$?
[ "$status" = 1 ] && grep -q "not a regular file" "$work/lab/err.txt" && [ -d "$report" ] ||
  fail "a directory at timing-check.txt: exit code $status"
echo "timing check: report with every field, exit code $expected; refusals with exit code 2"
