#!/usr/bin/env bash
# Checks the layout of the C and C++ files (scripts/format.sh), then builds
# everything from scratch and runs every test: the Linux build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, the Windows build (mingw-w64 DLLs) under Wine, and
# last the README's other commands, each once and cheaply, in a fresh clone
# of this checkout (scripts/readme_commands.sh).
#
#   ZEB_JOBS   compile jobs and tests run at once (default: the core count)
#
# Each leg ends with one line "<leg>: N passed, N failed, N skipped" (the
# Windows leg adds how many programs it ran again after Wine ended them with
# status 1 and no output); a leg that does not build, or runs no test, fails,
# and so does the Windows leg when one test needed such a second run twice.
# The summary at the end repeats those lines, and then the output of every
# failure. Build and test output stays in build/<leg>.build.log and
# build/<leg>/ctest.log.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}"

jobs=$(zeb_jobs)
summary=()
failure_files=()
status=0
mkdir -p build

# leg_result <leg> <passed> <failed> <skipped> [<file with the failures>
# [<more of the line>]]: shows the failures' output and ends the leg with its
# line.
leg_result() {
  local line="$1: $2 passed, $3 failed, $4 skipped${6:+, $6}"
  if [ "$3" -ne 0 ]; then
    status=1
    if [ -n "${5:-}" ]; then
      cat "$5"
      failure_files+=("$5")
    fi
  fi
  echo "$line"
  summary+=("$line")
}

# progress: turns "[ NN%]" build lines and "N/M Test" ctest lines into one
# line of tens of percent. A test that did not pass or skip gets a line of
# its own as it ends.
progress() {
  awk '
    function step(percent) {
      while (next_step <= percent) { printf " %d%%", next_step; next_step += 10 }
      fflush()
    }
    BEGIN { next_step = 10 }
    /^\[ *[0-9]+%\]/ { step(substr($0, 2, index($0, "%") - 2) + 0) }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      split($1, done, "/")
      if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /\*\*\*(Skipped|Not Run \(Disabled\)) +[0-9.]+ sec$/) {
        line = $0
        sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
        gsub(/ \.\.+ */, " ", line)
        gsub(/ +/, " ", line)
        printf "\n   %s\n  ", line
      }
      step(int(done[1] * 100 / done[2]))
    }
    END { print "" }'
}

# The part of a build log that is not progress: compiler messages, make's
# errors. At most 200 lines.
build_errors() {
  grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built target|Generating)|^(Scanning dependencies|Consolidate compiler generated) ' "$1" |
    head -n 200
}

# build_failed <leg> <what> <log>: the leg fails with the log's errors.
build_failed() {
  local failures=build/$1.failures.txt
  { echo "--- $1: $2 failed (full log: $3)"; build_errors "$3"; } >"$failures"
  leg_result "$1" 0 1 0 "$failures"
}

