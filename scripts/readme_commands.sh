# Sourced by scripts/test.sh: its last leg, "commands". Runs each README
# command other than `make test` once, cheaply, in one fresh clone of this
# checkout (build/fresh-clone, its HEAD: changes not yet committed are not
# in it), in the order a new user would try them. A command passes when it
# ends with status 0 and uses no Debian package that it does not install
# itself: each runs under strace, and scripts/unrequested_packages.py
# compares every file it ran or opened with the packages it asked
# scripts/deps.sh for; what apt and dpkg, with their triggers, read while
# they install those is theirs and left out. After each, the Wine processes
# it left are ended (a server outlives its last program by a minute, and
# strace waits for every process it follows). After `make demo`, the
# README's next step, installing its build, must work too.

# The commands: <make target>|<environment, ";" between assignments>
ZEB_README_COMMANDS=(
  "demo|"
  # LeakSanitizer cannot work under strace.
  "fuzz|FUZZ_SECONDS=1;FUZZ_DETECT_LEAKS=0"
  "coverage|"
  "bench|ZEB_BENCH_STREAM_ARGS=--size=1M --chunks=64K --page=no --threads=1 --thread-size=1M --thread-chunk=64K --runs=1 --thread-runs=1 --control=no;ZEB_BENCH_REGISTRY_ARGS=--zeb_sizes=1000 --benchmark_repetitions=1 --benchmark_min_time=0;ZEB_BENCH_RECOVERY_ARGS=--zeb_count=1000 --benchmark_repetitions=1 --benchmark_min_time=0;ZEB_BENCH_TOOL_MEMORY_ARGS=--zeb_side=256 --benchmark_repetitions=1 --benchmark_min_time=0;ZEB_BENCH_STORE_COUNTS=100;ZEB_BENCH_PYTHON_ARGS=--size=1M --runs=1;ZEB_BENCH_PICTURE_RUNS=1;ZEB_BENCH_PICTURE_SIDES=64 48;ZEB_BENCH_SHEET_COUNT=20;ZEB_BENCH_SHEET_RUNS=1"
  "package|"
)

# The README's step after `make demo`: installing its build, the man page
# with it (into a folder of the logs instead of ~/.local).
readme_install_after_demo() {
  local prefix=$out/demo-prefix
  if ! (cd "$clone" && cmake --install build/linux-release --prefix "$prefix") \
      >"$out/demo-install.log" 2>&1; then
    { echo "--- commands: after make demo, cmake --install build/linux-release failed"
      tail -n 20 "$out/demo-install.log"; } >>"$failures"
    return 1
  fi
  local file
  for file in bin/zeb share/man/man1/zeb.1.gz; do
    if [ ! -f "$prefix/$file" ]; then
      echo "--- commands: after make demo, cmake --install build/linux-release installed no $file" >>"$failures"
      return 1
    fi
  done
}

readme_commands_leg() {
  local clone=$root/build/fresh-clone out=$root/build/fresh-clone-logs
  local failures=$root/build/commands.failures.txt
  local passed=0 failed=0 skipped=0 row target environment
  : >"$failures"
  echo "== commands: the README's commands in a fresh clone"

  # Each command of the README (but the test command itself) needs its row.
  local listed
  for listed in $(sed -n 's/^make \([a-z][a-z-]*\).*/\1/p' README.md | sort -u); do
    [ "$listed" = test ] && continue
    if ! printf '%s\n' "${ZEB_README_COMMANDS[@]}" | grep -q "^$listed|"; then
      echo "--- commands: make $listed is in the README but has no fresh-clone run in scripts/readme_commands.sh" >>"$failures"
      failed=$((failed + 1))
    fi
  done

  [ -d "$clone" ] && scripts/stop_wine.sh "$clone"
  rm -rf "$clone" "$out"
  mkdir -p "$out"
  if ! git clone --quiet --no-hardlinks "$root" "$clone" >"$out/clone.log" 2>&1; then
    { echo "--- commands: git clone of this checkout failed"; cat "$out/clone.log"; } >>"$failures"
    leg_result commands "$passed" $((failed + 1)) "$skipped" "$failures"
    return
  fi
  echo "   clone of HEAD, $(git -C "$clone" log -1 --format=%h)"
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "   note: this checkout has uncommitted changes; the clone has only its HEAD"
  fi

  for row in "${ZEB_README_COMMANDS[@]}"; do
    IFS='|' read -r target environment <<<"$row"
    local log=$out/$target.log trace=$out/$target.strace requested=$out/$target.packages
    local settings=() start rc unrequested
    [ -n "$environment" ] && IFS=';' read -r -a settings <<<"$environment"
    : >"$requested"
    start=$SECONDS
    printf '   make %s' "$target"
    (
      cd "$clone" &&
        env ZEB_DEPS_RECORD="$requested" ZEB_JOBS="$jobs" "${settings[@]}" \
          strace -f -z -q --seccomp-bpf -e trace=execve,open,openat,clone,clone3,fork,vfork \
            -e signal=none -o "$trace" \
            sh -c 'make "$1"; rc=$?; scripts/stop_wine.sh .; exit $rc' \
            sh "$target"
    ) </dev/null >"$log" 2>&1
    rc=$?
    if [ "$rc" -ne 0 ]; then
      echo ": failed (status $rc, $((SECONDS - start)) s)"
      { echo "--- commands: make $target failed with status $rc (full log: $log)"; tail -n 60 "$log"; } >>"$failures"
      failed=$((failed + 1))
      continue
    fi
    unrequested=$(python3 scripts/unrequested_packages.py "$trace" "$requested")
    if [ -n "$unrequested" ]; then
      echo ": uses packages it does not install ($((SECONDS - start)) s)"
      { echo "--- commands: make $target uses packages it does not install (asked for: $(cat "$requested"))"
        echo "$unrequested"; } >>"$failures"
      failed=$((failed + 1))
      continue
    fi
    if [ "$target" = demo ] && ! readme_install_after_demo; then
      echo ": its build does not install ($((SECONDS - start)) s)"
      failed=$((failed + 1))
      continue
    fi
    echo ": passed ($((SECONDS - start)) s)"
    passed=$((passed + 1))
    rm -f "$trace"
  done
  leg_result commands "$passed" "$failed" "$skipped" "$failures"
}
