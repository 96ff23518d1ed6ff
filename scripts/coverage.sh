#!/usr/bin/env bash
# Measures which lines and branches of the library the tests run: builds the
# Linux build with gcov instrumentation (preset linux-coverage), runs every
# test, and prints line and branch coverage of the library's sources and of
# the POSIX layer of the Win32 file functions, each on its own, with the
# lines no test runs. Sources that this platform does not compile, and lines
# that no test can reach on it, are named with the reason, not left out
# silently: the reasons stand in the sources, as COVERAGE_UNMEASURED and
# COVERAGE_UNREACHABLE comments (scripts/coverage_report.py reads them).
#
#   COVERAGE_BUILD_DIR build folder (default build/linux-coverage)
#
# Branch figures leave out the branches the compiler adds for exceptions
# thrown by called code. The counters are updated atomically (the preset's
# -fprofile-update=atomic), as the concurrency tests run many threads.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}" "${ZEB_COVERAGE_PACKAGES[@]}"

build=${COVERAGE_BUILD_DIR:-build/linux-coverage}
jobs=$(zeb_jobs)
src=tarnix/zeb/storage/src
layer=$src/posix

echo "== coverage: configure and build ($build)"
zeb_configure "$build.configure.log" --preset linux-coverage -B "$build" || exit 1
# A target that does not build is named and fails the run, but the rest is
# still measured.
build_status=0
if ! cmake --build "$build" -j "$jobs" -- -k; then
  build_status=1
  echo "warning: some targets did not build; coverage is of the tests that did"
fi

# Counts from an earlier run would add up with this one.
find "$build" -name '*.gcda' -delete
echo "== coverage: test"
ctest --test-dir "$build" -j "$jobs" --no-tests=error --output-on-failure \
  >"$build/ctest.log" 2>&1
test_status=$?
grep -E '^[0-9]+% tests passed' "$build/ctest.log" || tail -n 20 "$build/ctest.log"
[ "$test_status" -eq 0 ] || echo "warning: some tests failed (see $build/ctest.log); coverage is of the tests that ran"

# report <title> <gcovr filter arguments...>
report() {
  local title=$1
  shift
  echo
  echo "== coverage: $title"
  gcovr --root . "$build" "$@" \
    --exclude-throw-branches --exclude-unreachable-branches \
    --txt "$build/coverage-$title.txt" --json "$build/coverage-$title.json" \
    --print-summary >"$build/coverage-$title-summary.txt" 2>"$build/coverage-$title.err" || {
    cat "$build/coverage-$title.err"
    return 1
  }
  python3 scripts/coverage_report.py "$build/coverage-$title.json" "$@"
}

status=0
rm -f "$build"/coverage-*
report library --filter "$src/" --exclude "$layer/" || status=1
report posix-layer --filter "$layer/" || status=1

echo
echo "== coverage summary"
for title in library posix-layer; do
  [ -f "$build/coverage-$title-summary.txt" ] || continue
  sed -n "s/^\(lines\|branches\): /$title \1: /p" "$build/coverage-$title-summary.txt"
  sed "s/^/$title not measured: /" "$build/coverage-$title-unmeasured.txt" 2>/dev/null
  sed "s/^/$title not reachable: /" "$build/coverage-$title-unreachable.txt" 2>/dev/null
done
echo "reports: $build/coverage-*.txt"
[ "$test_status" -eq 0 ] || status=1
[ "$build_status" -eq 0 ] || status=1
exit $status
