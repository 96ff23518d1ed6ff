#!/usr/bin/env bash
# Makes the packages as a distribution and a Windows user get them, then
# tests them as a packager and a host developer use them:
#
# - the Debian packages of the Linux build, made as Debian makes them: a
#   copy of this checkout's files (build/ left out) built by
#   dpkg-buildpackage from debian/ (debhelper, the distribution's build and
#   hardening flags, symbols files checked by dpkg-gensymbols);
# - the zip of the Windows build, and the symbols zip of its debug
#   information, made by CPack from a plain configure (no preset, the
#   default Release build, no tests).
#
# The tests (tests/package/packages) check each package's contents, the
# hardening of every binary, lintian at warning level, that a host's own
# stand-in package takes a stand-in's place in a scratch dpkg root, and
# build and run the example host against the packages (CMake and
# pkg-config for the .debs, mingw-w64 and Wine for the zip). Ends with the
# tests' "N passed, N failed" line.
#
# The packages land in build/package/ (ZEB_PACKAGE_BUILD_ROOT names another
# folder); ZEB_PACKAGE_ONLY=linux or windows makes one of them.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
# shellcheck source=deps.sh
. scripts/deps.sh
# shellcheck source=configure.sh
. scripts/configure.sh
zeb_require_packages "${ZEB_PACKAGE_PACKAGES[@]}"

jobs=${ZEB_JOBS:-$(nproc)}
out=${ZEB_PACKAGE_BUILD_ROOT:-build/package}
only=${ZEB_PACKAGE_ONLY:-}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The version of what is packaged. A checkout whose CHANGELOG.md lists
# changes under [Unreleased] is between releases: its packages are
# <last release>+git<commit date>.<commit>, which sorts after the last
# release and before the next, and is the same for every build of the
# commit (the date is the commit's, not the clock's).
unreleased_changes() {
  awk '/^## \[Unreleased\]/ { inside = 1; next } /^## / { inside = 0 }
       inside && /^- / { found = 1 } END { exit !found }' CHANGELOG.md
}

# package_version: the upstream version of the packages: the changelog's
# release, or between releases <release>+git<commit date>.<commit>.
package_version() {
  local version
  version=$(dpkg-parsechangelog -l debian/changelog -S Version) || return 1
  version=${version%-*}
  if unreleased_changes; then
    local stamp hash
    stamp=$(git log -1 --format=%ct HEAD) || return 1
    hash=$(git log -1 --format=%h --abbrev=7 HEAD) || return 1
    version=$version+git$(date -u -d "@$stamp" +%Y%m%d).$hash
  fi
  echo "$version"
}

# prepare_debian_source <dir>: the checkout's files as they are now,
# committed or not (build/ left out), in <dir>/zeb-storage-<version>, with
# a changelog entry of their own when they are between releases; the
# upstream tarball beside it, without debian/, as a distribution's is.
# Prints the source folder.
prepare_debian_source() {
  local dir=$1 version upstream source stamp hash
  version=$(dpkg-parsechangelog -l debian/changelog -S Version) || return 1
  upstream=$(package_version) || return 1
  stamp=$(git log -1 --format=%ct HEAD) || return 1
  hash=$(git log -1 --format=%h --abbrev=7 HEAD) || return 1
  source=$dir/zeb-storage-$upstream
  rm -rf "$dir"
  mkdir -p "$source"
  git ls-files -z --cached --others --exclude-standard |
    grep -zv '^build/' | tar --null -T - -cf - | tar -xf - -C "$source" || return 1
  if [ "$upstream" != "${version%-*}" ]; then
    {
      echo "zeb-storage ($upstream-1) unstable; urgency=medium"
      echo
      echo "  * Snapshot of $hash, between releases: the changes since the last"
      echo "    release are under [Unreleased] in the upstream changelog."
      echo
      echo " -- $(dpkg-parsechangelog -l debian/changelog -S Maintainer)  $(date -u -R -d "@$stamp")"
      echo
      cat debian/changelog
    } >"$source/debian/changelog"
  fi
  # The upstream tarball: its files' times and owners fixed, in name order.
  local epoch
  epoch=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp) || return 1
  tar -C "$dir" --exclude="zeb-storage-$upstream/debian" --sort=name --mtime="@$epoch" \
    --owner=0 --group=0 --numeric-owner -cf - "zeb-storage-$upstream" |
    xz -9 >"$dir/zeb-storage_$upstream.orig.tar.xz" || return 1
  echo "$source"
}