# run_leg <preset> [ctest arguments...]
run_leg() {
  local preset=$1
  shift
  local dir=build/$preset
  local log=build/$preset.build.log junit=$root/build/$preset.junit.xml
  local failures=build/$preset.failures.txt start counts
  echo "== $preset: configure"
  # A failed configure is shown once, with the leg's result.
  if ! zeb_configure "$log" --preset "$preset" 2>/dev/null; then
    build_failed "$preset" configure "$log"
    return
  fi
  start=$SECONDS
  printf '== %s: build' "$preset"
  # The build's output goes to the log whole; the screen gets its progress.
  cmake --build --preset "$preset" -j "$jobs" </dev/null 2>&1 | tee -a "$log" | progress
  local rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ]; then
    build_failed "$preset" build "$log"
    return
  fi
  echo "   built in $((SECONDS - start)) s"
  if [ -x "$dir/wine-run" ]; then
    # One Wine server for the whole leg, kept until the leg ends: none is
    # left from an earlier run, and it never shuts down between two tests.
    scripts/stop_wine.sh "$dir"
    export ZEB_WINE_KEEP_SERVER=1
    echo "== $preset: preparing the Wine prefix"
    if ! "$dir/wine-run" wineboot -i >"$dir/wineboot.log" 2>&1; then
      build_failed "$preset" "preparing the Wine prefix" "$dir/wineboot.log"
      scripts/stop_wine.sh "$dir"
      unset ZEB_WINE_KEEP_SERVER
      return
    fi
  fi
  start=$SECONDS
  printf '== %s: test' "$preset"
  rm -f "$junit" "$dir/wine-run-retries.log"
  ctest --preset "$preset" -j "$jobs" --no-tests=error --output-junit "$junit" "$@" \
    </dev/null 2>&1 | tee "$dir/ctest.log" | progress
  rc=${PIPESTATUS[0]}
  echo "   tested in $((SECONDS - start)) s"
  local again="" twice
  if [ -x "$dir/wine-run" ]; then
    scripts/stop_wine.sh "$dir"
    unset ZEB_WINE_KEEP_SERVER
    touch "$dir/wine-run-retries.log"
    again="$(wc -l <"$dir/wine-run-retries.log") run again"
  fi
  if [ ! -f "$junit" ]; then
    build_failed "$preset" "ctest (no results)" "$dir/ctest.log"
    return
  fi
  read -r -a counts < <(python3 scripts/ctest_results.py "$junit" "$preset" "$failures")
  if [ -n "$again" ]; then
    # wine-run notes each second run with its test: one test twice is a
    # program that dies before its first line, not Wine's rare end.
    twice=$(cut -f1 "$dir/wine-run-retries.log" | sort | uniq -c | awk '$1 >= 2')
    if [ -n "$twice" ]; then
      { echo "--- $preset: a test whose programs Wine ended with status 1 and no output twice or more"
        echo "    (runs, then the test's command line; every run in $dir/wine-run-retries.log):"
        echo "$twice"; } >>"$failures"
      counts[1]=$((counts[1] + $(echo "$twice" | wc -l)))
    fi
  fi
  if [ "${counts[0]}" -eq 0 ] && [ "${counts[1]}" -eq 0 ]; then
    echo "--- $preset: no test ran (see $dir/ctest.log)" >>"$failures"
    counts[1]=1
  elif [ "$rc" -ne 0 ] && [ "${counts[1]}" -eq 0 ]; then
    echo "--- $preset: ctest failed (status $rc) with every test passed or skipped" >>"$failures"
    tail -n 20 "$dir/ctest.log" >>"$failures"
    counts[1]=1
  fi
  leg_result "$preset" "${counts[@]}" "$failures" "$again"
}

# format_leg: the tracked C and C++ files against .clang-format.
format_leg() {
  local log=build/format.log failures=build/format.failures.txt good bad
  echo "== format: the tracked C and C++ files as clang-format writes them"
  scripts/format.sh >"$log" 2>&1
  read -r good bad < <(sed -n 's/^format: \([0-9]*\) files as written, \([0-9]*\) to change$/\1 \2/p' "$log")
  sed '/^format: [0-9]* files as written, [0-9]* to change$/d' "$log" >"$failures"
  if [ -z "${good:-}" ]; then
    good=0 bad=1
  fi
  leg_result format "$good" "$bad" 0 "$failures"
}

format_leg
run_leg linux-asan
run_leg linux-tsan -R 'ConcurrencyTest\.'
# The Windows build's zeb against the Linux one (ZebTool.CrossBuild).
export ZEB_PEER_ZEB=$root/build/linux-asan/bin/zeb
run_leg windows
# shellcheck source=readme_commands.sh
. scripts/readme_commands.sh
readme_commands_leg

echo
echo "== summary"
for line in "${summary[@]}"; do
  echo "$line"
done
if [ "${#failure_files[@]}" -ne 0 ]; then
  echo
  echo "== failures"
  cat "${failure_files[@]}"
fi
exit $status
