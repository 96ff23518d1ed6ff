#!/usr/bin/env bash
# Drives the bash completion of zeb as bash does: loads the file, finds the
# function `complete -p zeb` names, and for each row sets COMP_WORDS and
# COMP_CWORD, calls it and compares COMPREPLY with what the row expects.
# Usage: bash_completion_test.sh <completion file> <zeb> <work folder>
set -uo pipefail
completion=$1 zeb=$2 work=$3
rm -rf "$work"
mkdir -p "$work/store-b/sub" "$work/stuff"
cd "$work" || exit 1
"$zeb" -q --store store-a new 3 gray 2x2 && "$zeb" -q --store store-a new 12 rgb 1x1 &&
  "$zeb" -q --store store-b new 7 gray 1x1 && "$zeb" -q new 40 gray 1x1 || exit 1
touch stuff/pixels.raw

# shellcheck source=/dev/null
. "$completion" || exit 1
registered=$(complete -p zeb) || exit 1
function=$(sed -n 's/.*-F \([^ ]*\) zeb$/\1/p' <<<"$registered")
if [ -z "$function" ]; then
  echo "complete -p zeb names no function: $registered"
  exit 1
fi

failures=0
# <the words, the last one being completed>|<what COMPREPLY must hold,
# sorted, " " between>
rows=(
  "zeb |check demo export help import info ls name new parse read rm sheet write"
  "zeb e|export"
  "zeb --store store-a r|read rm"
  "zeb help i|import info"
  "zeb help ls |"
  "zeb --|--help --quiet --store --version"
  "zeb ls --|--format --help --no-header --quiet --store --version"
  "zeb new 1 gray 1x1 --s|--sensitive --store"
  "zeb --store st|store-a store-b stuff"
  "zeb --store store-b/s|store-b/sub"
  # The ids of the store given, however it is given, or of the default one.
  "zeb --store store-a info |12 3"
  "zeb --store=store-a rm 3 |12 3"
  "zeb --store store-b -q read |7"
  "zeb read |40"
  "zeb --store store-a export 1|12"
  "zeb --store missing info |"
  # new takes a new id; a FILE operand is a file; a value is the user's.
  "zeb --store store-a new |"
  "zeb --store store-a write 3 stuff/p|stuff/pixels.raw"
  "zeb ls --format |"
  "zeb --store store-a new 5 gray 1x1 --res |"
)
for row in "${rows[@]}"; do
  line=${row%%|*} expected=${row#*|}
  read -r -a COMP_WORDS <<<"$line"
  # A line that ends in a space completes a new, empty word.
  if [ "${line: -1}" = " " ]; then COMP_WORDS+=(""); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_WORDS[0]=$zeb
  COMPREPLY=()
  "$function"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "FAILED: '$line' completes to '$got', not '$expected'"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "every row completed as expected"
