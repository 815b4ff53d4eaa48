#!/bin/sh
# The man pages name every command and option the programs' help shows, and
# every setting the workstation reads, so neither can go stale unnoticed.
# Usage: man_pages.sh KAZE_BINARY SOURCE_DIR
set -eu
kaze_data="$(dirname "$1")/kaze-data"
top=$2
plain() { sed 's/\\-/-/g; s/\\f[BIRP]//g' "$top/docs/man/$1"; }
missing=0
expect() {  # PAGE WORD
  if ! plain "$1" | grep -qF -- "$2"; then
    echo "docs/man/$1 does not name $2" >&2
    missing=1
  fi
}
commands=$("$kaze_data" --help | awk '/^Subcommands:/{f=1; next} f && NF {print $1}')
[ -n "$commands" ] || { echo "kaze-data --help lists no commands" >&2; exit 1; }
for command in $commands; do
  expect kaze-data.1 "$command"
  for option in $("$kaze_data" "$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] || expect kaze-data.1 "$option"
  done
done
for variable in $(grep -oE '"KAZE_[A-Z_]+"' "$top"/src/*/*.cpp | cut -d'"' -f2 | sort -u); do
  case $variable in KAZE_WEB_DIR) expect kaze-data.1 "$variable" ;; *) expect kaze.1 "$variable" ;; esac
done
for option in $("$1" --bad-option 2>&1 | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  expect kaze.1 "$option"
done
exit $missing
