#!/bin/sh
# The documents' own check: every command example of README.md and docs/*.md
# runs, and every link between the pages leads somewhere.
#
# Code blocks are fenced, and their info string says what they are:
#   ```sh           commands, run; each must exit 0
#   ```sh exit=N    commands, run; the block must end with status N (under set -e
#                   its first failing command ends it)
#   ```sh not-run   commands that cannot run here (a window, a long benchmark):
#                   only the files and the kaze-data subcommands they name are checked
#   ```text         output, a file's content, a listing: never run
# README.md's blocks run first, in a fresh tree laid out as after ./run (build/kaze,
# build/kaze-data, workspace/, workdir/); each other page runs its blocks, in page
# order, in a fresh copy of that tree as README.md left it. A block starts in the
# directory where the previous block of its page ended.
#
# Usage: check-docs.sh KAZE KAZE_DATA SOURCE_DIR [DOCS_ROOT]
#   DOCS_ROOT holds README.md and docs/ (default SOURCE_DIR)
set -u
kaze=$1
kaze_data=$2
source_dir=$3
docs_root=${4:-$3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=$work/problems
: >"$problems"
problem() { printf '%s\n' "$1" >>"$problems"; }

pages="README.md"
for page in "$docs_root"/docs/*.md; do
  [ -e "$page" ] && pages="$pages docs/${page##*/}"
done

# --- Reading the pages: blocks, headings, links, code spans -------------------
# For each page: its blocks as $work/pages/<n>/<k>.sh with an index line
# "<k> <line> <kind> <exit>", its headings' anchors, and every link and code text.
n=0
for page in $pages; do
  n=$((n + 1))
  dir=$work/pages/$n
  mkdir -p "$dir"
  printf '%s\n' "$page" >"$dir/name"
  awk -v dir="$dir" -v page="$page" '
    function complain(line, text) { print page ":" line ": " text > (dir "/problems") }
    # The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens.
    function anchor(text) {
      text = tolower(text)
      gsub(/[^a-z0-9 _-]/, "", text)
      gsub(/ /, "-", text)
      return text
    }
    function code_text(line,    rest) {  # the inline code spans of a line, for the name checks
      rest = line
      while (match(rest, /`[^`]+`/)) {
        print substr(rest, RSTART + 1, RLENGTH - 2) > (dir "/code")
        rest = substr(rest, RSTART + RLENGTH)
      }
    }
    function links(line,    rest) {
      gsub(/`[^`]*`/, "", line)
      rest = line
      while (match(rest, /\]\([^) ]*\)/)) {
        print NR " " substr(rest, RSTART + 2, RLENGTH - 3) > (dir "/links")
        rest = substr(rest, RSTART + RLENGTH)
      }
    }
    BEGIN {
      blocks = 0; fence = 0; blank = 1
      # The start of a line that is a command, not output.
      command = "([$] |[.][.]?/build/kaze|build/kaze|kaze-data |kaze |[.]/run|[.]/test|cmake |ninja |ctest |sh bench/)"
    }
    { sub(/\r$/, "") }
    fence {
      if ($0 ~ /^```[ ]*$/) { fence = 0; close(file); blank = 0; next }
      print > file
      if (kind != "text") print > (dir "/code")
      else if ($0 ~ ("^" command))
        complain(NR, "a command in a text block (make it a sh block): " $0)
      next
    }
    /^```/ {
      info = substr($0, 4)
      sub(/^[ ]+/, "", info)
      sub(/[ ]+$/, "", info)
      blocks++
      fence = 1
      start = NR
      file = dir "/" blocks ".sh"
      printf "" > file
      status = 0
      if (info == "sh") kind = "run"
      else if (info ~ /^sh exit=[0-9]+$/) { kind = "run"; status = substr(info, 9) + 0 }
      else if (info == "sh not-run") kind = "not-run"
      else if (info == "text") kind = "text"
      else {
        complain(NR, "a code block says \"" info "\": sh, sh exit=N, sh not-run or text")
        kind = "text"
      }
      print blocks " " NR " " kind " " status > (dir "/index")
      next
    }
    blank && !list && $0 ~ ("^    " command) { complain(NR, "a command in an indented block (make it a sh block): " $0) }
    /^#+ / { h = $0; sub(/^#+ /, "", h); print anchor(h) > (dir "/anchors") }
    /^[ ]*([-*]|[0-9]+\.) / { list = 1 }
    /^$/ { blank = 1; next }
    !/^[ ]/ && !/^[ ]*([-*]|[0-9]+\.) / { list = 0 }
    { blank = 0; code_text($0); links($0) }
    END { if (fence) complain(start, "a code block that is never closed") }
  ' "$docs_root/$page"
  for f in problems index anchors links code; do [ -e "$dir/$f" ] || : >"$dir/$f"; done
  cat "$dir/problems" >>"$problems"
done

# --- Links between the pages --------------------------------------------------
page_dir_of() { for d in "$work"/pages/*; do [ "$(cat "$d/name")" = "$1" ] && echo "$d"; done; }
for dir in "$work"/pages/*; do
  page=$(cat "$dir/name")
  base=$(dirname "$page")
  while read -r line target; do
    case $target in
      http://* | https://* | mailto:*) continue ;;
    esac
    path=${target%%#*}
    fragment=""
    case $target in *"#"*) fragment=${target#*#} ;; esac
    if [ -z "$path" ]; then
      linked=$page
    else
      linked=$(cd "$docs_root/$base" 2>/dev/null && realpath -m --relative-to="$docs_root" "$path")
    fi
    if [ ! -e "$docs_root/$linked" ]; then
      problem "$page:$line: a link to $target, which is not there"
      continue
    fi
    if [ -n "$fragment" ]; then
      target_dir=$(page_dir_of "$linked")
      if [ -z "$target_dir" ] || ! grep -qxF -- "$fragment" "$target_dir/anchors"; then
        problem "$page:$line: a link to $target, whose page has no heading #$fragment"
      fi
    fi
  done <"$dir/links"
done

# --- Names in code: kaze-data subcommands, kaze's options, files of the tree ---
subcommands=$("$kaze_data" --help 2>/dev/null | awk '/^Subcommands:/ { s = 1; next } s && NF { print $1 }')
[ -n "$subcommands" ] || problem "kaze-data --help lists no subcommands"
kaze_usage=$("$kaze" --no-such-option 2>&1 </dev/null)
for dir in "$work"/pages/*; do
  page=$(cat "$dir/name")
  # "kaze-data [-C DIR] WORD": WORD must be a subcommand.
  for word in $(awk '{
      rest = $0
      while (match(rest, /kaze-data( -C [^ ]+)? [a-z][a-z-]*/)) {
        hit = substr(rest, RSTART, RLENGTH); n = split(hit, w, " "); print w[n]
        rest = substr(rest, RSTART + RLENGTH)
      }
    }' "$dir/code" | sort -u); do
    printf '%s\n' "$subcommands" | grep -qxF -- "$word" || problem "$page: kaze-data has no subcommand \"$word\""
  done
  for option in $(grep -o 'kaze --[a-z-]*' "$dir/code" | sed 's/^kaze //' | sort -u); do
    case $kaze_usage in *"$option"*) ;; *) problem "$page: kaze has no option \"$option\"" ;; esac
  done
  # Files of the source tree that a not-run block names.
  while read -r k line kind status; do
    [ "$kind" = not-run ] || continue
    for word in $(grep -oE '(^|[ =(])(\.\./)*(bench|scripts|tests|fuzz|web|cmake)/[A-Za-z0-9_./-]*|\./(run|test)' "$dir/$k.sh" |
                  sed -E 's/^[ =(]//; s#^(\.\./)+##; s#^\./##'); do
      [ -e "$source_dir/$word" ] || problem "$page:$line: the block names $word, which is not in the source tree"
    done
  done <"$dir/index"
