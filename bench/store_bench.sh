#!/usr/bin/env bash
# Opening and listing large stores: `zeb info` and `zeb ls` on stores of many
# bitmap files, side by side in one run with a bare listing of the folder
# (`ls -f`) and GNU `ls -l`, each the best of RUNS runs (wall clock).
#
#   store_bench.sh ZEB [COUNT...]     (default counts: 10000 100000)
#   RUNS=5 (default 3); ZEB_BENCH_STORE_DIR: where the stores go (default a
#   fresh folder under TMPDIR, removed at the end)
#
# Goals: zeb info at most 2x ls -f; zeb ls at most 1x ls -l. A missed goal
# is printed, not failed: the figures depend on the machine's load.
set -euo pipefail

zeb=$1
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
runs=${RUNS:-3}
work=${ZEB_BENCH_STORE_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/zeb-store-bench.XXXXXX")}
trap 'rm -rf "$work"' EXIT

# best <command...>: the best wall time of `runs` runs, in seconds.
best() {
  local fastest="" start end elapsed
  for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$fastest" ] || [ "$elapsed" -lt "$fastest" ]; then
      fastest=$elapsed
    fi
  done
  awk -v ns="$fastest" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g ? "met" : "missed") }'; }

echo "# Large stores: best of $runs runs, seconds"
echo
echo "| bitmap files | ls -f | zeb info 1 | ratio (goal <= 2) | ls -l | zeb ls | ratio (goal <= 1) |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for count in "${counts[@]}"; do
  store=$work/store-$count
  mkdir -p "$store"
  # Empty 4x4 gray bitmap files, ids 1 to count.
  seq 1 "$count" | sed 's/.*/zeb_5_4_4_&_0_0_0.gray/' | (cd "$store" && xargs touch)
  bare=$(best ls -f "$store")
  info=$(best "$zeb" --store "$store" info 1)
  long=$(best ls -l "$store")
  list=$(best "$zeb" --store "$store" ls)
  infoRatio=$(ratio "$info" "$bare")
  listRatio=$(ratio "$list" "$long")
  echo "| $count | $bare | $info | $infoRatio ($(verdict "$infoRatio" 2)) | $long | $list |" \
       "$listRatio ($(verdict "$listRatio" 1)) |"
  rm -rf "$store"
done
