#!/usr/bin/env bash
# Fuzzes the file name parser, the report path and the zeb tool's picture
# import: builds each fuzz target
# with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs it for FUZZ_SECONDS seconds (default 60) from its starting corpus in
# fuzz/corpus/<target>/, and prints the executions and findings of each.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_TARGETS   the targets to run (default: all)
#   FUZZ_BUILD_DIR build folder (default build/fuzz)
#   FUZZ_DETECT_LEAKS 0 turns LeakSanitizer off (default 1), for runs under
#                  a tracer, where it cannot work
#
# New inputs go to <build>/corpus/<target>/, findings (crashing inputs) to
# <build>/findings/<target>/. A finding that is mended belongs in the starting
# corpus, where the test command replays it on every run.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_FUZZ_PACKAGES[@]}"

seconds=${FUZZ_SECONDS:-60}
detect_leaks=${FUZZ_DETECT_LEAKS:-1}
build=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=$(zeb_jobs)
read -r -a targets <<<"${FUZZ_TARGETS:-bitmap_name_fuzzer bitmap_name_round_trip_fuzzer report_fuzzer picture_import_fuzzer}"

echo "== fuzz: configure and build (clang, libFuzzer, address,undefined)"
# The preset builds with clang and links with binutils' ld (naming it keeps
# CMake from probing whatever other linker the machine has, ld.lld). The
# configure log goes beside the build folder.
zeb_configure "$build.configure.log" --preset fuzz -B "$build" || exit 1
cmake --build "$build" -j "$jobs" --target "${targets[@]}" || exit 1

# Names longer than the longest message that is reported whole (8191
# characters) must be reachable.
max_len=12000
summary=()
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/$target.log
  mkdir -p "$corpus" "$findings"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  # Pictures declare any size: memory must stay flat, so the limit is tight
  # and the sanitizer's quarantine of freed memory is kept within it.
  limits=()
  quarantine=
  length=$max_len
  if [ "$target" = picture_import_fuzzer ]; then
    limits=(-rss_limit_mb=256)
    quarantine=:quarantine_size_mb=32
    length=65536
  fi
  echo "== fuzz: $target for ${seconds}s"
  # New inputs land in the first folder; the starting corpus is only read.
  ASAN_OPTIONS=detect_leaks=$detect_leaks$quarantine UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$seconds" -max_len="$length" \
    -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" "${limits[@]}" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -type f | wc -l)
  inputs=$(find "$corpus" "fuzz/corpus/$target" -type f | wc -l)
  line="$target: ${executions:-0} executions, $found findings, $inputs corpus inputs"
  echo "$line"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*: failed|.*: got )' "$log" | head -n 20
    echo "   log: $log; findings: $findings"
  fi
  summary+=("$line")
done

echo
echo "== fuzz summary"
for line in "${summary[@]}"; do
  echo "$line"
done
exit $status
