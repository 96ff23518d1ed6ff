#!/usr/bin/env bash
# Runs the README's test command on a truly fresh machine: makes a minimal
# Debian bookworm root with mmdebstrap (variant minbase, plus git, make and
# ca-certificates; nothing else of this machine's packages), clones this
# checkout's HEAD into it, and runs `make test` there as root, in a mount
# namespace of its own with /proc, /dev and /tmp mounted as Wine needs.
# Not part of `make test`: it downloads and builds everything from nothing,
# and takes about an hour.
#
#   ZEB_FRESH_ROOT  the root's folder, made anew each run (default
#                   build/fresh-machine)
#   ZEB_JOBS        handed on to the test command (default: the core count)
#
# The root gets this machine's apt sources (its mirror, scripts/debian_root.sh)
# and its resolver configuration, and nothing else. The full output is in
# <root folder>.log; the script ends with the test command's summary lines,
# the time it took and its status.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
if [ "$(id -u)" -ne 0 ]; then
  echo "error: scripts/fresh_machine.sh makes a root file system and mounts in it: run it as root" >&2
  exit 1
fi
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
# shellcheck source=debian_root.sh
. scripts/debian_root.sh
zeb_require_packages "${ZEB_FRESH_MACHINE_PACKAGES[@]}"

jobs=$(zeb_jobs)
fresh=${ZEB_FRESH_ROOT:-build/fresh-machine}
mkdir -p "$(dirname "$fresh")"
fresh=$(cd "$(dirname "$fresh")" && pwd)/$(basename "$fresh")
log=$fresh.log
: >"$log"

start=$SECONDS
# A root left by an earlier run has no mounts: they lived in that run's
# namespace only.
rm -rf "$fresh"
echo "== fresh machine: bookworm minbase root in $fresh"
if ! zeb_debian_root "$fresh" --include=git,make,ca-certificates >>"$log" 2>&1; then
  tail -n 40 "$log"
  echo "fresh machine: mmdebstrap failed (full log: $log)"
  exit 1
fi
echo "   made in $((SECONDS - start)) s"

echo "== fresh machine: clone of HEAD, $(git log -1 --format=%h)"
if ! git clone --quiet --no-hardlinks "$root" "$fresh/root/zeb-storage" >>"$log" 2>&1; then
  tail -n 20 "$log"
  echo "fresh machine: git clone failed"
  exit 1
fi
# The root was made as root: the clone belongs to its root user, as a clone
# made there would.
chown -R 0:0 "$fresh/root/zeb-storage"

echo "== fresh machine: make test (ZEB_JOBS=$jobs; output in $log)"
test_start=$SECONDS
# A mount and process namespace of its own: what is mounted goes with it,
# and no process of the run outlives it. The environment is the root's own.
unshare --mount --pid --fork --propagation private sh -c '
  fresh=$1 jobs=$2
  mount -t proc proc "$fresh/proc" &&
    mount --rbind /dev "$fresh/dev" &&
    mount -t tmpfs -o mode=1777 tmpfs "$fresh/tmp" &&
    mount -t sysfs sysfs "$fresh/sys" || exit 125
  exec chroot "$fresh" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ZEB_JOBS="$jobs" sh -c "cd /root/zeb-storage && make test"
' sh "$fresh" "$jobs" </dev/null >>"$log" 2>&1
status=$?

echo
sed -n '/^== summary$/,/^$/p' "$log" | sed '/^$/d'
[ "$status" -eq 0 ] || tail -n 60 "$log"
echo "fresh machine: make test ended with status $status in $((SECONDS - test_start)) s" \
  "($((SECONDS - start)) s with making the root)"
exit "$status"
