#!/bin/sh
# The mixed-model scripts recover a known group slope, from the answer log and
# from its BIDS export, within 1 ms/deg.
# Usage: mixed_models.sh KAZE_DATA SOURCE_DIR
set -eu
kaze_data=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3
"$python" "$top/tests/analysis/simulate_study.py" "$work/answers.csv" 15
"$kaze_data" -C "$work" export-bids bids answers.csv >"$work/bids.log" 2>&1 || { cat "$work/bids.log"; exit 1; }

failed=0
check() {  # NAME OUTPUT_FILE
  slope=$(sed -n 's/^slope_ms_per_deg=//p' "$2")
  if [ -z "$slope" ]; then
    echo "$1: no slope"; cat "$2"; failed=1; return
  fi
  if awk -v s="$slope" 'BEGIN { d = s - 15; exit !(d < 1 && d > -1) }'; then
    echo "$1: slope $slope ms/deg (simulated 15)"
  else
    echo "$1: slope $slope ms/deg, more than 1 ms/deg from the simulated 15"; cat "$2"; failed=1
  fi
}
for input in answers.csv bids; do
  Rscript "$top/analysis/mixed-model.R" "$work/$input" >"$work/r.out" 2>&1 || { cat "$work/r.out"; exit 1; }
  check "lme4 on $input" "$work/r.out"
  "$python" "$top/analysis/mixed_model.py" "$work/$input" >"$work/py.out" 2>&1 || { cat "$work/py.out"; exit 1; }
  check "statsmodels on $input" "$work/py.out"
done
# The withdrawn subject is left out by both readers alike.
grep -q "^trials: 2400 same-object trials" "$work/r.out" || { echo "lme4 kept other trials:"; cat "$work/r.out"; failed=1; }
grep -q "^trials: 2400 same-object trials" "$work/py.out" || { echo "statsmodels kept other trials:"; cat "$work/py.out"; failed=1; }
exit $failed
