#!/usr/bin/env bash
# Checks that every tracked C and C++ file of the project is laid out as
# clang-format writes it with the root's .clang-format; names each one that
# is not, with the change clang-format would make. With --fix, rewrites them
# instead. Build folders and the fuzz targets' corpora are not looked at
# (only tracked sources are, and corpora are inputs, not code).
#
#   scripts/format.sh [--fix]
#
# Ends with one line "format: N files as written, N to change" and exits 1
# when a file needs a change.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages clang-format git

fix=0
[ "${1:-}" = --fix ] && fix=1

if ! files=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!:fuzz/corpus/*'); then
  echo "format: this is not a git checkout; the check reads the tracked files" >&2
  exit 1
fi
formatted=$(mktemp) || exit 1
trap 'rm -f "$formatted"' EXIT
good=0 bad=0
while IFS= read -r file; do
  [ -n "$file" ] || continue
  if [ "$fix" -eq 1 ]; then
    clang-format --style=file -i "$file" || exit 1
  elif ! clang-format --style=file "$file" >"$formatted"; then
    echo "format: clang-format could not read $file" >&2
    exit 1
  elif cmp -s "$formatted" "$file"; then
    good=$((good + 1))
  else
    bad=$((bad + 1))
    echo "--- format: $file is not as clang-format writes it (scripts/format.sh --fix):"
    diff -u "$file" "$formatted" | sed -n '3,40p'
  fi
done <<<"$files"
[ "$fix" -eq 1 ] && exit 0
echo "format: $good files as written, $bad to change"
[ "$bad" -eq 0 ]
