#!/usr/bin/env bash
# Installs every Debian package of a .changes file into a fresh minimal
# Debian root, upgrades them to themselves, uses them there as a user
# would (the README tour's first steps, `import zeb_storage` as root, the
# example host built with CMake against the installed packages), removes
# and purges them all, and fails for every file or folder that is left and
# was not there before: what piuparts checks, in a root made here from this
# machine's mirror.
# Needs root (it mounts and chroots); skipped, with its reason, otherwise.
# Usage: deb_purge_test.sh <.changes> <source checkout> <work folder>
set -uo pipefail
changes=$1 source=$2 work=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: making and entering a Debian root needs root"
  exit 77
fi
# shellcheck source=../../../scripts/debian_root.sh
. "$source/scripts/debian_root.sh"

root=$work/root
rm -rf "$work"
mkdir -p "$work"
# What the packages depend on, and what using them needs (a compiler and
# CMake for the host build), comes from the mirror: the packages' own
# dependencies are resolved by apt in the root, from the package lists
# that the root keeps.
if ! zeb_debian_root "$root" --include=g++,cmake,make --skip=cleanup/apt/lists \
    >"$work/mmdebstrap.log" 2>&1; then
  tail -n 30 "$work/mmdebstrap.log"
  echo "mmdebstrap failed"
  exit 1
fi

# in_root <command>: runs the shell command in the root, with /proc, /dev
# and /tmp of its own, as root with a plain environment.
in_root() {
  unshare --mount --pid --fork --propagation private sh -c '
    root=$1
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
      mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" || exit 125
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -ec "$2"' sh "$root" "$1" </dev/null
}

# snapshot <file>: every path in the root but the file systems mounted in
# it and what apt and dpkg keep of their own (piuparts leaves them out too).
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp \
    -o -path ./run -o -path ./srv/zeb -o -path ./var/lib/dpkg -o -path ./var/lib/apt \
    -o -path ./var/cache -o -path ./var/log -o -path ./etc/ld.so.cache \) -prune -o -print) |
    sort >"$1"
}

mkdir -p "$root/srv/zeb/debs"
debs=()
dir=$(dirname "$changes")
while read -r deb; do
  [[ $deb == *-dbgsym_* ]] && continue
  cp "$dir/$deb" "$root/srv/zeb/debs/" || exit 1
  debs+=("$(dpkg-deb -f "$dir/$deb" Package)")
done < <(sed -n 's/^ [0-9a-f]\{32,\} [0-9]* [^ ]* [^ ]* \([^ ]*\.deb\)$/\1/p' "$changes" | sort -u)
if [ "${#debs[@]}" -eq 0 ]; then
  echo "$changes lists no .deb"
  exit 1
fi
cp -r "$source/examples" "$root/srv/zeb/examples" || exit 1
snapshot "$work/before"

failed=0
step() {
  local what=$1
  shift
  if ! "$@" >>"$work/steps.log" 2>&1; then
    echo "FAILED: $what (log: $work/steps.log)"
    tail -n 30 "$work/steps.log"
    failed=1
    return 1
  fi
}
# What the packages depend on, not what those recommend: autoremove takes
# back what the install brought.
step "installing every package with apt" \
  in_root 'apt-get install -y -q --no-install-recommends /srv/zeb/debs/*.deb' || exit 1
# The same packages again: dpkg's upgrade path through every maintainer
# script (prerm upgrade, postinst configure with the old version).
step "upgrading every package to itself" in_root 'dpkg -i /srv/zeb/debs/*.deb' || exit 1
# The tour's first steps, the Python package imported (and its bytecode
# written, were py3compile not to have) as root, and a host build.
step "the tour's first steps" in_root '
  cd /srv/zeb && zeb --store pics new 1 gray 640x480 && zeb --store pics ls &&
  zeb --store pics info 1 && zeb --store pics rm 1'
step "python3 -c 'import zeb_storage'" in_root '
  cd /srv/zeb && python3 -c "import zeb_storage; print(zeb_storage.library_path)"'
step "the example host built against the packages" in_root '
  cd /srv/zeb && cmake -S examples/host -B host-build && cmake --build host-build &&
  mkdir -p host-store && host-build/zeb_example_host host-store'
step "zeb's man page and bash completion" in_root '
  test -f /usr/share/man/man1/zeb.1.gz && test -f /usr/share/bash-completion/completions/zeb'
# What the packages brought is there while they are installed.
for file in /usr/bin/zeb /usr/lib/python3/dist-packages/zeb_storage/__init__.py; do
  [ -e "$root$file" ] || { echo "FAILED: $file is not installed"; failed=1; }
done
if ! compgen -G "$root/usr/lib/python3/dist-packages/zeb_storage/__pycache__/*.pyc" >/dev/null; then
  echo "FAILED: the Python package was not byte-compiled on install"
  failed=1
fi

step "removing every package" in_root "dpkg --remove ${debs[*]}"
step "purging every package" in_root "dpkg --purge ${debs[*]} && apt-get autoremove --purge -y -q"
step "dpkg knows none of them" in_root "! dpkg-query -W ${debs[*]} 2>/dev/null | grep -q ."
snapshot "$work/after"
left=$(comm -13 "$work/before" "$work/after")
if [ -n "$left" ]; then
  echo "FAILED: left in the root after the purge ($(wc -l <<<"$left") paths):"
  head -n 40 <<<"$left"
  failed=1
fi
gone=$(comm -23 "$work/before" "$work/after")
if [ -n "$gone" ]; then
  echo "FAILED: gone from the root after the purge ($(wc -l <<<"$gone") paths):"
  head -n 40 <<<"$gone"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "installed, used, removed and purged: nothing left"