done

# --- Running the commands -----------------------------------------------------
tree=$work/tree
mkdir -p "$tree/build"
ln -s "$kaze" "$tree/build/kaze"
ln -s "$kaze_data" "$tree/build/kaze-data"
cp -r "$source_dir/workspace" "$tree/workspace"
cp -r "$source_dir/workspace" "$tree/workdir"

# A block runs under set -e, so its first failing command ends it with that status;
# where it ended is kept for the next block of the page.
cat >"$work/block.sh" <<'RUNNER'
trap 'pwd >"$CWD_FILE"' EXIT
set -e
. "$BLOCK"
RUNNER
ran=0
# run_page DIR TREE: the page's blocks in TREE, each in the directory the last one left.
run_page() {
  dir=$1
  page=$(cat "$dir/name")
  printf '%s\n' "$2" >"$work/cwd"
  while read -r k line kind status; do
    [ "$kind" = run ] || continue
    ran=$((ran + 1))
    (cd "$(cat "$work/cwd")" && env -u DISPLAY -u WAYLAND_DISPLAY -u KAZE_VIDEO -u KAZE_KEYS TZ=UTC \
       ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
       CWD_FILE="$work/cwd" BLOCK="$dir/$k.sh" timeout 300 sh "$work/block.sh" >"$work/out" 2>"$work/err" </dev/null)
    got=$?
    if [ "$got" != "$status" ]; then
      {
        echo "$page:$line: the block exited with $got, not $status:"
        sed 's/^/    /' "$dir/$k.sh"
        echo "  stdout:"; tail -n 20 "$work/out" | sed 's/^/    /'
        echo "  stderr:"; tail -n 20 "$work/err" | sed 's/^/    /'
      } >>"$problems"
    fi
  done <"$dir/index"
}

readme_dir=$work/pages/1
run_page "$readme_dir" "$tree"
for dir in "$work"/pages/*; do
  [ "$dir" = "$readme_dir" ] && continue
  grep -q ' run ' "$dir/index" || continue
  copy=$work/tree-$(basename "$dir")
  cp -a "$tree" "$copy"
  run_page "$dir" "$copy"
  rm -rf "$copy"
done

if [ -s "$problems" ]; then
  cat "$problems"
  exit 1
fi
echo "docs: $ran command blocks ran, every link leads to its page and heading"
