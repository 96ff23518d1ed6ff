#!/usr/bin/env bash
# Builds everything from scratch and runs every test: the Linux build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, the Windows build (mingw-w64 DLLs) under Wine, and
# the two packages of `make package`. Ends with one "N passed, N failed"
# line per build and one for the packages.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}" "${ZEB_PACKAGE_PACKAGES[@]}"

jobs=${ZEB_JOBS:-$(nproc)}
summary=()
status=0

# run_leg <preset> [ctest arguments...]
run_leg() {
  local preset=$1
  shift
  local dir=build/$preset log
  log=$dir/ctest.log
  echo "== $preset: configure and build"
  mkdir -p build
  if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1; then
    cat "build/$preset.configure.log"
    summary+=("$preset: 0 passed, 1 failed")
    status=1
    return
  fi
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    summary+=("$preset: 0 passed, 1 failed")
    status=1
    return
  fi
  if [ -x "$dir/wine-run" ]; then
    echo "== $preset: preparing the Wine prefix"
    "$dir/wine-run" wineboot -i >/dev/null 2>&1 || true
  fi
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs" --no-tests=error "$@" 2>&1 | tee "$log"
  record_result "$preset" "$log" "${PIPESTATUS[0]}"
}

# record_result <name> <ctest log> <exit status>: one summary line.
record_result() {
  local name=$1 log=$2 rc=$3
  local line total failed
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    summary+=("$name: $((total - failed)) passed, $failed failed")
  else
    summary+=("$name: 0 passed, 1 failed")
  fi
  [ "$rc" -eq 0 ] || status=1
}

# The packages, made and tested as `make package` does (scripts/package.sh):
# the .deb and the Windows zip, each unpacked and the example host built
# against it and run; lintian on the .deb.
run_package_leg() {
  local log=build/package/test.log
  mkdir -p build/package
  echo "== package: make and test the packages"
  ZEB_JOBS=$jobs scripts/package.sh 2>&1 | tee "$log"
  record_result package "$log" "${PIPESTATUS[0]}"
}

run_leg linux-asan
run_leg linux-tsan -R 'ConcurrencyTest\.'
run_leg windows
run_package_leg

echo
echo "== summary"
for line in "${summary[@]}"; do
  echo "$line"
done
exit $status
