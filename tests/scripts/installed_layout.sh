#!/bin/sh
# One build finds its shipped files from where it is: installed under a
# prefix, then moved elsewhere, and --new-study refuses what it must.
# Usage: installed_layout.sh KAZE_BINARY SOURCE_DIR
set -eu
build=$(cd "$(dirname "$1")" && pwd)
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
mv "$tmp/first" "$tmp/moved"
bin="$tmp/moved/bin"
cd "$tmp"

fail() { echo "$*" >&2; exit 1; }
"$bin/kaze" --new-study study >out.txt || fail "--new-study failed: $(cat out.txt)"
grep -q "$tmp/moved/share/kaze/workspace" out.txt || fail "not copied from the moved prefix: $(cat out.txt)"
for shipped in "$source"/workspace/*; do
  file=${shipped##*/}
  cmp -s "study/$file" "$shipped" || fail "study/$file differs"
done

# Refused, creating nothing: over an existing study, onto a file, where nothing can be made.
: >plain-file
for target in study plain-file /proc/kaze-study; do
  before=$(ls -lR study plain-file | sha256sum)
  if "$bin/kaze" --new-study "$target" >"$tmp/out.txt" 2>"$tmp/err.txt"; then fail "--new-study $target succeeded"; fi
  [ -s "$tmp/err.txt" ] || fail "--new-study $target gave no reason"
  [ "$(ls -lR study plain-file | sha256sum)" = "$before" ] || fail "--new-study $target changed a file"
done

# kaze-data finds the page and its packages from the moved prefix, too.
cd study
printf 'x13MROT<Enter>022MROT<Enter>05rot<Enter>1<Enter>0<Space>' >keys.txt
KAZE_VIDEO=headless KAZE_KEYS=keys.txt "$bin/kaze" >kaze.log 2>&1 || fail "the headless set-up failed: $(cat kaze.log)"
env -u KAZE_WEB_DIR "$bin/kaze-data" export-web --base ROT --order-seeds 2 web >web.log 2>&1 || fail "export-web: $(cat web.log)"
[ -f web/jspsych/jspsych.js ] || fail "export-web copied no engine"
[ -f web/jspsych/plugin-pipe.js ] || fail "export-web copied no DataPipe plugin: is @jspsych-contrib installed?"
# The shipped picture-plane design makes its images and slides in the new study.
"$bin/kaze-data" design PLANE.DSG >design.log 2>&1 || fail "design PLANE.DSG: $(cat design.log)"
[ -f PLANE.SLD ] && [ -f PLANE.EXP ] && [ -f images/IMA.432 ] || fail "design PLANE.DSG wrote too little: $(tail -1 design.log)"

# One version everywhere: the farewell's is the man pages' and the online study's.
version=$(sed -n 's/^Thank you for using LumiveraKAZE v\([^ ]*\)$/\1/p' kaze.log)
[ -n "$version" ] || fail "no version in the farewell: $(cat kaze.log)"
for page in kaze.1 kaze-data.1; do
  gzip -dc "$tmp/moved/share/man/man1/$page.gz" | head -n 1 | grep -qF "\"LumiveraKAZE $version\"" ||
    fail "the installed $page names another version than $version"
done
grep -qF "\"program_version\":\"$version\"" web/index.html || fail "the online study names another version than $version"

# Without DEFLT.STR the workstation says how to make a study folder.
mkdir "$tmp/empty" && cd "$tmp/empty"
printf '<Space>' >keys.txt
code=0
KAZE_VIDEO=headless KAZE_KEYS=keys.txt "$bin/kaze" >out.txt 2>err.txt || code=$?
[ "$code" -eq 1 ] || fail "kaze without DEFLT.STR: exit $code"
grep -q -- "--new-study" err.txt || fail "kaze without DEFLT.STR gave no hint: $(cat err.txt)"
echo "installed layout: ok"