# make_debian_packages <dir> [<.dsc>]: builds the source package and the
# Debian packages in <dir> and prints the .changes file that lists the
# packages; with a .dsc, builds that source package instead. A plain
# dpkg-buildpackage -b makes every package.
make_debian_packages() {
  local dir=$1 dsc=${2:-} source
  echo "== package linux: dpkg-buildpackage in $dir" >&2
  if [ -n "$dsc" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    local name
    name=$(basename "$dsc" .dsc)
    name=${name%-*}
    source=$dir/${name/_/-}
    if ! dpkg-source -x "$dsc" "$source" >"$dir.source.log" 2>&1; then
      cat "$dir.source.log" >&2
      return 1
    fi
  else
    source=$(prepare_debian_source "$dir") || return 1
    # Built, as a distribution builds, from the source package unpacked:
    # its files' times are the tarballs', not the checkout's.
    if ! { (cd "$dir" && dpkg-source -b "$(basename "$source")") && rm -rf "$source" &&
        dpkg-source -x "$dir"/*.dsc "$source"; } >"$dir.source.log" 2>&1; then
      cat "$dir.source.log" >&2
      return 1
    fi
  fi
  if ! (cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs" \
      dpkg-buildpackage -b -us -uc) >"$dir.build.log" 2>&1; then
    tail -n 80 "$dir.build.log" >&2
    return 1
  fi
  cp "$source"/obj-*/zeb_package_facts.cmake "$dir/" || return 1
  echo "set(ZEB_DEB_VERSION $(dpkg-parsechangelog -l "$source/debian/changelog" -S Version))" \
    >>"$dir/zeb_package_facts.cmake"
  ls "$dir"/*.changes
}

# package_epoch: the time the packages carry (SOURCE_DATE_EPOCH): the
# commit's between releases, the release's changelog entry's otherwise.
package_epoch() {
  if unreleased_changes; then
    git log -1 --format=%ct HEAD
  else
    dpkg-parsechangelog -l debian/changelog -S Timestamp
  fi
}

# make_zip <dir> <dest>: builds the Windows zip with CPack in <dir>, copies
# it and the symbols zip beside it to <dest>, and prints its path there.
# Neither zip holds the build's folder or time: the compilers map the
# folders away, the linker writes no time into the DLLs and programs, and
# every file in the zips has the packages' time.
make_zip() {
  local dir=$1 dest=$2 epoch version
  epoch=$(package_epoch) || return 1
  version=$(package_version) || return 1
  local map="-ffile-prefix-map=$root=/zeb-storage -ffile-prefix-map=$dir=/zeb-storage-build"
  local link="-Wl,--no-insert-timestamp"
  echo "== package windows: configure and build in $dir" >&2
  mkdir -p "$dir" "$dest"
  # The flags in the environment too, for the picture libraries' builds.
  export SOURCE_DATE_EPOCH=$epoch CFLAGS=$map CXXFLAGS=$map LDFLAGS=$link
  zeb_configure "$dir.configure.log" -S "$root" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DZEB_PACKAGE_VERSION="$version" \
    -DCMAKE_C_FLAGS="$map" -DCMAKE_CXX_FLAGS="$map" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" || return 1
  cmake --build "$dir" -j "$jobs" >&2 || return 1
  echo "== package windows: cpack" >&2
  rm -rf "$dir/packages"
  (cd "$dir" && cpack) >"$dir.cpack.log" 2>&1 || {
    cat "$dir.cpack.log" >&2
    return 1
  }
  unset SOURCE_DATE_EPOCH CFLAGS CXXFLAGS LDFLAGS
  local made
  made=$(find "$dir/packages" -maxdepth 1 -type f -name '*.zip' ! -name '*-symbols.zip')
  cp "$dir"/packages/*.zip "$dest/"
  echo "$dest/$(basename "$made")"
}

# The second build of the Debian packages runs from the first's source
# package, the zip's from the same checkout, each in a folder of another
# name and length, after the first: the packages must be the same bytes.
again=${ZEB_PACKAGE_AGAIN:-yes}
status=0
changes="" zip="" changes_again="" zip_again=""
if [ "$only" != windows ]; then
  changes=$(make_debian_packages "$out/linux") || status=1
  if [ "$again" = yes ] && [ -n "$changes" ]; then
    changes_again=$(make_debian_packages "$out/again/built-a-second-time/linux" \
      "$(dirname "$changes")"/*.dsc) || status=1
  fi
fi
if [ "$only" != linux ]; then
  zip=$(make_zip "$out/windows" "$out") || status=1
  if [ "$again" = yes ] && [ -n "$zip" ]; then
    zip_again=$(make_zip "$out/again/built-a-second-time/windows" "$out/again") || status=1
  fi
fi

# The version and interface number the packages were made with.
facts=""
for candidate in "$out"/linux/zeb_package_facts.cmake "$out"/windows/zeb_package_facts.cmake; do
  [ -z "$facts" ] && [ -f "$candidate" ] && facts=$candidate
done
echo "== package tests"
tests=$out/tests
rm -rf "$tests"
if ! cmake -S tests/package/packages -B "$tests" -DZEB_CHANGES="$changes" -DZEB_ZIP="$zip" \
    -DZEB_CHANGES_AGAIN="$changes_again" -DZEB_ZIP_AGAIN="$zip_again" \
    -DZEB_PACKAGE_FACTS="$facts" >"$tests.configure.log" 2>&1; then
  cat "$tests.configure.log"
  echo "0% tests passed, 1 tests failed out of 1"
  exit 1
fi
ctest --test-dir "$tests" -j "$jobs" --no-tests=error --output-on-failure || status=1

echo
if [ -n "$changes" ]; then
  for package in "$(dirname "$changes")"/*.deb; do
    echo "package: $package"
  done
fi
for package in $zip ${zip:+${zip%.zip}-symbols.zip}; do
  echo "package: $package"
done
missing=0
if [ "$only" != windows ] && [ -z "$changes" ]; then missing=1; fi
if [ "$only" != linux ] && [ -z "$zip" ]; then missing=1; fi
if [ "$missing" -ne 0 ]; then
  # A package that was not made fails the run whatever its tests said.
  echo "0% tests passed, 1 tests failed out of 1 (a package was not made)"
  exit 1
fi
exit $status
