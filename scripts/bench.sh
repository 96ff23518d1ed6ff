#!/usr/bin/env bash
# Builds the optimised Linux and Windows builds and runs the benchmarks, each
# against its baseline in the same run: stream input and output on both
# builds (the Windows one under Wine), registry, names and recovery on Linux
# (Google Benchmark exists for Linux only). Prints the tables at the end;
# the full output of each program stays in build/bench/.
#
# Sizes and repetitions can be changed per program:
#   ZEB_BENCH_STREAM_ARGS="--size=64M --runs=4"   (zeb_bench_stream --help)
#   ZEB_BENCH_REGISTRY_ARGS="--zeb_sizes=1000,100000 --benchmark_repetitions=3"
#   ZEB_BENCH_RECOVERY_ARGS="--zeb_count=100000"
#   ZEB_BENCH_TOOL_MEMORY_ARGS="--zeb_side=16384"   (a gray bitmap of side^2 bytes)
#   ZEB_BENCH_STORE_COUNTS="10000 100000"        (bench/store_bench.sh)
#   ZEB_BENCH_PICTURE_SIDES="4096 2048" ZEB_BENCH_PICTURE_RUNS=5
#     ZEB_BENCH_PICTURE_CPUS=0-3  (bench/picture_bench.py, against vips and ImageMagick)
#   ZEB_BENCH_SHEET_COUNT=10000 ZEB_BENCH_SHEET_RUNS=3  (bench/sheet_bench.sh, against montage)
#   ZEB_BENCH_C_PATH_ARGS="--size=64M --runs=8"  (zeb_bench_c_path, the C interface)
#   ZEB_BENCH_PYTHON_ARGS="--size=64M --runs=3"  (python/bench/arrays_bench.py)
# ZEB_BENCH_ONLY=linux or windows runs one build; ZEB_BENCH_BUILD_ROOT puts
# the build folders elsewhere (default build/).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_TEST_PACKAGES[@]}"

cores=$(nproc)
jobs=$(zeb_jobs)
build_root=${ZEB_BENCH_BUILD_ROOT:-build}
only=${ZEB_BENCH_ONLY:-}
out=$build_root/bench
mkdir -p "$out"
status=0
tables=()

load() { cut -d' ' -f1-3 /proc/loadavg; }

# build <preset> <targets...>
build() {
  local preset=$1 dir=$build_root/$1
  shift
  echo "== $preset: configure and build ($*)"
  # The benchmarks and the host side on, whatever an earlier configure of
  # the same preset (make demo) left in its cache.
  zeb_configure "$out/$preset.configure.log" --preset "$preset" -B "$dir" \
    -DZEB_BUILD_BENCHMARKS=ON -DZEB_BUILD_HOST=ON || return 1
  cmake --build "$dir" -j "$jobs" --target "$@"
}

# run <name> <command...>: runs one benchmark, keeps its output, and
# remembers the part from its first "# " heading on as its tables.
run() {
  local name=$1 log=$out/$1.txt
  shift
  echo "== $name (load average $(load))"
  if "$@" >"$log" 2>"$out/$name.stderr"; then
    tables+=("$log")
  else
    echo "$name failed; see $log and $out/$name.stderr" >&2
    cat "$out/$name.stderr" >&2
    status=1
  fi
  echo "   done (load average $(load))"
}

if [ "$only" != windows ]; then
  linux=$build_root/linux-release/bin
  if build linux-release zeb_bench_stream zeb_bench_registry zeb_bench_recovery \
      zeb zeb_bench_tool_memory zeb_bench_c_path zeb_storage_c; then
    # shellcheck disable=SC2086
    run linux-stream "$linux/zeb_bench_stream" ${ZEB_BENCH_STREAM_ARGS:-}
    # shellcheck disable=SC2086
    run linux-registry "$linux/zeb_bench_registry" \
      ${ZEB_BENCH_REGISTRY_ARGS:-}
    # shellcheck disable=SC2086
    run linux-recovery "$linux/zeb_bench_recovery" \
      ${ZEB_BENCH_RECOVERY_ARGS:-}
    # shellcheck disable=SC2086
    run linux-tool-memory "$linux/zeb_bench_tool_memory" \
      ${ZEB_BENCH_TOOL_MEMORY_ARGS:-}
    # shellcheck disable=SC2086
    run linux-store bash bench/store_bench.sh "$linux/zeb" \
      ${ZEB_BENCH_STORE_COUNTS:-10000 100000}
    run linux-pictures /usr/bin/python3 bench/picture_bench.py "$linux/zeb"
    run linux-sheet bash bench/sheet_bench.sh "$linux/zeb"
    # shellcheck disable=SC2086
    run linux-c-path "$linux/zeb_bench_c_path" ${ZEB_BENCH_C_PATH_ARGS:-}
    ZEB_STORAGE_C_LIBRARY=$linux/libzeb_storage_c.so PYTHONPATH=python \
      run linux-python-arrays /usr/bin/python3 python/bench/arrays_bench.py \
      ${ZEB_BENCH_PYTHON_ARGS:-}
  else
    status=1
  fi
fi

if [ "$only" != linux ]; then
  windows=$build_root/windows-release
  if build windows-release zeb_bench_stream zeb_bench_c_path; then
    echo "== windows-release: preparing the Wine prefix"
    "$windows/wine-run" wineboot -i >/dev/null 2>&1 || true
    # The programs find their DLLs beside them.
    # shellcheck disable=SC2086
    run windows-stream "$windows/wine-run" "$windows/bin/zeb_bench_stream.exe" \
      ${ZEB_BENCH_STREAM_ARGS:-}
    # shellcheck disable=SC2086
    run windows-c-path "$windows/wine-run" "$windows/bin/zeb_bench_c_path.exe" \
      ${ZEB_BENCH_C_PATH_ARGS:-}
  else
    status=1
  fi
fi

echo
echo "== machine"
echo "date: $(date)"
echo "cores: $cores; load average now: $(load)"
echo "compilers: $(g++ --version | head -n 1); $(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
if [ -x "$build_root/windows-release/wine-run" ]; then
  echo "wine: $("$build_root/windows-release/wine-run" --version 2>/dev/null)"
fi
for log in "${tables[@]}"; do
  echo
  echo "== $(basename "$log" .txt)"
  sed -n '/^# /,$p' "$log"
done
exit $status
