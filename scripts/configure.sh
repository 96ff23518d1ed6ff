# shellcheck shell=bash
# Sourced by the build scripts: what every build does alike.
#
# zeb_jobs: how many compile jobs and tests run at once, ZEB_JOBS or else
# the core count.
zeb_jobs() {
  echo "${ZEB_JOBS:-$(nproc)}"
}

# zeb_configure <log> <cmake arguments...>: configures with CMake, its output
# in <log> (made anew), which is shown on standard error if the configure
# fails. Returns cmake's status.
zeb_configure() {
  local log=$1 rc
  shift
  mkdir -p "$(dirname "$log")"
  cmake "$@" >"$log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "--- cmake $* failed with status $rc (log: $log)" >&2
    cat "$log" >&2
  fi
  return "$rc"
}
