#!/bin/sh
# The documents' check on pages with one fault each: every fault is named, with
# its page and line, and the check fails; a page without a fault passes, its
# blocks run where the README's left off.
# Usage: check-faults.sh KAZE KAZE_DATA SOURCE_DIR
set -u
kaze=$1
kaze_data=$2
source_dir=$3
check=$(dirname "$0")/check-docs.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# expect STATUS MESSAGE: runs the check on $work/root and wants STATUS and MESSAGE in its output.
expect() {
  cases=$((cases + 1))
  sh "$check" "$kaze" "$kaze_data" "$source_dir" "$work/root" >"$work/out" 2>&1
  status=$?
  if [ "$status" != "$1" ] || ! grep -qF -- "$2" "$work/out"; then
    failures=$((failures + 1))
    echo "case $cases: wanted status $1 and \"$2\", got status $status:"
    sed 's/^/    /' "$work/out"
  fi
}
# page FILE: the page's text from stdin, in a fresh root.
fresh() { rm -rf "$work/root"; mkdir -p "$work/root/docs"; }
page() { mkdir -p "$(dirname "$work/root/$1")"; cat >"$work/root/$1"; }

fence='```'

fresh; page README.md <<EOF
$fence sh
no-such-command-anywhere
$fence
EOF
expect 1 "README.md:1: the block exited with 127, not 0"

fresh; page README.md <<EOF
Text.

$fence sh exit=1
true
$fence
EOF
expect 1 "README.md:3: the block exited with 0, not 1"

fresh; page README.md <<EOF
$fence sh
build/kaze-data -C workdir no-such-subcommand
$fence
EOF
expect 1 'README.md: kaze-data has no subcommand "no-such-subcommand"'

fresh; page README.md <<EOF
Run \`kaze --no-such-option\` first.
EOF
expect 1 'README.md: kaze has no option "--no-such-option"'

fresh; page README.md <<EOF
See [the guide](docs/guide.md).
EOF
expect 1 "README.md:1: a link to docs/guide.md, which is not there"

fresh; page README.md <<EOF
# Title

See [the guide](docs/guide.md#keys) and [above](#title).
EOF
page docs/guide.md <<EOF
# The guide

## Menus
EOF
expect 1 "README.md:3: a link to docs/guide.md#keys, whose page has no heading #keys"

fresh; page README.md <<EOF
$fence bash
ls
$fence
EOF
expect 1 'README.md:1: a code block says "bash"'

fresh; page README.md <<EOF
$fence text
build/kaze-data -C workdir analyse
$fence
EOF
expect 1 "README.md:2: a command in a text block (make it a sh block)"

fresh; page README.md <<EOF
Run it:

    build/kaze-data -C workdir analyse
EOF
expect 1 "README.md:3: a command in an indented block (make it a sh block)"

fresh; page README.md <<EOF
$fence sh not-run
sh bench/no-such-benchmark.sh build 3
$fence
EOF
expect 1 "README.md:1: the block names bench/no-such-benchmark.sh, which is not in the source tree"

fresh; page README.md <<EOF
$fence sh
true
EOF
expect 1 "README.md:1: a code block that is never closed"

# No fault: a page's blocks start where the README's walk left its files, each block
# where the previous one ended; kaze-data runs on a copy of the shipped workspace.
fresh; page README.md <<EOF
# Title

$fence sh
mkdir walk && cp workspace/* walk/
$fence
EOF
page docs/next.md <<EOF
Back to [the title](../README.md#title).

$fence sh
cd walk
$fence

$fence sh
test "\$(basename "\$PWD")" = walk && ../build/kaze-data check MROT.STR
$fence
EOF
expect 0 "docs: 3 command blocks ran"

if [ "$failures" != 0 ]; then
  echo "$failures of $cases cases failed"
  exit 1
fi
echo "docs check: all $cases cases as expected"
