#!/bin/sh
# Times `kaze-data analyse` as a whole process, with its peak memory
# (/usr/bin/time -v), on generated answer logs of ROWS rows and SUBJECTS
# subjects (sessions of 40 slides, two of them practice), and the session
# start's count of subjects (alternating answer keys) on a log of
# COUNT_ROWS rows (7,300,000 by default: about 1 GB; 0 for none), in one
# answers.csv and then in 8 runs' own logs.
# Prints the SHA-256 of each analysis, to compare two builds byte for byte.
# Beside each run, the same slopes by pandas reading only the columns they
# need (bench/analyse_pandas.py, Debian's python3-pandas), timed the same
# way; the run fails when the slopes differ (PANDAS=0: no pandas run).
# Usage: [COUNT_ROWS=N] bench/analyse.sh BUILD_DIR [RUNS [ROWS:SUBJECTS...]]
set -eu
build_dir=$(cd "$1" && pwd)
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
cases=${*:-100000:100 1000000:100 1000000:10000 10000000:100}
kaze_data="$build_dir/kaze-data"
counter="$build_dir/bench/subject_count/kaze_subject_count_bench"
pandas_script="$(cd "$(dirname "$0")" && pwd)/analyse_pandas.py"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# make_log ROWS SUBJECTS FILE
make_log() {
  awk -v rows="$1" -v subjects="$2" 'BEGIN {
    srand(18)
    printf "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    printf "is_correct,rt_ms,stored_time,onset_ns,key_ns,phase,trial,order_seed,key_map,help_shown\r\n"
    for (i = 0; i < rows; i++) {
      session = int(i / 40); slide = i % 40 + 1
      t = session * 37; day = int(t / 86400)
      started = sprintf("2024-%02d-%02dT%02d:%02d:%02d+02:00", 1 + int(day / 28), 1 + day % 28,
                        int(t % 86400 / 3600), int(t % 3600 / 60), t % 60)
      same = slide % 4 != 0
      angle = same ? 20 * (slide % 10) : ""
      correct_key = same ? "y" : "n"
      answer = rand() < 0.9 ? correct_key : (correct_key == "y" ? "n" : "y")
      if (rand() < 0.002) answer = "ESC"
      rt = 400 + rand() * 2600
      onset = 1000000000000 + i * 3000000000
      printf "%s,rot,s%d,%d,%d,%d,%s,%s,%s,%s,%s,%.3f,%.2f,%.0f,%.0f,%s,%d,%d,standard,false\r\n",
             started, session % subjects, slide, slide, slide + 40, same ? "true" : "false", angle, correct_key,
             answer, answer == correct_key ? "true" : "false", rt, rt / 1000, onset, onset + rt * 1000000,
             slide <= 2 ? "practice" : "measured", slide, session + 1
    }
  }' > "$3"
}

for case in $cases; do
  rows=${case%%:*}
  subjects=${case##*:}
  mkdir -p "$scratch/$case"
  make_log "$rows" "$subjects" "$scratch/$case/answers.csv"
  size=$(stat -c %s "$scratch/$case/answers.csv")
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -v -o "$scratch/time" "$kaze_data" -C "$scratch/$case" analyse --force --out "$scratch/figures.csv" \
      > "$scratch/out" 2> /dev/null
    seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time")
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
    echo "$rows rows, $subjects subjects, $((size / 1000000)) MB, run $((i + 1)): $seconds, $((kb / 1024)) MB peak RSS, output $(sha256sum < "$scratch/out" | cut -c1-16)"
    if [ "${PANDAS:-1}" != 0 ]; then
      /usr/bin/time -v -o "$scratch/time" /usr/bin/python3 "$pandas_script" "$scratch/$case/answers.csv" \
        --check "$scratch/figures.csv" > /dev/null
      seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time")
      kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
      echo "  pandas, the needed columns: $seconds, $((kb / 1024)) MB peak RSS, the same slopes"
    fi
    i=$((i + 1))
  done
  rm -rf "${scratch:?}/$case"
done

count_rows=${COUNT_ROWS:-7300000}
if [ -x "$counter" ] && [ "$count_rows" -gt 0 ]; then
  last=count
  mkdir -p "$scratch/$last"
  make_log "$count_rows" 100 "$scratch/$last/answers.csv"
  size=$(stat -c %s "$scratch/$last/answers.csv")
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -v -o "$scratch/time" "$counter" "$scratch/$last" rot newcomer > "$scratch/out"
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
    echo "session start's subject count, $((size / 1000000)) MB log, run $((i + 1)): $(cat "$scratch/out"), $((kb / 1024)) MB peak RSS"
    i=$((i + 1))
  done
  # The same rows as 8 runs' own logs (logs/answers-RUN.csv), each session in one of them.
  mkdir -p "$scratch/$last/logs"
  awk -v dir="$scratch/$last/logs" 'NR == 1 { header = $0; next }
    { session = int((NR - 2) / 40); file = sprintf("%s/answers-pc%d-20240101T000000Z-%d.csv", dir, session % 8, session % 8)
      if (!(file in started)) { print header > file; started[file] = 1 }
      print > file }' "$scratch/$last/answers.csv"
  rm "$scratch/$last/answers.csv"
  i=0
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -v -o "$scratch/time" "$counter" "$scratch/$last" rot newcomer > "$scratch/out"
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time")
    echo "the same in 8 runs' logs, run $((i + 1)): $(cat "$scratch/out"), $((kb / 1024)) MB peak RSS"
    i=$((i + 1))
  done
fi
