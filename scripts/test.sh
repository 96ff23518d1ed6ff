#!/usr/bin/env bash
# Builds everything from scratch and runs every test: the Linux build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, and the Windows build (mingw-w64 DLLs) under Wine.
# Ends with one "N passed, N failed" line per build.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}"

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
  local rc=${PIPESTATUS[0]}
  local line total failed
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    summary+=("$preset: $((total - failed)) passed, $failed failed")
  else
    summary+=("$preset: 0 passed, 1 failed")
  fi
  [ "$rc" -eq 0 ] || status=1
}

run_leg linux-asan
run_leg linux-tsan -R 'ConcurrencyTest\.'
run_leg windows

echo
echo "== summary"
for line in "${summary[@]}"; do
  echo "$line"
done
exit $status
